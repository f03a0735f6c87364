#pragma once
// Runs the real frame loop headless on a content pack of the test fixtures.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "engine/engine.h"
#include "engine/files.h"
#include "engine/input/input.h"
#include "engine/log.h"
#include "engine/render/renderer.h"
#include "engine/scene.h"
#include "engine/time.h"
#include "engine/world.h"
#include "support/fresh_state.h"

class LoopFixture : public ::testing::Test {
protected:
    // Content folder under tests/fixtures.
    virtual std::string contentName() const { return "shell"; }

    void SetUp() override {
        ww::test::QuietEmptyWorld();
        ww::test::FreshSingletons();
        dataDir_ = std::filesystem::temp_directory_path() /
                   ("wispwood-test-" + std::to_string(::getpid()) + "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dataDir_);
        std::filesystem::create_directories(dataDir_);
        engine::files::setDataFolder(dataDir_);
        engine::EngineOptions o;
        o.content = std::string(WISPWOOD_SOURCE_DIR) + "/tests/fixtures/" + contentName();
        o.headless = true;
        o.fixedDt = 1.0 / 60.0;
        ASSERT_TRUE(engine::app::init(o));
    }

    void TearDown() override {
        if (screen_) engine::render::shutdown();
        screen_ = false;
        engine::app::shutdown();
        std::filesystem::remove_all(dataDir_);
    }

    // A headless screen (1280 x 800 unless told otherwise), for tests whose input reaches
    // objects through it; closed at TearDown.
    void openScreen(int width = 0, int height = 0) {
        engine::EngineOptions o;
        o.headless = true;
        if (width > 0) o.width = width;
        if (height > 0) o.height = height;
        ASSERT_TRUE(engine::render::init(o));
        screen_ = true;
        engine::input::reset();  // no finger left down by an earlier test
    }

    void frames(int n) {
        for (int i = 0; i < n; ++i) engine::app::step();
    }
    // Runs until the game time (scaled) has advanced by `s`.
    void seconds(double s) {
        double end = engine::Time::time + s - 1e-9;
        while (engine::Time::time < end) engine::app::step();
    }
    // Steps until `done` holds; false when `limit` seconds of real game time pass first.
    bool until(const std::function<bool()>& done, double limit = 30) {
        double end = engine::Time::unscaledTime + limit;
        while (!done()) {
            if (engine::Time::unscaledTime > end) return false;
            engine::app::step();
        }
        return true;
    }

    // Steps until `done` holds, for work on another thread: the bound is wall-clock time,
    // since headless frames take microseconds and say nothing of how far the thread got.
    bool untilWall(const std::function<bool()>& done, double wallSeconds = 10) {
        auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(wallSeconds);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            engine::app::step();
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        return true;
    }

    std::filesystem::path dataDir_;

private:
    bool screen_ = false;
};
