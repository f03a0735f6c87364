/*
 * Joins three roles in one component: StateAble switches it with the game state, ITouchable brings
 * it the press, and ITouchableAndRelease makes the touch manager subscribe it for the release.
 */
#pragma once
// A touch listener that fires selectors on press and on release.
#include <vector>

#include "toolkit/animation/selector.h"
#include "toolkit/state_able.h"
#include "toolkit/touch/pointer_data.h"

namespace Moonfern::Tools {

class OnTouch : public StateAble, public ITouchable, public ITouchableAndRelease {
    WW_TYPE(OnTouch)
public:
    void visit(engine::Visitor& v) override;
    bool wantsUpdate() const override { return false; }

    int IdInterraction() const override { return _idInterraction; }
    bool Enabled() const override { return _enabled; }
    void SetEnabled(bool e) override { _enabled = e; }
    void OnPress(PointerData& pe) override;
    void OnRelease(PointerData& pe) override;

    std::vector<Selector> onPress;
    std::vector<Selector> onRelease;

private:
    int _idInterraction = 0;
    // Separate from the component's own enabled state; a press found by ray needs both on.
    bool _enabled = true;
};

}  // namespace Moonfern::Tools
