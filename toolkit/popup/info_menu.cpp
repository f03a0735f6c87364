/*
 * Opens the information screen from a button click, but only after the parental gate reports a
 * pass; with no gate found, or a check already running, the click does nothing.
 */
#include "toolkit/popup/info_menu.h"

#include "engine/reflect.h"
#include "engine/ui/selectable.h"
#include "toolkit/parental/parental_check_manager.h"

namespace Moonfern::Tools {

WW_REGISTER(InfoMenu, "Moonfern.Tools.InfoMenu", PopUpBase)
WW_REGISTER(InfoCaller, "Moonfern.Tools.InfoCaller", engine::Component)

void InfoMenu::visit(engine::Visitor& v) {
    PopUpBase::visit(v);
    WW_FIELD(v, subscriptionDetails);
}

void InfoMenu::Display() {
    ParentalCheckManager* gate = GetInstance<ParentalCheckManager>();
    if (!gate || gate->IsChecking()) return;
    engine::Ref<InfoMenu> self(this);
    gate->NewControl([self](bool pass) {
        // The answer comes later, so the screen may be gone by then. The qualified call skips this
        // override, which would ask the gate again.
        if (pass && self) self->PopUpBase::Display();
    });
}

void InfoCaller::start() {
    if (auto* b = getComponent<engine::ui::Button>())
        b->onClick.addListener([] {
            if (InfoMenu* info = MonoSingleton<PopUpBase>::GetInstance<InfoMenu>()) info->Display();
        });
}

}  // namespace Moonfern::Tools
