#pragma once
// Runs what is wired to it a while after it is asked to: Action() waits `delay` scaled
// seconds, then raises ActionToDoAfterDelay (content calls, then code listeners). Content
// controls and animation events call "Action".
#include <string>

#include "engine/anim/animation_event.h"
#include "engine/gameobject.h"
#include "engine/reflect.h"
#include "engine/routine.h"
#include "engine/ui/ui_event.h"

namespace Moonfern::Tools {

class ActionAfterDelay : public engine::Component, public engine::IAnimationEventReceiver {
    WW_TYPE(ActionAfterDelay)
public:
    void visit(engine::Visitor& v) override;
    bool wantsUpdate() const override { return false; }
    // Each call starts its own wait; the wait stops if the object is hidden first.
    void Action();
    bool OnAnimationEvent(const std::string& function, const engine::AnimationEventArg& arg) override;

    float delay = 0;
    engine::ui::UiEvent<> ActionToDoAfterDelay;

private:
    engine::Routine AfterDelay();
};

}  // namespace Moonfern::Tools
