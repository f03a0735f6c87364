#pragma once
// A bounce in scale: a decaying cosine about the resting scale, along x and/or y. With both
// axes the area stays the same, so the object looks squashed rather than grown.
#include <vector>

#include "engine/anim/animation_event.h"
#include "engine/gameobject.h"
#include "engine/reflect.h"
#include "engine/routine.h"

class Squash : public engine::Component, public engine::IAnimationEventReceiver {
    WW_TYPE(Squash)
public:
    struct SquashData {
        std::vector<bool> axis{true, true};  // x, y
        float frequency = 4;                 // length of one bounce (s) and oscillation factor
        float bounciness = 2;                // decay time constant (s)
        engine::Vec2 variation{0.8f, 0.8f};  // the scale the bounce swings about
        float time = 0;
        engine::Vec3 initScale{1, 1, 1};
        engine::Vec3 currentState{1, 1, 1};
        void visit(engine::Visitor& v);
    };

    void visit(engine::Visitor& v) override;
    void start() override;
    bool wantsUpdate() const override { return false; }
    // "Stop" and "Resume" for the content's events (and "Click" on SquashClick).
    bool OnAnimationEvent(const std::string& function, const engine::AnimationEventArg& arg) override;

    void Stop() { stop = true; }
    void Resume() { stop = false; }
    // The next scale of the bounce; advances `d.time` by the frame time.
    static engine::Vec3 GetSquash(SquashData& d);

    SquashData data;
    bool stop = false;

private:
    engine::Routine Bouncing();
};

using SquashData = Squash::SquashData;

// A squash that bounces once per Click().
class SquashClick : public Squash {
    WW_TYPE(SquashClick)
public:
    void visit(engine::Visitor& v) override;
    void start() override;
    bool OnAnimationEvent(const std::string& function, const engine::AnimationEventArg& arg) override;

    void Click() { click = true; }

    bool click = false;

private:
    engine::Routine Clicking();
};
