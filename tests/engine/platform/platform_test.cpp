// The platform layer: the headless clock, events posted to it, the off-screen target, the
// choice of back end, and a frame loop that asks the platform for everything.
#include <gtest/gtest.h>

#include <SDL.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/audio/audio.h"
#include "engine/audio/backend.h"
#include "engine/engine.h"
#include "engine/input/input.h"
#include "engine/log.h"
#include "engine/platform/platform.h"
#include "engine/render/renderer.h"
#include "engine/time.h"
#include "engine/world.h"

namespace {

namespace platform = engine::platform;
using engine::EngineOptions;
using engine::Time;
using platform::HeadlessPlatform;
using platform::Platform;
using platform::Size;

// Options for a run without a window, using the shell fixture as content. The step becomes the
// headless clock's advance per frame.
EngineOptions headlessOptions(double dt = 1.0 / 60.0) {
    EngineOptions o;
    o.content = std::string(WISPWOOD_SOURCE_DIR) + "/tests/fixtures/shell";
    o.headless = true;
    o.fixedDt = dt;
    return o;
}

// Starts each test on a fresh headless platform and leaves another behind, so a platform installed
// by one test does not reach the next.
class PlatformTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::log::setEcho(false);
        engine::log::clear();
        engine::world::reset();
        engine::input::reset();
        platform::install(std::make_unique<HeadlessPlatform>());
    }
    // The renderer goes first because it closes the target it opened, which needs the platform
    // that owns the target to be still installed.
    void TearDown() override {
        engine::render::shutdown();
        engine::app::shutdown();
        engine::input::reset();
        platform::install(std::make_unique<HeadlessPlatform>());
    }
    // Throws std::bad_cast when the current platform is of another kind, so a test that has
    // installed its own must not call it.
    HeadlessPlatform& headless() { return dynamic_cast<HeadlessPlatform&>(platform::current()); }
};

TEST_F(PlatformTest, HeadlessClockMovesByTheFixedStepEveryFrame) {
    for (double dt : {1.0 / 60.0, 0.02, 0.1}) {
        SCOPED_TRACE(dt);
        ASSERT_TRUE(engine::app::init(headlessOptions(dt)));
        EXPECT_EQ(headless().fixedStep(), dt);
        double sum = 0;
        // The expected time is summed frame by frame, because adding 0.1 thirty times need not
        // give exactly 30 * 0.1.
        for (int i = 0; i < 30; ++i) {
            engine::app::step();
            sum += dt;
            // The engine keeps the delta as a float, so the expected value is narrowed in the same
            // way; 0.1 as a double would not compare equal.
            ASSERT_EQ(Time::unscaledDeltaTime, float(dt)) << "frame " << i;
        }
        // The count is 30 in each of the three rounds and not 60 or 90, so it has to start over
        // with each init.
        EXPECT_EQ(Time::frameCount, 30);
        EXPECT_DOUBLE_EQ(Time::unscaledTime, sum);
        EXPECT_DOUBLE_EQ(platform::current().now(), sum);
        engine::app::shutdown();
    }
    // A new run starts its clock again.
    ASSERT_TRUE(engine::app::init(headlessOptions(0.1)));
    // The last round of the loop left its clock at about 3.0 seconds.
    EXPECT_EQ(platform::current().now(), 0);
    engine::app::step();
    EXPECT_DOUBLE_EQ(platform::current().now(), 0.1);
}

// Everything but the type and the key code stays zero, so input has to recognise the key by its
// code.
SDL_Event keyEvent(Uint32 type, SDL_Keycode k) {
    SDL_Event e{};
    e.type = type;
    e.key.keysym.sym = k;
    return e;
}

