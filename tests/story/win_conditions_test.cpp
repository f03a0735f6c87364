// Interactables and their win conditions: counting, the one-owner rule, reactions,
// sounds by event, reports to the act, and the distance watcher.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/anim/animator.h"
#include "engine/anim/animator_controller.h"
#include "engine/asset.h"
#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_source.h"
#include "engine/gameobject.h"
#include "engine/log.h"
#include "engine/physics/collider2d.h"
#include "engine/render/camera.h"
#include "engine/scene.h"
#include "shell/game_scenes.h"
#include "shell/messages.h"
#include "story/drag_script.h"
#include "story/interractable.h"
#include "story/target_enter.h"
#include "story/win_script.h"
#include "support/case_name.h"
#include "support/loop_fixture.h"

using namespace engine;
using TypeEvent = Interractable::TypeEvent;

namespace {

// The smallest interactable: touching it is reported by the test.
class Tappable : public Interractable {
    WW_TYPE(Tappable)
public:
    // No per-frame work of its own, so changes come from calls made by the test or by the win
    // condition.
    bool wantsUpdate() const override { return false; }
};

// Stands in for an act: records what reaches it.
class Recorder : public Component, public IMessagesReceiver {
    WW_TYPE(Recorder)
public:
    bool wantsUpdate() const override { return false; }
    // Both lists grow together, so `from[i]` is the sender of `got[i]`.
    void ReceiveMessage(const Message& m) override {
        got.push_back(m.Type());
        from.push_back(m.From());
    }
    std::vector<std::string> got;
    std::vector<GameObject*> from;
};

// A two-state switch; its winning state is set by the test.
class Switch : public Interractable, public ITouchSwitch {
    WW_TYPE(Switch)
public:
    bool wantsUpdate() const override { return false; }
    // The condition asks this when a switch is touched; flipping `on` alone triggers nothing.
    bool InWinningState() const override { return on; }
    bool on = false;
};

}  // namespace

WW_REGISTER(Switch, "Tests.Story.Switch", Interractable)
WW_REGISTER(Tappable, "Tests.Story.Tappable", Interractable)
WW_REGISTER(Recorder, "Tests.Story.Recorder", Component)

namespace {

class WinConditionTest : public LoopFixture {
protected:
    void SetUp() override {
        LoopFixture::SetUp();
        scenes::createScene("Story");
        act = GameObject::create("Act");
        // The recorder is not registered with Messages here. A WinScript reaches it through its
        // `target`, and the tests of WinMultiple register it themselves.
        recorder = act->addComponent<Recorder>();
    }

    Tappable* tappable(const std::string& name) {
        auto* go = GameObject::create(name);
        return go->addComponent<Tappable>();
    }

    // A win condition over `items`, set up before its object goes live as content would be.
    template <class W = WinScript, class I = Tappable>
    W* condition(const std::string& name, const std::vector<I*>& items, bool onlyOne = false, bool leftOver = false) {
        auto* go = GameObject::create(name);
        go->setActive(false);
        auto* w = go->addComponent<W>();
        for (auto* t : items) w->triggers.push_back({t, nullptr});
        w->onlyOne = onlyOne;
        w->deactivateLeftOver = leftOver;
        w->target = act;
        // Going live is the moment the condition claims its interactables by setting their
        // `target`, so the triggers must be listed by now. Counting them and making them ready
        // again waits for the first frame, which is why most tests run `frames(1)` next.
        go->setActive(true);
        return w;
    }

    AudioClip* tone(const std::string& name) {
        // 8000 mono samples at 8000 per second make one full second, long enough for the clip to
        // be still playing after the 30 frames one test lets pass.
        std::vector<float> d(8000);
        for (std::size_t i = 0; i < d.size(); ++i) d[i] = 0.2f * float(std::sin(i * 0.3));
        auto c = AudioClip::fromSamples(name, std::move(d), 1, 8000);
        c->resourcePath = "test/" + name;
        return static_cast<AudioClip*>(resources::add(std::move(c)));
    }

