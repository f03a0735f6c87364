#pragma once
// Objects that appear when told "cinematique_activate"; the animated kind also plays an
// animator state. They do not register with the message bus: the message reaches them when
// a sender hands it to them directly.
#include <string>

#include "engine/anim/animation_event.h"
#include "engine/gameobject.h"
#include "engine/reflect.h"
#include "shell/messages.h"

class Activator : public engine::Component, public IMessagesReceiver {
    WW_TYPE(Activator)
public:
    bool wantsUpdate() const override { return false; }
    void ReceiveMessage(const Message& m) override;
};

class ActivatorAnimation : public Activator, public engine::IAnimationEventReceiver {
    WW_TYPE(ActivatorAnimation)
public:
    void visit(engine::Visitor& v) override;
    void ReceiveMessage(const Message& m) override;
    // The object's animator plays `state` at once.
    void PlayAnimation(const std::string& state);
    bool OnAnimationEvent(const std::string& function, const engine::AnimationEventArg& arg) override;

    int index = 0;
    std::string state;
};
