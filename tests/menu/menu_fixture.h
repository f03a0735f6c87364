#pragma once
// A menu built in code on a 1280 x 800 headless screen: a camera, an overlay canvas with a
// horizontal scroll view whose content carries the MenuDisplay, button, grid and separator
// templates, a GlobalConfig with two workshop types, and playlists made from short specs.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/asset.h"
#include "engine/log.h"
#include "engine/render/camera.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/layout_group.h"
#include "engine/ui/scroll_rect.h"
#include "menu/button_setup.h"
#include "menu/category_manager.h"
#include "menu/global_config.h"
#include "menu/menu_display.h"
#include "persistence/save_store.h"
#include "shell/transition.h"
#include "support/loop_fixture.h"
#include "workshop/playlist.h"
#include "workshop/workshop_data.h"
#include "workshop/workshop_game_manager.h"

namespace menutest {

using namespace Moonfern::Wispwood::Workshop;
using engine::GameObject;

std::vector<std::string>& Notes();

// Record types of the fixture: two playable kinds and one that is not offered.
class MenuSpyRecord : public Workshop_Data {
    WW_WORKSHOP_RECORD(MenuSpyRecord)
};
class MenuDotsRecord : public Workshop_Data {
    WW_WORKSHOP_RECORD(MenuDotsRecord)
};
class MenuHiddenRecord : public Workshop_Data {
    WW_WORKSHOP_RECORD(MenuHiddenRecord)
};

// Notes its set-up and the start of its play.
class MenuSpyManager : public Workshop_GameManager {
    WW_TYPE(MenuSpyManager)
public:
    void Pre_Intro() override { Notes().push_back("setup"); }
    engine::Routine Intro_MoveIn() override {
        Notes().push_back("play");
        co_return;
    }
    engine::Routine Outro_MoveOut() override { co_return; }
    engine::Routine Outro_Win() override { co_return; }
    bool IsWorkshopWin() override { return false; }
};

// Short spec of one playlist: a story and its workshops. Workshop types: "Spy" or "Dots".
struct WorkshopSpec {
    std::string name;
    std::uint64_t tags = 0;
    std::string type = "Spy";
    bool hidden = false;
};
struct PlaylistSpec {
    std::string story;
    std::uint64_t storyTags = 0;
    std::vector<WorkshopSpec> workshops;
    bool storyHidden = false;
    std::uint64_t globalTags = 0;
};

constexpr float kStoryWidth = 100, kGridHeight = 160, kSeparatorWidth = 10, kButtonSize = 80;

class MenuFixture : public LoopFixture {
protected:
    std::string contentName() const override { return "menu"; }
    void SetUp() override;
    void TearDown() override;

    // Builds the menu under the canvas for `playlists` (in content order) and lets it wake.
    MenuDisplay* BuildMenu(const std::vector<PlaylistSpec>& playlists, bool showHidden = false);
    // The scroll view (with its content) that holds the MenuDisplay.
    GameObject* BuildScrollView();
    void BuildTemplates();

    // "Story", "[SEPARATOR]", or "[A B]" for a grid with the named workshops, left to right.
    std::vector<std::string> Row() const;
    static std::string Label(GameObject* go);
    GameObject* Workshop(const std::string& name) const;
    StoryButtonSetup* Story(const std::string& scene) const;
    static int CountNamed(const std::string& name);

    GameObject* canvas = nullptr;
    GameObject* templates = nullptr;
    GameObject* content = nullptr;
    engine::ui::ScrollRect* scroll = nullptr;
    engine::Camera* camera = nullptr;
    MenuDisplay* menu = nullptr;
    GlobalConfig* config = nullptr;
    GameObject* storyTemplate = nullptr;
    GameObject* workshopTemplate = nullptr;
    GameObject* separatorTemplate = nullptr;
    engine::ui::GridLayoutGroup* gridTemplate = nullptr;
    PlaylistOrderer* orderer = nullptr;
};

}  // namespace menutest
