/*
 * Lays out a row of UI items around a focused one and glides them to their new places after a
 * drag. OnDragBegin remembers the old focus, OnDraging tracks the latest move, and OnDragEnd lets
 * NewFocus pick the item and stores in referenceDistance how far the row is from its goal. Layout,
 * run by update, then shrinks that distance to zero. actualTime carries the state: up to 1 a glide
 * is running, above 1 the items are left alone, at rest or during a drag. Until Init has run, the
 * drag and focus calls do nothing.
 */
#include "story/scroller.h"

#include <algorithm>
#include <cfenv>
#include <cmath>

#include "engine/input/input.h"
#include "engine/render/renderer.h"
#include "engine/time.h"
#include "engine/ui/layout.h"

WW_REGISTER(Scroller, "Scroller", engine::Component)

using engine::Vec2;

namespace {
// Size of an object's UI rectangle, from the layout when it is on a canvas.
Vec2 sizeOf(engine::GameObject* go) {
    if (!go) return {0, 0};
    if (auto node = engine::ui::nodeOf(go)) return {node->rect.w, node->rect.h};
    if (auto* rt = go->getComponent<engine::RectTransform>()) return rt->sizeDelta;
    return {0, 0};
}
float signOf(float v) { return v > 0 ? 1.f : (v < 0 ? -1.f : 0.f); }
}  // namespace

void Scroller::visit(engine::Visitor& v) {
    Component::visit(v);
    WW_FIELD(v, maxItemUpdate);
    WW_FIELD(v, offset);
    WW_FIELD(v, sensibility);
    WW_FIELD(v, speed);
    WW_FIELD(v, focusScaleFactor);
    WW_FIELD(v, items);
    WW_FIELD(v, focus);
}

void Scroller::start() {
    // Items named by the content fill the carousel by themselves; otherwise a caller does.
    if (initialized || items.empty()) return;
    // Empty references are dropped here, so focus counts the remaining items, not the positions in
    // the content's list.
    std::vector<engine::Component*> list;
    for (auto& r : items)
        if (r) list.push_back(r.get());
    if (!list.empty()) SetItemsList(list, focus);
}

bool Scroller::OnAnimationEvent(const std::string& function, const engine::AnimationEventArg& arg) {
    if (function == "OnDragBegin") OnDragBegin();
    else if (function == "OnDraging") OnDraging();
    else if (function == "OnDragEnd") OnDragEnd();
    else if (function == "FocusItem") {
        // An index out of range still counts as a handled event, but the focus stays.
        if (arg.intParameter < 0 || arg.intParameter >= static_cast<int>(items.size())) return true;
        FocusItem(arg.intParameter);
    } else return false;
    return true;
}

Vec2 Scroller::Pointer() const {
    // The first touch wins over the mouse. Only x is scaled to the parent's units: a parent 1600
    // wide on an 800 pixel screen gives ratioSW 2, so a 50 pixel swipe measures 100 and can be
    // compared with offset.x.
    Vec2 p = engine::input::touchCount() > 0 ? engine::input::getTouch(0).position : engine::input::mousePosition();
    return {p.x * ratioSW, p.y};
}

void Scroller::UpdateRatio() {
    engine::GameObject* parent = gameObject()->parent();
    const Vec2 ps = sizeOf(parent);
    if (auto* rt = getComponent<engine::RectTransform>()) rt->sizeDelta = {ps.x * 3, ps.y};
    const int sw = engine::render::screenWidth();
    // Without a parent or a screen width the last ratio stays.
    if (parent && sw > 0) ratioSW = ps.x / static_cast<float>(sw);
}

void Scroller::TakeItems(const std::vector<engine::Component*>& list) {
    items.clear();
    for (engine::Component* c : list) {
        // Null entries keep their slot so that indexes match the caller's list; Layout skips them.
        items.emplace_back(c);
        if (c && c->gameObject()) c->gameObject()->setParent(gameObject(), false);
    }
}

void Scroller::Init(const std::vector<engine::Component*>& list, int startPos) {
    TakeItems(list);
    UpdateRatio();
    focus = startPos;
    actualTime = 0;
    initialized = true;
}

void Scroller::SetItemsList(const std::vector<engine::Component*>& list, int newFocus) {
    const int last = static_cast<int>(list.size()) - 1;
    const int start = newFocus < 0 ? 0 : std::max(0, std::min(newFocus, last));
    if (initialized) {
        TakeItems(list);
        focus = start;
    } else {
        Init(list, start);
    }
    // Must not exceed 1, or Layout would return at once and never place the new items.
    actualTime = 1;
    // The glide counts as long over, so the next frame lays the items out where they rest.
    startTime = static_cast<float>(engine::Time::time) - (speed > 0 ? 2 / speed : 0);
}

void Scroller::FocusItem(int index) {
    if (!initialized) return;
    // Plays a drag without movement. OnDragBegin must come before the assignment because it copies
    // focus to oldFocus.
    OnDragBegin();
    focus = index;
    OnDraging();
    OnDragEnd();
}

