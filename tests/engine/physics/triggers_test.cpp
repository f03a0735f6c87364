// Trigger notifications: what both objects hear at each fixed step when a dragged object
// comes onto a target and leaves it, by moving, switching off, hiding, destroying or
// changing layers.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>
#include <nlohmann/json.hpp>

#include "engine/engine.h"
#include "engine/gameobject.h"
#include "engine/log.h"
#include "engine/physics/physics2d.h"
#include "engine/scene.h"
#include "engine/settings.h"
#include "engine/time.h"
#include "engine/world.h"
#include "support/physics_fixture.h"

namespace physicstriggers {

// Writes down every notification as "<event> <other's object or null>".
class TriggerLog : public engine::Component, public engine::ITriggerListener2D {
    WW_TYPE(TriggerLog)
public:
    void onTriggerEnter2D(engine::Collider2D* other) override { note("enter", other); }
    // Stays repeat for as long as a contact lasts, so they are dropped unless a test sets
    // logStays. Enters and exits are recorded regardless of the flag.
    void onTriggerStay2D(engine::Collider2D* other) override {
        if (logStays) note("stay", other);
    }
    void onTriggerExit2D(engine::Collider2D* other) override { note("exit", other); }

    std::vector<std::string> events;
    // Every entry is copied here as well, so a test can still read what was heard after the
    // listener has been destroyed with its object.
    std::vector<std::string>* alsoTo = nullptr;  // outlives the component
    bool logStays = false;
    // Runs after the entry has been written, so the log is complete even when the callback hides
    // or destroys objects.
    std::function<void(engine::Collider2D*)> onEnter;

private:
    // Builds entries such as "enter Target". The collider may be null, as in the exit from a
    // destroyed one, so its object is asked for a name only when there is one.
    void note(const char* what, engine::Collider2D* other) {
        events.push_back(std::string(what) + " " + (other ? other->gameObject()->name() : "null"));
        if (alsoTo) alsoTo->push_back(events.back());
        if (onEnter && std::string(what) == "enter") onEnter(other);
    }
};

}  // namespace physicstriggers

WW_REGISTER(physicstriggers::TriggerLog, "Tests.Physics.TriggerLog", engine::Component)

namespace physicstriggers {
namespace {

using engine::BoxCollider2D;
using engine::GameObject;
using engine::Vec3;
using Events = std::vector<std::string>;
namespace physics = engine::physics;

// Each test starts with two boxes apart: a trigger on layer 8 at x = -5 and a solid one on layer 0
// at the origin, each with its own log.
class Physics2DTriggers : public ww::test::PhysicsFixture {
public:  // the case table below reaches in through a plain reference
    // Also called by hand for each row of the case table, so it has to assign all four pointers
    // afresh; the old ones belong to the previous world.
    void SetUp() override {
        PhysicsFixture::SetUp();
        drag = makeBox("Drag", {-5, 0, 0}, true, 8);
        target = makeBox("Target", {0, 0, 0}, false, 0);
        dragLog = drag->gameObject()->addComponent<TriggerLog>();
        targetLog = target->gameObject()->addComponent<TriggerLog>();
    }

    // The box keeps the collider's default size. The tests rely on two such boxes overlapping when
    // 0.5 apart and being clear of each other when 5 apart.
    static BoxCollider2D* makeBox(const char* name, Vec3 pos, bool trigger, int layer) {
        GameObject* go = GameObject::create(name);
        go->transform()->localPosition = pos;
        physics::setLayer(go, layer);
        auto* b = go->addComponent<BoxCollider2D>();
        b->isTrigger = trigger;
        return b;
    }
    void step() { engine::app::step(); }
    void moveOn() { drag->gameObject()->transform()->localPosition = {0.5f, 0, 3}; }  // z does not matter
    void moveOff() { drag->gameObject()->transform()->localPosition = {-5, 0, 0}; }
    // Empties the entries only; logStays and onEnter keep their values.
    void clear() {
        dragLog->events.clear();
        targetLog->events.clear();
    }

