#pragma once
// The mixer game: n pictures are each cut into n horizontal bands and the board shows one
// band per row, each row from a random picture. The middle row stays put; the child steps
// every other row forwards or backwards through the pictures until every row shows the
// middle row's picture, and the whole picture appears in a frame.
#include <memory>
#include <string>
#include <vector>

#include "engine/asset.h"
#include "engine/physics/collider2d.h"
#include "engine/render/sprite.h"
#include "engine/render/sprite_renderer.h"
#include "toolkit/animation/selector.h"
#include "toolkit/audio/audio_banks.h"
#include "workshop/workshop_game_manager.h"

namespace Moonfern::Wispwood::Workshop {

class WorkshopMixer_GameManager;

class WorkshopMixer_GameManager_Data : public Workshop_Data {
    WW_WORKSHOP_RECORD(WorkshopMixer_GameManager_Data)
public:
    void visit(engine::Visitor& v) override;

    engine::Ref<engine::Prefab> prefabRoot;   // holds the rows, then the whole picture; has an interaction controller
    engine::Ref<engine::Prefab> prefab;       // one row, with a Workshop_MixController
    engine::Ref<engine::Prefab> prefabFrame;  // around the finished picture
    std::vector<engine::Ref<engine::Sprite>> imageToCut;
    int cardsQuantity = 0;
    float outlineSize = 0;
    Moonfern::Tools::DataEnum_AudioClipBank audioItemIn;
    float pitchAudioItemInMin = 1;
    float pitchAudioItemInMax = 1;
    Moonfern::Tools::DataEnum_AudioClipBank audioCollectorOut;
};

// One row of the board: two touch zones step it through the pictures; the band shown
// changes a moment after the last press, so quick presses show only where they end.
class Workshop_MixController : public engine::Component {
    WW_TYPE(Workshop_MixController)
public:
    void visit(engine::Visitor& v) override;
    bool wantsUpdate() const override { return false; }
    // Puts a CallbackTouchable on each zone's object.
    void awake() override;

    void PressNext();
    void PressPrev();
    // Shows band positionIndex of picture id now.
    void ShowBand();
    // Whether a band change is waiting for its delay.
    bool SwapPending() const { return _swapPending; }

    engine::Ref<engine::SpriteRenderer> renderer;
    engine::Ref<engine::BoxCollider2D> colliderNext;
    engine::Ref<engine::BoxCollider2D> colliderPrev;
    engine::Ref<engine::SpriteRenderer> foreground;
    Moonfern::Tools::Selector animationNext;
    Moonfern::Tools::Selector animationPrev;
    float delaySwapTexture = 0.1f;
    engine::RoutineHandle _animationCoroutine;
    int id = 0;
    int positionIndex = 0;
    engine::Ref<WorkshopMixer_GameManager> manager;

private:
    bool Accepts() const;
    void RestartSwap();
    engine::Routine SwapTexture();
    bool _swapPending = false;
};

class WorkshopMixer_GameManager : public Workshop_GameManager {
    WW_TYPE(WorkshopMixer_GameManager)
public:
    ~WorkshopMixer_GameManager() override;
    WorkshopMixer_GameManager_Data* Datas() const { return DatasAs<WorkshopMixer_GameManager_Data>(); }

    void InitializeWorkshop(std::shared_ptr<Workshop_Data> workshopData) override;
    void UnLoad() override;
    engine::Routine Outro_Win() override;
    engine::Routine Outro_MoveOut() override;
    engine::Routine Intro_MoveIn() override;
    void Pre_Intro() override;
    bool IsWorkshopWin() override;
    void AlignCamera();

    // Rows (and pictures) in play once the record has been cut down to what it can play.
    int RowCount() const { return int(_items.size()); }
    Workshop_MixController* RowAt(int i) const;
    // Row ⌊n × 0.5⌋, which never changes; -1 on an empty board.
    int MiddleRow() const { return RowCount() > 0 ? int(float(RowCount()) * 0.5f) : -1; }
    // Band `band` of picture `picture`, or null.
    engine::Sprite* Band(int picture, int band) const;
    // The pictures in play, in record order (bad ones left out).
    const std::vector<engine::Sprite*>& Pictures() const { return _pictures; }
    std::string Where() const;

    std::vector<std::vector<std::unique_ptr<engine::Sprite>>> _spritesCuts;
    float _positionAboveScreenToStay = 0;
    engine::Ref<engine::Transform> _board;
    engine::Ref<engine::GameObject> _frame;
    std::vector<engine::Ref<Workshop_MixController>> _items;
    engine::Ref<engine::GameObject> _root;
    engine::Ref<engine::SpriteRenderer> _rootRenderer;

private:
    void Clear();
    std::vector<engine::Sprite*> _pictures;
};

}  // namespace Moonfern::Wispwood::Workshop
