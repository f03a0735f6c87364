/*
 * Steps the registered animators and animations and tells the app whether one of them still needs
 * frames. add() and remove() maintain one shared list, and the step hook is held only while that
 * list has entries. A step walks copied handles rather than the list itself, because the
 * components it updates can change the list.
 */
#include "engine/anim/anim_loop.h"

#include <algorithm>
#include <vector>

#include "engine/anim/animator.h"
#include "engine/engine.h"
#include "engine/time.h"

namespace engine::anim_loop {

namespace {
struct Entry {
    // Compared by address only, never dereferenced; access to the component goes through ref,
    // which can turn null.
    Component* raw;
    Ref<Component> ref;
};
struct State {
    std::vector<Entry> list;
    int hook = 0;
};
State& st() {
    static State s;
    return s;
}

void step() {
    // Copied first: Update() can send events whose handlers enable or destroy components, and
    // add() or remove() would then invalidate iterators into the list.
    std::vector<Ref<Component>> now;
    now.reserve(st().list.size());
    for (auto& e : st().list) now.push_back(e.ref);
    for (auto& ref : now) {
        Component* c = ref.get();
        if (!c || !c->isActiveAndEnabled() || c->destroyPending()) continue;
        if (auto* a = dynamic_cast<Animator*>(c))
            a->Update(a->updateMode == AnimatorUpdateMode::UnscaledTime ? Time::unscaledDeltaTime : Time::deltaTime);
        else if (auto* l = dynamic_cast<Animation*>(c))
            l->Update(Time::deltaTime);
    }
}

// Frames while an animator or an animation on screen still moves.
FrameNeed need() {
    for (auto& e : st().list) {
        Component* c = e.ref.get();
        if (!c || !c->isActiveAndEnabled() || c->destroyPending()) continue;
        if (auto* a = dynamic_cast<Animator*>(c); a && a->needsFrames()) return FrameNeed::now();
        if (auto* l = dynamic_cast<Animation*>(c); l && l->needsFrames()) return FrameNeed::now();
    }
    return FrameNeed::onEvent();
}
}  // namespace

void add(Component* c) {
    // A static initialiser runs once, so repeated add() calls register need() a single time.
    static const int needSource = app::addFrameNeed(need);
    (void)needSource;
    auto& l = st().list;
    if (std::any_of(l.begin(), l.end(), [c](auto& e) { return e.raw == c; })) return;
    l.push_back({c, Ref<Component>(c)});
    // The loop forgets its hooks at shutdown; the list empties then too, so add it again here.
    if (!st().hook) st().hook = app::addHook(Phase::AfterUpdate, step);
}

void remove(Component* c) {
    auto& l = st().list;
    l.erase(std::remove_if(l.begin(), l.end(), [c](auto& e) { return e.raw == c; }), l.end());
    if (l.empty() && st().hook) {
        app::removeHook(st().hook);
        st().hook = 0;
    }
}

}  // namespace engine::anim_loop
