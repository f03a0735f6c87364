/*
 * Steps through a playlist, replacing the manager of one workshop with that of the next under this
 * component's object. SetupNextGameOrLeave picks an item, SetupGameManager builds and wires its
 * manager, and Play starts it. The manager reports back through GameOver, which sets a flag that
 * update turns into the next step or the return to the menu. Setup must succeed before Play,
 * Restart or Win has any effect, as isSetup guards all three. The background fade runs apart from
 * this, sharing _timer and the two colours with SetupGameManager.
 */
#include "workshop/workshop_player.h"

#include <algorithm>
#include <utility>

#include "engine/content.h"
#include "engine/log.h"
#include "engine/render/camera.h"
#include "engine/time.h"
#include "persistence/save.h"
#include "services/coroutine_holder.h"
#include "shell/hooks.h"
#include "shell/transition.h"
#include "toolkit/actions/interaction.h"
#include "workshop/workshop_asset.h"

namespace Moonfern::Wispwood::Workshop {

WW_REGISTER(Workshop_Player, "Moonfern.Wispwood.Workshop.Workshop_Player", engine::Component)

namespace {

engine::Color Mix(const engine::Color& from, const engine::Color& to, float t) {
    return {engine::lerp(from.r, to.r, t), engine::lerp(from.g, to.g, t), engine::lerp(from.b, to.b, t),
            engine::lerp(from.a, to.a, t)};
}

}  // namespace

void Workshop_Player::visit(engine::Visitor& v) {
    // Settings only; playlist progress and fade state are built up at run time and not visited.
    WW_FIELD(v, transitionColorTime);
    WW_FIELD(v, toLoad);
    WW_FIELD(v, autoLaunch);
    WW_FIELD(v, sceneMenu);
    WW_FIELD(v, transitionIndex);
}

void Workshop_Player::start() {
    if (!autoLaunch) return;
    if (!toLoad) {
        engine::log::error("Workshop_Player on " + gameObject()->name() + ": autoLaunch is set but toLoad names no workshop");
        return;
    }
    // A lone workshop counts as first and last: the background changes without a fade, no logo
    // intro plays, and the win takes the playlist ending.
    SetupGameManager(toLoad.get(), true, false, true);
    Play();
}

void Workshop_Player::update() {
    // GameOver is called from inside the manager's own coroutine, so the swap that destroys that
    // manager is left to this update.
    if (isGameOver) SetupNextGameOrLeave();
}

void Workshop_Player::SetupGameManagerWithPlayList(std::vector<WorkshopItem> playlist) {
    // SetupNextGameOrLeave increments before it reads, so -1 makes index 0 the first item tried.
    playlistIndex = -1;
    _playlist = std::move(playlist);
    _hasPlaylist = true;
    _setupCount = 0;
    _lastSetupIndex = -1;
    _lastWorkshopType.clear();
    SetupNextGameOrLeave();
}

void Workshop_Player::SetupNextGameOrLeave() {
    // A loop, not a recursion: items whose asset cannot be loaded are passed over.
    for (;;) {
        isSetup = false;
        isGameOver = false;
        ++playlistIndex;
        // Once per playlist, when the second workshop has been completed.
        if (playlistIndex == 2)
            if (auto& count = ShellHooks::CountFinishedGame()) count();

        // Without a playlist, as after autoLaunch, a finished workshop leads straight back to the
        // menu.
        if (!_hasPlaylist || playlistIndex >= int(_playlist.size())) {
            Leave();
            return;
        }
        WorkshopItem& item = _playlist[std::size_t(playlistIndex)];
        Workshop_Asset* asset = item.GetAsset();
        if (!asset) {
            engine::log::error("Workshop_Player: playlist item " + std::to_string(playlistIndex) + " \"" + item.name +
                               "\": no workshop asset at \"" + item.assetPath + "\"; skipped");
            continue;
        }
        // Marked when the item is picked, not when it is won, so leaving halfway still counts as
        // played.
        Save::SetEntryBool(PlayedEntry(asset->name()), true);
        Save::SaveData();

        // Against the last workshop shown, so a skipped item does not decide the logo intro.
        const bool first = _setupCount == 0;
        const bool newType = !first && _lastWorkshopType != item.workshopType;
        // In a playlist of 3, index 2 is the last; its manager then skips the move-out and plays
        // the playlist win.
        const bool last = playlistIndex + 1 == int(_playlist.size());
        SetupGameManager(asset, first, newType, last);
        ++_setupCount;
        _lastWorkshopType = item.workshopType;

        // The first item is set up but not started here; it waits for a call to Play from outside.
        if (!first) {
            WorkshopItem& previous = _playlist[std::size_t(_lastSetupIndex)];
            // The same asset twice in a row is the one now playing: forget it, keep it loaded.
            if (previous._cached.get() != asset) previous.CleanCache();
            else previous._cached.reset();
            Play();
        }
        _lastSetupIndex = playlistIndex;
        return;
    }
}

void Workshop_Player::Leave() {
    auto* transition = Moonfern::Tools::Transition::Instance();
    if (!transition) {
        engine::log::error("Workshop_Player: no screen transition to return to \"" + sceneMenu + "\"");
        return;
    }
    transition->SetTransition(transitionIndex);
    transition->LoadSceneByName_Transition(sceneMenu, {}, 0, false);
}

void Workshop_Player::SetupGameManager(Workshop_Asset* data, bool first, bool isNewWorkshopType,
                                       bool isLastWorkshopOfPlaylist) {
    if (!data) {
        engine::log::error("Workshop_Player on " + gameObject()->name() + ": no workshop asset to set up");
        return;
    }
    if (gameManager) gameManager->CleanUp();
    std::shared_ptr<Workshop_Data> record = data->GetWorkshopData();
    gameManager.reset();
    gameManagerObject.reset();
    toLoad = data;
    // Children are cleared before the new host is made, since the host is also parented here and
    // would otherwise be destroyed with them.
    for (engine::GameObject* child : gameObject()->children()) engine::destroy(child);
    if (!record) {
        engine::log::error("Workshop_Player: workshop asset \"" + data->name() + "\" has no record; not set up");
        return;
    }

    engine::GameObject* host = nullptr;
    if (record->gameManagerObject) {
        host = engine::instantiate(record->gameManagerObject.get(), engine::Vec3{0, 0, 0}, engine::Quat::identity(),
                                   gameObject());
    } else {
        host = engine::GameObject::create("Game Manager", gameObject());
    }
    if (!host) {
        engine::log::error("Workshop_Player: the game manager object of \"" + data->name() + "\" could not be made");
        return;
    }
    gameManagerObject = host;
    Workshop_GameManager* manager = AddGameManager(*host, *record);
    if (!manager) return;  // logged by AddGameManager
    gameManager = manager;
    // Wired before InitializeWorkshop, so an override building its board can already use the
    // player, the controller and both flags.
    manager->player = this;
    manager->controller = host->getComponent<Moonfern::Tools::InteractionController>();
    manager->isLastWorkshopOfPlaylist = isLastWorkshopOfPlaylist;
    manager->isNewWorkshopType = isNewWorkshopType;
    manager->InitializeWorkshop(record);

    _toColor = record->cameraBackgroundColor;
    // A positive _timer means a fade is still running. It is then re-aimed from the colour now on
    // screen and given the full time again, instead of a second coroutine competing for the
    // camera.
    if (_timer <= 0) {
        Moonfern::Tools::CoroutineHolder::HoldCoroutine(BackgroundFade(this, first ? 0 : transitionColorTime));
    } else {
        if (auto* cam = engine::Camera::main()) _fromColor = cam->backgroundColor;
        _timer = transitionColorTime;
    }

    manager->Pre_Intro();
    isSetup = true;
}

// Static and holding a Ref, because the coroutine is handed to CoroutineHolder and may outlive the
// player; self is tested again after each wait in the loop.
engine::Routine Workshop_Player::BackgroundFade(engine::Ref<Workshop_Player> self, float totalTime) {
    if (!self) co_return;
    self->_timer = totalTime;
    if (auto* cam = engine::Camera::main()) self->_fromColor = cam->backgroundColor;
    // Zero is included, so a fade of length 0 still makes one pass.
    while (self && self->_timer >= 0) {
        // With transitionColorTime 1 and 0.25 left, t is 0.75. A total of 0 gives t = 1 at once,
        // and a non-positive transitionColorTime also gives 1, which avoids dividing by it.
        const float t = self->transitionColorTime > 0 ? std::clamp(1 - self->_timer / self->transitionColorTime, 0.f, 1.f) : 1.f;
        if (auto* cam = engine::Camera::main()) cam->backgroundColor = Mix(self->_fromColor, self->_toColor, t);
        co_await engine::NextFrame{};
        if (self) self->_timer -= engine::Time::deltaTime;
    }
    if (!self) co_return;
    // The last pass usually stops a little short of t = 1, so the exact target is set here.
    if (auto* cam = engine::Camera::main()) cam->backgroundColor = self->_toColor;
    co_await engine::NextFrame{};
}

void Workshop_Player::Play() {
    if (isSetup && gameManager) gameManager->Play();
}

void Workshop_Player::Restart() {
    if (!isSetup) return;
    // Builds a new manager from the same asset instead of calling the manager's own Restart, so
    // the intro runs again, without the logo part.
    SetupGameManager(toLoad.get(), false, false, true);
    Play();
}

void Workshop_Player::Win() {
    if (isSetup && gameManager) gameManager->Win();
}

}  // namespace Moonfern::Wispwood::Workshop
