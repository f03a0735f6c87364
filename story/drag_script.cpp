/*
 * Lets one pointer pick an object up, move it in the plane and put it down, after which a
 * coroutine glides it back to initPos. `draging`, `trans` and `posReset` record whether it is
 * held, gliding or back at its place, and input, line updates and coroutines all steer by them.
 * `contact` collects the win colliders touched, for use until the release has been handled.
 * FirstFrame has to come before any drag, since it records the scale, angles and layer that are
 * put back afterwards.
 */
#include "story/drag_script.h"

#include <algorithm>
#include <string>

#include "engine/input/input.h"
#include "engine/log.h"
#include "engine/physics/physics.h"
#include "engine/render/camera.h"
#include "engine/time.h"
#include "story/win_script.h"

using namespace engine;
using engine::ui::PointerEventData;

WW_REGISTER(DragScript, "DragScript", Interractable)

void Line::visit(Visitor& v) {
    WW_FIELD(v, lineBase);
    WW_FIELD(v, lineOffset);
    WW_FIELD(v, color);
    WW_FIELD(v, mat);
    WW_FIELD(v, width);
}

DragScript::DragScript() = default;

void DragScript::visit(Visitor& v) {
    Interractable::visit(v);
    WW_FIELD(v, lerpTime);
    WW_FIELD(v, dontChangeLayer);
    WW_FIELD(v, initRot);
    WW_FIELD(v, rotating);
    WW_FIELD(v, data);
    WW_FIELD(v, isTrail);
    WW_FIELD(v, lines);
    WW_FIELD(v, collWin);
    WW_FIELD(v, dragBegin);
    WW_FIELD(v, dragFail);
    WW_FIELD(v, dragWin);
    WW_FIELD(v, pickScale);
}

// ---------------------------------------------------------------- first frame

void DragScript::FirstFrame() {
    Transform* t = transform();
    initAngles = t->localEulerAngles();
    // Despite its name, initScale receives the starting angles here.
    data.initScale = initAngles;
    initPos = t->position();
    initScales = t->localScale;
    // Read before PickUp can change the layer, because RestoreLayers puts this value back.
    oldLayer = physics::layerOf(gameObject());
    lswitch = getComponent<LayerSwitch>();
    if (!lswitch && NeedsLayerSwitch()) {
        // Required by the content; without one the sprites would never reach "Drag".
        log::info("DragScript : " + gameObject()->name() + " has no LayerSwitch, one is added");
        lswitch = gameObject()->addComponent<LayerSwitch>();
    }
    rotState = rotating;
    posReset = true;
    for (auto& e : collWin) {
        Collider2D* c = e.item.get();
        if (!c) continue;
        // The targets are put on the same layer that the object itself takes in PickUp.
        physics::setLayer(c->gameObject(), kDragLayer);
        c->setEnabled(true);
    }
    rotating_ = startCoroutine(Rotating());
    if (!isTrail) return;
    const float fz = CameraForwardZ();
    for (std::size_t i = 0; i < lines.size(); ++i) {
        Line& l = lines[i];
        auto* go = GameObject::create("line " + std::to_string(i), gameObject());
        auto* lr = go->addComponent<LineRenderer>();
        lr->startColor = lr->endColor = l.color;
        lr->startWidth = lr->endWidth = l.width;
        lr->sortingLayerName = kDragSortingLayer;
        // With initPos (2, 1, 0), lineBase (0, 3, 0) and a forward z of 1, the anchor lies at (2,
        // 4, 1).
        l.lb = Vec3{initPos.x + l.lineBase.x, initPos.y + l.lineBase.y, initPos.z + fz + l.lineBase.z};
        lr->positions = {l.lb, l.lineOffset};
        lr->setEnabled(false);
        l.lr = lr;
    }
}

// ---------------------------------------------------------------- life cycle

engine::FrameNeed DragScript::frameNeed() const {
    // While held or gliding, the drag events and the glide move the strings, so no extra frame is
    // needed for them.
    if (!isTrail || lines.empty() || draging || trans) return engine::FrameNeed::onEvent();
    const Vec3 p = transform()->position();
    for (auto& l : lines) {
        if (!l.lr) continue;
        // Compared exactly with the stored base, so this sum must be built just as in
        // UpdateIdleLines; a difference in rounding would keep asking for frames while the object
        // rests.
        Vec3 base = p + l.lineBase;
        base.z += CameraForwardZ();
        if (!(l.lb == base)) return engine::FrameNeed::now();
    }
    return engine::FrameNeed::onEvent();
}

void DragScript::update() {
    if (!isTrail || lines.empty() || draging || trans) return;
    UpdateIdleLines();
}

void DragScript::onEnable() {
    // Deactivating the object stopped the wobble; it runs for the object's lifetime.
    if (started() && rotating_.done() && gameObject()->activeInHierarchy()) rotating_ = startCoroutine(Rotating());
}