TEST_F(PlatformTest, PostedEventsReachInputOnTheirFrames) {
    ASSERT_TRUE(engine::app::init(headlessOptions()));
    ASSERT_TRUE(engine::render::init(headlessOptions()));
    auto& p = headless();
    EXPECT_FALSE(p.waitForEvent(1)) << "nothing posted";
    p.post(keyEvent(SDL_KEYDOWN, SDLK_a));
    // The second argument is how many frames to let pass first: without it the press arrives on
    // frame 1, with 2 the release arrives on frame 3, and with 3 the quit arrives on frame 4.
    p.post(keyEvent(SDL_KEYUP, SDLK_a), 2);
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    p.post(quit, 3);
    // Waiting reports the pending press without taking it, since frame 1 below still has to see
    // it.
    EXPECT_TRUE(p.waitForEvent(0));

    struct Frame {
        bool down, held, up, quit;
    };
    // A key counts as held on the frame it goes down but no longer on the frame it comes up. Down
    // and up each last a single frame.
    const std::vector<Frame> want{
        {true, true, false, false},   // frame 1: the press
        {false, true, false, false},  // frame 2: held
        {false, false, true, false},  // frame 3: the release
        {false, false, false, true},  // frame 4: the window closes
    };
    for (std::size_t i = 0; i < want.size(); ++i) {
        SCOPED_TRACE("frame " + std::to_string(i + 1));
        engine::app::step();
        EXPECT_EQ(engine::input::getKeyDown("a"), want[i].down);
        EXPECT_EQ(engine::input::getKey("a"), want[i].held);
        EXPECT_EQ(engine::input::getKeyUp("a"), want[i].up);
        EXPECT_EQ(engine::app::quitRequested(), want[i].quit);
    }
    EXPECT_FALSE(p.waitForEvent(0)) << "every posted event was delivered";
}

TEST_F(PlatformTest, OffScreenTargetHasItsSizeAndReadsBackWhatWasDrawn) {
    auto& p = headless();
    EXPECT_EQ(p.renderer(), nullptr);
    EXPECT_FALSE(p.outputSize());
    ASSERT_TRUE(p.openTarget(37, 21, "ignored"));
    ASSERT_NE(p.renderer(), nullptr);
    // Off-screen there is something to draw with but no window, so a null window does not mean
    // that the target is closed.
    EXPECT_EQ(p.window(), nullptr);
    EXPECT_EQ(p.outputSize(), (Size{37, 21}));
    EXPECT_EQ(p.windowSize(), (Size{37, 21})) << "pointer units are pixels off-screen";
    EXPECT_TRUE(p.keepsPresentedFrame());

    SDL_SetRenderDrawColor(p.renderer(), 0, 0, 255, 255);
    SDL_RenderClear(p.renderer());
    SDL_SetRenderDrawColor(p.renderer(), 255, 0, 0, 255);
    // Covers columns 30 to 36 and rows 4 to 6, right up to the last column of the 37, so a picture
    // cut short or shifted would show.
    SDL_Rect red{30, 4, 7, 3};
    SDL_RenderFillRect(p.renderer(), &red);
    p.present();  // nothing to show, and the frame stays readable
    std::vector<Uint32> all(37 * 21);
    // The last argument is the length of a row in bytes: 37 pixels of 4 bytes make 148.
    ASSERT_TRUE(p.readPixels(nullptr, all.data(), 37 * 4));
    for (int y = 0; y < 21; ++y)
        for (int x = 0; x < 37; ++x) {
            bool inside = x >= 30 && y >= 4 && y < 7;
            // Pixels are stored row by row as alpha, red, green, blue from the highest byte down.
            // Pixel (36, 6) is at 6 * 37 + 36 = 258 and must be opaque red.
            ASSERT_EQ(all[std::size_t(y * 37 + x)], inside ? 0xffff0000u : 0xff0000ffu) << x << "," << y;
        }
    Uint32 one = 0;
    // The bottom right pixel of the red block, read alone: the rectangle picks the source, and the
    // result starts at the beginning of the buffer.
    SDL_Rect r{36, 6, 1, 1};
    ASSERT_TRUE(p.readPixels(&r, &one, 4));
    EXPECT_EQ(one, 0xffff0000u);

    // Opening again replaces the picture.
    ASSERT_TRUE(p.openTarget(5, 8, ""));
    EXPECT_EQ(p.outputSize(), (Size{5, 8}));
    p.closeTarget();
    EXPECT_EQ(p.renderer(), nullptr);
    EXPECT_FALSE(p.outputSize());
    // A closed target makes the read fail; the buffer is still large enough for the first picture.
    EXPECT_FALSE(p.readPixels(nullptr, all.data(), 37 * 4));

    // A size that cannot be made gives false and a logged error, and leaves no half-open renderer
    // behind.
    EXPECT_FALSE(p.openTarget(-3, 8, ""));
    EXPECT_TRUE(engine::log::contains("Cannot make the off-screen renderer", engine::LogLevel::Error));
    EXPECT_EQ(p.renderer(), nullptr);
}

