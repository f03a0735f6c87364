#pragma once
// The back key routes each press to the most recently opened thing that can be closed:
// a stack of registers. With an empty stack it leaves the application.
#include <functional>
#include <string>
#include <vector>

#include "engine/gameobject.h"
#include "engine/ui/ui_event.h"
#include "services/mono_singleton.h"
#include "services/stack_list.h"

namespace engine::ui {
class Button;
}

namespace Moonfern::Tools {

class IBackButtonRegister;
class ButtonRepeatable;
class RateMe;

class Exit : public MonoSingleton<Exit> {
    WW_TYPE(Exit)
public:
    void visit(engine::Visitor& v) override;
    void Init() override;
    void lateUpdate() override;
    // Acts on presses, which come with device events (a held one keeps frames coming).
    engine::FrameNeed frameNeed() const override { return engine::FrameNeed::onEvent(); }

    void Add(IBackButtonRegister* toRegister);
    void UnRegister(IBackButtonRegister* toUnRegister);
    // For on-screen close buttons that must behave like the back key.
    void ClickAutoResolve(IBackButtonRegister* toUnRegister);
    void ListAllRegisterBack();
    static void ExitApps();
    virtual void Execute();
    // The registered Exit of the current environment, without making one.
    static Exit* Existing();

    bool isVerbose = false;
    StackList<IBackButtonRegister*> toInterract;

private:
    static bool BackPressedThisFrame(bool& escape);
};

class IBackButtonRegister : public engine::Component {
    WW_TYPE(IBackButtonRegister)
public:
    virtual void ToResolve() = 0;
    void onEnable() override;
    // A register that is destroyed while in the stack leaves it; a disabled one stays.
    void onDestroy() override;
    bool wantsUpdate() const override { return false; }
};

class BackButtonRegister : public IBackButtonRegister {
    WW_TYPE(BackButtonRegister)
public:
    void visit(engine::Visitor& v) override;
    void ToResolve() override;
    void ManualResolve();
    void UnRegister();

    std::vector<engine::Ref<engine::GameObject>> toRegister;
    // When it has content calls or code listeners, the back key runs it instead of hiding
    // toRegister: "backCallback": [{"target": "Canvas/Dialog", "function": "Close"}].
    engine::ui::UiEvent<> backCallback;
};

class BackButtonReverseRegister : public IBackButtonRegister {
    WW_TYPE(BackButtonReverseRegister)
public:
    void visit(engine::Visitor& v) override;
    void onEnable() override;
    void ToResolve() override;
    void ManualResolve();
    void Reload();

    std::vector<engine::Ref<engine::GameObject>> toRegister;
};

class BackButtonCatcher : public IBackButtonRegister {
    WW_TYPE(BackButtonCatcher)
public:
    void ToResolve() override;
    void ManualResolve() { ToResolve(); }
    void onDisable() override;
};

// Resolves by clicking a UI button (a dialog's close button); leaves the stack when disabled.
class BackButtonThroughUI : public IBackButtonRegister {
    WW_TYPE(BackButtonThroughUI)
public:
    void visit(engine::Visitor& v) override;
    void ToResolve() override;
    void ManualResolve();
    void onDisable() override;

    engine::Ref<engine::ui::Button> buttonExit;
};

// The same for a repeatable button: raises its pointer events as its flags say.
class BackButtonThroughUI_ButtonRepeatable : public IBackButtonRegister {
    WW_TYPE(BackButtonThroughUI_ButtonRepeatable)
public:
    void visit(engine::Visitor& v) override;
    void ToResolve() override;
    void ManualResolve();
    void onDisable() override;

    engine::Ref<ButtonRepeatable> buttonExit;
    bool callOnPointerDown = true;
    bool callOnPointerUp = true;
    bool callOnPointerExit = false;
};

// The older rate-me prompt's register, on the prompt's container: the back key answers
// remind-me-later. It leaves the stack when the prompt closes by its own buttons, so a later
// press cannot turn a finished answer back into "later".
class BackButtonRateMe : public IBackButtonRegister {
    WW_TYPE(BackButtonRateMe)
public:
    void visit(engine::Visitor& v) override;
    void ToResolve() override;
    void onDisable() override;

    engine::Ref<RateMe> toRegister;
};

// An executable action that quits the application.
class ExitApps : public engine::Component {
    WW_TYPE(ExitApps)
public:
    bool wantsUpdate() const override { return false; }
    void Execute() { Exit::ExitApps(); }
};

}  // namespace Moonfern::Tools
