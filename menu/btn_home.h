#pragma once
// The home button of the story and workshop scenes: ends a story through the shared screen
// transition of its scene loader, and answers the back key with onReturn's click when that
// button is shown, else onBack's.
#include "engine/gameobject.h"
#include "services/mono_singleton.h"

namespace engine::ui {
class Button;
}
namespace Moonfern::Tools {
class LoadScene;
}

namespace Moonfern::Wispwood::Workshop {

class BTN_Home : public Moonfern::Tools::MonoSingleton<BTN_Home> {
    WW_TYPE(BTN_Home)
public:
    void visit(engine::Visitor& v) override;
    void awake() override;
    void update() override;
    // Acts on presses, which come with device events (a held one keeps frames coming).
    engine::FrameNeed frameNeed() const override { return engine::FrameNeed::onEvent(); }

    // Selects cover animation `transition` on the scene loader and starts its load.
    void CallHome(int transition);
    // How often CallHome was asked for in this run.
    static int CallCount();
    // Backspace, the "escape" key or the "Cancel" button, this frame.
    static bool BackPressed();

    engine::Ref<engine::ui::Button> onBack;
    engine::Ref<engine::ui::Button> onReturn;
    engine::Ref<Moonfern::Tools::LoadScene> ls;
};

}  // namespace Moonfern::Wispwood::Workshop
