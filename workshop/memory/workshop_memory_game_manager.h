#pragma once
// The memory game: a grid of face-down cards hides pairs of pictures; the child turns two
// cards up, a matching pair stays up and celebrates, a wrong pair turns back; the game is
// won when every pair is found.
#include <memory>
#include <vector>

#include "engine/render/sprite.h"
#include "workshop/card/workshop_card_game_manager.h"

namespace Moonfern::Wispwood::Workshop {

// Columns (x) and rows (y).
struct Vector2Int {
    int x = 0;
    int y = 0;
    void visit(engine::Visitor& v);
};

class WorkshopMemory_GameManager_Data : public WorkshopCard_Data {
    WW_WORKSHOP_RECORD(WorkshopMemory_GameManager_Data)
public:
    void visit(engine::Visitor& v) override;

    engine::Color cardBackgroundColorVerso{1, 1, 1, 1};
    engine::Color cardForegroundColorRecto{1, 1, 1, 1};
    engine::Color cardForegroundColorVerso{1, 1, 1, 1};
    float delayCardFlip = 0.3f;
    float delayCardPairResult = 0.3f;
    float delayBeforeUnlockInput = 0.1f;
    std::vector<engine::Ref<engine::Sprite>> pairs;  // picture k is on both cards of pair k
    Vector2Int cardsQuantity;
    float cardMatchPitchMin = 0.8f;
    float cardMatchPitchMax = 1.2f;
};

class WorkshopMemory_GameManager : public WorkshopCard_GameManager {
    WW_TYPE(WorkshopMemory_GameManager)
public:
    WorkshopMemory_GameManager_Data* Datas() const { return DatasAs<WorkshopMemory_GameManager_Data>(); }

    void InitializeWorkshop(std::shared_ptr<Workshop_Data> workshopData) override;
    void UnLoad() override;
    engine::Routine Outro_Win() override;
    engine::Routine Outro_MoveOut() override;
    engine::Routine Intro_MoveIn() override;
    void Pre_Intro() override;
    bool IsWorkshopWin() override;
    void OnCardPress(Workshop_Card* card) override;
    void OnCardRelease(Workshop_Card*) override {}
    void CardSwaped(int id) override;

    // Columns and rows actually laid out, after a record that asks for more than it can
    // play has been cut down (see InitializeWorkshop).
    Vector2Int PlayedGrid() const { return _grid; }

    int indexCardUp = -1;

private:
    engine::Routine FlipUp(engine::Ref<Workshop_Card> card, float delay);
    engine::Routine PairRoutine(engine::Ref<Workshop_Card> a, engine::Ref<Workshop_Card> b, bool match);
    std::string Where() const;

    engine::Ref<engine::GameObject> _root;
    Vector2Int _grid;
};

}  // namespace Moonfern::Wispwood::Workshop
