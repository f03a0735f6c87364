// Content events' actions in the running loop: animator actions, sounds, waits that run the
// calls nested in them later, named operations; and the shape content writes them in.
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/controllers_fixture.h"
#include "engine/anim/animator.h"
#include "engine/anim/animator_controller.h"
#include "engine/asset.h"
#include "engine/content.h"
#include "toolkit/actions/content_event.h"

namespace contenteventtest {

using namespace Moonfern::Tools;
using engine::GameObject;
using Action = ContentEvent::Call::Action;

// Holds a content event as a field, the way a component of the content would.
class EventHolder : public engine::Component {
    WW_TYPE(EventHolder)
public:
    // Nothing here runs by the frame: the tests call Invoke themselves, and the engine's loop then
    // carries the waits it started.
    bool wantsUpdate() const override { return false; }
    // The field's name is also its key in content, so the "events" in the JSON of the last test
    // and in what writeFields returns depends on it.
    void visit(engine::Visitor& v) override { WW_FIELD(v, events); }
    ContentEvent events;
};

class ContentEventTest : public toolkittest::ToolkitTest {
protected:
    std::string contentName() const override { return "pool"; }

    // Hidden, with an animator on "anim/Lamp" (a Glow trigger, a Lit bool).
    GameObject* MakeLamp(const std::string& name) {
        // The result of the load is checked with EXPECT because gtest's ASSERT macros return
        // without a value and so can't be used in a function that returns one.
        GameObject* go = Make(name);
        auto* an = go->addComponent<engine::Animator>();
        an->controller = engine::resources::load<engine::AnimatorController>("anim/Lamp");
        EXPECT_NE(an->controller.get(), nullptr);
        // Hidden last, so that a lamp found active later was shown by the call under test.
        go->setActive(false);
        return go;
    }
    static engine::Animator* AnimatorOf(GameObject* go) { return go->getComponent<engine::Animator>(); }
    // Builds the named operation SetActive(true) on the object. The tests nest it in waits, where
    // the object turning active marks the moment at which the nested call ran.
    static ContentEvent::Call Show(GameObject* go) {
        ContentEvent::Call c;
        c.action = Action::Call;
        c.call.target = go;
        c.call.function = "SetActive";
        c.call.argument = engine::CallArgument::Bool;
        c.call.boolParameter = true;
        return c;
    }
};

// One row: how the call is filled in, then what must hold right after Invoke, with no frame run in
// between.
struct AnimatorCase {
    const char* name;
    Action action;
    const char* trigger;
    DataEnum_Animation::ParameterType type;
    float value;
    bool shown;      // the lamp's object after the call
    const char* set; // the parameter that reads true after it ("" for none)
};

TEST_F(ContentEventTest, AnimatorActionsShowTheObjectAndSetTheirParameter) {
    using PT = DataEnum_Animation::ParameterType;
    // The two Lit rows differ only in value: 1 leaves Lit true, while 0 still shows the lamp but
    // leaves Lit false. The "disable" row names no animator parameter; it hides the object
    // instead, so both parameters must read false.
    const AnimatorCase cases[] = {
        {"on the animator", Action::PlayAnimatorTrigger, "Glow", PT::Trigger, 0, true, "Glow"},
        {"a bool by parameter", Action::PlayAnimationParameter, "Lit", PT::Bool, 1, true, "Lit"},
        {"a bool set to false", Action::PlayAnimationParameter, "Lit", PT::Bool, 0, true, ""},
        {"disable hides", Action::PlayAnimationParameter, "disable", PT::Trigger, 0, false, ""},
        {"trigger records", Action::PlayAnimationTriggers, "Glow", PT::Trigger, 0, true, "Glow"},
        {"data records", Action::PlayDataEnumAnimations, "Glow", PT::Trigger, 0, true, "Glow"},
    };
    int n = 0;
    for (const AnimatorCase& k : cases) {
        SCOPED_TRACE(k.name);
        // Each row gets a lamp of its own, Lamp0 to Lamp5, so a parameter set by one row can't
        // satisfy the next.
        GameObject* lamp = MakeLamp("Lamp" + std::to_string(n++));
        ContentEvent event;
        ContentEvent::Call c;
        c.action = k.action;
        c.trigger = k.trigger;
        c.parameterType = k.type;
        c.value = k.value;
        if (k.action == Action::PlayAnimatorTrigger) c.animator = AnimatorOf(lamp);
        else c.target = lamp;  // the animator is the target's own
        // The two record actions carry item and trigger in a list. The parameter's type is set
        // only on the call, never on the record.
        if (k.action == Action::PlayAnimationTriggers) {
            AnimationTrigger t;
            t.item = lamp;
            t.trigger = k.trigger;
            c.triggers.push_back(t);
        }
        if (k.action == Action::PlayDataEnumAnimations) {
            // The record finds the parameter's type itself.
            DataEnum_Animation d;
            d.item = lamp;
            d.trigger = k.trigger;
            c.animations.push_back(d);
        }
        event.calls.push_back(c);
        event.Invoke();
        EXPECT_EQ(lamp->activeSelf(), k.shown);
        // Both parameters are read in each row, so a row also fails if the wrong one was set. With
        // set as "" neither may be true. GetBool reads the Glow trigger as well as the Lit bool.
        for (const char* p : {"Glow", "Lit"})
            EXPECT_EQ(AnimatorOf(lamp)->GetBool(p), std::string(k.set) == p) << p;
    }
}

// All three waits start together at Invoke. The single timer is due at 0.5 s, the nested pair at
// 0.5 + 0.5 = 1 s. The checks fall on either side of those times: a little over 0.4 s, 0.6 s and
// 1.1 s, the two frames included.
TEST_F(ContentEventTest, WaitsRunTheirNestedCallsLater) {
    GameObject* early = Make("Early");
    GameObject* late = Make("Late");
    GameObject* later = Make("Later");
    for (GameObject* g : {early, late, later}) g->setActive(false);
    ContentEvent::Call nextFrame;
    nextFrame.action = Action::WaitNull;
    nextFrame.then = {Show(early)};
    ContentEvent::Call timer;
    timer.action = Action::Timer;
    timer.time = 0.5f;
    timer.then = {Show(late)};
    // A timer inside a timer counts from when the outer one ends.
    ContentEvent::Call inner = timer;
    // The copy keeps the Timer action and its 0.5 s; only the nested list is replaced, so this
    // timer shows Later and not Late.
    inner.then = {Show(later)};
    ContentEvent::Call outer = timer;
    outer.then = {inner};
    ContentEvent event;
    event.calls = {nextFrame, timer, outer};
    event.Invoke();
    // Invoke returns before even the shortest wait ends, so nothing nested has run yet.
    EXPECT_FALSE(early->activeSelf());
    frames(2);
    EXPECT_TRUE(early->activeSelf());
    seconds(0.4);
    EXPECT_FALSE(late->activeSelf());
    seconds(0.2);
    EXPECT_TRUE(late->activeSelf());
    EXPECT_FALSE(later->activeSelf());
    seconds(0.5);
    EXPECT_TRUE(later->activeSelf());
}

// One frame has to be enough here, whereas the next-frame wait above is given two.
TEST_F(ContentEventTest, TheEndOfFrameWaitRunsBeforeTheNextFrame) {
    GameObject* flag = Make("Flag");
    flag->setActive(false);
    ContentEvent::Call wait;
    wait.action = Action::WaitEndOfFrame;
    wait.then = {Show(flag)};
    ContentEvent event;
    event.calls = {wait};
    event.Invoke();
    EXPECT_FALSE(flag->activeSelf());
    frames(1);
    EXPECT_TRUE(flag->activeSelf());
}

// Both failing calls stand before the valid one, so the lamp only turns active if a failure
// doesn't stop the list. Invoking twice makes each failure happen twice, and a count of 1 then
// shows that the repeat wasn't logged.
TEST_F(ContentEventTest, ANamedOperationThatFailsIsLoggedOnceAndTheRestRuns) {
    GameObject* lamp = MakeLamp("Lamp");
    ContentEvent::Call unknown = Show(lamp);
    unknown.call.function = "Sparkle";
    ContentEvent::Call wrongKind = Show(lamp);
    wrongKind.call.function = "SetTrigger";  // takes a String
    wrongKind.call.argument = engine::CallArgument::Int;
    ContentEvent event;
    event.calls = {unknown, wrongKind, Show(lamp)};
    // Drops what was logged during the setup, so the counts below cover the two Invoke calls
    // alone.
    engine::log::clear();
    event.Invoke();
    event.Invoke();
    EXPECT_TRUE(lamp->activeSelf());
    int sparkle = 0, kind = 0;
    for (auto& l : engine::log::lines()) {
        // Each comparison adds 0 or 1, so the sums are numbers of matching lines. The wrong kind
        // of argument must also name the kind that was expected.
        sparkle += l.text.find("'Sparkle' on 'Lamp'") != std::string::npos;
        kind += l.text.find("'SetTrigger' on 'Lamp'") != std::string::npos && l.text.find("takes a String") != std::string::npos;
    }
    EXPECT_EQ(sparkle, 1);
    EXPECT_EQ(kind, 1);
}

TEST_F(ContentEventTest, ContentWritesActionsWithNestedCallsThatCopiesAndTheDumpKeep) {
    // A template as content writes it; its copy's calls must reach the copy's lamp.
    auto tree = nlohmann::json::parse(R"({"name": "Room", "children": [
        {"name": "Lamp", "active": false, "components": [{"type": "Animator", "fields": {"controller": "anim/Lamp"}}]},
        {"name": "Switch", "components": [{"type": "Tests.ContentEvent.EventHolder", "fields": {"events": {"calls": [
            {"action": "Timer", "time": 0.25, "then": [
                {"action": "Call", "call": {"target": "Room/Lamp", "function": "SetActive", "argument": "Bool", "boolParameter": true}},
                {"action": "PlayAnimatorTrigger", "animator": "Room/Lamp", "trigger": "Glow"}]}
        ]}}}]}
    ]})");
    engine::log::clear();
    std::unique_ptr<GameObject> room = engine::content::buildTree(tree, "room.json", "");
    ASSERT_TRUE(room);
    // A clean build logs nothing. Each line found is reported with its text, which tells which
    // part of the JSON wasn't understood.
    for (auto& l : engine::log::lines()) ADD_FAILURE() << l.text;
    GameObject* copy = engine::instantiate(room.get());
    ASSERT_TRUE(copy);
    GameObject* lamp = copy->find("Lamp");
    auto* holder = copy->find("Switch")->getComponent<EventHolder>();
    ASSERT_TRUE(lamp && holder);
    ASSERT_EQ(holder->events.calls.size(), 1u);
    ASSERT_EQ(holder->events.calls[0].then.size(), 2u);
    // The template and its copy both have a child named Lamp, so only comparing pointers shows
    // that the nested call was moved over to the copy's own lamp.
    EXPECT_EQ(holder->events.calls[0].then[0].call.target.get(), lamp);
    // Content names the object, "Room/Lamp", and the field ends up holding the Animator on it.
    EXPECT_EQ(holder->events.calls[0].then[1].animator.get(), AnimatorOf(lamp));

    // The way back: the action must come out as its name and the nested calls must still be under
    // "then", as in the JSON above.
    nlohmann::json back = engine::content::writeFields(*holder);
    EXPECT_EQ(back["events"]["calls"][0]["action"], "Timer");
    EXPECT_EQ(back["events"]["calls"][0]["then"][0]["call"]["function"], "SetActive");
    EXPECT_EQ(back["events"]["calls"][0]["then"][1]["trigger"], "Glow");

    holder->events.Invoke();
    // Just past the timer's 0.25 s, so both nested calls have run.
    seconds(0.3);
    EXPECT_TRUE(lamp->activeSelf());
    EXPECT_TRUE(AnimatorOf(lamp)->GetBool("Glow"));
    EXPECT_FALSE(room->find("Lamp")->activeSelf());  // the template is left as it is
}

}  // namespace contenteventtest

// The string is the "type" by which the JSON above asks for this component, so the two must change
// together.
WW_REGISTER(contenteventtest::EventHolder, "Tests.ContentEvent.EventHolder", engine::Component)
