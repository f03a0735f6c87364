// Buttons and the back key wired only in content: a tap and the escape key run the calls the
// scene file names, and the dump shows the wiring.
#include <gtest/gtest.h>

#include <fstream>

#include <nlohmann/json.hpp>

#include "engine/dump.h"
#include "engine/input/input.h"
#include "engine/world.h"
#include "support/loop_fixture.h"

using namespace engine;

namespace {

// Loads a scene whose buttons and back handlers get their calls from the content, then drives it
// with scripted input or reads its dump. No listener is added in code, so an effect seen here
// comes from the wiring in the scene. SetUp starts input before loading the scene, and each input
// test writes its script only after a few frames have run.
class ContentWiring : public LoopFixture {
protected:
    std::string contentName() const override { return "uievents"; }
    void SetUp() override {
        LoopFixture::SetUp();
        EngineOptions o;
        o.headless = true;
        input::init(o);
        ASSERT_TRUE(scenes::loadSceneNow("Menu"));
    }
    void TearDown() override {
        input::shutdown();
        LoopFixture::TearDown();
    }
    void script(const nlohmann::json& events) {
        auto file = dataDir_ / "input.json";
        std::ofstream(file) << events.dump();
        ASSERT_TRUE(input::loadScript(file));
    }
    // By path from the root "Canvas".
    GameObject* find(std::string path) {
        GameObject* canvas = world::findObject("Canvas");
        if (!canvas || path == "Canvas") return canvas;
        // Drops the seven characters of "Canvas/", so "Canvas/Panel/Play" is looked up as
        // "Panel/Play" below the canvas. A path must therefore begin with the root's name.
        return canvas->find(path.substr(std::string("Canvas/").size()));
    }
};

TEST_F(ContentWiring, ATapOnTheButtonHidesThePanelAndStartsTheDelayedReward) {
    frames(2);
    GameObject* panel = find("Canvas/Panel");
    GameObject* reward = find("Canvas/Reward");
    ASSERT_TRUE(panel && reward);
    ASSERT_TRUE(panel->activeSelf());
    script({{{"t", Time::time + 0.1}, {"tap", "Canvas/Panel/Play"}}});
    // The tap falls at 0.1 and the reward is due half a second later, at about 0.6. The checks at
    // 0.3 and 0.8 lie on either side of that.
    seconds(0.3);
    EXPECT_FALSE(panel->activeSelf());
    EXPECT_FALSE(reward->activeSelf());  // the delayed action waits half a second
    seconds(0.5);
    EXPECT_TRUE(reward->activeSelf());
    // A call that could not be carried out might leave the objects looking right, so the log must
    // hold no error either.
    for (auto& l : log::lines()) EXPECT_NE(l.level, LogLevel::Error) << l.text;
}

TEST_F(ContentWiring, TheBackKeyRunsTheContentCallbackInsteadOfHidingItsList) {
    frames(2);
    GameObject* dialog = find("Canvas/Dialog");
    GameObject* panel = find("Canvas/Panel");
    ASSERT_TRUE(dialog && panel);
    script({{{"t", Time::time + 0.1}, {"key", "escape"}}});
    seconds(0.3);
    EXPECT_FALSE(dialog->activeSelf());
    EXPECT_TRUE(panel->activeSelf());  // toRegister is the fallback only
    EXPECT_FALSE(app::quitRequested());
}

TEST_F(ContentWiring, TheDumpShowsEachEventsCalls) {
    frames(1);
    nlohmann::json canvas = dumpObject(find("Canvas"));
    // Gives a copy of the fields of the first component of that type, or a null value if there is
    // none. A null value contains no "onClick", so the assertion below fails with the whole dump
    // printed.
    auto component = [&](const nlohmann::json& obj, const std::string& type) {
        for (auto& c : obj["components"])
            if (c["type"] == type) return c["fields"];
        return nlohmann::json();
    };
    // Children are reached by position, so reordering them in the scene breaks these lookups: the
    // button is the first child of the canvas's first child, and the back register is on the
    // fourth.
    nlohmann::json play = component(canvas["children"][0]["children"][0], "Engine.UI.Button");
    ASSERT_TRUE(play.contains("onClick")) << canvas.dump(1);
    // One click carries two calls, and the dump lists hiding the panel before the action on the
    // intro.
    ASSERT_EQ(play["onClick"].size(), 2u);
    EXPECT_EQ(play["onClick"][0]["target"], "Canvas/Panel");
    EXPECT_EQ(play["onClick"][0]["function"], "SetActive");
    EXPECT_EQ(play["onClick"][0]["argument"], "Bool");
    EXPECT_EQ(play["onClick"][1]["target"], "Canvas/Intro");
    EXPECT_EQ(play["onClick"][1]["function"], "Action");
    nlohmann::json back = component(canvas["children"][3], "Moonfern.Tools.BackButtonRegister");
    ASSERT_EQ(back["backCallback"].size(), 1u);
    EXPECT_EQ(back["backCallback"][0]["target"], "Canvas/Dialog");
}

}  // namespace
