#pragma once
// A box that keeps its proportions while widening with the rectangle it follows.
#include "engine/gameobject.h"
#include "engine/reflect.h"

namespace Moonfern::Tools {

namespace detail {
// The behaviour both sizers share: on creation the box's size is remembered; every frame,
// while parentToFit is wider than that, the box takes its width and grows its height in
// proportion, else it goes back to its own size.
class UISizerCore : public engine::Component {
public:
    void visit(engine::Visitor& v) override;
    void awake() override;
    void update() override;
    // Frames while the box is not the size its parent asks for.
    engine::FrameNeed frameNeed() const override;

    engine::Ref<engine::RectTransform> parentToFit;
    engine::Ref<engine::RectTransform> thisTransform;
    engine::Vec2 originalSize;
    float ratio = 0;

private:
    engine::Vec2 wanted(engine::RectTransform* parent) const;
};
}  // namespace detail

// Component "Moonfern.Tools.UISizer".
class UISizer final : public detail::UISizerCore {
    WW_TYPE(UISizer)
};

}  // namespace Moonfern::Tools

namespace Moonfern::TulioLauncher::Menu {

// Component "Moonfern.TulioLauncher.Menu.UISizer": the same box, in the launcher's menu.
class UISizer final : public Moonfern::Tools::detail::UISizerCore {
    WW_TYPE(UISizer)
};

}  // namespace Moonfern::TulioLauncher::Menu
