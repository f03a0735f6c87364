// Trigger records on a real animator (the fixture's "anim/Mood" controller): parameter
// lookup, each parameter type, delays, switching objects on and off; the random start of
// animations and the waits on an animator's state.
#include <set>
#include <string>
#include <vector>

#include "support/controllers_fixture.h"
#include "engine/anim/animation.h"
#include "engine/anim/animator.h"
#include "engine/asset.h"
#include "engine/routine.h"
#include "toolkit/animation/data_enum.h"
#include "toolkit/animation/extensions_animator.h"
#include "toolkit/animation/random_start_animation.h"

namespace toolkittest {

using PT = engine::AnimatorControllerParameterType;

// Fixture for records that drive an animator parameter by name. The animator's controller offers
// one parameter of each type, Speed, Count, Happy and Wave, so a test picks the behaviour it wants
// through the trigger text alone.
class AnimatorRecordTest : public ToolkitTest {
protected:
    // An object with an animator playing "anim/Mood".
    engine::GameObject* MakeAnimated(const std::string& name = "Cat", engine::GameObject* parent = nullptr) {
        // The object stays inactive while the animator is added and given its controller, so the
        // animator first becomes active with everything in place.
        engine::GameObject* go = Make(name, parent);
        go->setActive(false);
        auto* an = go->addComponent<engine::Animator>();
        an->controller = engine::resources::load<engine::AnimatorController>("anim/Mood");
        // This is an EXPECT because ASSERT macros return without a value and can't be used in a
        // function that returns one.
        EXPECT_NE(an->controller.get(), nullptr);
        go->setActive(true);
        return go;
    }
    static engine::Animator* AnimatorOf(engine::GameObject* go) { return go->getComponent<engine::Animator>(); }

