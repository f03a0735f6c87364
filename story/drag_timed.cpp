/*
 * Turns a picked-up object towards the finger and counts how long it stays on its target
 * colliders. Enter and Leave keep the touched targets in `contact`, whether a trigger
 * notification, a pick-up or a release calls them. Enter stamps the entry's `current`;
 * TimerActualize adds the time since that stamp at each frame end until `elapsed` reaches `timed`,
 * then reports to `target` through OnTimerEnd. A release turns the object back with GoToRotation,
 * which then restores the layers.
 */
#include "story/drag_timed.h"

#include <algorithm>
#include <cmath>

#include "engine/physics/physics.h"
#include "engine/render/camera.h"
#include "engine/time.h"
#include "story/win_script.h"

using namespace engine;
using engine::ui::PointerEventData;

WW_REGISTER(DragTimed, "DragTimed", DragScript)

void DragTimed::visit(Visitor& v) {
    DragScript::visit(v);
    WW_FIELD(v, timerStart);
    WW_FIELD(v, timerEnd);
    WW_FIELD(v, timerPause);
    WW_FIELD(v, timerReset);
    WW_FIELD(v, triggerTimerStart);
    WW_FIELD(v, triggerTimerReset);
    WW_FIELD(v, triggerTimerPause);
    WW_FIELD(v, triggerTimerEnd);
    WW_FIELD(v, maxUp);
    WW_FIELD(v, maxDown);
    WW_FIELD(v, right);
}

void DragTimed::onEnable() {
    DragScript::onEnable();
    // Deactivation stopped the timers' routine; it runs for the object's lifetime.
    if (coroutineStarted && timer_.done() && gameObject()->activeInHierarchy()) timer_ = startCoroutine(TimerActualize());
}

// ---------------------------------------------------------------- input

void DragTimed::OnPointerDown(PointerEventData& eventData) {
    // The `draging` test keeps a second finger from taking over an object already held.
    if (!interractable || draging) return;
    PickUp(eventData);
    // The release left every target it touched (timers paused or reset) while the
    // colliders still overlap, and no new entry comes while they do: those count as
    // entered again, else the timer stood still until the object turned away and back.
    for (auto& e : collWin) {
        Collider2D* c = e.item.get();
        // A target already in `contact` is skipped, or its start reactions would play twice.
        if (!c || std::find(contact.begin(), contact.end(), c) != contact.end()) continue;
        for (Collider2D* mine : gameObject()->getComponents<Collider2D>())
            if (mine->IsTouching(c)) {
                Enter(c);
                break;
            }
    }
}

void DragTimed::OnDrag(PointerEventData& eventData) {
    // The description tests only `interractable`; another finger turned the object too.
    if (!interractable || !IsDragPointer(eventData)) return;
    PlaySoundType(TypeEvent::Draging, false);
    PlayParticleType(TypeEvent::Draging);
    if (Camera* cam = Camera::main()) {
        const Vec2 screen = CurrentPointerPosition(eventData);
        const Vec3 pos = transform()->position();
        // The depth is the object's distance from the camera along z, so the point lies in the
        // object's own plane.
        const Vec3 point = cam->screenToWorldPoint(Vec3{screen.x, screen.y, pos.z - cam->transform()->position().z});
        const float angle = std::atan2(point.y - pos.y, point.x - pos.x) * 57.29578f;
        // Outside the range the last rotation stays: with -90..90, a finger at 135 degrees changes
        // nothing. With `right` false the half turn points the object's left side at the finger,
        // so 30 degrees becomes 210.
        if (maxDown <= angle && angle <= maxUp) transform()->setRotation(Quat::euler(Vec3{0, 0, angle + (right ? 0.f : 180.f)}));
    }
    if (target) target->Draging(this);
}

void DragTimed::OnPointerUp(PointerEventData& eventData) {
    // Only the finger that picked the object up puts it down (see DragOver::OnPointerUp).
    if (!IsDragPointer(eventData)) return;
    // Cleared before GoToRotation starts, since that routine gives up without restoring the layers
    // while `draging` is set.
    draging = false;
    rotState = rotating;
    transform()->localScale = initScales;
    stopCoroutine(turn_);
    turn_ = startCoroutine(GoToRotation(lerpTime));
    if (interractable) {
        PlayEvent(TypeEvent::FailDrag, dragFail);
        // Told before the contacts are left below, so `contact` still lists the touched targets
        // during this call.
        if (target) target->EndDrag(this);
    }
    while (!contact.empty()) Leave(contact.front().get());
}

void DragTimed::StopGlide() {
    DragScript::StopGlide();
    stopCoroutine(turn_);
    turn_ = {};
    // A stopped routine never reaches its own last lines, so the flag is cleared here; otherwise
    // Unsettled would stay true.
    turning_ = false;
}

