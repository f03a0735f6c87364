#pragma once
// A win condition of a story act: counts its won interactables and, when enough are
// won, plays its reactions and reports "Win" to its act.
#include <string>
#include <vector>

#include "engine/anim/animation_event.h"
#include "engine/gameobject.h"
#include "engine/physics/collider2d.h"
#include "engine/routine.h"
#include "shell/messages.h"

class Interractable;
struct ColliderWin;

// What a switch-type interactable tells its win condition: all switches of a condition
// must be in their winning state at the same time.
class ITouchSwitch {
public:
    virtual ~ITouchSwitch() = default;
    virtual bool InWinningState() const = 0;
};

class WinScript : public engine::Component, public IMessagesReceiver, public engine::IAnimationEventReceiver {
    WW_TYPE(WinScript)
public:
    struct TriggerData {
        engine::Ref<Interractable> obj;
        engine::Ref<engine::GameObject> part;
        void visit(engine::Visitor& v);
    };
    struct TriggerItem {
        engine::Ref<engine::GameObject> item;
        int selected = 0;
        std::string trigger;
        void visit(engine::Visitor& v);
    };

    void visit(engine::Visitor& v) override;
    void awake() override;
    void start() override;
    void onDestroy() override;
    bool wantsUpdate() const override { return false; }
    void ReceiveMessage(const Message&) override {}

    // Hooks called by the interactables.
    void IsTouched(Interractable* obj);
    void BeginDrag(Interractable*) { trigger = false; }
    void Draging(Interractable*) {}
    // A plain drag's release; `touching`: its object touches at least one collider now.
    void EndDrag(Interractable* obj, bool touching);
    // An over-drag spent a pass, or a timed drag's timer ran out; `colliders` are its entries.
    void OnEnterDrag(Interractable* obj, const std::vector<ColliderWin>& colliders);
    void OnExitDrag(Interractable* obj, const std::vector<ColliderWin>& colliders) { OnEnterDrag(obj, colliders); }
    void OnTimerEnd(Interractable* obj, const std::vector<ColliderWin>& colliders);
    void OnlyOneTrigger(bool val) { onlyOne = val; }

    virtual void DoWinObj(Interractable* obj);
    // Plays `winObj` and reports "Win" straight to the receiver on `target`, registered or not.
    virtual void WinCallback();
    void PlayAnimation(const std::vector<TriggerItem>& array);
    void PlayAnimation(const TriggerItem& item);
    // Content events and clip events may call "WinCallback".
    bool OnAnimationEvent(const std::string& function, const engine::AnimationEventArg& arg) override;

    engine::Ref<engine::GameObject> target;
    std::vector<TriggerData> triggers;
    std::vector<TriggerItem> winObj;
    bool onlyOne = false;
    bool deactivateLeftOver = false;
    int counter = 0;
    int currentCounter = 0;
    bool trigger = false;

protected:
    void ReportWin();

private:
    void SwitchTouch();
    engine::Routine ReportNextFrame();
};

// A win condition whose reaction depends on the collider a dragged object was dropped on;
// its "Win" goes through the message bus, so only a registered act hears it.
class WinMultiple : public WinScript {
    WW_TYPE(WinMultiple)
public:
    struct ColliderTriggerCollection {
        engine::Ref<engine::Collider2D> coll;
        std::vector<TriggerItem> collection;
        void visit(engine::Visitor& v);
    };
    struct CollectionWrapper {
        engine::Ref<Interractable> script;
        std::vector<ColliderTriggerCollection> list;
        void visit(engine::Visitor& v);
    };

    void visit(engine::Visitor& v) override;
    void DoWinObj(Interractable* obj) override;
    void WinCallback() override;

    std::vector<CollectionWrapper> collection;
};
