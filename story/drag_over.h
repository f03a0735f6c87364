#pragma once
// A drag that wins by passing over its target colliders: each collWin entry counts down
// its `index` as the object enters (onEnter) or leaves (onExit) that collider; the win
// condition is told at each pass and wins once every entry is at 0. It never fills
// `contact` and is not judged at its release.
#include <vector>

#include "story/drag_script.h"

class DragOver : public DragScript {
    WW_TYPE(DragOver)
public:
    void visit(engine::Visitor& v) override;

    void OnPointerUp(engine::ui::PointerEventData& eventData) override;
    void onTriggerEnter2D(engine::Collider2D* other) override;
    void onTriggerExit2D(engine::Collider2D* other) override;
    bool JudgedOnRelease() const override { return false; }

    std::vector<EventsObjects> dragOnEnter;
    std::vector<EventsObjects> dragOnExit;
    // Played with their item replaced by the collider's object.
    EventsObjects triggerOnEnter;
    EventsObjects triggerOnExit;

private:
    void Pass(engine::Collider2D* other, bool entering);
};
