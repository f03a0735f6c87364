/*
 * Runs each test against a temporary folder and a world rebuilt from nothing. SetUp remembers the
 * engine's resources folder, switches to the temporary one, resets the shared state and then makes
 * the scene; TearDown resets again before it restores the folder and deletes the files. A derived
 * fixture with its own SetUp or TearDown must call these.
 */
#pragma once
// Shared set-up for the services tests: an empty world with one scene, a fresh registry, and
// a resources folder of its own per test.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/asset.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/scene.h"
#include "engine/time.h"
#include "engine/world.h"
#include "services/coroutine_holder.h"
#include "services/environment.h"
#include "services/mono_singleton.h"
#include "services/scriptable_override.h"
#include "support/fresh_state.h"

namespace servicestest {

namespace fs = std::filesystem;
using namespace Moonfern::Tools;

class ServicesTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::log::setEcho(false);
        oldResources_ = engine::resources::folder();
        // mkdtemp replaces the X characters in place, so it needs a writable string, which
        // afterwards holds the real path.
        std::string pattern = (fs::temp_directory_path() / "wispwood-services-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
        fs::create_directories(resources());
        engine::resources::setFolder(resources());
        resetAll();
        engine::scenes::createScene("Test");
        // Done last, so that lines logged during set-up don't count in a test.
        engine::log::clear();
    }
    void TearDown() override {
        resetAll();
        engine::resources::setFolder(oldResources_);
        // The error code form keeps a failed delete from throwing out of TearDown.
        std::error_code ec;
        fs::remove_all(root_, ec);
    }

    // Leaves no scene behind, so callers create one afterwards. The resources folder setting and
    // its files are not touched here.
    static void resetAll() {
        engine::world::reset();
        engine::Time::reset();
        engine::resources::clear();
        ww::test::ResetServices();
    }

    static void frames(int n) {
        for (int i = 0; i < n; ++i) engine::app::step();
    }

    fs::path resources() const { return root_ / "content" / "resources"; }

    // Writes a resources file (path relative to the resources folder, with extension).
    void writeResource(const std::string& rel, const std::string& text) const {
        fs::path file = resources() / rel;
        fs::create_directories(file.parent_path());
        // The temporary stream closes at the end of the statement, so the text is written out
        // before a test loads it.
        std::ofstream(file) << text;
    }

    static ManagedEnvironment& registry() { return ManagedEnvironment::Instance(); }

    // Info lines containing `part`.
    static int infoLinesWith(const std::string& part) {
        int n = 0;
        for (auto& l : engine::log::lines())
            if (l.level == engine::LogLevel::Info && l.text.find(part) != std::string::npos) ++n;
        return n;
    }

    fs::path root_;
    fs::path oldResources_;
};

}  // namespace servicestest
