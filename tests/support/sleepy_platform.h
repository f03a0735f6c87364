#pragma once
// A window-like platform on a clock of its own, for tests of what wakes a sleeping loop: a
// frame's pace takes one 60th of a second, a wait moves the clock to its end or to the next
// scheduled event. Installed over the headless one for a test, the headless one put back after.
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "engine/audio/backend.h"
#include "engine/engine.h"
#include "engine/platform/platform.h"

namespace ww::test {

class SleepyPlatform final : public engine::platform::Platform {
public:
    static constexpr double kFrame = 1.0 / 60.0;

    double clock = 0;
    std::vector<double> eventsAt;  // when device events come, on the clock: each wakes a sleep

    const char* name() const override { return "sleepy"; }
    void configure(const engine::EngineOptions&) override {}
    void resetClock() override { last_ = -1; }
    double frameDelta() override {
        const double dt = last_ < 0 ? kFrame : clock - last_;
        last_ = clock;
        return std::min(dt, 0.1);
    }
    double now() const override { return clock; }
    void waitForNextFrame() override { clock += kFrame; }
    bool waitForEvent(double seconds) override {
        if (clock > 3600) {
            ADD_FAILURE() << "slept an hour with no event to come";
            return true;
        }
        // The event only wakes the loop: it is taken here, nothing reads it.
        auto first = std::min_element(eventsAt.begin(), eventsAt.end());
        if (first != eventsAt.end() && *first <= clock + seconds) {
            clock = std::max(clock, *first);
            eventsAt.erase(first);
            return true;
        }
        clock += seconds;
        return false;
    }
    bool sleepsWhenIdle() const override { return true; }
    void pollEvents(const std::function<void(const SDL_Event&)>&) override {}
    bool openTarget(int, int, const std::string&) override { return false; }
    void closeTarget() override {}
    SDL_Renderer* renderer() const override { return nullptr; }
    std::optional<engine::platform::Size> outputSize() const override { return std::nullopt; }
    std::optional<engine::platform::Size> windowSize() const override { return engine::platform::Size{1280, 800}; }
    void present() override {}
    bool keepsPresentedFrame() const override { return false; }
    std::unique_ptr<engine::audio::Backend> openAudio() override { return nullptr; }

private:
    double last_ = -1;
};

// The window loop driven on a SleepyPlatform: frames, each after the wait the loop chooses.
class SleepyLoop {
public:
    SleepyLoop() {
        auto owned = std::make_unique<SleepyPlatform>();
        platform_ = owned.get();
        engine::platform::install(std::move(owned));
    }
    ~SleepyLoop() { engine::platform::install(std::make_unique<engine::platform::HeadlessPlatform>()); }
    SleepyLoop(const SleepyLoop&) = delete;
    SleepyLoop& operator=(const SleepyLoop&) = delete;

    SleepyPlatform& platform() { return *platform_; }
    double clock() const { return platform_->clock; }

    // Frames until `done` holds after one, or `limit` frames; the number of frames run.
    int framesUntil(const std::function<bool()>& done, int limit = 2000) {
        for (int n = 1; n <= limit; ++n) {
            engine::app::step();
            if (done()) return n;
            slept_ += engine::app::waitForNextFrame();
        }
        return limit;
    }
    // Seconds slept in framesUntil so far.
    double slept() const { return slept_; }

private:
    SleepyPlatform* platform_ = nullptr;
    double slept_ = 0;
};

}  // namespace ww::test