    GameObject* act = nullptr;
    Recorder* recorder = nullptr;
};

TEST_F(WinConditionTest, FirstFrameCountsAndRearmsItsInteractables) {
    auto* a = tappable("A");
    auto* b = tappable("B");
    // Both start in a state that could not be played: A already won and closed to input, B
    // disabled on an inactive object. The first frame has to undo all four.
    a->win = true;
    a->interractable = false;
    b->setEnabled(false);
    b->gameObject()->setActive(false);
    auto* w = condition("W", {a, b});
    // The claim is already made before any frame has run, unlike the counter below.
    EXPECT_EQ(a->target.get(), w);
    frames(1);
    EXPECT_EQ(w->counter, 2);
    for (auto* t : {a, b}) {
        EXPECT_FALSE(t->win);
        EXPECT_TRUE(t->interractable);
        EXPECT_TRUE(t->enabled());
        EXPECT_TRUE(t->gameObject()->activeSelf());
    }
}

struct CountCase {
    const char* name;
    bool onlyOne;
    bool leftOver;
    int winsBeforeReport;              // touches until the first "Win"
    std::vector<bool> activeAfterWin;  // `interractable` of A, B, C after that report
    int reportsAfterTouchingTheRest;   // "Win" reports once B and C are touched too
    // GoogleTest finds this by argument-dependent lookup and prints the case's name instead of its
    // raw bytes.
    friend void PrintTo(const CountCase& c, std::ostream* os) { *os << c.name; }
};

class WinCounting : public WinConditionTest, public ::testing::WithParamInterface<CountCase> {};

TEST_P(WinCounting, ReportsWhenItsCountIsReached) {
    const auto& c = GetParam();
    std::vector<Tappable*> items{tappable("A"), tappable("B"), tappable("C")};
    auto* w = condition("W", items, c.onlyOne, c.leftOver);
    // Touches must come after this frame, because it clears `win` on the interactables and sets
    // the count to reach.
    frames(1);
    for (int i = 0; i < c.winsBeforeReport; ++i) {
        EXPECT_TRUE(recorder->got.empty()) << "before touch " << i;
        w->IsTouched(items[i]);
        EXPECT_TRUE(items[i]->win);
        // Touching a won one again never counts.
        w->IsTouched(items[i]);
    }
    ASSERT_EQ(recorder->got, std::vector<std::string>{"Win"});
    EXPECT_EQ(recorder->from[0], w->gameObject());
    // The condition switches itself off once it reports, but direct calls to it still work, as the
    // touches below rely on.
    EXPECT_FALSE(w->enabled());
    for (int i = 0; i < 3; ++i) EXPECT_EQ(items[i]->interractable, c.activeAfterWin[i]) << i;
    // A is already won in each case and adds nothing. With onlyOne, B and C each bring a report,
    // so 1 + 2 = 3. This holds even where their input was switched off, since IsTouched is called
    // directly and does not look at `interractable`. Without onlyOne all three are won already and
    // the number stays 1.
    for (auto* t : items) w->IsTouched(t);
    EXPECT_EQ(int(recorder->got.size()), c.reportsAfterTouchingTheRest);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WinCounting,
    ::testing::Values(CountCase{"AllThree", false, false, 3, {false, false, false}, 1},
                      // Every won interactable is switched off, the won one included.
                      CountCase{"OnlyOneLeftOverOff", true, true, 1, {false, false, false}, 3},
                      // The others stay live and each later win is reported again.
                      CountCase{"OnlyOneOthersStay", true, false, 1, {false, true, true}, 3}),
    ww::test::CaseName);

TEST_F(WinConditionTest, LeftOverSwitchIsIgnoredWithoutOnlyOne) {
    // deactivateLeftOver only switches input off; without onlyOne it has no effect.
    std::vector<Tappable*> items{tappable("A"), tappable("B")};
    auto* w = condition("W", items, false, true);
    frames(1);
    // One win out of two: the count is not reached, so nothing is reported and B stays open to
    // input.
    w->IsTouched(items[0]);
    EXPECT_TRUE(items[1]->interractable);
    EXPECT_TRUE(recorder->got.empty());
}

TEST_F(WinConditionTest, WonInteractableReportedAgainCountsOnce) {
    std::vector<Tappable*> items{tappable("A"), tappable("B")};
    auto* w = condition("W", items);
    frames(1);
    // DoWinObj is called directly here, past the touch handling, and still has to tell a repeated
    // win from a new one. Counting A twice would reach 2 and report with B unwon.
    w->DoWinObj(items[0]);
    w->DoWinObj(items[0]);
    EXPECT_EQ(w->currentCounter, 1);
    EXPECT_TRUE(recorder->got.empty());
    w->DoWinObj(items[1]);
    // A repeat after the count was reached must not send a second report either.
    w->DoWinObj(items[1]);
    EXPECT_EQ(recorder->got.size(), 1u);
}

TEST_F(WinConditionTest, PlainDragReleaseIsJudgedOncePerDrag) {
    auto* drag = GameObject::create("A")->addComponent<DragScript>();
    auto* spot = GameObject::create("Spot")->addComponent<BoxCollider2D>();
    // `collWin` lists the colliders on which the drag wins; here it is the one spot.
    drag->collWin.push_back({});
    drag->collWin.back().item = spot;
    // The vector names its element type because a braced list cannot be deduced: the template
    // would fall back to its default, Tappable.
    auto* w = condition("W", std::vector<DragScript*>{drag});
    frames(1);
    w->BeginDrag(drag);
    // This release uses up the drag's one judgement, although it misses.
    w->EndDrag(drag);  // dropped on nothing
    // The contact is entered by hand instead of coming from physics, so the next release is over
    // the right collider and would win if it were judged.
    drag->contact.emplace_back(spot);
    w->EndDrag(drag);  // same drag: ignored
    EXPECT_FALSE(drag->win);
    EXPECT_TRUE(recorder->got.empty());
    // A new BeginDrag allows one more judgement. The contact is still there, so this release wins
    // and completes the condition.
    w->BeginDrag(drag);
    w->EndDrag(drag);
    EXPECT_TRUE(drag->win);
    EXPECT_EQ(recorder->got.size(), 1u);
}

TEST_F(WinConditionTest, ReleaseOfADragNotJudgedAtItsReleaseIsNoWin) {
    // The hooks of the drag kinds that win otherwise (over-drags, timed drags) and of
    // interactables that are no drag at all do nothing.
    struct Passes : DragScript {
        // With this false, EndDrag leaves the drag alone and the win has to come through another
        // hook.
        bool JudgedOnRelease() const override { return false; }
    };
    auto* drag = GameObject::create("A")->addComponent<Passes>();
    auto* tap = tappable("B");
    // Both template arguments are spelled out so that one list can hold a drag and a tappable
    // through their common base.
    auto* w = condition<WinScript, Interractable>("W", {drag, tap});
    frames(1);
    drag->contact.emplace_back(GameObject::create("Spot")->addComponent<BoxCollider2D>());
    w->BeginDrag(drag);
    w->EndDrag(drag);
    // These hooks accept any interactable, so each has to cope with one that is not a drag.
    w->EndDrag(tap);
    w->OnEnterDrag(tap);
    w->OnTimerEnd(tap);
    EXPECT_FALSE(drag->win);
    EXPECT_FALSE(tap->win);
}

TEST_F(WinConditionTest, OverAndTimedDragsWinOnceEveryColliderIsDone) {
    auto* over = GameObject::create("A")->addComponent<DragScript>();
    auto* timed = GameObject::create("B")->addComponent<DragScript>();
    auto* w = condition("W", std::vector<DragScript*>{over, timed});
    frames(1);
    // Filled in after the first frame. An entry whose `index` is not 0 is still open, so entry 0
    // alone holds back the win although entry 1 is at its default.
    over->collWin.resize(2);
    over->collWin[0].index = 1;
    w->OnEnterDrag(over);
    EXPECT_FALSE(over->win);
    over->collWin[0].index = 0;
    // Leaving is judged by the same rule as entering: with every `index` at 0 the drag wins.
    w->OnExitDrag(over);
    EXPECT_TRUE(over->win);

    // A timed entry is done when `elapsed` has reached `timed`. The first has 1 of 1, the second
    // only 1.5 of 2, so the drag does not win yet. At exactly 2 of 2 it does.
    timed->collWin.resize(2);
    timed->collWin[0].timed = 1;
    timed->collWin[0].elapsed = 1;
    timed->collWin[1].timed = 2;
    timed->collWin[1].elapsed = 1.5f;
    w->OnTimerEnd(timed);
    EXPECT_FALSE(timed->win);
    timed->collWin[1].elapsed = 2;
    w->OnTimerEnd(timed);
    EXPECT_TRUE(timed->win);
    // The condition counts two drags. The first win brought it to 1 and only this second one makes
    // it report.
    EXPECT_EQ(recorder->got.size(), 1u);
}

TEST_F(WinConditionTest, SwitchesWinTogetherOnlyWhenAllAreInTheirWinningState) {
    auto make = [](const char* name) { return GameObject::create(name)->addComponent<Switch>(); };
    Switch* a = make("S1");
    Switch* b = make("S2");
    auto* go = GameObject::create("W");
    go->setActive(false);
    auto* w = go->addComponent<WinScript>();
    w->triggers = {{a, nullptr}, {b, nullptr}};
    w->target = act;
    go->setActive(true);
    frames(1);
    a->on = true;
    // The touched switch is on, but the other is still off, so not even the touched one is marked
    // as won.
    w->IsTouched(a);
    EXPECT_FALSE(a->win);
    w->IsTouched(b);  // not in its winning state: nothing
    EXPECT_FALSE(a->win);
    b->on = true;
    // The last touch finds both on and wins them together, although only one of them was touched.
    // Both are disabled with it, so they cannot be switched back.
    w->IsTouched(b);
    EXPECT_TRUE(a->win);
    EXPECT_TRUE(b->win);
    EXPECT_FALSE(a->enabled());
    EXPECT_FALSE(b->enabled());
    EXPECT_EQ(recorder->got.size(), 1u);
}

TEST_F(WinConditionTest, SecondClaimOnAnInteractableIsLoggedAndDropped) {
    auto* a = tappable("A");
    auto* b = tappable("B");
    auto* first = condition("First", {a});
    // This condition goes live second and finds A taken. It drops that trigger from its own list
    // and keeps B, so B alone is enough for it to win. The error names the latecomer first and the
    // owner second.
    auto* second = condition("Second", {a, b});
    EXPECT_TRUE(log::contains(
        "An Interractable Object can't have multiple WinScript !\nConflict between : Second and First", LogLevel::Error));
    EXPECT_EQ(a->target.get(), first);
    ASSERT_EQ(second->triggers.size(), 1u);
    EXPECT_EQ(second->triggers[0].obj.get(), b);
    // The first frame works on the shortened list, so the count is 1, and it must not take A over
    // from its owner.
    frames(1);
    EXPECT_EQ(second->counter, 1);
    EXPECT_EQ(a->target.get(), first);
}

TEST_F(WinConditionTest, ReactionsHideShowOrSetTheirTrigger) {
    struct Case {
        const char* trigger;
        bool startActive;
        bool activeAfter;
        bool triggerSet;
    };
    // "Disable" and "Enable" are handled by name and switch the object off or on. Other text, like
    // "In", switches the object on and is set as a trigger on its animator.
    const Case cases[] = {{"Disable", true, false, false}, {"Enable", false, true, false}, {"In", false, true, true}};
    std::vector<GameObject*> items;
    auto* w = condition("W", {tappable("A")});
    for (const auto& c : cases) {
        auto* go = GameObject::create(std::string("R_") + c.trigger);
        auto* anim = go->addComponent<Animator>();
        anim->controller = resources::load<AnimatorController>("anim/Cover");
        go->setActive(c.startActive);
        w->winObj.push_back({go, 0, c.trigger});
        items.push_back(go);
    }
    w->winObj.push_back({nullptr, 0, "Disable"});  // entries without item are skipped
    frames(1);
    // Called directly, without a touch: the reactions play and the act is told in the same call.
    w->WinCallback();
    for (std::size_t i = 0; i < items.size(); ++i) {
        EXPECT_EQ(items[i]->activeSelf(), cases[i].activeAfter) << cases[i].trigger;
        // Read for the first two rows as well, to show that their words leave the animator's "In"
        // unset.
        EXPECT_EQ(items[i]->getComponent<Animator>()->GetBool("In"), cases[i].triggerSet) << cases[i].trigger;
    }
    EXPECT_EQ(recorder->got.size(), 1u);
}

TEST_F(WinConditionTest, InteractableWinPlaysItsWinSoundAndCanHide) {
    auto* t = tappable("A");
    // The interactable has its own audio source without the test adding one, silent at start and
    // not placed in space.
    ASSERT_TRUE(t->source);
    EXPECT_FALSE(t->source->playOnAwake);
    EXPECT_FLOAT_EQ(t->source->spatialBlend, 0.f);
    auto* touch = tone("touch");
    auto* won = tone("won");
    t->sounds.push_back({});
    t->sounds.back().item = touch;
    t->sounds.back().type = TypeEvent::Touch;
    t->sounds.push_back({});
    t->sounds.back().item = won;
    t->sounds.back().type = TypeEvent::Win;
    t->hideOnWin = true;
    frames(1);
    // Listing sounds plays nothing by itself, even after a frame.
    EXPECT_FALSE(t->source->isPlaying());

    t->PlaySoundType(TypeEvent::Touch, false);
    EXPECT_EQ(t->source->clip.get(), touch);
    EXPECT_TRUE(t->source->isPlaying());
    // Even with cut requested, an event without a sound leaves the current clip in place.
    t->PlaySoundType(TypeEvent::BeginDrag, true);  // nothing listed for it
    EXPECT_EQ(t->source->clip.get(), touch);

    // Same clip again: without cut it plays on, with cut it starts over.
    frames(30);
    // Past 0.3 seconds the position is clearly away from the start, so playing on and starting
    // over can be told apart below.
    float at = t->source->time();
    EXPECT_GT(at, 0.3f);
    t->PlaySoundType(TypeEvent::Touch, false);
    EXPECT_FLOAT_EQ(t->source->time(), at);
    t->PlaySoundType(TypeEvent::Touch, true);
    EXPECT_LT(t->source->time(), 0.05f);

    // The interactable's own win: it switches to the win sound, closes itself to input and,
    // because of hideOnWin, turns its object off.
    t->WinCallback();
    EXPECT_EQ(t->source->clip.get(), won);
    EXPECT_FALSE(t->interractable);
    EXPECT_FALSE(t->gameObject()->activeSelf());
}

TEST_F(WinConditionTest, LastMatchingSoundIsTheOneHeard) {
    auto* t = tappable("A");
    for (auto* clip : {tone("one"), tone("two")}) {
        t->sounds.push_back({});
        t->sounds.back().item = clip;
        t->sounds.back().type = TypeEvent::Touch;
    }
    // This one comes last on purpose: it matches the event, and picking the last entry without
    // looking at its clip would lose "two".
    t->sounds.push_back({});  // no clip: skipped
    t->sounds.back().type = TypeEvent::Touch;
    frames(1);
    t->PlaySoundType(TypeEvent::Touch, false);
    EXPECT_EQ(t->source->clip->name(), "two");
    EXPECT_TRUE(t->source->isPlaying());
}

TEST_F(WinConditionTest, ParticlesStartAndStopByEvent) {
    auto* t = tappable("A");
    auto* fx = GameObject::create("Sparkle");
    fx->setActive(false);
    auto* ps = fx->addComponent<ParticleSystem>();
    // Set while the object is inactive; otherwise the particles could start on activation and the
    // check for "not playing" before the win would mean nothing.
    ps->playOnAwake = false;
    fx->setActive(true);
    auto* trail = GameObject::create("Trail")->addComponent<ParticleSystem>();
    t->particles.push_back({});
    t->particles.back().item = ps;
    t->particles.back().type = TypeEvent::Win;
    t->particles.push_back({});
    t->particles.back().item = trail;
    t->particles.back().type = TypeEvent::Draging;
    frames(1);
    // Started by hand, so that there is a running effect for the win to stop.
    trail->Play();
    EXPECT_FALSE(ps->isPlaying());
    // One win does both: it starts the effect listed for Win and stops the one listed for Draging.
    t->WinCallback();
    EXPECT_TRUE(ps->isPlaying());
    EXPECT_FALSE(trail->isPlaying());
}

TEST_F(WinConditionTest, ConditionWithoutTargetRetriesOnceNextFrame) {
    auto* w = condition("W", {tappable("A")});
    // The helper always assigns a target, so it is cleared again before the win.
    w->target = nullptr;
    frames(1);
    // With nobody to tell, the condition still switches itself off and keeps its report for the
    // next frame.
    w->WinCallback();
    EXPECT_FALSE(w->enabled());
    w->target = act;  // set meanwhile
    // The first of these frames delivers the report; the other two show that it is not sent again.
    frames(3);
    EXPECT_EQ(recorder->got, std::vector<std::string>{"Win"});

    auto* lost = condition("Lost", {tappable("B")});
    lost->target = nullptr;
    frames(1);
    lost->WinCallback();
    // The single retry falls into these frames and finds no target. Setting one afterwards no
    // longer helps, so the recorder stays at the one report of the first condition.
    frames(2);
    lost->target = act;  // too late: the retry has passed
    frames(2);
    EXPECT_EQ(recorder->got.size(), 1u);
}

TEST_F(WinConditionTest, WinMultipleReachesOnlyARegisteredAct) {
    // The helper sets `target` to the act in both passes, yet the report arrives only in the
    // registered one: WinMultiple goes through Messages and not through its target.
    for (bool registered : {true, false}) {
        SCOPED_TRACE(registered);
        recorder->got.clear();
        if (registered) Messages::Register(recorder);
        else Messages::Unregister(recorder);
        auto* shown = GameObject::create("Shown");
        shown->setActive(false);
        auto* w = condition<WinMultiple>("WM", {tappable("A")});
        w->winObj.push_back({shown, 0, "Enable"});
        frames(1);
        w->WinCallback();
        EXPECT_EQ(recorder->got.size(), registered ? 1u : 0u);
        EXPECT_FALSE(w->enabled());
        EXPECT_FALSE(shown->activeSelf());  // it does not play winObj
    }
    // The registry outlives a pass of the loop, so the recorder is taken out before the test ends
    // and its object goes away.
    Messages::Unregister(recorder);
}

// Only a drag is dropped somewhere: any other interactable touching a listed collider wins
// without the drop reaction.
TEST_F(WinConditionTest, WinMultiplePlaysTheReactionOfTheColliderADragWasDroppedOn) {
    for (bool isDrag : {true, false}) {
        SCOPED_TRACE(isDrag ? "drag" : "tappable");
        auto* dropGo = GameObject::create("Drop");
        // Both arms are cast because the conditional operator needs one common type, and the two
        // classes share only the base.
        Interractable* dragged = isDrag ? static_cast<Interractable*>(dropGo->addComponent<DragScript>())
                                        : static_cast<Interractable*>(dropGo->addComponent<Tappable>());
        dropGo->addComponent<CircleCollider2D>()->isTrigger = true;
        Interractable* other = tappable("Other");
        auto place = [](const char* name, float x) {
            auto* go = GameObject::create(name);
            go->transform()->setPosition({x, 0, 0});
            auto* c = go->addComponent<BoxCollider2D>();
            c->isTrigger = true;
            return static_cast<Collider2D*>(c);
        };
        // "Far" sits 6 units off, out of reach of the dropped object at the origin, while "Under"
        // lies right on it.
        Collider2D* far = place("Far", 6);
        Collider2D* under = place("Under", 0);
        auto reaction = [](const char* name) {
            auto* go = GameObject::create(name);
            go->setActive(false);
            return go;
        };
        GameObject *farShown = reaction("FarShown"), *underShown = reaction("UnderShown"), *otherShown = reaction("OtherShown");
        // onlyOne is set, so the win of the dragged object is reported although `other` is never
        // won.
        auto* w = condition<WinMultiple, Interractable>("WM", {dragged, other}, true);
        recorder->got.clear();
        Messages::Register(recorder);
        // A wrapper for another interactable is passed over even though it lists the same collider.
        w->collection.push_back({other, {{under, {{otherShown, 0, "Enable"}}}}});
        // "Far" is listed before "Under", so the reaction has to be chosen by overlap and not by
        // its place in the list.
        w->collection.push_back({dragged, {{far, {{farShown, 0, "Enable"}}}, {under, {{underShown, 0, "Enable"}}}}});
        frames(2);
        w->DoWinObj(dragged);
        // The drop reaction is the only difference between the two passes: the tappable also wins
        // and is reported, but shows nothing.
        EXPECT_EQ(underShown->activeSelf(), isDrag);
        EXPECT_FALSE(farShown->activeSelf());
        EXPECT_FALSE(otherShown->activeSelf());
        EXPECT_TRUE(dragged->win);
        EXPECT_EQ(recorder->got.size(), 1u);
        Messages::Unregister(recorder);
        // The next pass puts its colliders in the same places, so those of this pass have to be
        // gone or they would overlap the new ones.
        for (GameObject* go : {dropGo, other->gameObject(), far->gameObject(), under->gameObject(), farShown, underShown,
                               otherShown, w->gameObject()})
            destroy(go);
        frames(1);
    }
}

TEST_F(WinConditionTest, PointerParticlesMoveToTheTouchKeepingTheirDepth) {
    auto* camGo = GameObject::create("Camera");
    // The camera is off the origin, so a point converted without its position would come out
    // wrong.
    camGo->transform()->setPosition({1, 2, -10});
    auto* cam = camGo->addComponent<Camera>();
    auto* t = tappable("A");
    auto* fx = GameObject::create("Puff");
    fx->setActive(false);
    auto* ps = fx->addComponent<ParticleSystem>();
    ps->playOnAwake = false;
    fx->setActive(true);
    // Depth 3 differs from the camera's -10, so it shows whether the effect kept its own z when it
    // moved.
    fx->transform()->setPosition({0, 0, 3});
    t->particles.push_back({});
    t->particles.back().item = ps;
    t->particles.back().type = TypeEvent::Touch;
    frames(1);
    ASSERT_EQ(Camera::main(), cam);
    t->PlayParticleTypePointer(TypeEvent::Touch, {10, 20});
    // The expected point goes through the same camera. Only x and y are compared with it, as the
    // depth must stay the effect's own.
    Vec3 want = cam->screenToWorldPoint({10, 20, 0});
    Vec3 at = fx->transform()->position();
    EXPECT_TRUE(ps->isPlaying());
    EXPECT_NEAR(at.x, want.x, 1e-4);
    EXPECT_NEAR(at.y, want.y, 1e-4);
    EXPECT_FLOAT_EQ(at.z, 3.f);
    // Guards against a touch point that happens to match the starting x of 0, where not moving at
    // all would also pass.
    EXPECT_NE(at.x, 0.f);
}

class TargetEnterTest : public WinConditionTest {
protected:
    void SetUp() override {
        WinConditionTest::SetUp();
        auto* go = GameObject::create("Nest");
        // The nest stays inactive until its lists are filled. It is never moved from the origin,
        // so the length of the bird's position in the plane is the distance being judged.
        go->setActive(false);
        te = go->addComponent<TargetEnter>();
        watched = GameObject::create("Bird");
        entered = GameObject::create("Entered");
        entered->setActive(false);
        te->targ.push_back({});
        te->targ.back().item = watched;
        // Entering and leaving act on the same object: one shows it, the other hides it, so its
        // active state tells which reaction played last.
        te->onEnter.push_back({});
        te->onEnter.back().item = entered;
        te->onEnter.back().trigger = "Enable";
        te->onExit.push_back({});
        te->onExit.back().item = entered;
        te->onExit.back().trigger = "Disable";
        go->setActive(true);
    }
    void place(float x, float y, float z = 0) { watched->transform()->setPosition({x, y, z}); }

