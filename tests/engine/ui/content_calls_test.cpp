// UI events wired in content: calls run before code listeners, events with a value hand it to
// the calls that ask for it, bad calls are logged once and skipped, and a call may destroy
// what raised it. Everything is raised through the event system.
#include <cstdio>

#include "engine/content_call.h"
#include "engine/ui/scroll_rect.h"
#include "toolkit/controllers/button_repeatable.h"
#include "support/ui_pointer_fixture.h"

namespace uitest {
namespace {

using engine::CallArgument;
using engine::ContentCall;
using Lines = std::vector<std::string>;

// Writes down each call it answers: "<object> <function> <what it was given>".
class CallNotes : public engine::Component, public engine::IAnimationEventReceiver {
    WW_TYPE(CallNotes)
public:
    bool wantsUpdate() const override { return false; }
    // Returning true tells the caller that the call was answered. False for a function that is
    // neither "Vanish" nor "Note" is what leads to the "no component answers it" log line in the
    // bad-call test.
    bool OnAnimationEvent(const std::string& function, const engine::AnimationEventArg& a) override {
        if (function == "Vanish") {
            // The note is written before the object goes, because without a source the object
            // destroyed is this component's own and gameObject() could no longer be used. The cast
            // relies on the source being a Component.
            heard().push_back(gameObject()->name() + " Vanish");
            engine::destroyImmediate(a.source ? static_cast<engine::Component*>(a.source)->gameObject() : gameObject());
            return true;
        }
        if (function != "Note") return false;
        char v[64];
        switch (a.kind) {
            case CallArgument::Vector: std::snprintf(v, sizeof v, "vector %.2f %.2f", a.vectorParameter.x, a.vectorParameter.y); break;
            case CallArgument::Float: std::snprintf(v, sizeof v, "float %.2f", a.floatParameter); break;
            case CallArgument::Int: std::snprintf(v, sizeof v, "int %d", a.intParameter); break;
            case CallArgument::Bool: std::snprintf(v, sizeof v, "bool %d", int(a.boolParameter)); break;
            case CallArgument::String: std::snprintf(v, sizeof v, "string %s", a.stringParameter.c_str()); break;
            // None ends up here along with Parameters, and an empty string leaves a trailing
            // space, so the tests expect "Notes Note parameters " with that space.
            default: std::snprintf(v, sizeof v, "parameters %s", a.stringParameter.c_str()); break;
        }
        heard().push_back(gameObject()->name() + " Note " + v);
        return true;
    }
};

ContentCall note(GameObject* target, CallArgument kind = CallArgument::Parameters, std::string text = "") {
    ContentCall c;
    c.target = target;
    c.function = "Note";
    c.argument = kind;
    c.stringParameter = std::move(text);
    // A fixed 0.5 in every note lets a test tell the stored argument from a value handed over by
    // an event.
    c.floatParameter = 0.5f;
    return c;
}

class UiContentCalls : public PointerFixture {
protected:
    void SetUp() override {
        PointerFixture::SetUp();
        notes_ = GameObject::create("Notes");
        notes_->addComponent<CallNotes>();
    }
    // A plain button at [10, 30) x [10, 30) (no pointer recorder: only calls are heard).
    template <class B = engine::ui::Button>
    B* plainButton() {
        auto* b = box(root_, 10, 10, 20, 20, {1, 1, 1, 1}, "Btn")->gameObject()->addComponent<B>();
        b->colors.fadeDuration = 0;
        return b;
    }
    // Press and release on the button, from the current frame on.
    void click() {
        auto down = at(1, "down", {20, 20}, 0), up = at(2, "up", {20, 20}, 0);
        // The steps' times are shifted by the current time, so a second click in the same test is
        // not already in the past when it is played.
        down["t"] = down["t"].get<double>() + engine::Time::time;
        up["t"] = up["t"].get<double>() + engine::Time::time;
        play({down, up});
        frames(3);
    }
    static int logLinesWith(const std::string& part) {
        int n = 0;
        for (auto& l : engine::log::lines()) n += l.text.find(part) != std::string::npos;
        return n;
    }
    GameObject* notes_ = nullptr;
};

TEST_F(UiContentCalls, AClickRunsTheContentCallsInOrderThenTheCodeListeners) {
    auto* b = plainButton();
    b->onClick.addListener([] { heard().push_back("code"); });
    // The calls are set after the listener was added and still run first, so the order depends on
    // the kind of handler, not on when it was attached.
    b->onClick.calls = {note(notes_, CallArgument::String, "first"), note(notes_, CallArgument::None)};
    click();
    EXPECT_EQ(heard(), (Lines{"Notes Note string first", "Notes Note parameters ", "code"}));
    // Removing the code listeners leaves the content's calls.
    b->onClick.removeAllListeners();
    heard().clear();
    click();
    EXPECT_EQ(heard(), (Lines{"Notes Note string first", "Notes Note parameters "}));
}

TEST_F(UiContentCalls, TheScrollPositionReachesTheCallsThatAskForIt) {
    auto* view = box(root_, 0, 0, 80, 40, {0.1f, 0.1f, 0.1f, 1}, "Scroll");
    auto* scroll = view->gameObject()->addComponent<engine::ui::ScrollRect>();
    auto* content = GameObject::create("Content", view->gameObject());
    auto* rt = content->addComponent<engine::RectTransform>();
    // Pinned to the view's bottom-left corner, the content starts at position 0 and can travel 200
    // - 80 = 120 to the left.
    rt->anchorMin = rt->anchorMax = {0, 0};
    rt->pivot = {0, 0};
    rt->sizeDelta = {200, 40};
    scroll->content = rt;
    scroll->vertical = false;
    scroll->inertia = false;
    scroll->onValueChanged.calls = {note(notes_, CallArgument::Dynamic), note(notes_, CallArgument::Float)};
    // The drag begins at x 50 (past the threshold) and ends at 10: 40 of the 120 it can move.
    play({at(1, "down", {70, 20}, 0), at(2, "move", {50, 20}, 0), at(3, "move", {10, 20}, 0), at(4, "up", {10, 20}, 0)});
    frames(5);
    // Each drag step may raise the event, so the number of notes is left open and the last pair is
    // checked. The size check guards the index below.
    ASSERT_GE(heard().size(), 2u);
    EXPECT_EQ(heard()[heard().size() - 2], "Notes Note vector 0.33 0.00");
    EXPECT_EQ(heard().back(), "Notes Note float 0.50");  // a fixed argument stays fixed
}

TEST_F(UiContentCalls, EventsHandTheirValueOfEachKind) {
    engine::ui::UiEvent<float> f;
    engine::ui::UiEvent<int> i;
    engine::ui::UiEvent<bool> b;
    engine::ui::UiEvent<const std::string&> s;
    // The calls list has the same type for the four events, so one loop can fill them; the value's
    // type matters when invoke() hands it over.
    for (auto* calls : {&f.calls, &i.calls, &b.calls, &s.calls}) calls->push_back(note(notes_, CallArgument::Dynamic));
    f.invoke(0.25f);
    i.invoke(7);
    b.invoke(true);
    s.invoke("hello");
    EXPECT_EQ(heard(), (Lines{"Notes Note float 0.25", "Notes Note int 7", "Notes Note bool 1", "Notes Note string hello"}));
}

struct BadCall {
    const char* name;
    ContentCall call;
    const char* logged;  // part of the one line it logs
};

TEST_F(UiContentCalls, BadCallsAreLoggedOnceAndSkipped) {
    GameObject* panel = GameObject::create("Panel");
    auto with = [](ContentCall c, auto change) { change(c); return c; };
    const BadCall cases[] = {
        {"unknown operation", with(note(notes_), [](ContentCall& c) { c.function = "Dance"; }),
         "call 'Dance' on 'Notes' in 'T' (from 'Canvas/Btn' in 'T'): no component answers it"},
        {"wrong argument kind", with(note(panel, CallArgument::String), [](ContentCall& c) { c.function = "SetActive"; }),
         "call 'SetActive' on 'Panel' in 'T' (from 'Canvas/Btn' in 'T'): it takes a Bool, the call gives a String; skipped"},
        {"a click carries no value", note(notes_, CallArgument::Dynamic),
         "call 'Note' from 'Canvas/Btn' in 'T' asks for the event's value, but the event carries none; skipped"},
        {"no target", note(nullptr), "call 'Note' from 'Canvas/Btn' in 'T' has no target"},
    };
    for (const BadCall& k : cases) {
        SCOPED_TRACE(k.name);
        auto* b = plainButton();
        // The good call stands behind the bad one to show that skipping a call does not end the
        // rest.
        b->onClick.calls = {k.call, note(notes_, CallArgument::String, "after")};
        // Two clicks follow, so "after" is heard twice while the bad call's log line must appear
        // once. Clearing the log here keeps earlier cases out of the count.
        engine::log::clear();
        heard().clear();
        click();
        click();
        EXPECT_EQ(heard(), (Lines{"Notes Note string after", "Notes Note string after"}));
        EXPECT_EQ(logLinesWith(k.logged), 1) << (engine::log::lines().empty() ? "" : engine::log::lines().back().text);
        EXPECT_TRUE(panel->activeSelf());
        // The next case makes its button at the same place with the same name, so this one has to
        // go first; a leftover could receive its clicks.
        engine::destroyImmediate(b->gameObject());
    }
}

TEST_F(UiContentCalls, ACallThatDestroysTheButtonEndsTheClick) {
    auto* b = plainButton();
    ContentCall vanish = note(notes_);
    vanish.function = "Vanish";  // destroys the object of the call's source: the button's
    // Once the button is gone, neither the remaining call nor the code listener may run, as both
    // belong to the destroyed button's event.
    b->onClick.calls = {note(notes_, CallArgument::String, "before"), vanish, note(notes_, CallArgument::String, "after")};
    b->onClick.addListener([] { heard().push_back("code"); });
    // The Ref turns empty when the button is destroyed, whereas b dangles after the click and must
    // not be used.
    engine::Ref<engine::ui::Button> ref(b);
    click();
    EXPECT_FALSE(ref.get());
    EXPECT_EQ(heard(), (Lines{"Notes Note string before", "Notes Vanish"}));
}

TEST_F(UiContentCalls, RepeatableButtonsRaiseTheirPressAndReleaseCalls) {
    auto* b = plainButton<Moonfern::Tools::ButtonRepeatable>();
    b->onPointerDown.calls = {note(notes_, CallArgument::String, "down")};
    b->onPointerUp.calls = {note(notes_, CallArgument::String, "up")};
    b->onPointerExit.calls = {note(notes_, CallArgument::String, "exit")};
    b->onClick.calls = {note(notes_, CallArgument::String, "click")};
    // The first press is released on the button and gives a click. The second slides to x 60,
    // outside [10, 30), so exit comes at the move, ahead of up, and no click follows.
    play({at(1, "down", {20, 20}, 0), at(2, "up", {20, 20}, 0), at(3, "down", {20, 20}, 0), at(4, "move", {60, 20}, 0),
          at(5, "up", {60, 20}, 0)});
    frames(2);
    // A finger that lifts also leaves the button.
    EXPECT_EQ(heard(), (Lines{"Notes Note string down", "Notes Note string up", "Notes Note string click", "Notes Note string exit"}));
    heard().clear();
    frames(4);
    EXPECT_EQ(heard(), (Lines{"Notes Note string down", "Notes Note string exit", "Notes Note string up"}));
}

}  // namespace
}  // namespace uitest

// The macro stands outside the namespaces, so the class is named in full; uitest:: reaches into
// the unnamed namespace within this file.
WW_REGISTER(uitest::CallNotes, "Tests.UI.CallNotes", engine::Component)
