/*
 * Gives each test a temporary folder tree for its resources and saved data, and clears the
 * process-wide state that pop-ups, opened links and prefs leave behind. SetUp points the engine at
 * the new folders before it reloads the prefs and resets the rest. TearDown resets again, puts the
 * old resources folder back and deletes the tree.
 */
#pragma once
// An empty world with its own data and resources folders, a pinned date and no address
// opened yet: for the rate-me prompt, the mail and the link buttons.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/asset.h"
#include "engine/engine.h"
#include "engine/files.h"
#include "engine/local_clock.h"
#include "engine/log.h"
#include "engine/prefs.h"
#include "engine/scene.h"
#include "engine/time.h"
#include "engine/ui/selectable.h"
#include "engine/url.h"
#include "engine/world.h"
#include "support/fresh_state.h"
#include "toolkit/rateme/rate_me_linker.h"
#include "toolkit/rateme/rate_me_store.h"

namespace ww::test {

class LeavingFixture : public ::testing::Test {
protected:
    void SetUp() override {
        namespace fs = std::filesystem;
        engine::log::setEcho(false);
        // Saved before the assertion below, because TearDown runs even when SetUp fails and sets
        // this folder again.
        oldResources_ = engine::resources::folder();
        std::string pattern = (fs::temp_directory_path() / "wispwood-leaving-XXXXXX").string();
        // mkdtemp writes the unique name over the X's in place, so root_ is copied from pattern
        // only afterwards.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
        fs::create_directories(resources());
        fs::create_directories(root_ / "data");
        engine::resources::setFolder(resources());
        engine::files::setDataFolder(root_ / "data");
        engine::prefs::reload();
        resetAll();
        engine::scenes::createScene("Test");
        engine::log::clear();
        setToday(2026, 12, 24);
    }
    void TearDown() override {
        resetAll();
        engine::local_clock::setToday(std::nullopt);
        engine::resources::setFolder(oldResources_);
        engine::prefs::reload();
        std::error_code ec;
        // The overload with an error code keeps a failed delete from throwing out of TearDown.
        std::filesystem::remove_all(root_, ec);
    }
    static void resetAll() {
        engine::world::reset();
        engine::Time::reset();
        engine::resources::clear();
        ResetServices();
        engine::url::clearOpened();
        Moonfern::Tools::RateMe_Linker::ForgetRun();
        Moonfern::Tools::RateMeStore::SetReviewService(nullptr);
        Moonfern::Tools::PopUpBase::_display.clear();
    }
    static void setToday(int y, int m, int d) { engine::local_clock::setToday(engine::LocalDate{y, m, d}); }
    static void frames(int n) {
        for (int i = 0; i < n; ++i) engine::app::step();
    }
    // Runs past a pop-up's quit delay.
    static void pastQuitDelay() {
        const double end = engine::Time::time + 0.6;
        while (engine::Time::time < end) engine::app::step();
    }
    void writeResource(const std::string& name, const std::string& text) {
        // The temporary stream closes at the end of the statement, so the text is written out
        // before the caller's next line. An existing file of that name is replaced.
        std::ofstream(resources() / name) << text;
    }
    std::filesystem::path resources() const { return root_ / "content" / "resources"; }

    std::filesystem::path root_;
    std::filesystem::path oldResources_;
};

}  // namespace ww::test
