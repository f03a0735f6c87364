/*
 * Scales a box in proportion to the width of the rectangle it follows. The size measured in awake
 * is the fixed reference, so repeated updates do not build on one another's results. wanted
 * computes the target for both frameNeed, which asks for a frame while the box is off target, and
 * update, which applies it.
 */
#include "toolkit/layout/ui_sizer.h"

#include <cmath>

#include "engine/ui/layout.h"
#include "engine/ui/layout_group.h"

namespace Moonfern::Tools {

WW_REGISTER(UISizer, "Moonfern.Tools.UISizer", engine::Component)

namespace detail {

namespace {
// Uses the laid-out size when the object has a screen rectangle, and otherwise falls back on
// sizeDelta.
engine::Vec2 sizeOf(engine::RectTransform* rt) {
    if (auto r = engine::ui::screenRect(rt->gameObject())) {
        auto n = engine::ui::nodeOf(rt->gameObject());
        return {n->rect.w, n->rect.h};
    }
    return rt->sizeDelta;
}
}  // namespace

void UISizerCore::visit(engine::Visitor& v) { WW_FIELD(v, parentToFit); }

void UISizerCore::awake() {
    thisTransform = gameObject()->rectTransform();
    if (!thisTransform) return;
    originalSize = sizeOf(thisTransform.get());
    ratio = originalSize.x != 0 ? originalSize.y / originalSize.x : 0;
}

engine::Vec2 UISizerCore::wanted(engine::RectTransform* parent) const {
    float parentWidth = sizeOf(parent).x;
    engine::Vec2 want = originalSize;
    // A 200 by 100 box under a 300 wide parent becomes 300 by 150; under a 150 wide parent it
    // stays 200 by 100. The test for a positive original width also prevents a division by zero.
    if (parentWidth > originalSize.x && originalSize.x > 0) want = {parentWidth, originalSize.y * parentWidth / originalSize.x};
    return want;
}

engine::FrameNeed UISizerCore::frameNeed() const {
    engine::RectTransform* self = thisTransform.get();
    engine::RectTransform* parent = parentToFit.get();
    if (!self || !parent) return engine::FrameNeed::onEvent();
    const engine::Vec2 d = wanted(parent) - sizeOf(self);
    // The small tolerance keeps float rounding from requesting frames for ever.
    return std::fabs(d.x) > 1e-3f || std::fabs(d.y) > 1e-3f ? engine::FrameNeed::now() : engine::FrameNeed::onEvent();
}

void UISizerCore::update() {
    engine::RectTransform* self = thisTransform.get();
    engine::RectTransform* parent = parentToFit.get();
    if (!self || !parent) return;
    // Computed once before either write, so both axes come from the same parent width even if
    // resizing the box affects the parent.
    const engine::Vec2 want = wanted(parent);
    engine::ui::setSizeWithCurrentAnchors(self, 0, want.x);
    engine::ui::setSizeWithCurrentAnchors(self, 1, want.y);
}

}  // namespace detail
}  // namespace Moonfern::Tools

WW_REGISTER(Moonfern::TulioLauncher::Menu::UISizer, "Moonfern.TulioLauncher.Menu.UISizer", engine::Component)
