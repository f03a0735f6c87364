#pragma once
// What the engine asks of the machine it runs on: the clock, device events, the render
// target with its presenting and read-back, and the audio output. One platform serves the
// whole run; it is chosen once at start-up (choose) and everything else asks current().
//
// Two back ends:
//   WindowPlatform   (window_platform.cpp) owns SDL video, the window and its renderer, the
//                    real clock and frame pacing, SDL's event queue and the OpenAL device.
//                    Every SDL call for windows, events and timing lives there.
//   HeadlessPlatform (headless_platform.cpp) owns an off-screen 32-bit picture with a
//                    software renderer, a clock that moves by a fixed step each frame, a
//                    queue of events posted to it and the null audio device. Runs on it are
//                    repeatable, so tests and the scripted demo runs use it.
// Scripted input (input::loadScript) is read by the input module on either platform.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/engine.h"

struct SDL_Renderer;
struct SDL_Window;
struct SDL_Rect;
union SDL_Event;

namespace engine::audio {
class Backend;
}

namespace engine::platform {

struct Size {
    int w = 0, h = 0;
    bool operator==(const Size&) const = default;
};

class Platform {
public:
    virtual ~Platform() = default;
    // "window" or "headless".
    virtual const char* name() const = 0;
    // Takes what it needs of the options again (the fixed step); choose() calls it when the
    // platform already running is the one asked for.
    virtual void configure(const EngineOptions& options) = 0;

    // --- clock ---
    // Forgets the last frame: the next frameDelta is the first of a run.
    virtual void resetClock() = 0;
    // Seconds since the previous call, once a frame at its start.
    virtual double frameDelta() = 0;
    // Seconds on the platform's own clock.
    virtual double now() const = 0;
    // Called after a frame's work: waits out the rest of the frame's time, if the platform
    // keeps a frame rate.
    virtual void waitForNextFrame() = 0;
    // Waits up to `seconds` until an event is there to poll (nothing is taken from the queue);
    // true when one is. For idle frames that have nothing to redraw.
    virtual bool waitForEvent(double seconds) = 0;
    // True when the loop may sleep between frames until something needs one
    // (app::waitForNextFrame); a platform on a fixed step never does.
    virtual bool sleepsWhenIdle() const { return false; }

    // --- events ---
    // Hands every pending device event to `sink`, oldest first.
    virtual void pollEvents(const std::function<void(const SDL_Event&)>& sink) = 0;

    // --- render target ---
    // Opens (or opens again) the target of width x height pixels; false, logged, when it cannot.
    virtual bool openTarget(int width, int height, const std::string& title) = 0;
    virtual void closeTarget() = 0;
    // Gives the open target a new size: a window is resized (its renderer stays), an
    // off-screen picture is made again with a new renderer. False, logged, when it cannot.
    virtual bool resizeTarget(int /*width*/, int /*height*/) { return false; }
    // Fullscreen on the window's display, or windowed; asked before the target opens it
    // applies when it does. Off-screen only remembered.
    virtual void setFullscreen(bool /*on*/) {}
    virtual bool fullscreen() const { return false; }
    // Takes the window off the screen at once, while the run still winds down.
    virtual void hideWindow() {}
    // Null while no target is open.
    virtual SDL_Renderer* renderer() const = 0;
    // Null without a window.
    virtual SDL_Window* window() const { return nullptr; }
    // Pixels drawn to; nothing while no target is open.
    virtual std::optional<Size> outputSize() const = 0;
    // Size in the units the device's pointer events use (window points); nothing while no
    // target is open. Differs from outputSize on high-density displays.
    virtual std::optional<Size> windowSize() const = 0;
    // Shows the frame drawn.
    virtual void present() = 0;
    // True when a presented frame can still be read back; a window's cannot, so a screenshot
    // draws the frame again first.
    virtual bool keepsPresentedFrame() const = 0;
    // Reads the rectangle `r` (all of it when null) of the target as ARGB8888.
    bool readPixels(const SDL_Rect* r, void* pixels, int pitch) const;

    // --- audio ---
    // The audio output of this platform; nothing when its device cannot open (logged), and
    // the null device then takes over.
    virtual std::unique_ptr<audio::Backend> openAudio() = 0;
};

// The platform of the run; a HeadlessPlatform with the default step until one is chosen.
Platform& current();
// Makes `p` the platform of the run (the old one and its target close). Tests install their own.
void install(std::unique_ptr<Platform> p);
// Counts install() calls, so that users of a target can tell that it went with its platform.
std::uint64_t installs();
// The start-up choice from the options: a window, or headless with options.fixedDt. Keeps
// the running platform (configured again) when it is already of that kind.
Platform& choose(const EngineOptions& options);

class HeadlessPlatform final : public Platform {
public:
    explicit HeadlessPlatform(double fixedDt = 1.0 / 60.0);
    ~HeadlessPlatform() override;
    const char* name() const override { return "headless"; }
    void configure(const EngineOptions& options) override;

    void resetClock() override;
    double frameDelta() override;
    double now() const override { return now_; }
    // Never sleeps: nothing arrives from outside, and a run must not depend on the wall clock.
    void waitForNextFrame() override {}
    bool waitForEvent(double seconds) override;
    void pollEvents(const std::function<void(const SDL_Event&)>& sink) override;

    bool openTarget(int width, int height, const std::string& title) override;
    void closeTarget() override;
    bool resizeTarget(int width, int height) override;
    void setFullscreen(bool on) override { fullscreen_ = on; }
    bool fullscreen() const override { return fullscreen_; }
    SDL_Renderer* renderer() const override { return renderer_; }
    std::optional<Size> outputSize() const override;
    std::optional<Size> windowSize() const override { return outputSize(); }
    void present() override {}
    bool keepsPresentedFrame() const override { return true; }
    std::unique_ptr<audio::Backend> openAudio() override;

    double fixedStep() const { return fixedDt_; }
    // Queues a device event for the frame `frames` polls from now (0: the next poll), as a
    // window would deliver it.
    void post(const SDL_Event& event, int frames = 0);

private:
    struct Queue;  // events posted, by the poll they are due at
    double fixedDt_;
    double now_ = 0;
    bool fullscreen_ = false;
    std::unique_ptr<Queue> queue_;
    struct SDL_Surface* surface_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
};

// Opens no window until openTarget; SDL video starts there and stops in closeTarget.
std::unique_ptr<Platform> makeWindowPlatform(double fixedDt);

// Runs `start` (the video start-up) with XCOMPOSEFILE naming an empty file, then gives the
// variable back its value, or none. No screen reads typed text, so the compose table the
// keyboard start-up would parse (half a megabyte, about ten milliseconds) is never used.
void withoutComposeTable(const std::function<void()>& start);

}  // namespace engine::platform
