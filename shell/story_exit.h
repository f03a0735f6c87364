#pragma once
// The story side's back key: closes the most recently opened panel first, otherwise acts
// like a tap on the home button, otherwise leaves the application.
#include <string>
#include <vector>

#include "engine/anim/animation_event.h"
#include "engine/gameobject.h"
#include "engine/ui/ui_event.h"
#include "shell/singleton.h"

namespace Moonfern::TulioWispwood {

class IBackButtonRegister;

class Exit : public Singleton<Exit> {
    WW_TYPE(Exit)
public:
    bool wantsUpdate() const override { return true; }
    void update() override;
    // Acts on presses, which come with device events (a held one keeps frames coming).
    engine::FrameNeed frameNeed() const override { return engine::FrameNeed::onEvent(); }

    void Add(IBackButtonRegister* toRegister);
    // Pops the register only when it is on top.
    void UnRegister(IBackButtonRegister* toUnRegister);
    // Takes the register out wherever it is (it is going away).
    void Forget(IBackButtonRegister* toForget);
    // For on-screen close buttons that must behave like the back key.
    void ClickAutoResolve(IBackButtonRegister* toUnRegister);
    static bool BackPressedThisFrame();

    // The top is the last element.
    std::vector<engine::Ref<IBackButtonRegister>> toInterract;
    engine::ui::UiEvent<> attemptExit;
};

class IBackButtonRegister : public engine::Component {
    WW_TYPE(IBackButtonRegister)
public:
    void visit(engine::Visitor& v) override;
    bool wantsUpdate() const override { return false; }
    void onEnable() override;
    void onDisable() override;
    // A register that goes away leaves the stack; a disabled one stays.
    void onDestroy() override;
    virtual void ToResolve() = 0;

    bool resolved = false;
};

class BackButtonRegister : public IBackButtonRegister, public engine::IAnimationEventReceiver {
    WW_TYPE(BackButtonRegister)
public:
    void visit(engine::Visitor& v) override;
    bool OnAnimationEvent(const std::string& function, const engine::AnimationEventArg& arg) override;
    // Hides the panel the back key should close first.
    void ToResolve() override;
    void ManualResolve();

    std::vector<engine::Ref<engine::GameObject>> toRegister;
};

}  // namespace Moonfern::TulioWispwood