// Ends a drag or a turn at once, jumping to the first frame's angles. Unlike OnPointerUp it plays
// no fail reactions and does not call EndDrag, though targets still touched get their pause or
// reset reactions through Leave.
void DragTimed::Settle() {
    stopCoroutine(turn_);
    turn_ = {};
    if (draging) {
        draging = false;
        rotState = rotating;
        transform()->localScale = initScales;
        while (!contact.empty()) Leave(contact.front().get());
    }
    transform()->setLocalEulerAngles(initAngles);
    RestoreLayers(true);
    turning_ = false;
    trans = false;
}

// ---------------------------------------------------------------- timers

ColliderWin* DragTimed::RunningEntry(const Collider2D* c) {
    if (!c) return nullptr;
    for (auto& e : collWin)
        if (e.item.get() == c && e.elapsed < e.timed) return &e;
    return nullptr;
}

void DragTimed::PlayWithCollider(TypeEvent type, const std::vector<EventsObjects>& reactions, EventsObjects& trigger,
                                 Collider2D* c) {
    PlayEvent(type, reactions);
    // Overwrites the field itself, so the trigger keeps this object until the next call.
    trigger.item = c ? c->gameObject() : nullptr;
    PlayAnimation(trigger);
}

void DragTimed::onTriggerEnter2D(Collider2D* other) { Enter(other); }

void DragTimed::onTriggerExit2D(Collider2D* other) { Leave(other); }

void DragTimed::Enter(Collider2D* other) {
    if (!coroutineStarted && gameObject()->activeInHierarchy()) {
        coroutineStarted = true;
        timer_ = startCoroutine(TimerActualize());
    }
    AddContact(other);
    if (ColliderWin* e = RunningEntry(other)) {
        PlayWithCollider(TypeEvent::StartTimer, timerStart, triggerTimerStart, other);
        // Restarts the count from now, so time spent away is not added. Left at second 10 and
        // entered again at 14, the entry gains only the time after 14.
        e->current = float(Time::time);
    }
}

void DragTimed::Leave(Collider2D* other) {
    RemoveContact(other);
    ColliderWin* e = RunningEntry(other);
    if (!e) return;
    if (e->onExit) {
        PlayWithCollider(TypeEvent::ResetTimer, timerReset, triggerTimerReset, other);
        e->elapsed = 0;
    } else {
        PlayWithCollider(TypeEvent::PauseTimer, timerPause, triggerTimerPause, other);
    }
}

Routine DragTimed::TimerActualize() {
    for (;;) {
        co_await eof;
        const float now = float(Time::time);
        // A copy: an ended timer's reactions and the win may change the list.
        const std::vector<Ref<Collider2D>> touched = contact;
        for (const auto& r : touched) {
            Collider2D* c = r.get();
            if (!c) continue;
            ColliderWin* e = nullptr;
            for (auto& w : collWin)
                if (w.item.get() == c) {
                    e = &w;
                    break;
                }
            // An ended entry is skipped from then on, so its end reactions play once. With `timed`
            // 2, 1.99 plus a frame of 0.02 gives 2.01 and ends it.
            if (!e || !(e->elapsed < e->timed)) continue;
            e->elapsed += now - e->current;
            e->current = now;
            if (e->elapsed >= e->timed) {
                PlayWithCollider(TypeEvent::EndTimer, timerEnd, triggerTimerEnd, c);
                if (target) target->OnTimerEnd(this);
            }
        }
    }
}

Routine DragTimed::GoToRotation(float wait) {
    Transform* t = transform();
    Vec3 from = t->localEulerAngles();
    if (from.z > 180) from.z -= 360;
    // The shorter way round: the engine's angles lie in -180..180, so going by the numbers
    // could swing almost a full turn from 170 to -170.
    Vec3 to = initAngles;
    // From 170 to -170 the difference is -340; the remainder makes it 20, so the turn runs from
    // 170 to 190.
    float dz = std::remainder(to.z - from.z, 360.f);
    to.z = from.z + dz;
    float elapsed = 0;
    turning_ = true;
    for (;;) {
        elapsed += Time::deltaTime;
        // The share of the way done, 0 to 1. A `wait` of zero or less goes straight to the end and
        // avoids the division.
        const float c = wait > 0 ? clamp01(elapsed * 100 / wait / 100) : 1.f;
        t->setLocalEulerAngles(from + (to - from) * c);
        if (wait <= 0) break;
        co_await NextFrame{};
        if (!(elapsed < wait) || draging) break;
    }
    turning_ = false;
    // Picked up again during the turn: the object must stay on the drag layers, so they are not
    // restored.
    if (draging) co_return;
    RestoreLayers(true);
}