TEST_F(PlatformTest, OffScreenTargetResizesAndRemembersFullscreen) {
    auto& p = headless();
    EXPECT_FALSE(p.resizeTarget(10, 10)) << "nothing to resize before the target opens";
    p.setFullscreen(true);
    EXPECT_TRUE(p.fullscreen()) << "asked before opening, kept for it";
    ASSERT_TRUE(p.openTarget(40, 30, ""));
    ASSERT_TRUE(p.resizeTarget(60, 80));
    EXPECT_EQ(p.outputSize(), (Size{60, 80}));
    EXPECT_EQ(p.windowSize(), (Size{60, 80}));
    ASSERT_NE(p.renderer(), nullptr);
    SDL_SetRenderDrawColor(p.renderer(), 0, 255, 0, 255);
    SDL_RenderClear(p.renderer());
    Uint32 corner = 0;
    // The last pixel of 60 by 80 lies outside the first 40 by 30, so it turns green only if
    // drawing covers the new size.
    SDL_Rect r{59, 79, 1, 1};
    ASSERT_TRUE(p.readPixels(&r, &corner, 4));
    EXPECT_EQ(corner, 0xff00ff00u) << "the new picture is drawn to its far corner";
    p.setFullscreen(false);
    EXPECT_FALSE(p.fullscreen());
    p.closeTarget();
}

TEST_F(PlatformTest, TheRendererDrawsOnThePlatformTarget) {
    EngineOptions o = headlessOptions();
    o.width = 48;
    o.height = 20;
    ASSERT_TRUE(engine::render::init(o));
    EXPECT_EQ(engine::render::sdlRenderer(), platform::current().renderer());
    EXPECT_EQ(engine::render::screenWidth(), 48);
    EXPECT_EQ(engine::render::screenHeight(), 20);
    EXPECT_EQ(engine::render::window(), nullptr);
    engine::render::shutdown();
    EXPECT_EQ(platform::current().renderer(), nullptr) << "the renderer closes the target it opened";
}

TEST_F(PlatformTest, ChoosingKeepsARunningPlatformOfTheKindAsked) {
    Platform* first = &platform::choose(headlessOptions(0.02));
    EXPECT_STREQ(first->name(), "headless");
    EXPECT_EQ(headless().fixedStep(), 0.02);
    // Going from 0.02 to 0.05 changes the step but not the object, so pointers to the platform
    // survive a second choice of the same kind.
    EXPECT_EQ(&platform::choose(headlessOptions(0.05)), first) << "the same platform, configured again";
    EXPECT_EQ(headless().fixedStep(), 0.05);

    // A window platform opens nothing until its target is asked for.
    const Uint32 videoBefore = SDL_WasInit(SDL_INIT_VIDEO);
    EngineOptions w = headlessOptions();
    w.headless = false;
    auto& win = platform::choose(w);
    EXPECT_STREQ(win.name(), "window");
    EXPECT_EQ(win.window(), nullptr);
    EXPECT_FALSE(win.outputSize());
    EXPECT_EQ(SDL_WasInit(SDL_INIT_VIDEO), videoBefore);

    EXPECT_STREQ(platform::choose(headlessOptions()).name(), "headless");
}

