#pragma once
// The information screen: opens only after a passed parental check.
#include "toolkit/popup/popup_base.h"

namespace engine::ui {
class Button;
}

namespace Moonfern::Tools {

class InfoMenu : public PopUpBase {
    WW_TYPE(InfoMenu)
public:
    void visit(engine::Visitor& v) override;
    // Asks the gate first (unless a check is running already) and shows on a pass.
    void Display() override;

    engine::Ref<engine::ui::Button> subscriptionDetails;
};

// A UI button on the same object opens the information screen.
class InfoCaller : public engine::Component {
    WW_TYPE(InfoCaller)
public:
    bool wantsUpdate() const override { return false; }
    void start() override;
};

}  // namespace Moonfern::Tools