    TargetEnter* te = nullptr;
    GameObject* watched = nullptr;
    GameObject* entered = nullptr;
};

TEST_F(TargetEnterTest, EntersWithinItsDistanceAndLeavesBeyondIt) {
    place(2, 0, 9);  // exactly 2 in the plane counts as in; depth is not looked at
    frames(1);
    EXPECT_FALSE(te->isOut[0]);
    EXPECT_TRUE(entered->activeSelf());

    // Each axis alone is under 2, but the square root of 1.5² + 1.5² is about 2.12, so the
    // straight distance has to be what counts.
    place(1.5f, 1.5f);  // about 2.12
    frames(1);
    EXPECT_TRUE(te->isOut[0]);
    EXPECT_FALSE(entered->activeSelf());

    // Staying out plays nothing again.
    entered->setActive(true);
    place(5, 5);
    frames(1);
    EXPECT_TRUE(entered->activeSelf());

    // One unit away on the negative side, so the sign of the offset must not matter.
    place(0, -1);
    frames(1);
    EXPECT_FALSE(te->isOut[0]);
}

TEST_F(TargetEnterTest, StartsOutWhenFarAndNothingPlays) {
    place(10, 0);
    frames(2);
    // `isOut` holds one flag per watched object; its size is asserted before the flag is read.
    ASSERT_EQ(te->isOut.size(), 1u);
    EXPECT_TRUE(te->isOut[0]);
    EXPECT_FALSE(entered->activeSelf());
    EXPECT_TRUE(te->init);
}

TEST_F(TargetEnterTest, EnterAndExitPlayTheirSounds) {
    auto* in = tone("in");
    auto* out = tone("out");
    te->sounds.push_back({});
    te->sounds.back().item = in;
    te->sounds.back().type = TypeEvent::OnEnter;
    te->sounds.push_back({});
    te->sounds.back().item = out;
    te->sounds.back().type = TypeEvent::OnExit;
    // 1 is within the distance of 2 and plays the enter sound; the move to 3 below leaves it.
    place(1, 0);
    frames(1);
    EXPECT_EQ(te->source->clip.get(), in);
    EXPECT_TRUE(te->source->isPlaying());
    place(3, 0);
    frames(1);
    // Only one frame has passed, so the one-second enter clip cannot have ended by itself: the
    // exit sound replaced it.
    EXPECT_EQ(te->source->clip.get(), out);
    EXPECT_TRUE(te->source->isPlaying());
}

// The same pieces read from a scene file, as the stories ship them.
class WinsFromContent : public LoopFixture {
protected:
    // Makes the fixture work with the story content instead of its default, so that the scene
    // "Wins" can be loaded by name.
    std::string contentName() const override { return "story"; }
};

TEST_F(WinsFromContent, ContentConditionCountsItsInteractableAndAdvancesTheAct) {
    Scene* scene = scenes::loadSceneNow("Wins");
    ASSERT_TRUE(scene);
    GameObject* root = scene->rootObjects()[0];
    auto* actScript = root->find("Act0")->getComponent<ActScript>();
    auto* w = root->find("Act0/W0")->getComponent<WinScript>();
    auto* nest = root->find("Act0/Nest")->getComponent<TargetEnter>();
    // Checked before use, since a missing component would otherwise crash the test instead of
    // failing it.
    ASSERT_TRUE(actScript && w && nest);
    // Read from the scene, and different from the 2 that the tests above get without setting it.
    EXPECT_FLOAT_EQ(nest->distances, 1.5f);
    // Act on, then its win condition, then the interactable's own first update.
    frames(3);
    EXPECT_EQ(w->counter, 1);
    // The watcher is itself an interactable, so a win condition can claim and count it like any
    // other.
    EXPECT_EQ(nest->target.get(), w);
    EXPECT_TRUE(nest->gameObject()->activeSelf());
    // The bird sits about 1.41 away: within 1.5.
    EXPECT_TRUE(root->find("Act0/Glow")->activeSelf());

    // The count is 1, so this touch completes the condition. The watcher hides, the prize appears
    // and the act hands over to the next one, all within this call: no frame runs before the
    // checks below.
    w->IsTouched(nest);
    EXPECT_TRUE(nest->win);
    EXPECT_FALSE(nest->gameObject()->activeSelf());  // hideOnWin
    EXPECT_TRUE(root->find("Act0/Prize")->activeSelf());
    EXPECT_EQ(actScript->activeWin, 1);
    EXPECT_FALSE(root->find("Act0")->activeSelf());
    EXPECT_TRUE(root->find("Act1")->activeSelf());
}

}  // namespace
