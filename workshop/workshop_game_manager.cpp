/*
 * Runs one workshop from its intro to the report that it is over. Play locks input and starts
 * Intro, which awaits the mini-game's move-in and then unlocks. Check_Win and Win both lead to
 * StartWin, whose flag blocks further wins and keeps UnLockInput from working. Outro_Coroutine
 * then plays the win and tells the player GameOver. The record, player and controller have to be
 * set before Play, because waits, interaction ids and the final call come from them.
 */
#include "workshop/workshop_game_manager.h"

#include "engine/log.h"
#include "engine/time.h"
#include "workshop/audio_manager.h"
#include "workshop/workshop_asset.h"
#include "workshop/workshop_player.h"

namespace Moonfern::Wispwood::Workshop {

WW_REGISTER_ABSTRACT(Workshop_GameManager, "Moonfern.Wispwood.Workshop.Workshop_GameManager", engine::Component)

namespace {
// Timings of a manager asked to run before it has a record: the record's defaults.
const Workshop_Data& DefaultRecord() {
    // Static, so the reference that Intro and Outro_Coroutine hold across their waits stays valid.
    static const Workshop_Data d;
    return d;
}
}  // namespace

std::string Workshop_GameManager::Label() const {
    std::string s = "Workshop_GameManager " + type().name;
    if (gameObject()) s += " on " + gameObject()->path();
    return s;
}

std::string Workshop_GameManager::AssetLabel(const std::string& kind) const {
    std::string s = kind;
    // The manager holds the record, not the asset, so the name comes from the player's toLoad;
    // without either, the plain kind is returned.
    if (auto* p = dynamic_cast<Workshop_Player*>(player.get()); p && p->toLoad) s += " \"" + p->toLoad->name() + "\"";
    return s;
}

void Workshop_GameManager::InitializeWorkshop(std::shared_ptr<Workshop_Data> workshopData) {
    rawData = std::move(workshopData);
}

void Workshop_GameManager::Restart() {
    // The old board goes before the new one is built. This neither replays the intro nor itself
    // changes the input lock or win flag.
    UnLoad();
    std::shared_ptr<Workshop_Data> same = rawData;  // the override may replace rawData
    InitializeWorkshop(same);
}

void Workshop_GameManager::CleanUp() {
    if (gameObject()) engine::destroy(gameObject());
}

void Workshop_GameManager::Play() {
    _stopWatchStart = float(engine::Time::time);
    // Locked before the intro starts, so the board cannot be played until Intro unlocks it.
    LockInput();
    if (!rawData) {
        engine::log::error(Label() + ": Play without a record; the workshop stays locked");
        return;
    }
    startCoroutine(Intro());
}

engine::Routine Workshop_GameManager::Intro() {
    const Workshop_Data& d = rawData ? *rawData : DefaultRecord();
    if (isNewWorkshopType) {
        PlayAnimation_IntroWorkshop();
        // With intro 1, idle 2 and outro 1, the end animation starts after 3 seconds and the
        // move-in after 4.
        co_await engine::WaitSeconds(d.transition_logo_intro + d.transition_logo_idle);
        PlayAnimation_IntroWorkshopEnd();
        co_await engine::WaitSeconds(d.transition_logo_outro);
    }
    co_await Intro_MoveIn();
    // A win forced during the intro keeps input locked for good and has its own interaction.
    if (_isAlreadyWin) co_return;
    UnLockInput();
    PlayAnimation_StartGame();
}

void Workshop_GameManager::UnLockInput() {
    if (_isAlreadyWin) return;
    _isInputLocked = false;
}

void Workshop_GameManager::Check_Win() {
    // The flag is tested first, so IsWorkshopWin is not asked again after a win.
    if (_isAlreadyWin || !IsWorkshopWin()) return;
    StartWin();
}

// A second win would tell the player GameOver twice and skip the next playlist item.
void Workshop_GameManager::Win() {
    if (_isAlreadyWin) {
        engine::log::info(Label() + ": Win ignored, the workshop is already won");
        return;
    }
    StartWin();
}

void Workshop_GameManager::StartWin() {
    // Set before the coroutine starts, so a Check_Win or Win made while the outro runs finds the
    // game already won.
    _isAlreadyWin = true;
    _isInputLocked = true;
    startCoroutine(Outro_Coroutine());
}

engine::Routine Workshop_GameManager::Outro_Coroutine() {
    const Workshop_Data& d = rawData ? *rawData : DefaultRecord();
    const bool last = isLastWorkshopOfPlaylist;
    if (last) PlayAnimation_WinPlaylist();
    else PlayAnimation_Win();
    if (AudioManager* audio = AudioManager::Instance()) audio->OnWinWorkshop();
    // Started, not awaited: the mini-game's win effects run beside the timed wait below, which
    // alone decides when the sequence moves on.
    startCoroutine(Outro_Win());
    if (last) {
        co_await engine::WaitSeconds(d.transition_workshop_win_playlist);
    } else {
        co_await engine::WaitSeconds(d.transition_workshop_win);
        co_await Outro_MoveOut();
    }
    // IWorkshopPlayer is not a Component, so the reference has to be cast across to it at run
    // time.
    if (auto* p = dynamic_cast<IWorkshopPlayer*>(player.get())) p->GameOver();
    else engine::log::warning(Label() + ": the workshop is over but no player is there to be told");
}

bool Workshop_GameManager::InputAllowed(const engine::Component* piece) {
    // A missing piece, or one with no manager above it, counts as allowed; only a locked manager
    // blocks input.
    if (!piece || !piece->gameObject()) return true;
    const Workshop_GameManager* m = piece->gameObject()->getComponentInParent<Workshop_GameManager>();
    return !m || !m->IsInputLocked();
}

engine::Vec3 Workshop_GameManager::GetPosition(int index) const {
    // With 3 elements, indexes 0 to 2 are valid; -1 or 3 is logged and yields a default Vec3.
    if (index < 0 || index >= elementsCount()) {
        engine::log::error(Label() + ": no element position " + std::to_string(index) + " (there are " +
                           std::to_string(elementsCount()) + ")");
        return {};
    }
    return _elementsPosition[std::size_t(index)];
}

// The life cycle waits on the record's times, not on the interaction, so a missing controller
// costs the animation but does not stall the game.
void Workshop_GameManager::PlayInteraction(const Moonfern::Tools::GUIDSelect& id, const char* what) {
    Moonfern::Tools::InteractionController* c = controller.get();
    if (!c) {
        engine::log::warning(Label() + ": no interaction controller to play " + what);
        return;
    }
    c->Play(id.value);
}

// Like the other PlayAnimation methods, does nothing without a record, because the interaction id
// is read from it.
void Workshop_GameManager::PlayAnimation_IntroWorkshop() {
    if (rawData) PlayInteraction(rawData->interactionTypeOnIntroWorkshop, "interactionTypeOnIntroWorkshop");
}
void Workshop_GameManager::PlayAnimation_IntroWorkshopEnd() {
    if (rawData) PlayInteraction(rawData->interactionTypeOnIntroWorkshopEnd, "interactionTypeOnIntroWorkshopEnd");
}
void Workshop_GameManager::PlayAnimation_StartGame() {
    if (rawData) PlayInteraction(rawData->interactionTypeOnGameStart, "interactionTypeOnGameStart");
}
void Workshop_GameManager::PlayAnimation_Win() {
    if (rawData) PlayInteraction(rawData->interactionTypeOnWin, "interactionTypeOnWin");
}
void Workshop_GameManager::PlayAnimation_WinPlaylist() {
    if (rawData) PlayInteraction(rawData->interractionWinPlaylist, "interractionWinPlaylist");
}

Workshop_GameManager* AddGameManager(engine::GameObject& host, const Workshop_Data& record) {
    const WorkshopRecordType& rt = record.RecordType();
    const engine::TypeInfo* t = record.GameManager();
    if (!t) {
        engine::log::error("Workshop record " + rt.name + " names no game manager; nothing can play it");
        return nullptr;
    }
    // Refused before addComponent, so the log can name both the record and the unusable type.
    if (!t->create || !t->isComponent) {
        engine::log::error("Workshop record " + rt.name + ": its game manager " + t->name + " cannot be made");
        return nullptr;
    }
    return dynamic_cast<Workshop_GameManager*>(host.addComponent(*t));
}

}  // namespace Moonfern::Wispwood::Workshop
