// Pointer dispatch from scripted input: presses, releases and clicks, enter and exit,
// bubbling, several fingers, mouse buttons, canvas groups, raycaster order and the event
// system switched off.
#include <SDL.h>

#include "engine/engine.h"
#include "engine/physics/collider2d.h"
#include "engine/ui/physics_raycaster.h"
#include "engine/ui/raycaster.h"
#include "engine/ui/scroll_rect.h"
#include "support/ui_pointer_fixture.h"


WW_REGISTER(uitest::PointerRecorder, "Tests.UI.PointerRecorder", engine::Component)
WW_REGISTER(uitest::DragRecorder, "Tests.UI.DragRecorder", engine::Component)

namespace uitest {
namespace {

using engine::ui::Button;
using engine::ui::EventSystem;
using Lines = std::vector<std::string>;

class UiPointer : public PointerFixture {};

TEST_F(UiPointer, PressAndReleaseOnAButton) {
    struct Case {
        const char* name;
        std::optional<int> finger;
        Vec2 releaseAt;
        Lines expected;
        int clicks;
    } cases[] = {
        {"finger 0", 0, {20, 20}, {"Btn enter 0", "Btn down 0", "Btn up 0", "Btn click 0", "Btn exit 0"}, 1},
        // The mouse takes the press first and then starts hovering; it stays over the button.
        {"mouse", std::nullopt, {20, 20}, {"Btn down -1", "Btn enter -1", "Btn up -1", "Btn click -1"}, 1},
        {"finger released elsewhere", 0, {60, 50}, {"Btn enter 0", "Btn down 0", "Btn exit 0", "Btn up 0"}, 0},
        {"mouse released elsewhere", std::nullopt, {60, 50}, {"Btn down -1", "Btn enter -1", "Btn exit -1", "Btn up -1"}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        engine::world::reset();
        engine::input::reset();
        engine::Time::reset();
        engine::scenes::createScene("T");
        heard().clear();
        GameObject::create("Events")->addComponent<EventSystem>();
        Button* b = button(canvas(), "Btn", 10, 10);
        int clicks = 0;
        b->onClick.addListener([&] { ++clicks; });
        std::optional<int> f = c.finger;
        play({at(1, "down", {20, 20}, f), at(2, "move", c.releaseAt, f), at(3, "up", c.releaseAt, f)});
        frames(4);
        EXPECT_EQ(heard(), c.expected);
        EXPECT_EQ(clicks, c.clicks);
    }
}

TEST_F(UiPointer, PressBubblesToTheNearestHandlerAbove) {
    Button* b = button(root_, "Btn", 10, 10, 40, 40);
    auto* icon = box(b->gameObject(), 5, 5, 10, 10, {0, 0, 1, 1}, "Icon");  // no handler of its own
    int clicks = 0;
    b->onClick.addListener([&] { ++clicks; });
    play({at(1, "down", {20, 20}, 0), at(3, "up", {20, 20}, 0)});
    frames(4);
    // Enter and exit go to every object from the one hit upward; press and click to the handler.
    EXPECT_EQ(heard(), (Lines{"Btn enter 0", "Btn down 0", "Btn up 0", "Btn click 0", "Btn exit 0"}));
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(icon->gameObject()->parent(), b->gameObject());
}

TEST_F(UiPointer, HoverMovesBetweenSiblingsWithoutLeavingTheirParent) {
    auto* parent = box(root_, 0, 0, 80, 40, {0.2f, 0.2f, 0.2f, 1}, "Parent");
    parent->gameObject()->addComponent<PointerRecorder>();
    box(parent->gameObject(), 0, 0, 30, 30, {1, 0, 0, 1}, "A")->gameObject()->addComponent<PointerRecorder>();
    box(parent->gameObject(), 40, 0, 30, 30, {0, 1, 0, 1}, "B")->gameObject()->addComponent<PointerRecorder>();
    play({at(1, "move", {10, 10}), at(2, "move", {50, 10}), at(3, "move", {75, 35}), at(4, "move", {75, 55})});
    frames(5);
    EXPECT_EQ(heard(), (Lines{"A enter -1", "Parent enter -1",  // the mouse starts hovering
                              "A exit -1", "B enter -1",       // the parent is shared: not left
                              "B exit -1",                     // over the parent alone
                              "Parent exit -1"}));
}

TEST_F(UiPointer, TwoFingersPressTwoButtonsAtOnce) {
    Button* a = button(root_, "A", 0, 10);
    Button* b = button(root_, "B", 50, 10);
    int clicksA = 0, clicksB = 0;
    a->onClick.addListener([&] { ++clicksA; });
    b->onClick.addListener([&] { ++clicksB; });
    play({at(1, "down", {10, 20}, 0), at(1, "down", {60, 20}, 1), at(2, "up", {10, 20}, 0), at(4, "up", {60, 20}, 1)});
    frames(2);
    EXPECT_EQ(heard(), (Lines{"A enter 0", "A down 0", "B enter 1", "B down 1", "A up 0", "A click 0", "A exit 0"}));
    ASSERT_NE(EventSystem::pointerData(1), nullptr);
    EXPECT_TRUE(EventSystem::pointerData(1)->pressed);
    EXPECT_EQ(EventSystem::pointerData(1)->pointerPress.get(), b->gameObject());
    EXPECT_EQ(EventSystem::pointerData(0), nullptr);  // an ended touch is forgotten
    frames(3);
    EXPECT_EQ(clicksA, 1);
    EXPECT_EQ(clicksB, 1);
    EXPECT_EQ(heard().back(), "B exit 1");
}

// Right and middle buttons: SDL events fed after the input update of each frame.
TEST_F(UiPointer, MouseButtonsHaveIdsMinusOneToMinusThree) {
    Button* b = button(root_, "Btn", 10, 10);
    int clicks = 0;
    b->onClick.addListener([&] { ++clicks; });
    std::vector<std::pair<int, SDL_Event>> feed;
    auto mouseEvent = [](Uint32 type, Uint8 button) {
        SDL_Event e{};
        e.type = type;
        e.button.button = button;
        e.button.which = 0;
        e.button.x = 20;
        e.button.y = 40;  // window y from the top: screen y 20
        return e;
    };
    feed.push_back({2, mouseEvent(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT)});
    feed.push_back({3, mouseEvent(SDL_MOUSEBUTTONUP, SDL_BUTTON_RIGHT)});
    feed.push_back({4, mouseEvent(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_MIDDLE)});
    feed.push_back({5, mouseEvent(SDL_MOUSEBUTTONUP, SDL_BUTTON_MIDDLE)});
    feed.push_back({6, mouseEvent(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT)});
    feed.push_back({7, mouseEvent(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT)});
    int frame = 0;
    int hook = engine::app::addHook(engine::Phase::Input, [&] {
        for (auto& [f, e] : feed)
            if (f == frame) engine::input::handleEvent(e);
    });
    // The dispatch moves itself behind hooks added later, from the frame after.
    for (frame = 1; frame <= 8; ++frame) engine::app::step();
    engine::app::removeHook(hook);
    // The mouse moves onto the button with the first press, and hovers from then on.
    EXPECT_EQ(heard(), (Lines{"Btn enter -1", "Btn down -2", "Btn up -2", "Btn click -2", "Btn down -3", "Btn up -3",
                              "Btn click -3", "Btn down -1", "Btn up -1", "Btn click -1"}));
    EXPECT_EQ(clicks, 1);  // a button answers the left button only
}

// A front panel over a button: whether the press reaches the button depends on the groups.
TEST_F(UiPointer, CanvasGroupsDecideWhatThePressReaches) {
    struct Case {
        const char* name;
        bool frontBlocks;
        bool buttonGroupInteractable;
        Lines expected;
        int clicks;
    } cases[] = {
        {"front blocks", true, true, {"Front enter 0", "Front down 0", "Front up 0", "Front click 0", "Front exit 0"}, 0},
        {"front lets it through", false, true, {"Btn enter 0", "Btn down 0", "Btn up 0", "Btn click 0", "Btn exit 0"}, 1},
        {"not interactable: no click", false, false, {"Btn enter 0", "Btn down 0", "Btn up 0", "Btn exit 0"}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        engine::world::reset();
        engine::input::reset();
        engine::Time::reset();
        engine::scenes::createScene("T");
        heard().clear();
        GameObject::create("Events")->addComponent<EventSystem>();
        auto* cv = canvas();
        auto* back = panel(cv, "Back");
        back->addComponent<engine::ui::CanvasGroup>()->interactable = c.buttonGroupInteractable;
        Button* b = button(back, "Btn", 10, 10);
        int clicks = 0;
        b->onClick.addListener([&] { ++clicks; });
        auto* front = panel(cv, "FrontGroup");
        front->addComponent<engine::ui::CanvasGroup>()->blocksRaycasts = c.frontBlocks;
        box(front, 0, 0, 80, 60, {0, 0, 0, 0.5f}, "Front")->gameObject()->addComponent<PointerRecorder>();
        play({at(1, "down", {20, 20}, 0), at(2, "up", {20, 20}, 0)});
        frames(3);
        EXPECT_EQ(heard(), c.expected);
        EXPECT_EQ(clicks, c.clicks);
    }
}

TEST_F(UiPointer, NothingIsSentWhileNoEventSystemIsOn) {
    Button* b = button(root_, "Btn", 10, 10);
    int clicks = 0;
    b->onClick.addListener([&] { ++clicks; });
    events_->setEnabled(false);
    play({at(1, "down", {20, 20}, 0), at(2, "up", {20, 20}, 0), at(3, "move", {20, 20}), at(4, "down", {20, 20}),
          at(5, "up", {20, 20})});
    frames(6);
    EXPECT_TRUE(heard().empty());
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(EventSystem::current(), nullptr);
}

TEST_F(UiPointer, SwitchingTheEventSystemOffLetsPressedPointersGo) {
    Button* b = button(root_, "Btn", 10, 10);
    int clicks = 0;
    b->onClick.addListener([&] { ++clicks; });
    play({at(1, "down", {20, 20}, 0), at(4, "up", {20, 20}, 0)});
    frames(2);
    EXPECT_EQ(b->currentSelectionState(), engine::ui::Selectable::SelectionState::Pressed);
    events_->setEnabled(false);
    EXPECT_EQ(heard(), (Lines{"Btn enter 0", "Btn down 0", "Btn up 0", "Btn exit 0"}));
    EXPECT_EQ(b->currentSelectionState(), engine::ui::Selectable::SelectionState::Normal);
    frames(4);
    EXPECT_EQ(heard().size(), 4u);  // the release, later, reaches nobody
    EXPECT_EQ(clicks, 0);
}

// A click handler that switches the event system off (as a screen transition does).
TEST_F(UiPointer, AClickMaySwitchTheEventSystemOff) {
    Button* b = button(root_, "Btn", 10, 10);
    int clicks = 0;
    b->onClick.addListener([&] {
        ++clicks;
        events_->setEnabled(false);
    });
    button(root_, "Other", 50, 10);
    play({at(1, "down", {20, 20}, 0), at(1, "down", {60, 20}, 1), at(2, "up", {20, 20}, 0), at(3, "up", {60, 20}, 1)});
    frames(4);
    EXPECT_EQ(clicks, 1);
    // The second finger is let go without a click; nothing comes after.
    EXPECT_EQ(heard(), (Lines{"Btn enter 0", "Btn down 0", "Other enter 1", "Other down 1", "Btn up 0", "Btn click 0",
                              "Btn exit 0", "Other up 1", "Other exit 1"}));
}

TEST_F(UiPointer, PointerOverUiByPointerId) {
    button(root_, "Btn", 10, 10);
    play({at(1, "down", {20, 20}, 0), at(1, "down", {60, 50}, 1), at(1, "move", {15, 15})});
    frames(1);
    EXPECT_TRUE(events_->isPointerOverUI(0));
    EXPECT_FALSE(events_->isPointerOverUI(1));   // down, but over nothing
    EXPECT_FALSE(events_->isPointerOverUI(2));   // no such finger
    EXPECT_TRUE(events_->isPointerOverUI(-1));   // the mouse at (15, 15)
    EXPECT_TRUE(events_->isPointerOverUI(-3));
    EXPECT_FALSE(events_->isPointerOverUI(-4));
}

// A raycaster over scene objects, as a physics one would be: fixed hits at given distances.
class SceneRaycaster : public engine::ui::BaseRaycaster {
    WW_TYPE(SceneRaycaster)
public:
    std::vector<std::pair<GameObject*, float>> hits;
    void raycast(Vec2 p, std::vector<engine::ui::RaycastResult>& out) override {
        for (auto& [go, d] : hits) {
            engine::ui::RaycastResult r;
            r.object = go;
            r.distance = d;
            r.screenPosition = p;
            out.push_back(r);
        }
    }
};

TEST_F(UiPointer, UiSortsAboveSceneRaycastersAndOverlaysAboveCameraCanvases) {
    auto* near = GameObject::create("Near");
    auto* far = GameObject::create("Far");
    auto* rc = GameObject::create("Raycaster")->addComponent<SceneRaycaster>();
    rc->hits = {{far, 8}, {near, 2}};
    auto* cam = camera();
    auto* camCanvas = canvas(50);
    auto* cc = camCanvas->getComponent<engine::ui::Canvas>();
    cc->renderMode = engine::ui::Canvas::RenderMode::ScreenSpaceCamera;
    cc->worldCamera = cam;
    cc->planeDistance = 5;
    auto* camBox = box(camCanvas, 0, 0, 40, 40, {0, 1, 0, 1}, "CameraBox");
    auto* overlayBox = box(root_, 20, 20, 40, 40, {1, 0, 0, 1}, "OverlayBox");  // sortingOrder 0

    auto names = [](Vec2 p) {
        std::vector<std::string> out;
        for (auto& r : engine::ui::raycastEverything(p)) out.push_back(r.object->name());
        return out;
    };
    EXPECT_EQ(names({30, 30}), (std::vector<std::string>{"OverlayBox", "CameraBox", "Near", "Far"}));
    EXPECT_EQ(names({5, 5}), (std::vector<std::string>{"CameraBox", "Near", "Far"}));
    EXPECT_EQ(names({70, 5}), (std::vector<std::string>{"Near", "Far"}));
    EXPECT_TRUE(events_->isPointerOverUI(Vec2{5, 5}));
    EXPECT_FALSE(events_->isPointerOverUI(Vec2{70, 5}));  // the top-most hit is a scene object
    auto hits = engine::ui::raycastEverything({5, 5});
    EXPECT_EQ(hits[0].graphic, camBox);
    EXPECT_EQ(hits[0].canvas, cc);
    EXPECT_FLOAT_EQ(hits[0].distance, 5);
    EXPECT_EQ(hits[1].module, rc);
    // Only UI in the plain list.
    EXPECT_EQ(engine::ui::raycastAll({30, 30}).size(), 2u);
    EXPECT_EQ(engine::ui::raycastAll({30, 30})[0].graphic, overlayBox);

    // A disabled raycaster takes its canvas out of pointer input; the press then reaches the scene.
    camCanvas->addComponent<engine::ui::GraphicRaycaster>()->setEnabled(false);
    EXPECT_EQ(names({5, 5}), (std::vector<std::string>{"Near", "Far"}));
    rc->setEnabled(false);
    EXPECT_TRUE(names({5, 5}).empty());
}

// Scene objects with colliders through the camera's raycaster; UI above them takes the press.
TEST_F(UiPointer, PhysicsRaycasterReachesSceneObjectsBelowTheUi) {
    auto* cam = camera();  // 10 pixels per unit, world origin at (40, 30)
    cam->gameObject()->addComponent<engine::ui::Physics2DRaycaster>();
    auto* lantern = GameObject::create("Lantern");
    lantern->addComponent<engine::BoxCollider2D>()->size = {2, 2};  // screen [30, 50) x [20, 40)
    lantern->addComponent<PointerRecorder>();
    auto* back = GameObject::create("Back");
    back->transform()->localPosition = {0, 0, 5};
    back->addComponent<engine::BoxCollider2D>()->size = {6, 4};
    back->addComponent<PointerRecorder>();
    button(root_, "Btn", 40, 25, 20, 10);

    auto names = [](Vec2 p) {
        std::vector<std::string> out;
        for (auto& r : engine::ui::raycastEverything(p)) out.push_back(r.object->name());
        return out;
    };
    EXPECT_EQ(names({35, 30}), (std::vector<std::string>{"Lantern", "Back"}));  // nearer first
    EXPECT_EQ(names({45, 30}), (std::vector<std::string>{"Btn", "Lantern", "Back"}));
    play({at(1, "down", {35, 30}, 0), at(2, "up", {35, 30}, 0), at(3, "down", {45, 30}, 0), at(4, "up", {45, 30}, 0)});
    frames(5);
    // Only the top-most hit hears anything: the object behind it is not its parent.
    EXPECT_EQ(heard(), (Lines{"Lantern enter 0", "Lantern down 0", "Lantern up 0", "Lantern click 0", "Lantern exit 0",
                              "Btn enter 0", "Btn down 0", "Btn up 0", "Btn click 0",
                              "Btn exit 0"}));
    EXPECT_FALSE(events_->isPointerOverUI(Vec2{35, 30}));
    EXPECT_TRUE(events_->isPointerOverUI(Vec2{45, 30}));
}

TEST_F(UiPointer, InvokeClickFromCodeFollowsTheButtonsState) {
    Button* b = button(root_, "Btn", 10, 10);
    int clicks = 0;
    b->onClick.addListener([&] { ++clicks; });
    EXPECT_TRUE(b->invokeClick());
    b->interactable = false;
    EXPECT_FALSE(b->invokeClick());
    b->interactable = true;
    b->gameObject()->setActive(false);
    EXPECT_FALSE(b->invokeClick());
    EXPECT_EQ(clicks, 1);
}

// The target graphic's tint shows the state: white box on black, read back from the screen.
TEST_F(UiPointer, ButtonTintFollowsItsState) {
    Button* b = button(root_, "Btn", 10, 10);
    b->colors.highlightedColor = {1, 1, 0, 1};
    b->colors.pressedColor = {1, 0, 0, 1};
    b->colors.disabledColor = {0, 0, 1, 1};
    play({at(2, "move", {20, 20}), at(4, "down", {20, 20}), at(6, "up", {20, 20}), at(8, "move", {60, 50})});
    const Pixel yellow{255, 255, 0, 255};
    struct Step {
        const char* state;
        Pixel pixel;
    } steps[] = {{"normal (the mouse has not moved yet)", rendertest::kWhite},
                 {"highlighted", yellow},
                 {"pressed", rendertest::kRed},
                 {"highlighted after the release", yellow},
                 {"normal once the mouse left", rendertest::kWhite}};
    for (const auto& st : steps) {
        SCOPED_TRACE(st.state);
        frames(st.state == steps[0].state ? 1 : 2);
        EXPECT_TRUE(rendertest::near(px(20, 20), st.pixel));
    }
    EXPECT_EQ(b->target()->color, (Color{1, 1, 1, 1}));  // the tint leaves the colour alone
    b->interactable = false;
    frames(1);
    EXPECT_TRUE(rendertest::near(px(20, 20), rendertest::kBlue));
    b->transition = engine::ui::Selectable::Transition::None;
    frames(1);
    EXPECT_TRUE(rendertest::near(px(20, 20), rendertest::kWhite));
}

}  // namespace
}  // namespace uitest

WW_REGISTER(uitest::SceneRaycaster, "Tests.UI.SceneRaycaster", engine::ui::BaseRaycaster)