void DragScript::onDisable() {
    // An object about to be destroyed needs no tidying.
    if (destroyPending() || gameObject()->destroyPending()) return;
    if (Unsettled()) Settle();
}

void DragScript::onDestroy() { stopAllCoroutines(); }

void DragScript::Settle() {
    // Stopping the glide skips its closing steps, so the rest of this method does them at once:
    // position, posReset, strings, layers and trans. A held object is put down without EndDrag or
    // fail reactions.
    stopCoroutine(glide_);
    glide_ = {};
    if (draging) {
        PutDown();
        SetPitch(1);
        contact.clear();
    }
    transform()->localPosition = initPos;
    posReset = true;
    SetLinesEnabled(false);
    RestoreLayers(!dontChangeLayer);
    trans = false;
}

// ---------------------------------------------------------------- input

void DragScript::OnPointerDown(PointerEventData& eventData) {
    // A second finger pressing a held object is ignored, so pointerId stays with the first.
    if (!interractable || draging) return;
    PickUp(eventData);
}

void DragScript::PickUp(const PointerEventData& eventData) {
    // A pick-up during the glide back stops it where it is; initPos stays, since posReset
    // is only set when a glide completes.
    StopGlide();
    if (posReset) initPos = transform()->localPosition;
    if (isTrail) SetLinesEnabled(true);
    posReset = false;
    pointerId = eventData.pointerId;
    physics::setLayer(gameObject(), kDragLayer);
    if (!dontChangeLayer && lswitch) lswitch->SwitchToSortingLayer(kDragSortingLayer);
    transform()->localScale = pickScale;
    if (initRot) transform()->setLocalEulerAngles(Vec3{0, 0, 0});
    // The wobble rests while the object is held; otherwise Rotating would overwrite the angles at
    // the end of each frame.
    rotState = false;
    draging = true;
    PlayEvent(TypeEvent::BeginDrag, dragBegin);
    if (target) target->BeginDrag(this);
}

void DragScript::OnDrag(PointerEventData& eventData) {
    if (!interractable || !IsDragPointer(eventData)) return;
    PlaySoundType(TypeEvent::Draging, false);
    PlayParticleType(TypeEvent::Draging);
    MoveToScreenPoint(eventData.position);
    if (isTrail) UpdateDragLines();
    if (target) target->Draging(this);
}

void DragScript::OnPointerUp(PointerEventData& eventData) {
    if (!IsDragPointer(eventData)) return;
    PutDown();
    SetPitch(1);
    StartGlide(lerpTime);
    // Switched off while held (another object's win with deactivateLeftOver): put down
    // and sent home, but not judged and no fail reactions; before, such a release was
    // ignored and the object stayed enlarged under the lifted finger for good.
    if (interractable) {
        // Comes before the test of `win`, so that a win declared during this call holds back the
        // fail reactions.
        if (target) target->EndDrag(this);
        if (!win) PlayEvent(TypeEvent::FailDrag, dragFail);
    }
    // Emptied only after EndDrag, so the colliders touched at the release are still listed during
    // that call.
    contact.clear();
}

void DragScript::PutDown() {
    draging = false;
    rotState = rotating;
    transform()->localScale = initScales;
    transform()->setLocalEulerAngles(initAngles);
}

void DragScript::PlayEvent(TypeEvent type, const std::vector<EventsObjects>& reactions) {
    PlayAnimation(reactions);
    PlaySoundType(type, false);
    PlayParticleType(type);
}

void DragScript::MoveToScreenPoint(Vec2 screen) {
    Camera* cam = Camera::main();
    if (!cam) return;
    const Vec3 w = cam->screenToWorldPoint(Vec3{screen.x, screen.y, 0});
    Transform* t = transform();
    t->setPosition(Vec3{w.x, w.y, t->position().z});
    // Setting a world position can shift the local z under a turned parent, so the depth is put
    // back.
    t->localPosition = {t->localPosition.x, t->localPosition.y, initPos.z};
}

Vec2 DragScript::CurrentPointerPosition(const PointerEventData& eventData) {
    // Ids from 0 up are fingers. If the touch is no longer listed, the position stored in the
    // event is used.
    if (eventData.pointerId >= 0) {
        for (int i = 0; i < input::touchCount(); ++i) {
            const input::Touch touch = input::getTouch(i);
            if (touch.fingerId == eventData.pointerId) return touch.position;
        }
        return eventData.position;
    }
    // Mouse buttons come as negative ids: -1 gives button 0, -2 gives button 1.
    const int button = -eventData.pointerId - 1;
    // The release frame counts too, so the last position of a drag is also read live.
    if (input::getMouseButton(button) || input::getMouseButtonUp(button)) return input::mousePosition();
    return eventData.position;
}

