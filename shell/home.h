#pragma once
// The story's way home: the home script that starts the story transition to the menu,
// and the two-tap home button that first shows itself and only acts on the second tap.
#include <string>
#include <vector>

#include "engine/anim/animation_event.h"
#include "engine/gameobject.h"
#include "engine/routine.h"
#include "engine/ui/event_data.h"

namespace engine {
class Animator;
}
class GameScenes;

class HomeScript : public engine::Component, public engine::IAnimationEventReceiver {
    WW_TYPE(HomeScript)
public:
    void visit(engine::Visitor& v) override;
    bool wantsUpdate() const override { return false; }
    void start() override;
    bool OnAnimationEvent(const std::string& function, const engine::AnimationEventArg& arg) override;

    void TriggerOnPress(const std::string& trigger);
    // Asks the story transition for the menu scene, after `delay` when `useDelay`.
    void BeginTransition();

    bool useDelay = false;
    float delay = 1;
    std::string menuScene;
    engine::Ref<engine::Animator> anim;

private:
    engine::Routine DelayedTransition();
    void DoTransition();
};

namespace Moonfern::TulioWispwood {

class HomeButton : public engine::Component, public engine::ui::IPointerDownHandler, public engine::IAnimationEventReceiver {
    WW_TYPE(HomeButton)
public:
    struct TriggerEvents {
        std::string desc;
        std::string trigger;
        int index = 0;
        void visit(engine::Visitor& v);
    };
    enum class HomeEvents { DOWN = 0, UP = 1, TOUCH = 2, PULSE = 3 };

    void visit(engine::Visitor& v) override;
    bool wantsUpdate() const override { return false; }
    void awake() override;
    void onDestroy() override;
    void OnPointerDown(engine::ui::PointerEventData& eventData) override;
    bool OnAnimationEvent(const std::string& function, const engine::AnimationEventArg& arg) override;

    // For the end of a story: shows the button, pulses it, and the next tap acts at once.
    engine::Routine SetEnd();
    void SetDescriptions();
    // A tap delivered by the back key.
    void End();

    std::vector<TriggerEvents> list;
    bool isDown = false;
    bool ended = false;
    engine::Ref<GameScenes> parent;
    engine::Ref<engine::Animator> a;
    float upDelay = 0;
    float pulseDelay = 0;

private:
    engine::Routine TimerTrigger(float time, HomeEvents trigger);
    void Trigger(HomeEvents e);
    void StopListeningToExit();

    int _exitCallback = 0;
    engine::RoutineHandle _hideTimer;
};

}  // namespace Moonfern::TulioWispwood
