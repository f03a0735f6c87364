/*
 * Plays scripted pointer input into a small UI scene and records what the objects in it hear. A
 * test builds buttons and panels under root_, describes input with at, hands it to play, which
 * goes through a JSON file in a temporary folder, and steps the loop with frames. The recorder
 * components append to the one list that heard returns, which the test then compares; the fixture
 * empties it before and after each test.
 */
#pragma once
// Pointer tests: an event system on the small headless screen, components that write down
// every pointer event they hear, and timed input scripts built frame by frame.
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/ui/event_system.h"
#include "engine/ui/selectable.h"
#include "support/render_fixture.h"

namespace uitest {

using engine::Color;
using engine::GameObject;
using engine::Vec2;
using engine::render::Pixel;
using engine::ui::PointerEventData;

// "Object kind id" lines in the order the events arrived.
inline std::vector<std::string>& heard() {
    // A static inside an inline function is one list for the whole program, so both recorder types
    // share it and their lines keep their order relative to each other.
    static std::vector<std::string> v;
    return v;
}

class PointerRecorder : public engine::Component,
                        public engine::ui::IPointerDownHandler,
                        public engine::ui::IPointerUpHandler,
                        public engine::ui::IPointerClickHandler,
                        public engine::ui::IPointerEnterHandler,
                        public engine::ui::IPointerExitHandler {
    WW_TYPE(PointerRecorder)
public:
    bool wantsUpdate() const override { return false; }
    void OnPointerDown(PointerEventData& e) override { note("down", e); }
    void OnPointerUp(PointerEventData& e) override { note("up", e); }
    void OnPointerClick(PointerEventData& e) override { note("click", e); }
    void OnPointerEnter(PointerEventData& e) override { note("enter", e); }
    void OnPointerExit(PointerEventData& e) override { note("exit", e); }
    void note(const char* kind, const PointerEventData& e) {
        // A press by pointer 0 on an object named "Ok" gives "Ok down 0".
        heard().push_back(gameObject()->name() + " " + kind + " " + std::to_string(e.pointerId));
    }
};

class DragRecorder : public engine::Component,
                     public engine::ui::IInitializePotentialDragHandler,
                     public engine::ui::IBeginDragHandler,
                     public engine::ui::IDragHandler,
                     public engine::ui::IEndDragHandler {
    WW_TYPE(DragRecorder)
public:
    bool wantsUpdate() const override { return false; }
    void OnInitializePotentialDrag(PointerEventData& e) override { note("potential", e); }
    void OnBeginDrag(PointerEventData& e) override { note("begin", e); }
    void OnDrag(PointerEventData& e) override { note("drag", e); }
    void OnEndDrag(PointerEventData& e) override { note("end", e); }
    void note(const char* kind, const PointerEventData& e) {
        heard().push_back(gameObject()->name() + " " + kind + " " + std::to_string(e.pointerId));
    }
};

class PointerFixture : public rendertest::RenderFixture {
protected:
    void SetUp() override {
        RenderFixture::SetUp();
        heard().clear();
        dir_ = tempDir();
        events_ = GameObject::create("Events")->addComponent<engine::ui::EventSystem>();
        root_ = canvas();
    }
    void TearDown() override {
        std::filesystem::remove_all(dir_);
        RenderFixture::TearDown();
        // Cleared after the base teardown, so lines noted while the scene goes away are dropped
        // too.
        heard().clear();
    }

    // A script event that fires in frame `frame` (1 is the first step) at a screen point.
    static nlohmann::json at(int frame, const char* kind, Vec2 screen, std::optional<int> finger = std::nullopt) {
        // The time falls in the middle of a frame, so rounding cannot move the event to a
        // neighbour: frame 3 gives 2.5 / 60 = 0.0417 s, between 0.0333 and 0.05. The script's y
        // runs against the screen's, so a point 30 up becomes kHeight - 30.
        nlohmann::json e{{"t", (frame - 0.5) / 60.0}, {kind, true}, {"x", screen.x}, {"y", rendertest::kHeight - screen.y}};
        if (finger) e["finger"] = *finger;
        return e;
    }
    void play(const nlohmann::json& events) {
        auto file = dir_ / "input.json";
        // The stream is a temporary that closes at the end of this statement, so the file is
        // complete before loadScript reads it.
        std::ofstream(file) << events.dump();
        ASSERT_TRUE(engine::input::loadScript(file));
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) engine::app::step();
    }

    // A button with a recorder, [x, x + w) x [y, y + h) in its parent.
    engine::ui::Button* button(GameObject* parent, const std::string& name, float x, float y, float w = 20, float h = 20) {
        auto* im = box(parent, x, y, w, h, {1, 1, 1, 1}, name);
        im->gameObject()->addComponent<PointerRecorder>();
        auto* b = im->gameObject()->addComponent<engine::ui::Button>();
        // Without a fade, a state's colour does not take several frames to arrive.
        b->colors.fadeDuration = 0;
        return b;
    }

    // A full-size child of `parent` with a RectTransform.
    GameObject* panel(GameObject* parent, const std::string& name) {
        auto* go = GameObject::create(name, parent);
        auto* rt = go->addComponent<engine::RectTransform>();
        // Anchors on opposite corners of the parent with no extra size make the panel follow the
        // parent's size.
        rt->anchorMin = {0, 0};
        rt->anchorMax = {1, 1};
        rt->sizeDelta = {0, 0};
        return go;
    }

    std::filesystem::path dir_;
    engine::ui::EventSystem* events_ = nullptr;
    GameObject* root_ = nullptr;
};

}  // namespace uitest
