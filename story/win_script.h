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
#include "shell/win_condition.h"

class Interractable;
struct ColliderWin;

// What a switch-type interactable tells its win condition: all switches of a condition
// must be in their winning state at the same time.
class ITouchSwitch {
public:
    virtual ~ITouchSwitch() = default;
    virtual bool InWinningState() const = 0;
};

class WinScript : public WinCondition, public IMessagesReceiver, public engine::IAnimationEventReceiver {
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
    void SetTarget(engine::GameObject* act) override { target = act; }

    // Hooks called by the interactables.
    void IsTouched(Interractable* obj);
    // The drag hooks read the drag's own state (story/drag_script.h); for an interactable
    // that is no drag they do nothing (BeginDrag still clears `trigger`).
    void BeginDrag(Interractable*) { trigger = false; }
    void Draging(Interractable*) {}
    // A drag's release: judged once per drag, for kinds judged at their release (plain
    // drags); a win when the drag's `contact` is not empty.
    void EndDrag(Interractable* obj);
    // An over-drag spent a pass: a win once every entry of its `collWin` has `index` 0.
    void OnEnterDrag(Interractable* obj);
    void OnExitDrag(Interractable* obj) { OnEnterDrag(obj); }
    // A timed drag's timer ran out: a win once every entry of its `collWin` has reached `timed`.
    void OnTimerEnd(Interractable* obj);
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
