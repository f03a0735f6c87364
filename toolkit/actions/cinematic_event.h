#pragma once
// Fires a list of selectors at one moment: its first frame, each time it is enabled, or when
// the shared screen transition reaches a chosen state.
#include <functional>
#include <memory>
#include <vector>

#include "engine/gameobject.h"
#include "services/environment.h"
#include "toolkit/animation/selector.h"

namespace Moonfern::Tools {

class CinematicEvent : public engine::Component {
    WW_TYPE(CinematicEvent)
public:
    enum class LaunchType { Awake = 0, Transition = 1, Enable = 2 };

    LaunchType typeLaunch = LaunchType::Awake;
    TransitionState stateTransition = TransitionState::Closed;
    std::vector<Selector> onAwake;

    void visit(engine::Visitor& v) override;
    bool wantsUpdate() const override { return false; }
    void start() override;
    void onEnable() override;
    void onDestroy() override;

    // Fires every selector of onAwake in order.
    void LaunchCinematic();
    bool Subscribed() const { return subscription_ != 0; }

    // Where the Transition launch type finds the screen transition; empty (the default):
    // SharedTransitionLookup().
    using SourceLookup = std::function<ITransitionEventSource*()>;
    static SourceLookup& TransitionSourceLookup();
    // The shared screen transition, made when there is none yet. The shell, which owns it,
    // fills this at start-up; empty, the Transition launch type has nothing to listen to.
    static SourceLookup& SharedTransitionLookup();
    static ITransitionEventSource* FindTransitionSource();

private:
    void Unsubscribe();

    ITransitionEventSource* source_ = nullptr;
    // Set when the source is an engine object: it may go first.
    std::shared_ptr<engine::LifeToken> sourceToken_;
    int subscription_ = 0;
};

}  // namespace Moonfern::Tools

WW_ENUM(Moonfern::Tools::CinematicEvent::LaunchType, {"Awake", 0}, {"Transition", 1}, {"Enable", 2})
