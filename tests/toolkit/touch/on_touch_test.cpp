// OnTouch fires its press selectors on a press and its release selectors on its own release.
#include <gtest/gtest.h>

#include "toolkit/controllers/controller.h"
#include "toolkit/touch/on_touch.h"
#include "toolkit/touch/touch_event_manager.h"
#include "support/loop_fixture.h"

using namespace engine;
using namespace Moonfern::Tools;

namespace {

// Records the identifiers it is asked to play.
class RecordingController : public Controller<> {
    // Stands in for a real controller, so what a selector asks for can be read back from the
    // played list without any sound or animation.
    WW_TYPE(RecordingController)
public:
    void Play() override {}
    void Play(int) override {}
    // The one overload that records. The int overload and the argument-free one do nothing, so a
    // selector that played by index or without a value would leave the list empty and fail the
    // test.
    void Play(const std::string& id) override { played.push_back(id); }
    void Pause() override {}
    void Pause(const std::string&) override {}
    void Resume() override {}
    void Resume(const std::string&) override {}
    void Abort() override {}
    void Abort(const std::string&) override {}
    float GetLifetime(const std::string&) override { return 0; }
    int NumResources() const override { return 0; }
    std::vector<std::string> played;
};
WW_REGISTER(RecordingController, "Tests.RecordingController", Component)

class OnTouchTest : public LoopFixture {
protected:
    // Builds a selector that holds a single identifier with PlayType::Play, so one firing adds
    // exactly one string to the controller's list.
    Selector selectorFor(RecordingController* c, const std::string& id) {
        Selector s;
        s.controller = c;
        s.selectedValues.push_back({id, Selector::PlayType::Play});
        return s;
    }
};

TEST_F(OnTouchTest, PressAndOwnReleaseFireTheirSelectorsButCancelsAndOtherPointersDoNot) {
    scenes::createScene("T");
    auto* go = GameObject::create("Button");
    auto* rec = go->addComponent<RecordingController>();
    auto* touch = go->addComponent<OnTouch>();
    touch->onPress.push_back(selectorFor(rec, "pressed"));
    touch->onRelease.push_back(selectorFor(rec, "released"));
    auto* manager = TouchEventManager::Instance();
    ASSERT_TRUE(manager);

    PointerData press({10, 10}, PointerData::TypeEvent::Press, 2);
    // Registering delivers the press at once, with no frame between. It also stores pointer id 2
    // in the touch, and the later releases are compared with that id.
    manager->RegisterTouch(touch, press);
    EXPECT_EQ(touch->IdInterraction(), 2);
    EXPECT_EQ(rec->played, std::vector<std::string>{"pressed"});

    PointerData other({10, 10}, PointerData::TypeEvent::Release, 5);
    touch->OnRelease(other);  // another finger: ignored
    // The cancel differs from the press in both type and id (-1 against 2). After it and the
    // foreign release the list must still hold just "pressed".
    PointerData cancel({0, 0}, PointerData::TypeEvent::Cancel, -1);
    touch->OnRelease(cancel);
    EXPECT_EQ(rec->played, std::vector<std::string>{"pressed"});

    // Same id as the press, so this one counts. The list grows to "pressed", "released".
    PointerData release({10, 10}, PointerData::TypeEvent::Release, 2);
    touch->OnRelease(release);
    EXPECT_EQ(rec->played, (std::vector<std::string>{"pressed", "released"}));
    // A release takes it off the manager's release listeners.
    EXPECT_EQ(manager->OnRelease.Count(static_cast<ITouchableAndRelease*>(touch)), 0u);

    // The press is the same one that was accepted above, so the enabled flag is what makes the
    // difference. The size staying at 2 shows that no selector fired.
    touch->SetEnabled(false);
    manager->RegisterTouch(touch, press);  // disabled listeners are not pressed
    EXPECT_EQ(rec->played.size(), 2u);
}

}  // namespace
