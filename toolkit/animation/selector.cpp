#include "toolkit/animation/selector.h"

#include <algorithm>
#include <limits>

#include "engine/time.h"
#include "toolkit/controllers/random_range.h"

namespace Moonfern::Tools {

void Selector::SelectionPlayType::visit(engine::Visitor& v) {
    WW_FIELD(v, selectedValue);
    WW_FIELD(v, playType);
}

void Selector::visit(engine::Visitor& v) {
    WW_FIELD(v, typeCondition);
    WW_FIELD(v, min);
    WW_FIELD(v, max);
    WW_FIELD(v, controller);
    WW_FIELD(v, useGlobal);
    WW_FIELD(v, selectedValues);
}

Selector::GlobalLookup& Selector::GlobalControllers() {
    static GlobalLookup lookup;
    return lookup;
}

std::vector<Selector::ControllerBase*> Selector::Targets(ControllerBase& c) const {
    if (!useGlobal) return {&c};
    GlobalLookup& lookup = GlobalControllers();
    return lookup ? lookup(c) : std::vector<ControllerBase*>{};
}

void Selector::Apply(ControllerBase* target, PlayType type, const std::string& id) {
    switch (type) {
        case PlayType::Play: target->Play(id); break;
        case PlayType::Pause: target->Pause(id); break;
        case PlayType::Resume: target->Resume(id); break;
        case PlayType::Abort: target->Abort(id); break;
    }
}

void Selector::Fire() {
    state_->paused = false;
    ControllerBase* c = controller.get();
    if (!c) return;
    float delay = 0;
    switch (typeCondition) {
        case Conditions::Default: break;
        case Conditions::Timed: delay = min; break;
        case Conditions::RangeTimed: delay = RandomRange(min, max); break;
        case Conditions::Percentage:
            if (RandomRange(0, 1) > min) return;
            break;
    }
    // A copy: a controller's players may fire this same record again.
    const std::vector<SelectionPlayType> entries = selectedValues;
    const std::vector<ControllerBase*> targets = Targets(*c);
    for (const SelectionPlayType& e : entries) {
        if (e.selectedValue.empty()) continue;
        for (ControllerBase* t : targets)
            if (t) FireEntry(t, e.playType, e.selectedValue, delay);
    }
}

void Selector::Fire(PlayType forced) {
    ControllerBase* c = controller.get();
    if (!c) return;
    if (typeCondition == Conditions::Percentage && RandomRange(0, 1) > min) return;
    const std::vector<SelectionPlayType> entries = selectedValues;
    const std::vector<ControllerBase*> targets = Targets(*c);
    for (const SelectionPlayType& e : entries) {
        if (e.selectedValue.empty()) continue;
        for (ControllerBase* t : targets)
            if (t) Apply(t, forced, e.selectedValue);
    }
}

void Selector::Pause() {
    state_->paused = true;
    Fire(PlayType::Pause);
}

void Selector::Resume() {
    state_->paused = false;
    Fire(PlayType::Resume);
}

void Selector::Abort() {
    state_->delayed.clear();
    Fire(PlayType::Abort);
}

float Selector::GetDelay() const {
    float longest = 0;
    for (const TimerObject& t : state_->delayed) longest = std::max(longest, t.lifetime);
    return longest;
}

float Selector::GetLifetime() const {
    ControllerBase* c = controller.get();
    if (!c) return 0;
    float longest = 0;
    for (const SelectionPlayType& e : selectedValues) {
        const float l = c->GetLifetime(e.selectedValue);
        if (l == -1) return -1;
        longest = std::max(longest, l);
    }
    return longest;
}

void Selector::FireEntry(ControllerBase* target, PlayType type, const std::string& id, float delay) {
    if (delay == 0) {
        Apply(target, type, id);
        return;
    }
    // The controller may be gone by the time the delay ends: then the action does nothing.
    engine::Ref<ControllerBase> ref(target);
    TimerObject t;
    t.lifetime = delay;
    t.toDo = [ref, type, id] {
        if (ControllerBase* c = ref.get()) Apply(c, type, id);
    };
    t.serial = ++state_->nextSerial;
    t.since = engine::Time::frameCount;
    state_->delayed.push_back(std::move(t));
    if (!state_->running) StartTimer(state_);
}

void Selector::StartTimer(const std::shared_ptr<Pending>& st) {
    st->running = true;
    CoroutineHolder::Poolable timer = st->timer.lock();
    if (!timer) {
        // The timer owns the pending list while registered and lets go when it unregisters;
        // the list keeps only a weak handle on the timer, so neither keeps the other alive.
        std::shared_ptr<Pending> hold = st;
        // While it counts down it wants a frame at its first deadline only; paused, none.
        std::weak_ptr<Pending> weak = hold;
        timer = CoroutineHolder::Poolable([hold] { return Tick(hold); }, [weak] { return NextNeed(weak.lock()); });
        st->timer = timer;
    }
    CoroutineHolder::HoldPoolable(timer);
}

engine::FrameNeed Selector::NextNeed(const std::shared_ptr<Pending>& st) {
    if (!st) return engine::FrameNeed::now();
    // Resumed, aborted or given a delay only by code running in a frame.
    if (st->paused) return engine::FrameNeed::onEvent();
    // Counted down once a frame: a second call in this frame does nothing.
    if (st->lastTickFrame == engine::Time::frameCount) {
        float first = std::numeric_limits<float>::infinity();
        for (const TimerObject& t : st->delayed) first = std::min(first, t.lifetime);
        if (st->delayed.empty()) return engine::FrameNeed::now();  // it drops out in the next call
        return engine::FrameNeed::afterScaled(first, engine::Time::timeScale);
    }
    return engine::FrameNeed::now();
}

bool Selector::Tick(const std::shared_ptr<Pending>& st) {
    // Once per frame, also when a new timer took over from a failed one in the same frame.
    if (st->lastTickFrame == engine::Time::frameCount) return true;
    st->lastTickFrame = engine::Time::frameCount;
    if (!st->paused) {

        std::vector<std::uint64_t> walk;
        for (const TimerObject& t : st->delayed) walk.push_back(t.serial);
        for (std::uint64_t serial : walk) {
            auto it = std::find_if(st->delayed.begin(), st->delayed.end(),
                                   [serial](const TimerObject& t) { return t.serial == serial; });
            if (it == st->delayed.end()) continue;  // dropped by an earlier action
            it->lifetime -= CoroutineHolder::ElapsedThisFrame(it->since);
            if (it->lifetime > 0) continue;
            std::function<void()> action = std::move(it->toDo);
            st->delayed.erase(it);
            try {
                if (action) action();
            } catch (...) {
                // The holder logs the error and drops this timer. The failed action is gone;
                // the others go on counting under a new timer, and later delays can start one.
                st->timer = {};
                st->running = false;
                if (!st->delayed.empty()) StartTimer(st);
                throw;
            }
        }
    }
    st->running = !st->delayed.empty();
    if (!st->running) st->timer = {};
    return st->running;
}

}  // namespace Moonfern::Tools
