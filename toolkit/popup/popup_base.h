#pragma once
// Hand-made modal screens (the parental gate, the rate-me request, the information screen)
// share this base: drawn above everything, touch dispatch paused while any is shown, closed
// by their quit buttons or the back key after a short quit animation.
#include <functional>
#include <set>
#include <vector>

#include "engine/gameobject.h"
#include "engine/routine.h"
#include "services/mono_singleton.h"
#include "toolkit/animation/selector.h"

namespace engine::ui {
class Button;
}

namespace Moonfern::Tools {

// The back-button stack lives in the shell, above this folder; the shell fills these.
namespace PopUpBackStack {
// Puts a back-key register on `panel` whose back action runs `onBack`; returns it.
using AddFn = std::function<engine::Component*(engine::GameObject* panel, std::function<void()> onBack)>;
AddFn& Add();
// Takes a register made by Add() off the back stack (wherever it is).
std::function<void(engine::Component* reg)>& Remove();
}  // namespace PopUpBackStack

class PopUpBase : public MonoSingleton<PopUpBase> {
    WW_TYPE(PopUpBase)
public:
    void visit(engine::Visitor& v) override;
    bool wantsUpdate() const override { return false; }
    void onDestroy() override;

    void Init() override;
    void Deinit() override;
    virtual int OffsetCanvas() const { return 10; }
    virtual void Display();
    virtual engine::Routine DelayedHide();
    virtual void Hide();
    void ManualHide();

    bool IsShown() const { return _display.count(const_cast<PopUpBase*>(this)) > 0; }

    // The pop-ups currently shown.
    static inline std::set<PopUpBase*> _display;
    engine::Ref<engine::GameObject> panel;
    float delayQuit = 0.5f;
    std::vector<engine::Ref<engine::ui::Button>> buttonsQuit;
    std::vector<Selector> onQuit;
    engine::Ref<engine::Component> _register;

private:
    bool _initialised = false;
    bool _deinit = false;
};

}  // namespace Moonfern::Tools
