#pragma once
// A drag that does not move: picked up, it turns towards the finger (within maxDown..maxUp
// degrees), and wins once its collider has stayed long enough (`timed`) on each of its
// target colliders. Leaving a target pauses its timer, or resets it with `onExit`.
#include <vector>

#include "story/drag_script.h"

class DragTimed : public DragScript {
    WW_TYPE(DragTimed)
public:
    void visit(engine::Visitor& v) override;
    void onEnable() override;

    void OnPointerDown(engine::ui::PointerEventData& eventData) override;
    void OnDrag(engine::ui::PointerEventData& eventData) override;
    void OnPointerUp(engine::ui::PointerEventData& eventData) override;
    void onTriggerEnter2D(engine::Collider2D* other) override;
    void onTriggerExit2D(engine::Collider2D* other) override;
    bool JudgedOnRelease() const override { return false; }

    std::vector<EventsObjects> timerStart;
    std::vector<EventsObjects> timerEnd;
    std::vector<EventsObjects> timerPause;
    std::vector<EventsObjects> timerReset;
    // Played with their item replaced by the collider's object.
    EventsObjects triggerTimerStart;
    EventsObjects triggerTimerReset;
    EventsObjects triggerTimerPause;
    EventsObjects triggerTimerEnd;
    float maxUp = 90;
    float maxDown = -90;
    bool right = true;
    bool coroutineStarted = false;
    engine::EndOfFrame eof;

protected:
    bool NeedsLayerSwitch() const override { return true; }
    void StopGlide() override;
    bool Unsettled() const override { return DragScript::Unsettled() || turning_; }
    void Settle() override;

    // At the end of every frame: adds the time on each touched target to its timer.
    engine::Routine TimerActualize();
    engine::Routine GoToRotation(float wait);

private:
    void Enter(engine::Collider2D* other);
    void Leave(engine::Collider2D* other);
    // The first collWin entry of `c` whose timer has not ended, or null.
    ColliderWin* RunningEntry(const engine::Collider2D* c);
    void PlayWithCollider(TypeEvent type, const std::vector<EventsObjects>& reactions, EventsObjects& trigger,
                          engine::Collider2D* c);

    engine::RoutineHandle timer_;
    engine::RoutineHandle turn_;
    bool turning_ = false;  // GoToRotation under way
};
