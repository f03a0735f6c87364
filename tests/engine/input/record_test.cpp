// Recording: what reaches the input state, from device events and from a script, is written
// as a script that plays back to the same input state frame by frame.
#include <SDL.h>

#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>

#include "support/render_fixture.h"

namespace rendertest {
namespace {

namespace input = engine::input;
using nlohmann::json;

// Equal, numbers within a few millionths of a pixel: a recorded window point cannot always
// land on exactly the screen point it came from.
::testing::AssertionResult same(const json& got, const json& want, const std::string& at = "") {
    if (got.is_number() && want.is_number()) {
        if (std::abs(got.get<double>() - want.get<double>()) <= 1e-4) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << at << ": " << got << " instead of " << want;
    }
    if (got.type() != want.type() || got.size() != want.size() || (!got.is_structured() && got != want))
        return ::testing::AssertionFailure() << at << ": " << got.dump() << " instead of " << want.dump();
    if (got.is_array())
        for (std::size_t i = 0; i < got.size(); ++i)
            if (auto r = same(got[i], want[i], at + "/" + std::to_string(i)); !r) return r;
    if (got.is_object())
        for (auto& [k, v] : want.items()) {
            if (!got.contains(k)) return ::testing::AssertionFailure() << at << ": no " << k;
            if (auto r = same(got[k], v, at + "/" + k); !r) return r;
        }
    return ::testing::AssertionSuccess();
}

// What the frame's input looks like to the game (a held key is left out: a recorded key
// replays as held for one frame).
json snapshot() {
    json touches = json::array();
    for (int i = 0; i < input::touchCount(); ++i) {
        auto t = input::getTouch(i);
        touches.push_back({t.fingerId, t.position.x, t.position.y, t.deltaPosition.x, t.deltaPosition.y, int(t.phase)});
    }
    const Vec2 m = input::mousePosition(), w = input::mouseScrollDelta();
    return {{"touches", touches},
            {"mouse", {m.x, m.y, input::getMouseButton(0), input::getMouseButtonDown(0), input::getMouseButtonUp(0)}},
            {"wheel", {w.x, w.y}},
            {"keysDown", {input::getKeyDown("escape"), input::getKeyDown("a")}},
            {"size", {engine::render::outputWidth(), engine::render::outputHeight()}}};
}

class InputRecord : public RenderFixture {
protected:
    void SetUp() override {
        RenderFixture::SetUp();
        dir_ = tempDir();
    }
    void TearDown() override {
        std::filesystem::remove_all(dir_);
        RenderFixture::TearDown();
    }
    void frame() {
        engine::Time::time += 1.0 / 60.0;
        engine::Time::frameCount += 1;
        input::update();
    }
    // Plays `file` from a fresh start at the fixture's size and returns each frame's input.
    std::vector<json> replay(const std::filesystem::path& file, std::size_t frames) {
        input::reset();
        engine::Time::reset();
        engine::render::resize(kWidth, kHeight);
        EXPECT_TRUE(input::loadScript(file));
        std::vector<json> out;
        for (std::size_t i = 0; i < frames; ++i) {
            frame();
            out.push_back(snapshot());
        }
        return out;
    }
    std::filesystem::path dir_;
};

SDL_Event mouseButton(Uint32 type, int x, int y) {
    SDL_Event e{};
    e.type = type;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = x;
    e.button.y = y;
    return e;
}
SDL_Event mouseMotion(int x, int y) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = x;
    e.motion.y = y;
    return e;
}
SDL_Event finger(Uint32 type, SDL_FingerID id, float x, float y) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.fingerId = id;
    e.tfinger.x = x;
    e.tfinger.y = y;
    return e;
}
SDL_Event key(Uint32 type, SDL_Keycode k) {
    SDL_Event e{};
    e.type = type;
    e.key.keysym.sym = k;
    return e;
}
SDL_Event wheel(int x, int y) {
    SDL_Event e{};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.x = x;
    e.wheel.y = y;
    return e;
}