float DragScript::CameraForwardZ() { return 1; }

// ---------------------------------------------------------------- contacts

bool DragScript::IsWinCollider(const Collider2D* c) const {
    if (!c) return false;
    return std::any_of(collWin.begin(), collWin.end(), [&](const ColliderWin& e) { return e.item.get() == c; });
}

void DragScript::AddContact(Collider2D* c) {
    if (!IsWinCollider(c)) return;
    // A collider is listed once, however often it enters.
    if (std::find(contact.begin(), contact.end(), c) == contact.end()) contact.emplace_back(c);
}

void DragScript::RemoveContact(Collider2D* c) {
    // A collider that no longer exists leaves as null: drop every dead entry with it.
    contact.erase(std::remove_if(contact.begin(), contact.end(),
                                 [&](const Ref<Collider2D>& r) { return !r || r.get() == c; }),
                  contact.end());
}

void DragScript::onTriggerEnter2D(Collider2D* other) { AddContact(other); }

void DragScript::onTriggerExit2D(Collider2D* other) { RemoveContact(other); }

// ---------------------------------------------------------------- win

void DragScript::WinCallback() {
    Interractable::WinCallback();
    PlayAnimation(dragWin);
    rotating = false;
}

// ---------------------------------------------------------------- strings

void DragScript::SetLinesEnabled(bool on) {
    for (auto& l : lines)
        if (l.lr) l.lr->setEnabled(on);
}

void DragScript::UpdateDragLines() {
    const Vec3 p = transform()->position();
    for (auto& l : lines) {
        if (!l.lr) continue;
        // Only the object's end of the string moves; point 0 stays at its anchor, so the string
        // stretches. The depth comes from the line's own offsets, not from the object.
        l.lr->SetPosition(1, Vec3{p.x + l.lineOffset.x, p.y + l.lineOffset.y, l.lineBase.z + l.lineOffset.z});
    }
}

void DragScript::UpdateIdleLines() {
    const Vec3 p = transform()->position();
    const float fz = CameraForwardZ();
    for (auto& l : lines) {
        if (!l.lr) continue;
        // At rest both ends go with the object, and storing the base here is what lets frameNeed
        // stop asking for frames.
        l.lb = p + l.lineBase;
        l.lb.z += fz;
        l.lr->SetPosition(0, l.lb);
        l.lr->SetPosition(1, p + l.lineOffset);
    }
}

// ---------------------------------------------------------------- routines

void DragScript::StartGlide(float wait) {
    // Two glides at once would both write localPosition, so the earlier one is stopped first.
    stopCoroutine(glide_);
    glide_ = startCoroutine(GoToPosition(wait));
}

void DragScript::StopGlide() {
    if (!glide_.done()) stopCoroutine(glide_);
    glide_ = {};
    // A stopped routine never reaches its own last line, so the flag is cleared here.
    trans = false;
}

Routine DragScript::GoToPosition(float wait) {
    Transform* t = transform();
    const Vec3 from = t->localPosition;
    float elapsed = 0;
    trans = true;
    for (;;) {
        elapsed += Time::deltaTime;
        // A glide of no duration completes at once (elapsed / 0 gave infinity, or NaN in a
        // paused frame, and put the object nowhere).
        const float c = wait > 0 ? clamp01(elapsed * 100 / wait / 100) : 1.f;
        // With a wait of 0.5 and 0.2 elapsed, c is 0.4 and the object has covered 40% of the way
        // from where it was let go.
        t->localPosition = from + (initPos - from) * c;
        if (isTrail) UpdateDragLines();
        if (wait <= 0) break;
        co_await NextFrame{};
        // Tested after the frame's pause, so a pick-up in the meantime ends the loop before the
        // position is written again.
        if (!(elapsed < wait) || draging) break;
    }
    // Only a glide that ran its full time marks the object as back. One cut short leaves posReset
    // false, and PickUp then keeps the old initPos. A wait of 0 passes at once.
    if (elapsed >= wait) {
        t->localPosition = initPos;
        posReset = true;
    }
    // If the object has been picked up again, the strings and layers belong to the new drag and
    // are left alone.
    if (!draging) {
        SetLinesEnabled(false);
        RestoreLayers(!dontChangeLayer);
    }
    trans = false;
}

void DragScript::RestoreLayers(bool sortingToo) {
    physics::setLayer(gameObject(), oldLayer);
    // Callers pass !dontChangeLayer, the same condition under which PickUp switched the sorting
    // layer.
    if (sortingToo && lswitch) lswitch->ResetSortingLayer();
}

Routine DragScript::Rotating() {
    for (;;) {
        // The angles are written at the end of the frame, after the frame's updates.
        co_await EndOfFrame{};
        if (rotState) transform()->setLocalEulerAngles(Rotate::GetRotate(data));
        else data.time = 0;
    }
}
