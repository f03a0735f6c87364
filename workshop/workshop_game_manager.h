#pragma once
// The base of every mini-game manager: the record it plays and the fixed life cycle around
// the mini-game's own board work (set-up, intro, play with input unlocked, the win
// sequence, move-out, game over reported to the player).
#include <memory>
#include <string>
#include <vector>

#include "engine/gameobject.h"
#include "engine/math.h"
#include "engine/routine.h"
#include "toolkit/actions/interaction.h"
#include "workshop/workshop_data.h"

namespace Moonfern::Wispwood::Workshop {

// What a manager needs from the player that drives it: told once, at the end of the win
// sequence.
class IWorkshopPlayer {
public:
    virtual ~IWorkshopPlayer() = default;
    virtual void GameOver() = 0;
};

class Workshop_GameManager : public engine::Component {
    WW_TYPE(Workshop_GameManager)
public:
    bool wantsUpdate() const override { return false; }

    const std::shared_ptr<Workshop_Data>& RawData() const { return rawData; }
    // The record as the mini-game's own record type, or null when it is of another type.
    template <class D>
    D* DatasAs() const { return dynamic_cast<D*>(rawData.get()); }

    // --- the slots a mini-game fills ---
    // Stores the record; overrides build their board after calling this.
    virtual void InitializeWorkshop(std::shared_ptr<Workshop_Data> workshopData);
    virtual void UnLoad() {}
    virtual engine::Routine Outro_Win() = 0;
    virtual engine::Routine Outro_MoveOut() = 0;
    virtual engine::Routine Intro_MoveIn() = 0;
    virtual void Pre_Intro() = 0;
    virtual bool IsWorkshopWin() = 0;
    // Starts the win sequence once the game is solved; later calls do nothing.
    virtual void Check_Win();
    virtual engine::Routine Outro_Coroutine();
    // Destroys the manager's scene object (at the end of the frame).
    virtual void CleanUp();

    // --- the life cycle ---
    void Play();
    void Restart();
    engine::Routine Intro();
    // Wins without asking IsWorkshopWin.
    void Win();
    void LockInput() { _isInputLocked = true; }
    // Does nothing once won: input stays locked until the manager goes.
    void UnLockInput();
    bool IsInputLocked() const { return _isInputLocked; }
    void SetIsInputLocked(bool locked) { _isInputLocked = locked; }
    // Whether input reaches `piece`: false while the manager above it (or none) locks it.
    static bool InputAllowed(const engine::Component* piece);

    engine::Vec3 GetPosition(int index) const;
    // "<kind> \"<asset name>\"" for error messages: which workshop of the content is wrong.
    std::string AssetLabel(const std::string& kind) const;
    int elementsCount() const { return int(_elementsPosition.size()); }

    void PlayAnimation_IntroWorkshop();
    void PlayAnimation_IntroWorkshopEnd();
    void PlayAnimation_StartGame();
    void PlayAnimation_Win();
    void PlayAnimation_WinPlaylist();

    std::shared_ptr<Workshop_Data> rawData;
    engine::Ref<engine::Component> player;  // the Workshop_Player; told GameOver through IWorkshopPlayer
    engine::Ref<Moonfern::Tools::InteractionController> controller;
    bool _isAlreadyWin = false;
    bool isNewWorkshopType = false;
    bool isLastWorkshopOfPlaylist = false;
    std::vector<engine::Vec3> _elementsPosition;
    engine::Vec3 _boardOldTransform{};
    float _stopWatchStart = 0;

private:
    void StartWin();
    void PlayInteraction(const Moonfern::Tools::GUIDSelect& id, const char* what);
    std::string Label() const;

    bool _isInputLocked = false;
};

// Adds the manager component that `record`'s type names to `host`. Null, logged, when the
// record names none or its manager cannot be made.
Workshop_GameManager* AddGameManager(engine::GameObject& host, const Workshop_Data& record);

}  // namespace Moonfern::Wispwood::Workshop