void Scroller::OnDragBegin() {
    if (!initialized || lockScroller) return;
    if (onFocusLoss) onFocusLoss(focus, focusScaleFactor);
    if (onDragBegin) onDragBegin();
    oldFocus = focus;
    actualTime = 2;
    pointMouseDown = lastPointMouseDown = Pointer();
}

void Scroller::OnDraging() {
    if (!initialized || lockScroller) return;
    const Vec2 now = Pointer();
    deltaV = now - lastPointMouseDown;
    lastPointMouseDown = now;
}

float Scroller::NewFocus() {
    const float delta = lastPointMouseDown.x - pointMouseDown.x;
    // A small last move together with a drag of at most half a step keeps the focus; OnDragEnd
    // then glides the row back by the drag length.
    if (deltaV.length() <= sensibility && std::fabs(delta) <= offset.x * 0.5f) return 0;
    // Items laid on top of each other have no length to measure a drag in.
    const float p = offset.x != 0 ? delta / offset.x : 0;
    // With offset.x 200, a drag of -320 gives p = -1.6 and k = -2, so focus 3 becomes 5. A quick
    // drag of 60 gives k = 0, and the sign of the last move turns it into one step, from 3 to 2.
    float k = std::nearbyint(p);  // halves to even under the default rounding mode
    if (k == 0) k = signOf(deltaV.x);
    const int last = static_cast<int>(items.size()) - 1;
    focus = std::clamp(focus - static_cast<int>(k), 0, std::max(0, last));
    return p;
}

void Scroller::OnDragEnd() {
    if (!initialized || lockScroller) return;
    if (onDragEnd) onDragEnd();
    lastPointMouseDown = Pointer();
    const float delta = lastPointMouseDown.x - pointMouseDown.x;
    const float p = NewFocus();
    float f = std::fmod(p, 1.f);
    startTime = engine::Time::time;
    const float rest = offset.x != 0 ? std::fmod(delta, offset.x) : 0.f;
    if (focus == oldFocus) {
        referenceDistance = delta;
    } else {
        const float n = std::trunc(p);
        const int last = static_cast<int>(items.size()) - 1;
        if ((focus == 0 || focus == last) && n != 0) f = std::fmod(f, 0.5f);
        // The new focus starts its glide where the drag left it. From item 3, with offset.x 200
        // and neither end reached, a drag of -260 selects item 4, whose place is 200 - 260 = -60,
        // the rest. A drag of -320 selects item 5: f is -0.6, and -120 + 200 gives its place, 400
        // - 320 = 80.
        if (n != 0 && f > -0.5f && f < 0.5f) {
            referenceDistance = rest;
        } else {
            const float s = focus > oldFocus ? -1.f : 1.f;
            referenceDistance = rest - s * offset.x;
        }
    }
    actualTime = 0;
}

void Scroller::update() {
    UpdateRatio();
    // The lock freezes the items but not the clock: time spent locked counts towards the glide.
    if (initialized && !lockScroller) Layout();
}

void Scroller::Layout() {
    if (actualTime > 1) return;
    // A speed of zero or less is a glide of no length: it ends at once.
    actualTime = speed > 0 ? (static_cast<float>(engine::Time::time) - startTime) * speed : 1.5f;
    // The frame that passes 1 is the last to get here, so the gain is reported once per glide.
    if (actualTime > 1 && onFocusGain) onFocusGain(focus, focusScaleFactor);
    // Any shift of the scroller's own rectangle is dropped; referenceDistance moves the items
    // instead.
    if (auto* rt = getComponent<engine::RectTransform>()) rt->anchoredPosition = {0, 0};
    transform()->localPosition = {0, 0, 0};

    const int last = static_cast<int>(items.size()) - 1;
    int from = 0, to = last;
    if (maxItemUpdate > 0) {
        // The window around focus 4 is items 2 to 6 for a maxItemUpdate of 5, and 2 to 5 for 4.
        // Items outside it keep the place and scale they had.
        const int h = maxItemUpdate / 2;
        const int lo = focus - h, hi = focus + h + maxItemUpdate % 2 - 1;
        from = std::max(0, lo);
        if (hi != 0) to = std::min(last, hi);
    }
    const float t = engine::clamp01(actualTime);
    for (int k = from; k <= to; ++k) {
        engine::Component* item = items[k].get();
        if (!item) continue;
        auto* rt = item->gameObject()->getComponent<engine::RectTransform>();
        if (!rt) continue;
        const float height = sizeOf(item->gameObject()).y;
        // Half the height gained by the enlargement: 100 high at a factor of 1.4 gives 20.
        const float lift = height * 0.5f * focusScaleFactor - height * 0.5f;
        const float rel = offset.x * static_cast<float>(k - focus);
        const float x = engine::lerp(referenceDistance + rel, rel, t);
        const float y = engine::lerp(offset.y + (k == oldFocus ? lift : 0), offset.y + (k == focus ? lift : 0), t);
        const float s = engine::lerp(k == oldFocus ? focusScaleFactor : 1, k == focus ? focusScaleFactor : 1, t);
        rt->anchoredPosition = {x, y};
        rt->localScale = {s, s, rt->localScale.z};
    }
}