// A window session: mouse, two fingers with large device ids, keys, the wheel and a resize
// between touches, fed frame by frame as the platform delivers them.
TEST_F(InputRecord, DeviceEventsReplayToTheSameInputEveryFrame) {
    const SDL_FingerID a = 0x7fff000011112222, b = -42;
    struct Frame {
        std::vector<SDL_Event> events;
        int resizeTo[2] = {0, 0};
    };
    std::vector<Frame> frames = {
        {{mouseMotion(10, 5), mouseButton(SDL_MOUSEBUTTONDOWN, 10, 5)}},
        {{mouseMotion(20, 15), mouseMotion(25, 18)}},
        {{mouseButton(SDL_MOUSEBUTTONUP, 30, 25), key(SDL_KEYDOWN, SDLK_ESCAPE)}},
        {{finger(SDL_FINGERDOWN, a, 0.5f, 0.25f), key(SDL_KEYDOWN, SDLK_a)}},
        {{finger(SDL_FINGERMOTION, a, 0.6f, 0.3f), finger(SDL_FINGERDOWN, b, 0.1f, 0.9f), wheel(0, -2)}},
        {{finger(SDL_FINGERUP, a, 0.6f, 0.3f), key(SDL_KEYUP, SDLK_ESCAPE)}, {100, 50}},
        {{finger(SDL_FINGERMOTION, b, 0.3f, 0.55f)}},
        {{finger(SDL_FINGERDOWN, a, 0.7f, 0.7f), finger(SDL_FINGERUP, b, 0.3f, 0.55f)}},
        {{finger(SDL_FINGERUP, a, 0.7f, 0.7f), key(SDL_KEYUP, SDLK_a)}},
        {{}},
    };
    const auto file = dir_ / "session.json";
    input::startRecording(file);
    std::vector<json> played;
    for (auto& f : frames) {
        // The window takes its new size between frames; the frame's events come in that size.
        if (f.resizeTo[0]) {
            ASSERT_TRUE(engine::render::resize(f.resizeTo[0], f.resizeTo[1]));
        }
        frame();
        for (auto& e : f.events) input::handleEvent(e);
        played.push_back(snapshot());
    }
    ASSERT_TRUE(input::stopRecording());

    const std::vector<json> replayed = replay(file, frames.size());
    for (std::size_t i = 0; i < frames.size(); ++i) EXPECT_TRUE(same(replayed[i], played[i])) << "frame " << i + 1;
    // The picture's size came back through the recorded resize.
    EXPECT_EQ(replayed[6]["size"], json({100, 50}));
}

// A script's taps and drags reach the recording as plain presses, moves and releases in
// window points, and the recording plays the same input again.
TEST_F(InputRecord, AScriptedRunRecordsWhatItsEventsDid) {
    camera();
    auto* box = GameObject::create("Box");
    box->transform()->localPosition = {1.3f, -0.7f, 0};  // an object point that is no whole pixel
    const auto script = dir_ / "script.json";
    std::ofstream(script) << R"([
        {"t": 0.02, "tap": "Box"},
        {"t": 0.1, "drag": {"from": [5, 5], "to": "Box", "seconds": 0.07, "finger": 2}},
        {"t": 0.15, "wheel": [1, 0], "x": 12.5, "y": 40},
        {"t": 0.2, "key": "escape"}
    ])";
    ASSERT_TRUE(input::loadScript(script));
    const auto file = dir_ / "recorded.json";
    input::startRecording(file);
    const std::size_t frames = 20;
    std::vector<json> played;
    for (std::size_t i = 0; i < frames; ++i) {
        frame();
        played.push_back(snapshot());
    }
    ASSERT_TRUE(input::stopRecording());

    std::ifstream in(file);
    const json recorded = json::parse(in);
    ASSERT_FALSE(recorded.empty());
    EXPECT_EQ(recorded[0]["resize"], json({kWidth, kHeight}));
    for (auto& e : recorded) {
        EXPECT_FALSE(e.contains("tap") || e.contains("drag")) << e.dump();
        if (e.contains("down") && e["down"].contains("finger")) {
            EXPECT_EQ(e["down"]["finger"], 0) << "a small finger number";
        }
    }
    const std::vector<json> replayed = replay(file, frames);
    for (std::size_t i = 0; i < frames; ++i) EXPECT_TRUE(same(replayed[i], played[i])) << "frame " << i + 1;
}

TEST_F(InputRecord, AnUnwritableRecordingIsReported) {
    input::startRecording(dir_ / "missing" / "deeper" / "x.json");
    std::ofstream(dir_ / "missing") << "a file where a folder should be";
    std::string err;
    EXPECT_FALSE(input::stopRecording(&err));
    EXPECT_FALSE(err.empty());
    EXPECT_TRUE(engine::log::contains("x.json: cannot write the recorded input", engine::LogLevel::Error));
    EXPECT_FALSE(input::recording());
}

}  // namespace
}  // namespace rendertest
