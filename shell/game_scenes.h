#pragma once
// A story scene: its acts shown one at a time, each act walking through its win
// conditions in order as "Win" messages arrive.
#include <string>
#include <vector>

#include "engine/gameobject.h"
#include "engine/math.h"
#include "shell/messages.h"
#include "shell/win_condition.h"

class SceneState : public engine::Component, public IMessagesReceiver {
    WW_TYPE(SceneState)
public:
    void awake() override;
    void onDestroy() override;
    void ReceiveMessage(const Message& m) override;
    virtual void NextState() {}
    virtual void PreviousState() {}
    void UnloadScene(bool withPause);
};

class GameScenes : public SceneState {
    WW_TYPE(GameScenes)
public:
    void visit(engine::Visitor& v) override;
    void start() override;
    bool wantsUpdate() const override { return true; }
    void NextState() override;
    void PreviousState() override;
    void Restart();
    // Asks for the next act's pictures (those not decoded yet).
    void PrepareNextAct();
    // Frees the pictures of the acts before the previous one that nothing else draws.
    void ReleasePlayedActs();
    void BackToMenu(bool) {}
    // True once the last act is over and the story has gone home.
    bool Finished() const { return currentAct >= int(acts.size()); }

    std::vector<engine::Ref<engine::GameObject>> acts;
    int startAct = 0;
    int currentAct = 0;
    engine::Color color = engine::Color::black();
    int transitionNumber = 0;
    bool paused = false;
};

class ActScript : public engine::Component, public IMessagesReceiver {
    WW_TYPE(ActScript)
public:
    struct WinObjects {
        engine::Ref<WinCondition> obj;
        float delay = 0;
        void visit(engine::Visitor& v);
    };

    void visit(engine::Visitor& v) override;
    void awake() override;
    void start() override;
    void onDestroy() override;
    bool wantsUpdate() const override { return true; }
    void ReceiveMessage(const Message& m) override;
    void WinScript_Win(const Message& m);

    std::vector<WinObjects> winOrder;
    bool ordered = false;
    int activeWin = 0;

private:
    engine::Routine SwitchOnAfter(float delay, engine::Ref<WinCondition> obj);
    void SwitchOn(WinCondition* obj);
};