    BoxCollider2D* drag = nullptr;
    BoxCollider2D* target = nullptr;
    TriggerLog* dragLog = nullptr;
    TriggerLog* targetLog = nullptr;
};

TEST_F(Physics2DTriggers, EnterAndExitReachBothObjectsAtTheNextFixedStep) {
    moveOn();
    EXPECT_TRUE(dragLog->events.empty());  // nothing until the step
    step();
    EXPECT_EQ(dragLog->events, (Events{"enter Target"}));
    EXPECT_EQ(targetLog->events, (Events{"enter Drag"}));
    // With the enter removed, an empty log after the next step shows that a lasting contact does
    // not enter again.
    clear();
    step();
    EXPECT_TRUE(dragLog->events.empty());
    dragLog->logStays = true;
    step();
    EXPECT_EQ(dragLog->events, (Events{"stay Target"}));
    clear();
    // logStays is still on here, so a log holding the exit alone also shows that the step ending a
    // contact sends no stay.
    moveOff();
    step();
    EXPECT_EQ(dragLog->events, (Events{"exit Target"}));
    EXPECT_EQ(targetLog->events, (Events{"exit Drag"}));
}

// The ways a contact can end without the dragged object moving away, and what each side
// hears at the next step.
TEST_F(Physics2DTriggers, ContactsEndWhenSwitchedOffHiddenDestroyedOrIgnored) {
    struct Case {
        const char* name;
        // Ends the contact by changing the world through the fixture it is given, without running
        // a step itself.
        std::function<void(Physics2DTriggers&)> end;
        // What each side must hear over both steps that follow. The row that destroys only the
        // target's collider gives "exit null" to the drag, while the target's log, a separate
        // component, lives on and still hears "exit Drag".
        Events drag, target;
    } cases[] = {
        {"target collider disabled", [](Physics2DTriggers& t) { t.target->setEnabled(false); }, {"exit Target"}, {"exit Drag"}},
        {"drag collider disabled", [](Physics2DTriggers& t) { t.drag->setEnabled(false); }, {"exit Target"}, {"exit Drag"}},
        {"target hidden", [](Physics2DTriggers& t) { t.target->gameObject()->setActive(false); }, {"exit Target"}, {"exit Drag"}},
        {"parent of the drag hidden",
         [](Physics2DTriggers& t) {
             // Only the new parent is switched off, so the exit has to come from the parent's
             // state reaching the child.
             GameObject* p = GameObject::create("Holder");
             t.drag->gameObject()->setParent(p);
             p->setActive(false);
         },
         {"exit Target"}, {"exit Drag"}},
        {"drag no longer a trigger", [](Physics2DTriggers& t) { t.drag->isTrigger = false; }, {"exit Target"}, {"exit Drag"}},
        {"target collider destroyed", [](Physics2DTriggers& t) { engine::destroy(t.target); }, {"exit null"}, {"exit Drag"}},
        {"target object destroyed", [](Physics2DTriggers& t) { engine::destroy(t.target->gameObject()); }, {"exit null"}, {}},
        {"layers made to ignore each other", [](Physics2DTriggers&) { physics::IgnoreLayerCollision(8, 0); }, {"exit Target"},
         {"exit Drag"}},
        {"drag moved to a layer that ignores the target",
         [](Physics2DTriggers& t) {
             // Layers 8 and 0 may still meet, so the contact ends because of the move to layer 9
             // and not because of this call alone.
             physics::IgnoreLayerCollision(9, 0);
             physics::setLayer(t.drag->gameObject(), 9);
         },
         {"exit Target"}, {"exit Drag"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The framework has already run SetUp once and will run TearDown once at the end, so
        // tearing down first keeps the calls paired. Rows must not leak into each other: the last
        // one needs layers 8 and 0 to meet again after the row before it made them ignore each
        // other.
        TearDown();
        SetUp();
        moveOn();
        step();
        ASSERT_EQ(dragLog->events, (Events{"enter Target"}));
        clear();
        // One row destroys the target's object and its log with it. The Ref then tests false,
        // where the plain pointer would dangle.
        engine::Ref<TriggerLog> targetAlive(targetLog);
        c.end(*this);
        step();  // a destroyed object goes at the end of this frame; its exit comes with the next step
        step();
        EXPECT_EQ(dragLog->events, c.drag);
        // A listener that is gone cannot be asked, so its row must expect nothing from it.
        if (targetAlive) EXPECT_EQ(targetAlive->events, c.target);
        else EXPECT_TRUE(c.target.empty()) << "the target's listener went with it";
        step();
        EXPECT_EQ(dragLog->events, c.drag) << "told once only";
    }
}

TEST_F(Physics2DTriggers, ComingBackAfterBeingHiddenEntersAgain) {
    moveOn();
    step();
    target->gameObject()->setActive(false);
    step();
    // Discards the exit caused by hiding, leaving only what the return brings.
    clear();
    target->gameObject()->setActive(true);
    step();
    EXPECT_EQ(dragLog->events, (Events{"enter Target"}));
    EXPECT_EQ(targetLog->events, (Events{"enter Drag"}));
}

TEST_F(Physics2DTriggers, IgnoredLayersFromTheContentNeverEnter) {
    // A layer's number is its place in this array: "Default" is 0 and "Drag" is 8, the numbers
    // SetUp gives to the target and the drag.
    engine::settings::set("physicsLayers", nlohmann::json::array({"Default", "", "", "", "", "", "", "", "Drag"}));
    // A listed pair of layer names is a pair that ignores each other.
    engine::settings::set("collisionMatrix", nlohmann::json::parse(R"([["Drag", "Default"]])"));
    moveOn();
    step();
    step();
    EXPECT_TRUE(dragLog->events.empty());
    EXPECT_TRUE(targetLog->events.empty());
}

TEST_F(Physics2DTriggers, PairsNeedATriggerAndTwoObjects) {
    drag->isTrigger = false;
    moveOn();
    step();
    EXPECT_TRUE(dragLog->events.empty());  // two solid colliders: no trigger contact
    // A trigger on the target's own object overlaps the target but tells nobody.
    auto* own = target->gameObject()->addComponent<BoxCollider2D>();
    // Drag and target are both solid now, so the enters below can come only from this trigger
    // meeting the drag. Had it also paired with the solid box on its own object, the target's log
    // would hold an extra "enter Target".
    own->isTrigger = true;
    step();
    EXPECT_EQ(targetLog->events, (Events{"enter Drag"}));
    EXPECT_EQ(dragLog->events, (Events{"enter Target"}));
}

TEST_F(Physics2DTriggers, TwoTriggersPairOnce) {
    // Either trigger alone would be enough for a contact; with both set, each side must still hear
    // one enter and not two.
    target->isTrigger = true;
    moveOn();
    step();
    EXPECT_EQ(dragLog->events, (Events{"enter Target"}));
    EXPECT_EQ(targetLog->events, (Events{"enter Drag"}));
}

TEST_F(Physics2DTriggers, ExitsComeBeforeEntersWhenMovingFromOneTargetToAnother) {
    auto* second = makeBox("Second", {10, 0, 0}, false, 0);
    moveOn();
    step();
    clear();
    // Jumps from one box to the other between two steps, so a single step has both an exit and an
    // enter to deliver.
    drag->gameObject()->transform()->localPosition = {10, 0, 0};
    step();
    EXPECT_EQ(dragLog->events, (Events{"exit Target", "enter Second"}));
    (void)second;
}

TEST_F(Physics2DTriggers, ListenersMayChangeTheWorldWhileBeingTold) {
    auto* other = makeBox("Other", {0, 0.2f, 0}, false, 0);
    Events otherEvents;
    // This log dies with its object in the middle of the test, so its entries are checked through
    // the local copy.
    other->gameObject()->addComponent<TriggerLog>()->alsoTo = &otherEvents;
    // The first to hear of the contact hides the target and destroys the other one; the
    // rest of this step's notifications still arrive, and the next step ends both pairs.
    bool done = false;
    // Called for each enter the drag hears, the later ones included; the flag keeps the changes to
    // the first call.
    dragLog->onEnter = [&](engine::Collider2D*) {
        if (done) return;
        done = true;
        target->gameObject()->setActive(false);
        engine::destroy(other->gameObject());
        // Created while the notifications are going out, this trigger must not join the current
        // step; its enter is expected in the next one.
        GameObject::create("Newcomer")->addComponent<BoxCollider2D>()->isTrigger = true;
    };
    moveOn();
    step();
    EXPECT_EQ(dragLog->events, (Events{"enter Target", "enter Other"}));
    EXPECT_EQ(targetLog->events, (Events{"enter Drag"}));
    EXPECT_EQ(otherEvents, (Events{"enter Drag"}));
    clear();
    step();
    // The hidden target still exists and is named, the destroyed box is null, and both exits come
    // before the newcomer's enter.
    EXPECT_EQ(dragLog->events, (Events{"exit Target", "exit null", "enter Newcomer"}));
    EXPECT_EQ(targetLog->events, (Events{"exit Drag"}));
}

TEST_F(Physics2DTriggers, LastColliderGoneStillDeliversItsExits) {
    moveOn();
    step();
    clear();
    // Only the colliders are destroyed. Their objects and logs remain, so both sides can hear the
    // exit, each with null for the other.
    engine::destroy(drag);
    engine::destroy(target);
    step();
    step();
    EXPECT_EQ(dragLog->events, (Events{"exit null"}));
    EXPECT_EQ(targetLog->events, (Events{"exit null"}));
    // No collider is left at this point, yet the exits above were delivered: an empty world must
    // not skip the step that reports them.
    EXPECT_EQ(engine::physics2d::colliderCount(), 0u);
    // And the world wakes up again for new colliders.
    auto* a = makeBox("A", {0, 0, 0}, true, 0);
    makeBox("B", {0, 0, 0}, false, 0);
    auto* aLog = a->gameObject()->addComponent<TriggerLog>();
    step();
    EXPECT_EQ(aLog->events, (Events{"enter B"}));
}

TEST_F(Physics2DTriggers, SurvivesAnEngineShutdownBetweenRuns) {
    engine::app::shutdown();  // drops every hook and object
    // The shutdown took the fixture's objects, so the pointers are set again before use. targetLog
    // is not, and must not be read in this test.
    drag = makeBox("Drag", {0, 0, 0}, true, 0);
    target = makeBox("Target", {0, 0, 0}, false, 0);
    dragLog = drag->gameObject()->addComponent<TriggerLog>();
    step();
    EXPECT_EQ(dragLog->events, (Events{"enter Target"}));
}

}  // namespace
}  // namespace physicstriggers
