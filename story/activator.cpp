/*
 * Reacts to one message type by activating the object; the derived class then also plays the state
 * named in its `state` field. A "PlayAnimation" event uses the same playback with the state name
 * it carries.
 */
#include "story/activator.h"

#include "engine/anim/animator.h"

using namespace engine;

WW_REGISTER(Activator, "Activator", engine::Component)
WW_REGISTER(ActivatorAnimation, "ActivatorAnimation", Activator)

namespace {
const char* const kActivate = "cinematique_activate";
}

void Activator::ReceiveMessage(const Message& m) {
    if (m.Type() == kActivate) gameObject()->setActive(true);
}

void ActivatorAnimation::visit(Visitor& v) {
    WW_FIELD(v, index);
    WW_FIELD(v, state);
}

void ActivatorAnimation::ReceiveMessage(const Message& m) {
    // The base goes first, so the object is already set active when Play is called.
    Activator::ReceiveMessage(m);
    if (m.Type() == kActivate) PlayAnimation(state);
}

void ActivatorAnimation::PlayAnimation(const std::string& stateName) {
    if (auto* a = getComponent<Animator>()) a->Play(stateName);
}

bool ActivatorAnimation::OnAnimationEvent(const std::string& function, const AnimationEventArg& arg) {
    if (function != "PlayAnimation") return false;
    PlayAnimation(arg.stringParameter);
    return true;
}
