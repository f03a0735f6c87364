// Event triggers: pointer events on an object run named operations on other objects.
#include "engine/engine.h"
#include "engine/ui/event_trigger.h"
#include "support/ui_pointer_fixture.h"

namespace uitest {
namespace {

using engine::ui::EventTrigger;
using engine::ui::EventTriggerType;

// Writes down the operations it is asked to run.
class CallRecorder : public engine::Component, public engine::IAnimationEventReceiver {
    WW_TYPE(CallRecorder)
public:
    bool wantsUpdate() const override { return false; }
    // Returns false for "Unknown" before writing anything down, so a call that nobody answers
    // leaves no line in heard().
    bool OnAnimationEvent(const std::string& function, const engine::AnimationEventArg& arg) override {
        if (function == "Unknown") return false;
        // The line reads name, function, string, integer. An empty string parameter still leaves
        // its two separators, hence the double space in expectations such as "A Press  0".
        heard().push_back(gameObject()->name() + " " + function + " " + arg.stringParameter + " " +
                          std::to_string(arg.intParameter));
        // The object goes only after its name has been written down, and nothing after this point
        // touches the component, which is destroyed with it.
        if (function == "Vanish") engine::destroyImmediate(gameObject());
        return true;
    }
};

class UiEventTrigger : public PointerFixture {
protected:
    // Each call appends one entry. An object that already has an EventTrigger keeps it, so entries
    // of several event types collect on a single component.
    EventTrigger* trigger(GameObject* on, EventTriggerType type, std::vector<EventTrigger::Call> calls) {
        auto* t = on->getComponent<EventTrigger>();
        if (!t) t = on->addComponent<EventTrigger>();
        t->triggers.push_back({type, std::move(calls)});
        return t;
    }
};

TEST_F(UiEventTrigger, ClickRunsEachCallInOrderWithItsParameters) {
    auto* btn = box(root_, 10, 10, 20, 20, {1, 1, 1, 1}, "Btn")->gameObject();
    auto* a = GameObject::create("A");
    a->addComponent<CallRecorder>();
    auto* b = GameObject::create("B");
    b->addComponent<CallRecorder>();
    trigger(btn, EventTriggerType::PointerClick, {{a, "Open", "door", 0, 2}, {b, "Close", "", 0, 0}});
    // Added after the click entry but expected first: the press at step 1 comes before the click,
    // which needs the release at step 2.
    trigger(btn, EventTriggerType::PointerDown, {{a, "Press", "", 0, 0}});
    play({at(1, "down", {20, 20}, 0), at(2, "up", {20, 20}, 0)});
    frames(3);
    EXPECT_EQ(heard(), (std::vector<std::string>{"A Press  0", "A Open door 2", "B Close  0"}));
}

TEST_F(UiEventTrigger, DragNotificationsReachTheirTargets) {
    auto* area = box(root_, 0, 0, 100, 60, {1, 1, 1, 1}, "Area")->gameObject();
    auto* c = GameObject::create("Carousel");
    c->addComponent<CallRecorder>();
    trigger(area, EventTriggerType::BeginDrag, {{c, "OnDragBegin", "", 0, 0}});
    trigger(area, EventTriggerType::Drag, {{c, "OnDraging", "", 0, 0}});
    trigger(area, EventTriggerType::EndDrag, {{c, "OnDragEnd", "", 0, 0}});
    play({at(1, "down", {20, 20}, 0), at(2, "move", {40, 20}, 0), at(3, "move", {70, 20}, 0), at(4, "up", {70, 20}, 0)});
    frames(5);
    // Stops the test here if nothing was heard, since front() and back() on an empty vector are
    // undefined.
    ASSERT_FALSE(heard().empty());
    EXPECT_EQ(heard().front(), "Carousel OnDragBegin  0");
    EXPECT_EQ(heard().back(), "Carousel OnDragEnd  0");
    // Only the presence of a drag line is checked, so the test does not depend on how many drag
    // notifications the two moves produce.
    EXPECT_NE(std::find(heard().begin(), heard().end(), "Carousel OnDraging  0"), heard().end());
}

TEST_F(UiEventTrigger, GoneTargetsAreSkippedAndACallMayDestroyTheNextOne) {
    auto* btn = box(root_, 10, 10, 20, 20, {1, 1, 1, 1}, "Btn")->gameObject();
    auto* gone = GameObject::create("Gone");
    gone->addComponent<CallRecorder>();
    auto* v = GameObject::create("V");
    v->addComponent<CallRecorder>();
    auto* after = GameObject::create("After");
    after->addComponent<CallRecorder>();
    // The unanswered call is logged by the dispatcher and the others still run.
    trigger(btn, EventTriggerType::PointerClick,
            {{gone, "Open", "", 0, 0}, {v, "Vanish", "", 0, 0}, {v, "Open", "", 0, 0}, {after, "Unknown", "", 0, 0},
             {after, "Open", "", 0, 0}});
    // Destroyed after the trigger was filled, so the list still holds a call whose target no
    // longer exists when the click arrives.
    engine::destroyImmediate(gone);
    play({at(1, "down", {20, 20}, 0), at(2, "up", {20, 20}, 0)});
    frames(3);
    // Of five calls two leave a line: Gone is already destroyed, V's "Open" finds V destroyed by
    // its own "Vanish", and "Unknown" is refused.
    EXPECT_EQ(heard(), (std::vector<std::string>{"V Vanish  0", "After Open  0"}));
}

}  // namespace
}  // namespace uitest

// The macro sits outside the namespaces, so the type is named in full. It has to be in this source
// file, because the unnamed namespace hides CallRecorder from others.
WW_REGISTER(uitest::CallRecorder, "Tests.UI.CallRecorder", engine::Component)
