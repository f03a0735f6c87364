/*
 * Scrolls by writing the content's anchoredPosition, from drags, the wheel, code and a pass in
 * each lateUpdate(). Drag, wheel and frame pass first call updateBounds() to measure viewport and
 * content in the content's parent space, then ask calculateOffset() how far a move would leave a
 * gap at an edge. While a drag lasts, lateUpdate() builds up the velocity from the distance moved
 * between frames; afterwards it uses that velocity for the glide and the spring back. It also
 * raises onValueChanged when position or bounds differ from the pass before.
 */
#include "engine/ui/scroll_rect.h"

#include <algorithm>
#include <cmath>

#include "engine/time.h"
#include "engine/ui/layout.h"

namespace engine::ui {

WW_REGISTER(ScrollRect, "Engine.UI.ScrollRect", Component)

namespace {
float& along(Vec2& v, int axis) { return axis == 0 ? v.x : v.y; }

// Resistance when pulled past an edge: the further, the less it follows.
float rubberDelta(float over, float viewSize) {
    if (viewSize <= 0) return 0;
    // The result grows towards viewSize without passing it: in a 100 unit view a pull of 100 gives
    // (1 - 1 / 1.55) * 100, about 35.
    return (1 - 1 / (std::fabs(over) * 0.55f / viewSize + 1)) * viewSize * (over < 0 ? -1.f : 1.f);
}

// Critically damped spring towards `target`, reaching it in about `smoothTime`.
float smoothDamp(float current, float target, float& vel, float smoothTime, float dt) {
    smoothTime = std::max(0.0001f, smoothTime);
    float omega = 2 / smoothTime;
    float x = omega * dt;
    // Approximates exp(-x). It stays between 0 and 1 for a dt of zero or more, so a long frame
    // cannot make the spring swing out of control.
    float e = 1 / (1 + x + 0.48f * x * x + 0.235f * x * x * x);
    float change = current - target;
    float temp = (vel + omega * change) * dt;
    vel = (vel - omega * temp) * e;
    float out = target + (change + temp) * e;
    if ((target - current > 0) == (out > target)) {  // overshot
        out = target;
        // out equals target by now, so the velocity becomes 0 and the spring ends here.
        vel = dt > 0 ? (out - target) / dt : 0;
    }
    return out;
}
}  // namespace

void ScrollRect::visit(Visitor& v) {
    WW_FIELD(v, content);
    WW_FIELD(v, viewport);
    WW_FIELD(v, horizontal);
    WW_FIELD(v, vertical);
    WW_FIELD(v, movementType);
    WW_FIELD(v, elasticity);
    WW_FIELD(v, inertia);
    WW_FIELD(v, decelerationRate);
    WW_FIELD(v, scrollSensitivity);
    WW_FIELD(v, onValueChanged);
}

// The first pass after enabling then just records the current values, without raising
// onValueChanged.
void ScrollRect::onEnable() { hasPrev_ = false; }

void ScrollRect::onDisable() {
    dragging_ = false;
    velocity_ = {0, 0};
}

// The parent's space stays put while the content moves, so pointer positions and edges taken at
// different moments of a drag can be compared. Fails for content without a parent or a node.
bool ScrollRect::toParentSpace(Vec2 screen, Vec2& out) const {
    RectTransform* c = content.get();
    if (!c || !c->gameObject()->parent()) return false;
    auto n = nodeOf(c->gameObject()->parent());
    return n && n->toScreen.invert(screen, out);
}

bool ScrollRect::updateBounds() {
    RectTransform* c = content.get();
    if (!c) return false;
    GameObject* viewObject = viewport ? viewport->gameObject() : gameObject();
    auto vs = screenRect(viewObject);
    auto cs = screenRect(c->gameObject());
    if (!vs || !cs) return false;
    auto toLocal = [&](const Rect& r, Bounds& b) {
        Vec2 a, z;
        if (!toParentSpace({r.x, r.y}, a) || !toParentSpace({r.x + r.w, r.y + r.h}, z)) return false;
        // A negative scale or a rotation can swap the corners, so they are put in order again.
        b = {std::min(a.x, z.x), std::min(a.y, z.y), std::max(a.x, z.x), std::max(a.y, z.y)};
        return true;
    };
    if (!toLocal(*vs, view_) || !toLocal(*cs, content_)) return false;
    // Smaller content is treated as viewport-sized, placed by its pivot.
    float ex = view_.w() - content_.w();
    // Widens the box so that the spare room falls on both sides of the pivot in proportion. With a
    // view of 0..100, content at 0..40 and pivot.x 0, ex is 60, shift is -30 and cx is 50, giving
    // 0..100: the content already sits right and no correction follows.
    if (ex > 0) {
        float shift = ex * (c->pivot.x - 0.5f);
        float cx = (content_.x0 + content_.x1) * 0.5f - shift;
        content_.x0 = cx - view_.w() * 0.5f;
        content_.x1 = cx + view_.w() * 0.5f;
    }
    float ey = view_.h() - content_.h();
    if (ey > 0) {
        float shift = ey * (c->pivot.y - 0.5f);
        float cy = (content_.y0 + content_.y1) * 0.5f - shift;
        content_.y0 = cy - view_.h() * 0.5f;
        content_.y1 = cy + view_.h() * 0.5f;
    }
    return true;
}

Vec2 ScrollRect::calculateOffset(Vec2 d) const {
    Vec2 off{0, 0};
    if (movementType == MovementType::Unrestricted) return off;
    if (horizontal) {
        float mn = content_.x0 + d.x, mx = content_.x1 + d.x;
        if (mn > view_.x0 + 0.001f) off.x = view_.x0 - mn;
        else if (mx < view_.x1 - 0.001f) off.x = view_.x1 - mx;
    }
    if (vertical) {
        float mn = content_.y0 + d.y, mx = content_.y1 + d.y;
        if (mn > view_.y0 + 0.001f) off.y = view_.y0 - mn;
        else if (mx < view_.y1 - 0.001f) off.y = view_.y1 - mx;
    }
    return off;
}

void ScrollRect::setContentAnchoredPosition(Vec2 p) {
    RectTransform* c = content.get();
    if (!c) return;
    // A locked axis keeps its present value whatever the caller worked out.
    if (!horizontal) p.x = c->anchoredPosition.x;
    if (!vertical) p.y = c->anchoredPosition.y;
    if (p == c->anchoredPosition) return;
    c->anchoredPosition = p;
    // Measures again so that view_ and content_ match the new position when lateUpdate() compares
    // them.
    updateBounds();
}

float ScrollRect::normalized(int axis) {
    if (!updateBounds()) return 0;
    float cs = axis == 0 ? content_.w() : content_.h(), vsz = axis == 0 ? view_.w() : view_.h();
    float cmin = axis == 0 ? content_.x0 : content_.y0, vmin = axis == 0 ? view_.x0 : view_.y0;
    // There is no scroll range to divide by here, so the answer is one end or the other.
    if (cs <= vsz + 0.001f) return vmin > cmin + 0.001f ? 1.f : 0.f;
    // With the view starting at 0 and 100 long, and content 300 long starting at -50, this is 50 /
    // 200 = 0.25.
    return (vmin - cmin) / (cs - vsz);
}

void ScrollRect::setNormalized(float value, int axis) {
    RectTransform* c = content.get();
    if (!c || !updateBounds()) return;
    float cs = axis == 0 ? content_.w() : content_.h(), vsz = axis == 0 ? view_.w() : view_.h();
    float cmin = axis == 0 ? content_.x0 : content_.y0, vmin = axis == 0 ? view_.x0 : view_.y0;
    // The inverse of normalized(): in its example, 0.25 asks for a low edge at -50. Values outside
    // 0..1 are not clamped and place the content beyond an end.
    float wantMin = vmin - value * (cs - vsz);
    Vec2 p = c->anchoredPosition;
    float next = along(p, axis) + wantMin - cmin;
    // Moves of 0.01 units or less are dropped and leave the velocity running. A real move writes
    // the position directly, so it also works on an axis that is switched off for dragging.
    if (std::fabs(along(p, axis) - next) > 0.01f) {
        along(p, axis) = next;
        c->anchoredPosition = p;
        along(velocity_, axis) = 0;
        updateBounds();
    }
}

float ScrollRect::horizontalNormalizedPosition() { return normalized(0); }
void ScrollRect::setHorizontalNormalizedPosition(float v) { setNormalized(v, 0); }
float ScrollRect::verticalNormalizedPosition() { return normalized(1); }
void ScrollRect::setVerticalNormalizedPosition(float v) { setNormalized(v, 1); }

void ScrollRect::StopMovement() { velocity_ = {0, 0}; }

void ScrollRect::OnInitializePotentialDrag(PointerEventData& e) {
    if (e.button != InputButton::Left) return;
    // Pressing on gliding content cancels the glide even if no drag follows.
    velocity_ = {0, 0};
}

void ScrollRect::OnBeginDrag(PointerEventData& e) {
    if (e.button != InputButton::Left || !isActiveAndEnabled() || !content) return;
    if (!updateBounds() || !toParentSpace(e.position, pointerStart_)) return;
    contentStart_ = content->anchoredPosition;
    dragging_ = true;
}

void ScrollRect::OnDrag(PointerEventData& e) {
    if (!dragging_ || e.button != InputButton::Left || !isActiveAndEnabled() || !content) return;
    Vec2 local;
    if (!updateBounds() || !toParentSpace(e.position, local)) return;
    // Measured from the start of the drag instead of added up per event, so limits applied to
    // earlier events leave no drift between pointer and content.
    Vec2 pos = contentStart_ + (local - pointerStart_);
    Vec2 off = calculateOffset(pos - content->anchoredPosition);
    pos = pos + off;
    if (movementType == MovementType::Elastic) {
        // off leads fully back to the edge, and taking away the softened part leaves some of the
        // pull: for off.x = -100 in a 100 unit view the content stays about 35 units past the
        // edge.
        if (off.x != 0) pos.x -= rubberDelta(off.x, view_.w());
        if (off.y != 0) pos.y -= rubberDelta(off.y, view_.h());
    }
    setContentAnchoredPosition(pos);
}

void ScrollRect::OnScroll(PointerEventData& e) {
    if (dragging_ || !isActiveAndEnabled() || !content || !updateBounds()) return;
    // Turning the wheel down goes on through the content: down a column, or along a row
    // that only scrolls sideways (a sideways wheel moves it too).
    Vec2 step{0, 0};
    // A plain wheel drives a sideways-only view: scrollDelta.y = -1 gives step.x = 1, which moves
    // the content 60 units left at a sensitivity of 60.
    if (horizontal && !vertical) step.x = e.scrollDelta.x != 0 ? e.scrollDelta.x : -e.scrollDelta.y;
    else if (vertical && !horizontal) step.y = e.scrollDelta.y;
    else step = {e.scrollDelta.x, e.scrollDelta.y};
    Vec2 pos = content->anchoredPosition + Vec2{-step.x, -step.y} * scrollSensitivity;
    // The wheel stops at the ends instead of springing back from beyond them.
    if (movementType != MovementType::Unrestricted) pos = pos + calculateOffset(pos - content->anchoredPosition);
    velocity_ = {0, 0};
    setContentAnchoredPosition(pos);
}

void ScrollRect::OnEndDrag(PointerEventData& e) {
    if (e.button != InputButton::Left) return;
    // velocity_ is kept as the dragging passes left it, and the next lateUpdate() glides on from
    // there.
    dragging_ = false;
}

void ScrollRect::lateUpdate() {
    RectTransform* c = content.get();
    if (!c || !updateBounds()) {
        moving_ = false;
        return;
    }
    float dt = Time::unscaledDeltaTime;
    Vec2 off = calculateOffset({0, 0});
    // Taken before the move below, so the pass in which the content comes to rest still asks for
    // one more frame.
    moving_ = off.x != 0 || off.y != 0 || velocity_.x != 0 || velocity_.y != 0;
    if (!dragging_ && dt > 0 && (off.x != 0 || off.y != 0 || velocity_.x != 0 || velocity_.y != 0)) {
        Vec2 pos = c->anchoredPosition;
        for (int axis = 0; axis < 2; ++axis) {
            bool enabled = axis == 0 ? horizontal : vertical;
            float& v = along(velocity_, axis);
            if (!enabled) {
                v = 0;
                continue;
            }
            // Past an edge the spring replaces the glide but shares its velocity, so a fast flick
            // runs over the edge and turns back without a jolt.
            if (movementType == MovementType::Elastic && along(off, axis) != 0) {
                float here = along(pos, axis);
                along(pos, axis) = smoothDamp(here, here + along(off, axis), v, elasticity, dt);
                if (std::fabs(v) < 1) v = 0;
            } else if (inertia) {
                // Raising to dt makes the slowdown independent of the frame rate: at 0.135, two
                // half-second frames leave the same 13.5 percent as a single one-second frame.
                v *= std::pow(decelerationRate, dt);
                if (std::fabs(v) < 1) v = 0;
                along(pos, axis) += v * dt;
            } else {
                v = 0;
            }
        }
        if (movementType == MovementType::Clamped) {
            Vec2 o = calculateOffset(pos - c->anchoredPosition);
            pos = pos + o;
        }
        setContentAnchoredPosition(pos);
    }
    // Has to come before prevPosition_ is updated below, or the measured speed would be 0. The
    // blend smooths uneven pointer events: k is 0.16 for a 16 ms frame, and from 100 ms on the
    // fresh speed replaces the old one.
    if (dragging_ && inertia && dt > 0) {
        Vec2 now = c->anchoredPosition;
        Vec2 fresh = (now - prevPosition_) * (1 / dt);
        float k = std::min(1.f, dt * 10);
        velocity_ = {lerp(velocity_.x, fresh.x, k), lerp(velocity_.y, fresh.y, k)};
    }
    if (!hasPrev_ || !(view_ == prevView_) || !(content_ == prevContent_) || !(c->anchoredPosition == prevPosition_)) {
        if (hasPrev_) onValueChanged.invokeFrom(this, normalizedPosition());
        // Stored after the listeners have run, so a position they set through this component
        // counts as seen and raises no second event.
        prevView_ = view_;
        prevContent_ = content_;
        prevPosition_ = c->anchoredPosition;
        hasPrev_ = true;
    }
}

}  // namespace engine::ui