// A platform that hands out given frame deltas and counts what the engine asks of it.
class CountingPlatform final : public platform::Platform {
public:
    // One entry is used up per frame. A frame beyond the last makes at() throw, so a test cannot
    // step further than it has planned.
    std::vector<double> deltas;
    int frames = 0, polls = 0, presents = 0, audioOpened = 0;
    // Points at a flag in the test, which can then see the destruction after it has given up
    // ownership.
    bool* destroyed = nullptr;

    ~CountingPlatform() override {
        if (destroyed) *destroyed = true;
    }
    const char* name() const override { return "counting"; }
    void configure(const EngineOptions&) override {}
    // Goes back to the first delta as well, since the frame count is the index into the list.
    void resetClock() override { frames = 0; }
    double frameDelta() override { return deltas.at(std::size_t(frames++)); }
    double now() const override { return 0; }
    void waitForNextFrame() override {}
    bool waitForEvent(double) override { return false; }
    void pollEvents(const std::function<void(const SDL_Event&)>&) override { ++polls; }
    // The target calls are passed to an inner headless platform, so the renderer has a real
    // surface to draw on. Presenting is only counted and not passed on.
    bool openTarget(int w, int h, const std::string& t) override { return inner_.openTarget(w, h, t); }
    void closeTarget() override { inner_.closeTarget(); }
    SDL_Renderer* renderer() const override { return inner_.renderer(); }
    std::optional<Size> outputSize() const override { return inner_.outputSize(); }
    std::optional<Size> windowSize() const override { return inner_.windowSize(); }
    void present() override { ++presents; }
    // Makes the engine treat a presented picture as lost, which is what the screenshot part of the
    // test depends on.
    bool keepsPresentedFrame() const override { return false; }  // as a window
    std::unique_ptr<engine::audio::Backend> openAudio() override {
        ++audioOpened;
        return nullptr;  // as a device that cannot open
    }

private:
    HeadlessPlatform inner_;
};

TEST_F(PlatformTest, TheFrameLoopAsksThePlatformForTimeEventsAndPresenting) {
    // Has to come before the counting platform is installed: init chooses a platform from its
    // options and would replace it, as the second init below does.
    ASSERT_TRUE(engine::app::init(headlessOptions()));
    auto owned = std::make_unique<CountingPlatform>();
    // Stays valid after the move, because ownership passes but the object does not. It ends with
    // the second init below.
    CountingPlatform& p = *owned;
    p.deltas = {0.01, 0.03, 0.2};
    bool destroyed = false;
    p.destroyed = &destroyed;
    platform::install(std::move(owned));
    ASSERT_TRUE(engine::render::init(headlessOptions()));
    engine::audio::init();
    EXPECT_EQ(p.audioOpened, 1);
    EXPECT_STREQ(engine::audio::backendName(), "null") << "no device: the null one takes over";

    for (double dt : p.deltas) {
        engine::app::step();
        // The delta of 0.2 arrives uncut, so the frame loop itself sets no upper limit on what a
        // platform reports.
        EXPECT_EQ(Time::unscaledDeltaTime, float(dt));
    }
    EXPECT_DOUBLE_EQ(Time::unscaledTime, 0.24);
    EXPECT_EQ(p.polls, 3);
    EXPECT_EQ(p.presents, 1) << "the same empty frame again is neither drawn nor presented";

    // A presented frame that cannot be read back is drawn again for the screenshot.
    const long long drawn = engine::render::detail::frameNumber();
    // The platform says it does not keep its picture, so the screenshot needs a new drawing and
    // the frame number rises by one.
    ASSERT_TRUE(engine::render::screenshot(::testing::TempDir() + "platform-shot.png"));
    EXPECT_EQ(engine::render::detail::frameNumber(), drawn + 1);

    // Choosing again replaces it; its target goes with it and the renderer lets go, so that
    // no texture made for the old target is used again.
    const auto generation = engine::render::detail::generation();
    ASSERT_TRUE(engine::app::init(headlessOptions()));
    EXPECT_TRUE(destroyed);
    EXPECT_STREQ(platform::current().name(), "headless");
    EXPECT_FALSE(engine::render::initialized());
    EXPECT_NE(engine::render::detail::generation(), generation);
    engine::app::step();  // the render hook finds no target and draws nothing
    EXPECT_EQ(engine::render::detail::frameNumber(), drawn + 1);
    // The fixture's TearDown has no audio call of its own, so what this test started is ended
    // here.
    engine::audio::shutdown();
}

