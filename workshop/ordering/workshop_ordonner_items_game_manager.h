#pragma once
// Putting things in order: cards showing the stages of a sequence (a moon waxing, a flower
// growing) are laid in a row or a column in mixed order; the child drags them along the row
// so that neighbours swap, until the sequence reads in order, forwards or backwards.
#include <memory>
#include <string>
#include <vector>

#include "engine/render/sprite.h"
#include "workshop/card/workshop_card_game_manager.h"

namespace Moonfern::Wispwood::Workshop {

class WorkshopOrdonnerItems_GameManager_Data : public WorkshopCard_Data {
    WW_WORKSHOP_RECORD(WorkshopOrdonnerItems_GameManager_Data)
public:
    enum class EOrientation { Horizontal = 0, Vertical = 1 };

    void visit(engine::Visitor& v) override;

    EOrientation orientation = EOrientation::Horizontal;
    float cardMaxOrientedSize = 0;     // largest card length along the row (or column)
    float cardNoOrientedSideSize = 0;  // card size across it
    // Computed from the tallest (or widest) picture and written back here.
    bool autoComputeCardNoOrientedSideSize = true;
    float margin = 0;  // kept from the view's edges
    std::vector<engine::Ref<engine::Sprite>> objectToArrange;  // the stages, in their right order
    int cardsQuantity = 0;
};

class WorkshopOrdonnerItems_GameManager : public WorkshopCard_GameManager {
    WW_TYPE(WorkshopOrdonnerItems_GameManager)
public:
    using EOrientation = WorkshopOrdonnerItems_GameManager_Data::EOrientation;

    WorkshopOrdonnerItems_GameManager_Data* Datas() const { return DatasAs<WorkshopOrdonnerItems_GameManager_Data>(); }

    void InitializeWorkshop(std::shared_ptr<Workshop_Data> workshopData) override;
    void UnLoad() override;
    engine::Routine Outro_Win() override;
    engine::Routine Outro_MoveOut() override;
    engine::Routine Intro_MoveIn() override;
    void Pre_Intro() override;
    bool IsWorkshopWin() override;
    // Pressed cards only show their shadow and drag layer: nothing more to do here.
    void OnCardPress(Workshop_Card*) override {}
    void OnCardRelease(Workshop_Card*) override {}
    void CardSwaped(int id) override;

    // Which picture of `pictureCount` card `index` of `cardCount` shows: every step-th
    // picture, the last card always the last picture. -1 when there is no such card.
    static int PictureIndex(int index, int cardCount, int pictureCount);

private:
    std::string Where() const;

    engine::Ref<engine::GameObject> _root;
};

}  // namespace Moonfern::Wispwood::Workshop

WW_ENUM(Moonfern::Wispwood::Workshop::WorkshopOrdonnerItems_GameManager_Data::EOrientation, {"Horizontal", 0},
        {"Vertical", 1})
