// Gives the pop-ups of the toolkit their place on the back-button stack.
#include "shell/back_button.h"
#include "toolkit/popup/popup_base.h"

namespace Moonfern::Tools {
namespace {

const bool registered = [] {
    PopUpBackStack::Add() = [](engine::GameObject* panel, std::function<void()> onBack) -> engine::Component* {
        auto* reg = panel->addComponent<BackButtonRegister>();
        reg->backCallback.addListener(std::move(onBack));
        return reg;
    };
    PopUpBackStack::Remove() = [](engine::Component* reg) {
        if (auto* r = dynamic_cast<BackButtonRegister*>(reg)) r->UnRegister();
    };
    return true;
}();

}  // namespace
}  // namespace Moonfern::Tools