TEST_F(PlatformTest, WindowClockTakesTheFixedStepFirstThenRealTimeCapped) {
    auto p = platform::makeWindowPlatform(0.02);
    EXPECT_EQ(p->frameDelta(), 0.02) << "the first frame has nothing to measure from";
    // Well above the limit of 0.1 s, so the next delta must be the limit itself and not the time
    // measured.
    SDL_Delay(150);
    EXPECT_EQ(p->frameDelta(), 0.1) << "a stall is cut to 0.1 s";
    // The pace: the rest of a 60th of a second is waited out.
    auto begin = std::chrono::steady_clock::now();
    p->waitForNextFrame();
    // A 60th of a second is about 0.0167 s, counted from the last frame. The lower bound of 0.012
    // allows for time already spent, and there is no upper bound because a sleep may overrun.
    EXPECT_GE(std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count(), 0.012);
    p->resetClock();
    // After a reset there is again nothing to measure from, so the fixed step is returned and not
    // the time just waited.
    EXPECT_EQ(p->frameDelta(), 0.02);
    int events = 0;
    if (!SDL_WasInit(SDL_INIT_VIDEO)) {
        p->pollEvents([&](const SDL_Event&) { ++events; });
        EXPECT_EQ(events, 0) << "no video, no events";
    }
}

// The video start-up sees an empty compose file; afterwards the variable is as it was,
// also when the start-up fails by throwing.
TEST(ComposeTable, EmptyDuringTheStartAndGivenBackAfter) {
    const char* outer = std::getenv("XCOMPOSEFILE");
    // Copied at once, because the pointer from getenv may not survive the setenv calls below. An
    // empty optional stands for unset, which is different from set but empty.
    const std::optional<std::string> saved = outer ? std::optional<std::string>(outer) : std::nullopt;
    for (const std::optional<std::string>& given : {std::optional<std::string>(), std::optional<std::string>("/home/me/.XCompose"),
                                                    std::optional<std::string>("")}) {
        SCOPED_TRACE(given ? "\"" + *given + "\"" : "unset");
        if (given) setenv("XCOMPOSEFILE", given->c_str(), 1);
        else unsetenv("XCOMPOSEFILE");
        for (bool throws : {false, true}) {
            // Remains if the start is never called, and then fails the comparison below.
            std::string seen = "not run";
            auto start = [&] {
                const char* v = std::getenv("XCOMPOSEFILE");
                seen = v ? v : "unset";
                // Thrown after the variable has been read, so the failing start is checked for
                // what it saw too.
                if (throws) throw std::runtime_error("no display");
            };
            if (throws) EXPECT_THROW(platform::withoutComposeTable(start), std::runtime_error);
            else platform::withoutComposeTable(start);
            EXPECT_EQ(seen, "/dev/null");
            const char* after = std::getenv("XCOMPOSEFILE");
            // Compared as optionals, so that an unset variable may not come back as an empty one,
            // nor an empty one as unset.
            EXPECT_EQ(after ? std::optional<std::string>(after) : std::nullopt, given);
        }
    }
    // Puts back the value from before the test, as the environment is shared with every other test
    // in the process.
    if (saved) setenv("XCOMPOSEFILE", saved->c_str(), 1);
    else unsetenv("XCOMPOSEFILE");
}

}  // namespace
