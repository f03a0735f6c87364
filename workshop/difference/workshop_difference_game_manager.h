#pragma once
// Spot the difference: the same picture twice side by side, with a few small objects shown
// in only one of the copies. Touching such an object on either side circles it on both,
// the progress display advances, and the game is won when every difference is found.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/asset.h"
#include "engine/physics/collider2d.h"
#include "toolkit/audio/audio_banks.h"
#include "toolkit/controllers/controller.h"
#include "workshop/workshop_game_manager.h"

namespace Moonfern::Wispwood::Workshop {

class WorkshopDifference_GameManager_Data : public Workshop_Data {
    WW_WORKSHOP_RECORD(WorkshopDifference_GameManager_Data)
public:
    void visit(engine::Visitor& v) override;

    engine::Ref<engine::Prefab> board;           // one copy of the picture
    engine::Ref<engine::Prefab> circle;          // the mark on a found difference (an interaction controller)
    engine::Ref<engine::Prefab> progressionBar;  // the progress display (a controller)
    float progressionBarVerticalposition = 0;    // below the camera middle
    std::string collidersPath;                   // in the board: the object whose children are the candidates
    float paddingBetweenAreas = 3.2f;
    int objectsToFindQt = 7;
    Moonfern::Tools::DataEnum_AudioClipBank validatePoint_AudioClip;
    float pitchMin = 0;
    float pitchMax = 0;
    Moonfern::Tools::DataEnum_AudioClipBank audioBoardIn;
    Moonfern::Tools::DataEnum_AudioClipBank audioBoardOut;
};

class WorkshopDifference_GameManager : public Workshop_GameManager {
    WW_TYPE(WorkshopDifference_GameManager)
public:
    // The left and the right collider of one candidate.
    using ColliderPair = std::pair<engine::Ref<engine::Collider2D>, engine::Ref<engine::Collider2D>>;

    // The name of the candidate that is never a difference.
    static constexpr const char* MASK_NAME = "_Mask";

    bool wantsUpdate() const override { return true; }
    void update() override;
    // Acts on presses, which come with device events (a held one keeps frames coming).
    engine::FrameNeed frameNeed() const override { return engine::FrameNeed::onEvent(); }

    WorkshopDifference_GameManager_Data* Datas() const { return DatasAs<WorkshopDifference_GameManager_Data>(); }

    void InitializeWorkshop(std::shared_ptr<Workshop_Data> workshopData) override;
    void UnLoad() override;
    engine::Routine Outro_Win() override;
    engine::Routine Outro_MoveOut() override;
    engine::Routine Intro_MoveIn() override;
    void Pre_Intro() override;
    bool IsWorkshopWin() override;

    // A touch at a scene point: marks the first pair still to find under it. False when the
    // point is on none (or input is locked).
    bool TouchAt(engine::Vec3 scenePoint);
    // Circles pair k of _toFind on both copies, moves it to _finded, plays the found sound and
    // advances the progress display.
    void MarkPair(int k);

    engine::Ref<engine::GameObject> _rootCollectors;
    engine::Ref<engine::GameObject> _sideL;
    engine::Ref<engine::GameObject> _sideR;
    float _positionAboveScreenToStay = 0;
    std::vector<ColliderPair> _toFind;
    std::vector<ColliderPair> _finded;
    std::vector<engine::Ref<engine::GameObject>> _circles;
    engine::Vec3 _progressOldTransform{};
    engine::Ref<Moonfern::Tools::Controller<>> _progressionBarController;

private:
    std::string Where() const;
    engine::GameObject* TakeCircle();
    engine::GameObject* ProgressObject() const;
};

}  // namespace Moonfern::Wispwood::Workshop