    // Works for any record type with an item and a trigger. The other fields keep their defaults
    // and nothing is looked up yet; that happens in Init or Play.
    template <class R>
    static R Record(engine::GameObject* go, const std::string& trigger) {
        R r;
        r.item = go;
        r.trigger = trigger;
        return r;
    }
};

TEST_F(AnimatorRecordTest, InitFindsTheParameterIgnoringCase) {
    engine::GameObject* cat = MakeAnimated();
    struct Case {
        std::string written, exact;
        PT type;
    };
    for (const Case& k : {Case{"speed", "Speed", PT::Float}, Case{"COUNT", "Count", PT::Int},
                          Case{"hApPy", "Happy", PT::Bool}, Case{"wave", "Wave", PT::Trigger}}) {
        auto r = Record<DataEnum_Animation>(cat, k.written);
        // Init finds the animator on the item, matches the trigger text against its parameters
        // without regard to case, and then replaces the text by the parameter's exact spelling.
        // Calling it by hand is optional, since the other tests go straight to Play.
        r.Init();
        EXPECT_EQ(r.animator.get(), AnimatorOf(cat));
        EXPECT_EQ(r.Trigger(), k.exact);
        EXPECT_EQ(r.type, k.type) << k.written;
    }
}

// For float, int and bool parameters the delay isn't waited for: it is the value to write, and it
// arrives within the Play call. Trigger parameters are the ones that treat it as time.
TEST_F(AnimatorRecordTest, DelayedRecordsPassTheirDelayAsTheValue) {
    struct Case {
        const char* label;
        std::string trigger;
        float delay;
        float expected;  // read back as the parameter's type
    };
    // Ints round to the nearest whole number and halves go to the even neighbour, so 2.5 becomes 2
    // while 3.5 becomes 4. For bools 0 means off, and the case with 1 shows on.
    const std::vector<Case> cases = {
        {"float", "speed", 1.5f, 1.5f},
        {"int, half down to even", "count", 2.5f, 2},
        {"int, half up to even", "count", 3.5f, 4},
        {"int, nearest", "count", 2.6f, 3},
        {"bool on", "happy", 1, 1},
        {"bool off", "happy", 0, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.label);
        engine::GameObject* cat = MakeAnimated();
        engine::Animator* an = AnimatorOf(cat);
        // Happy is true beforehand when 0 is expected and false when 1 is, so a bool case can't
        // pass without a write. In the float and int cases this has no bearing on the result.
        an->SetBool("Happy", k.expected == 0);  // the opposite of what is expected
        auto r = Record<DataEnum_Animation_Delayed>(cat, k.trigger);
        r.delay = k.delay;
        r.Play();
        // The type was filled in by Play, so the switch also checks the lookup: a parameter that
        // wasn't found falls through to the failure.
        switch (r.type) {
            case PT::Float: EXPECT_FLOAT_EQ(an->GetFloat("Speed"), k.expected); break;
            case PT::Int: EXPECT_EQ(an->GetInteger("Count"), int(k.expected)); break;
            case PT::Bool: EXPECT_EQ(an->GetBool("Happy"), k.expected != 0); break;
            default: ADD_FAILURE() << "parameter type not found";
        }
    }
}

TEST_F(AnimatorRecordTest, TriggersAreSetAtOnceOrAfterTheirDelay) {
    engine::GameObject* cat = MakeAnimated();
    engine::Animator* an = AnimatorOf(cat);
    auto now = Record<DataEnum_Animation>(cat, "wave");
    now.Play();
    // GetBool reads a trigger's pending state too. It is read before any frame runs, so the
    // animator has had no chance to consume the trigger.
    EXPECT_TRUE(an->GetBool("Wave"));
    // Clearing the trigger gives the delayed half a known start; otherwise the check for false
    // below would see the first record's trigger.
    an->ResetTrigger("Wave");

    auto later = Record<DataEnum_Animation_Delayed>(cat, "Wave");
    later.delay = 0.5f;
    later.Play();
    seconds(0.4);
    EXPECT_FALSE(an->GetBool("Wave"));
    // The two waits add up to 0.55 s, which brackets the delay of 0.5 s between 0.4 and 0.55.
    seconds(0.15);
    EXPECT_TRUE(an->GetBool("Wave"));
}

TEST_F(AnimatorRecordTest, RandomDelayedRecordsDrawWithinTheirRange) {
    engine::GameObject* cat = MakeAnimated();
    engine::Animator* an = AnimatorOf(cat);
    std::set<float> seen;
    for (int i = 0; i < 10; ++i) {
        // Each round uses a new record, and the value is drawn between delay and maxDelay when it
        // plays.
        auto r = Record<DataEnum_Animation_RandomDelayed>(cat, "speed");
        r.delay = 1;
        r.maxDelay = 3;
        r.Play();
        const float v = an->GetFloat("Speed");
        EXPECT_GE(v, 1);
        EXPECT_LE(v, 3);
        seen.insert(v);
    }
    // Ten draws from a continuous range should nearly all differ. Asking for more than five
    // distinct values rules out a constant without failing on a chance repeat.
    EXPECT_GT(seen.size(), 5u);

    auto trigger = Record<DataEnum_Animation_RandomDelayed>(cat, "wave");
    trigger.delay = 0.3f;
    trigger.maxDelay = 0.6f;
    trigger.Play();
    // 0.25 s is before the earliest possible moment, 0.3 s, and the total of 0.65 s below is after
    // the latest, 0.6 s, so the result doesn't depend on the draw.
    seconds(0.25);
    EXPECT_FALSE(an->GetBool("Wave"));
    seconds(0.4);
    EXPECT_TRUE(an->GetBool("Wave"));
}

TEST_F(AnimatorRecordTest, EnableAndDisableSwitchTheObject) {
    engine::GameObject* cat = MakeAnimated();
    engine::Animator* an = AnimatorOf(cat);
    // "Enable" and "Disable" are commands to the record and not parameter names. They act on the
    // object itself and, like parameters, ignore case.
    Record<DataEnum_Animation>(cat, "Disable").Play();
    EXPECT_FALSE(cat->activeSelf());
    // The animator is switched off separately, so the enabling record has to restore both the
    // object and the component.
    an->setEnabled(false);
    Record<DataEnum_Animation>(cat, "ENABLE").Play();
    EXPECT_TRUE(cat->activeSelf());
    EXPECT_TRUE(an->enabled());
}

TEST_F(AnimatorRecordTest, ForceEnabledDecidesWhetherAnInactiveObjectPlays) {
    struct Case {
        const char* label;
        bool force;
        bool parentActive;
        bool selfActiveAfter;
        float speed;
    };
    // In the last case the record sets the object's own active flag, but the inactive parent still
    // keeps it out of the running scene. The animator then stays disabled and Speed is not
    // written.
    const std::vector<Case> cases = {
        {"forced on", true, true, true, 2},
        {"left off", false, true, false, 0},
        {"forced on under an inactive parent", true, false, true, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.label);
        engine::GameObject* parent = Make("Basket");
        engine::GameObject* cat = MakeAnimated("Cat", parent);
        cat->setActive(false);
        parent->setActive(k.parentActive);
        engine::Animator* an = AnimatorOf(cat);
        an->setEnabled(false);
        auto r = Record<DataEnum_Animation_Delayed>(cat, "speed");
        r.delay = 2;
        r.forceEnabled = k.force;
        r.Play();
        EXPECT_EQ(cat->activeSelf(), k.selfActiveAfter);
        // The expected speed doubles as the expected enabled state: a case that writes 2 must have
        // enabled the animator, and a case that leaves 0 must not have.
        EXPECT_EQ(an->enabled(), k.speed != 0);
        EXPECT_FLOAT_EQ(an->GetFloat("Speed"), k.speed);
    }
}

TEST_F(AnimatorRecordTest, AnUnknownParameterOnlySwitchesTheObjectOn) {
    engine::GameObject* cat = MakeAnimated();
    cat->setActive(false);
    auto r = Record<DataEnum_Animation_Delayed>(cat, "Jump");
    r.delay = 4;
    r.Play();
    EXPECT_TRUE(cat->activeSelf());
    // Type 0 is none of the known parameter types, which is how a record shows that its lookup
    // failed. The trigger text then stays as written.
    EXPECT_EQ(int(r.type), 0);
    EXPECT_EQ(r.Trigger(), "Jump");
    EXPECT_FLOAT_EQ(AnimatorOf(cat)->GetFloat("Speed"), 0);
    EXPECT_EQ(AnimatorOf(cat)->GetInteger("Count"), 0);

    // An object without any animator gets the same treatment: Play switches it on, and the
    // record's animator stays null.
    engine::GameObject* plain = Make("Plain");
    plain->setActive(false);
    auto noAnimator = Record<DataEnum_Animation>(plain, "speed");
    noAnimator.Play();
    EXPECT_TRUE(plain->activeSelf());
    EXPECT_EQ(noAnimator.animator.get(), nullptr);
}

TEST_F(AnimatorRecordTest, AnimationTriggersPlayByTheirKind) {
    engine::GameObject* cat = MakeAnimated();
    engine::Animator* an = AnimatorOf(cat);
    struct Case {
        AnimationTrigger::TypeTrigger kind;
        float low, high;
    };
    // The same float parameter shows what each kind passes on: Trigger writes 0, Delayed writes
    // its delay of 5, and MinMax draws between 5 and 9.
    for (Case k : {Case{AnimationTrigger::TypeTrigger::Trigger, 0, 0}, Case{AnimationTrigger::TypeTrigger::Delayed, 5, 5},
                   Case{AnimationTrigger::TypeTrigger::MinMax, 5, 9}}) {
        // -1 lies below every expected range, so a kind that writes nothing fails the lower bound.
        an->SetFloat("Speed", -1);
        auto t = Record<AnimationTrigger>(cat, "speed");
        t.typeClass = k.kind;
        t.delay = 5;
        t.maxDelay = 9;
        t.Play();
        EXPECT_GE(an->GetFloat("Speed"), k.low) << int(k.kind);
        EXPECT_LE(an->GetFloat("Speed"), k.high) << int(k.kind);
    }

    // The second entry keeps its default kind, so the list mixes two kinds and each one must play
    // by its own.
    std::vector<AnimationTrigger> list = {Record<AnimationTrigger>(cat, "happy"), Record<AnimationTrigger>(cat, "wave")};
    list[0].typeClass = AnimationTrigger::TypeTrigger::Delayed;
    list[0].delay = 1;
    AnimationTrigger_Extensions::Play(list);
    EXPECT_TRUE(an->GetBool("Happy"));
    EXPECT_TRUE(an->GetBool("Wave"));

    an->ResetTrigger("Wave");
    // The pointer overload has to skip null entries and go on to those after them. Wave was reset
    // just before, so finding it set proves that the second entry was reached.
    AnimationTrigger_Extensions::Play(std::vector<AnimationTrigger*>{nullptr, &list[1]});
    EXPECT_TRUE(an->GetBool("Wave"));
}

TEST_F(AnimatorRecordTest, RandomStartPlaysTheCurrentStateFromARandomPoint) {
    std::set<float> starts;
    for (int i = 0; i < 6; ++i) {
        engine::GameObject* go = Make("Cat");
        go->setActive(false);
        go->addComponent<engine::Animator>()->controller = engine::resources::load<engine::AnimatorController>("anim/Mood");
        // PlayOnWake must be set while the object is still inactive, because it is read when
        // setActive(true) wakes the component.
        go->addComponent<RandomStartAnimation>()->PlayOnWake = true;
        go->setActive(true);
        // The state is read before any frame runs, so normalizedTime is the drawn starting point
        // itself, with no playing time added. The draw lies between 0.1 and 1.
        const engine::AnimatorStateInfo info = AnimatorOf(go)->GetCurrentAnimatorStateInfo(0);
        EXPECT_TRUE(info.IsName("Idle"));
        EXPECT_GE(info.normalizedTime, 0.1f);
        EXPECT_LE(info.normalizedTime, 1.f);
        starts.insert(info.normalizedTime);
    }
    EXPECT_GT(starts.size(), 3u);

    engine::GameObject* banner = Make("Banner");
    banner->setActive(false);
    // The component also serves the older Animation type, where the drawn point is a time in
    // seconds between 0 and the clip's length.
    auto* legacy = banner->addComponent<engine::Animation>();
    legacy->clip = engine::resources::load<engine::AnimationClip>("anim/Idle");
    banner->addComponent<RandomStartAnimation>()->PlayOnWake = true;
    banner->setActive(true);
    EXPECT_GE(legacy->time(), 0);
    EXPECT_LE(legacy->time(), legacy->length());
    EXPECT_GT(legacy->time(), 0) << "drawn, not left at the start";
}

TEST_F(AnimatorRecordTest, WaitsLastTheCurrentStateOrUntilThePredicate) {
    engine::GameObject* cat = MakeAnimated();
    engine::Animator* an = AnimatorOf(cat);
    // The waits below are measured against this length of 2 s, so the test stops here if the
    // content says otherwise.
    ASSERT_FLOAT_EQ(an->GetCurrentAnimatorStateInfo(0).length, 2);
    // Three waits start together on the same state: one for its end, one whose predicate turns
    // true early, and one whose predicate stays false.
    engine::RoutineHandle full = engine::routines::start(Extensions_Animator::WaitAnimationEnd(an, 0), nullptr);
    bool ready = false;
    engine::RoutineHandle early = engine::routines::start(
        Extensions_Animator::WaitUntilOrAnimationEnd(an, [&] { return ready; }, 0), nullptr);
    engine::RoutineHandle never = engine::routines::start(
        Extensions_Animator::WaitUntilOrAnimationEnd(an, [] { return false; }, 0), nullptr);
    seconds(0.5);
    ready = true;
    // The predicate is polled as the routine steps, so a change of the flag is noticed with the
    // next frame and not at once.
    frames(1);
    EXPECT_TRUE(early.done());
    EXPECT_FALSE(full.done());
    // This brings the total to about 1.9 s, just short of the state's end, and the last wait takes
    // it to about 2.05 s.
    seconds(1.4);
    EXPECT_FALSE(full.done());
    EXPECT_FALSE(never.done());
    seconds(0.15);
    EXPECT_TRUE(full.done());
    // A predicate that never holds doesn't block forever, since the end of the state releases the
    // wait as well.
    EXPECT_TRUE(never.done());
}

}  // namespace toolkittest
