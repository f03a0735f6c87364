#pragma once
// Timed lists that show, hide or trigger objects without the child's input, counted from
// the moment the component is enabled, and their act-ending kinds that move the story to
// its next act once everything on the list has played. The lists advance in the fixed
// physics step and empty themselves as they fire.
#include <string>
#include <vector>

#include "engine/gameobject.h"
#include "engine/reflect.h"

class GameScenes;

class TimedActivation : public engine::Component {
    WW_TYPE(TimedActivation)
public:
    struct Delay {
        engine::Ref<engine::GameObject> obj;
        std::string trigger;
        int index = 0;
        float timer = 0;
        void visit(engine::Visitor& v);
    };

    void visit(engine::Visitor& v) override;
    void onEnable() override;
    void fixedUpdate() override;
    // Counts fixed steps: frames while entries wait.
    engine::FrameNeed frameNeed() const override { return objects.empty() ? engine::FrameNeed::onEvent() : engine::FrameNeed::now(); }

    std::vector<Delay> objects;
    float start = 0;

protected:
    // Adds one step's time and fires every entry that is due.
    void Step();
};

class Cinematique : public engine::Component {
    WW_TYPE(Cinematique)
public:
    struct Delay {
        engine::Ref<engine::GameObject> obj;
        std::string trigger;
        int index = 0;
        float timer = 0;
        bool enable = true;
        void visit(engine::Visitor& v);
    };

    void visit(engine::Visitor& v) override;
    void onEnable() override;
    void fixedUpdate() override;
    // Counts fixed steps: frames while entries wait.
    engine::FrameNeed frameNeed() const override { return objects.empty() ? engine::FrameNeed::onEvent() : engine::FrameNeed::now(); }

    // Fires `delay` seconds from now while the list runs; otherwise `delay` seconds after
    // the component is next enabled.
    void AddAnimation(engine::GameObject* obj, const std::string& trigger, float delay, bool enable);

    std::vector<Delay> objects;
    float start = 0;

protected:
    void Step();
};

// Placed on an act (or below it): hiding the act at the next act stops it.
class CinematiqueAct : public Cinematique {
    WW_TYPE(CinematiqueAct)
public:
    void fixedUpdate() override;
    // An empty list ends the act at the next step.
    engine::FrameNeed frameNeed() const override { return objects.empty() && _missingLogged ? engine::FrameNeed::onEvent() : engine::FrameNeed::now(); }

private:
    bool _missingLogged = false;
};

class TimedActivationAct : public TimedActivation {
    WW_TYPE(TimedActivationAct)
public:
    void visit(engine::Visitor& v) override;
    void awake() override;
    void fixedUpdate() override;
    // An empty list ends the act at the next step.
    engine::FrameNeed frameNeed() const override { return objects.empty() && _missingLogged ? engine::FrameNeed::onEvent() : engine::FrameNeed::now(); }

    engine::Ref<GameScenes> gm;

private:
    bool _missingLogged = false;
};

// The story's GameScenes: the one above `from` if any, else the first in the loaded scenes.
GameScenes* FindGameScenes(engine::GameObject* from);
