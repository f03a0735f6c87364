#pragma once
// Plays workshops one after the other: builds each item's manager from its asset, marks the
// item played, fades the camera background between items and returns to the menu scene
// through the shared transition when the playlist is over.
#include <string>
#include <vector>

#include "engine/gameobject.h"
#include "engine/math.h"
#include "engine/routine.h"
#include "workshop/playlist.h"
#include "workshop/workshop_game_manager.h"

namespace Moonfern::Wispwood::Workshop {

class Workshop_Asset;

class Workshop_Player : public engine::Component, public IWorkshopPlayer {
    WW_TYPE(Workshop_Player)
public:
    void visit(engine::Visitor& v) override;
    void start() override;
    void update() override;
    engine::FrameNeed frameNeed() const override { return isGameOver ? engine::FrameNeed::now() : engine::FrameNeed::onEvent(); }

    void SetupGameManagerWithPlayList(std::vector<WorkshopItem> playlist);
    void SetupNextGameOrLeave();
    void SetupGameManager(Workshop_Asset* data, bool first, bool isNewWorkshopType, bool isLastWorkshopOfPlaylist);
    void Play();
    void Restart();
    void Win();
    void GameOver() override { isGameOver = true; }

    float transitionColorTime = 1;
    bool isSetup = false;
    bool isGameOver = false;
    engine::Ref<engine::GameObject> gameManagerObject;
    engine::Ref<Workshop_GameManager> gameManager;
    engine::Ref<Workshop_Asset> toLoad;
    bool autoLaunch = true;
    std::vector<WorkshopItem> _playlist;
    int playlistIndex = 0;
    std::string sceneMenu;
    int transitionIndex = 3;
    float _timer = 0;
    engine::Color _toColor{};
    engine::Color _fromColor{};

private:
    void Leave();
    static engine::Routine BackgroundFade(engine::Ref<Workshop_Player> self, float totalTime);

    bool _hasPlaylist = false;
    // Items of this playlist already set up; the first one is played by the menu.
    int _setupCount = 0;
    int _lastSetupIndex = -1;
    std::string _lastWorkshopType;
};

}  // namespace Moonfern::Wispwood::Workshop
