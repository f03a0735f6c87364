// The window back end: every SDL call for the window, its events and the clock is here.
// It owns SDL video (from openTarget to closeTarget), a resizable high-density window with
// an accelerated renderer (software when there is none), the real clock with a 60 frames a
// second pace, SDL's event queue and the OpenAL output device.
#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "engine/audio/backend.h"
#include "engine/log.h"
#include "engine/platform/platform.h"

namespace engine::platform {

namespace {

class WindowPlatform final : public Platform {
public:
    explicit WindowPlatform(double fixedDt) : fixedDt_(fixedDt) {}
    ~WindowPlatform() override { closeTarget(); }

    const char* name() const override { return "window"; }
    void configure(const EngineOptions& options) override { fixedDt_ = options.fixedDt; }

    void resetClock() override { last_ = 0; }

    double frameDelta() override {
        Uint64 now = SDL_GetPerformanceCounter();
        // The first frame of a run has no previous one to measure from: it takes the step.
        double dt = last_ ? double(now - last_) / double(SDL_GetPerformanceFrequency()) : fixedDt_;
        last_ = now;
        frameStart_ = now;
        return std::min(dt, 0.1);  // a stall must not turn into one huge step
    }

    double now() const override { return double(SDL_GetPerformanceCounter()) / double(SDL_GetPerformanceFrequency()); }

    void waitForNextFrame() override {
        const Uint64 freq = SDL_GetPerformanceFrequency();
        const Uint64 frameTicks = freq / 60;
        Uint64 spent = SDL_GetPerformanceCounter() - frameStart_;
        if (spent < frameTicks) SDL_Delay(Uint32((frameTicks - spent) * 1000 / freq));
    }

    bool sleepsWhenIdle() const override { return true; }

    bool waitForEvent(double seconds) override {
        int ms = int(std::clamp(seconds, 0.0, 10.0) * 1000);
        if (!SDL_WasInit(SDL_INIT_VIDEO)) {
            SDL_Delay(Uint32(ms));
            return false;
        }
        return SDL_WaitEventTimeout(nullptr, ms) == 1;
    }

    void pollEvents(const std::function<void(const SDL_Event&)>& sink) override {
        if (!SDL_WasInit(SDL_INIT_VIDEO)) return;
        SDL_Event e;
        while (SDL_PollEvent(&e)) sink(e);
    }

    bool openTarget(int width, int height, const std::string& title) override {
        closeTarget();
        int started = -1;
        // Only the first start: then no other thread reads the environment while it changes.
        static bool firstStart = true;
        if (firstStart) withoutComposeTable([&] { started = SDL_InitSubSystem(SDL_INIT_VIDEO); });
        else started = SDL_InitSubSystem(SDL_INIT_VIDEO);
        firstStart = false;
        if (started != 0) {
            log::error(std::string("Cannot start video: ") + SDL_GetError());
            return false;
        }
        videoStarted_ = true;
        SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
        // Without a GPU render node OpenGL would be a software rasteriser that maps a whole
        // compiler (some 60 MB resident): SDL's own software renderer draws the same for far
        // less. Default priority, so SDL_RENDER_DRIVER in the environment still decides.
        std::error_code noGpu;
        if (!std::filesystem::exists("/dev/dri/renderD128", noGpu)) {
            SDL_SetHintWithPriority(SDL_HINT_RENDER_DRIVER, "software", SDL_HINT_DEFAULT);
            SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_DEFAULT);
        }
        Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
        if (fullscreen_) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
        window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height, flags);
        if (!window_) {
            log::error(std::string("Cannot open the window: ") + SDL_GetError());
            closeTarget();
            return false;
        }
        renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
        if (!renderer_) {
            log::warning(std::string("No accelerated renderer (") + SDL_GetError() + "), drawing in software");
            renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
        }
        if (!renderer_) {
            log::error(std::string("Cannot make a renderer: ") + SDL_GetError());
            closeTarget();
            return false;
        }
        SDL_RendererInfo info;
        if (SDL_GetRendererInfo(renderer_, &info) == 0) log::info(std::string("Renderer: ") + info.name);
        return true;
    }

    void closeTarget() override {
        if (renderer_) SDL_DestroyRenderer(renderer_);
        if (window_) SDL_DestroyWindow(window_);
        renderer_ = nullptr;
        window_ = nullptr;
        if (videoStarted_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
        videoStarted_ = false;
    }

    bool resizeTarget(int width, int height) override {
        if (!window_) return false;
        SDL_SetWindowSize(window_, width, height);
        return true;
    }

    void setFullscreen(bool on) override {
        fullscreen_ = on;
        // The desktop's own mode: no mode switch, so going back is instant.
        if (window_ && SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0)
            log::warning(std::string("Cannot change to ") + (on ? "fullscreen" : "a window") + ": " + SDL_GetError());
    }
    bool fullscreen() const override { return fullscreen_; }

    void hideWindow() override {
        if (!window_) return;
        SDL_HideWindow(window_);
        SDL_PumpEvents();  // hand the request to the display server now, not at the next poll
    }

    SDL_Renderer* renderer() const override { return renderer_; }
    SDL_Window* window() const override { return window_; }

    std::optional<Size> outputSize() const override {
        int w = 0, h = 0;
        if (!window_ || !renderer_ || SDL_GetRendererOutputSize(renderer_, &w, &h) != 0) return std::nullopt;
        return Size{w, h};
    }

    std::optional<Size> windowSize() const override {
        if (!window_) return std::nullopt;
        int w = 0, h = 0;
        SDL_GetWindowSize(window_, &w, &h);
        return Size{w, h};
    }

    void present() override {
        if (renderer_) SDL_RenderPresent(renderer_);
    }
    bool keepsPresentedFrame() const override { return false; }

    std::unique_ptr<audio::Backend> openAudio() override { return audio::makeOpenAlBackend(); }

private:
    double fixedDt_;
    Uint64 last_ = 0;
    Uint64 frameStart_ = 0;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    bool videoStarted_ = false;
    bool fullscreen_ = false;
};

}  // namespace

std::unique_ptr<Platform> makeWindowPlatform(double fixedDt) { return std::make_unique<WindowPlatform>(fixedDt); }

void withoutComposeTable(const std::function<void()>& start) {
    const char* given = std::getenv("XCOMPOSEFILE");
    const std::optional<std::string> before = given ? std::optional<std::string>(given) : std::nullopt;
    setenv("XCOMPOSEFILE", "/dev/null", 1);
    // Given back even when the start-up throws.
    struct Restore {
        const std::optional<std::string>& value;
        ~Restore() {
            if (value) setenv("XCOMPOSEFILE", value->c_str(), 1);
            else unsetenv("XCOMPOSEFILE");
        }
    } restore{before};
    start();
}

}  // namespace engine::platform
