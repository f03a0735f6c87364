#pragma once
// An interactable that reacts when watched objects come within a distance of it, or go
// out of it again. It never wins by itself.
#include <vector>

#include "story/interractable.h"

class TargetEnter : public Interractable {
    WW_TYPE(TargetEnter)
public:
    void visit(engine::Visitor& v) override;
    void update() override;
    // Frames while a watched object crossed the distance since the last look.
    engine::FrameNeed frameNeed() const override;
    void DoEnter();
    void DoExit();

    float distances = 2;
    std::vector<EventsObjects> targ;
    std::vector<bool> isOut;
    std::vector<EventsObjects> onEnter;
    std::vector<EventsObjects> onExit;
    bool init = false;

private:
    void Init();
};
