#pragma once
// A win condition of a story act: when met it reports "Win" to its act. The counting of
// its interactables and its reactions come with the interaction components.
#include "engine/anim/animation_event.h"
#include "engine/gameobject.h"
#include "shell/messages.h"

class WinScript : public engine::Component, public IMessagesReceiver, public engine::IAnimationEventReceiver {
    WW_TYPE(WinScript)
public:
    void visit(engine::Visitor& v) override;
    void onDestroy() override;
    bool wantsUpdate() const override { return false; }
    void ReceiveMessage(const Message&) override {}
    // Reports "Win" straight to the receiver on `target`, registered or not.
    virtual void WinCallback();
    // Content events and clip events may call "WinCallback".
    bool OnAnimationEvent(const std::string& function, const engine::AnimationEventArg& arg) override;

    engine::Ref<engine::GameObject> target;
};
