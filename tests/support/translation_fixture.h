/*
 * Gives each test a temporary resources folder and a clean engine, and puts the former folder and
 * the device language back afterwards. A test writes its files with writeResource, picks a
 * language with device, builds labels with textObject and steps the loop with frames, then can
 * count the Info lines that came of it. The engine state is global, so reset runs both before and
 * after a test.
 */
#pragma once
// An empty world with one scene, a resources folder of its own and a device language that
// each test sets; objects are built inactive so fields can be set before their creation step.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/asset.h"
#include "engine/engine.h"
#include "engine/gameobject.h"
#include "engine/locale.h"
#include "engine/log.h"
#include "engine/scene.h"
#include "engine/time.h"
#include "engine/ui/text.h"
#include "engine/world.h"
#include "support/fresh_state.h"

namespace ww::test {

class TranslationFixture : public ::testing::Test {
protected:
    void SetUp() override {
        namespace fs = std::filesystem;
        engine::log::setEcho(false);
        oldResources_ = engine::resources::folder();
        // mkdtemp overwrites the six X characters in place, so afterwards the string holds the
        // real folder name; they must stay last in the pattern.
        std::string pattern = (fs::temp_directory_path() / "wispwood-translation-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
        engine::resources::setFolder(root_);
        reset();
        engine::scenes::createScene("Test");
        // Lines logged by the setup itself are dropped, so infoLinesWith counts just the test's
        // own.
        engine::log::clear();
    }
    void TearDown() override {
        reset();
        engine::locale::resetDeviceLanguage();
        engine::resources::setFolder(oldResources_);
        // With an error code passed in, a failed delete does not throw out of the teardown.
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }
    static void reset() {
        engine::world::reset();
        engine::Time::reset();
        engine::resources::clear();
        ResetServices();
    }
    static void device(engine::SystemLanguage l) { engine::locale::setDeviceLanguage(l); }

    void writeResource(const std::string& rel, const std::string& text) const {
        std::filesystem::path file = root_ / rel;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file) << text;
    }

    // An inactive object holding a UI text; activate it with setActive(true).
    static engine::GameObject* textObject(const std::string& text, int fontSize = 32, engine::GameObject* parent = nullptr) {
        engine::GameObject* go = parent ? engine::GameObject::create("Label", parent) : engine::GameObject::create("Label");
        go->setActive(false);
        auto* t = go->addComponent<engine::ui::Text>();
        t->text = text;
        t->fontSize = fontSize;
        return go;
    }

    // Counts lines, not occurrences: a line holding the part twice adds one.
    static int infoLinesWith(const std::string& part) {
        int n = 0;
        for (auto& l : engine::log::lines())
            if (l.level == engine::LogLevel::Info && l.text.find(part) != std::string::npos) ++n;
        return n;
    }

    static void frames(int n) {
        for (int i = 0; i < n; ++i) engine::app::step();
    }

    std::filesystem::path root_;
    std::filesystem::path oldResources_;
};

}  // namespace ww::test
