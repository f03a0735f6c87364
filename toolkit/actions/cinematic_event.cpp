/*
 * Fires a list of selectors when the component starts, when it is enabled, or when a screen
 * transition reaches a chosen state, as typeLaunch decides. For a transition, start finds a source
 * through two replaceable lookups and subscribes to it. The subscription lasts until onDestroy.
 */
#include "toolkit/actions/cinematic_event.h"

#include "engine/log.h"

namespace Moonfern::Tools {

WW_REGISTER(CinematicEvent, "Moonfern.Tools.CinematicEvent", engine::Component)

void CinematicEvent::visit(engine::Visitor& v) {
    WW_FIELD(v, typeLaunch);
    WW_FIELD(v, stateTransition);
    WW_FIELD(v, onAwake);
}

CinematicEvent::SourceLookup& CinematicEvent::TransitionSourceLookup() {
    static SourceLookup lookup;
    return lookup;
}

CinematicEvent::SourceLookup& CinematicEvent::SharedTransitionLookup() {
    static SourceLookup lookup;
    return lookup;
}

ITransitionEventSource* CinematicEvent::FindTransitionSource() {
    // A lookup set here decides alone: if it returns null, the shared one is not asked.
    if (SourceLookup& lookup = TransitionSourceLookup()) return lookup();
    if (SourceLookup& shared = SharedTransitionLookup()) return shared();
    return nullptr;
}

void CinematicEvent::start() {
    if (typeLaunch == LaunchType::Awake) {
        LaunchCinematic();
        return;
    }
    // A subscription of 0 means none, so a second start does not subscribe twice.
    if (typeLaunch != LaunchType::Transition || subscription_) return;
    ITransitionEventSource* source = FindTransitionSource();
    if (!source) {
        engine::log::warning("CinematicEvent on " + gameObject()->path() + ": no screen transition to listen to");
        return;
    }
    source_ = source;
    if (auto* obj = dynamic_cast<engine::Object*>(source)) sourceToken_ = obj->token();
    // The callback may outlive this component, so it holds a Ref and checks it.
    engine::Ref<CinematicEvent> self(this);
    subscription_ = source->Subscribe([self](TransitionState state) {
        CinematicEvent* c = self.get();
        if (c && state == c->stateTransition) c->LaunchCinematic();
    });
}

void CinematicEvent::onEnable() {
    if (typeLaunch == LaunchType::Enable) LaunchCinematic();
}

void CinematicEvent::onDestroy() { Unsubscribe(); }

void CinematicEvent::Unsubscribe() {
    if (!subscription_) return;
    // Without a token the source is not an engine object and counts as alive.
    const bool alive = !sourceToken_ || sourceToken_->object;
    if (alive && source_) source_->Unsubscribe(subscription_);
    subscription_ = 0;
    source_ = nullptr;
    sourceToken_.reset();
}

void CinematicEvent::LaunchCinematic() {
    // A copy: a selector may reach this component and change the list.
    std::vector<Selector> walk = onAwake;
    for (Selector& s : walk) s.Fire();
}

}  // namespace Moonfern::Tools
