#pragma once
// The tidying game: a picture cut into strips laid side by side (or stacked) in mixed
// order; the child drags strips along the row (or column), neighbours swap places, and the
// game is won once every strip is back in its own slot and the whole picture shows.
#include <memory>
#include <vector>

#include "engine/render/sprite.h"
#include "workshop/card/workshop_card_game_manager.h"

namespace Moonfern::Wispwood::Workshop {

class WorkshopRanger_GameManager_Data : public WorkshopCard_Data {
    WW_WORKSHOP_RECORD(WorkshopRanger_GameManager_Data)
public:
    enum class EOrientation { Horizontal = 0, Vertical = 1 };

    void visit(engine::Visitor& v) override;

    EOrientation orientation = EOrientation::Horizontal;
    float cardMaxOrientedSize = 0;      // largest strip length along the orientation; 0 or less: no limit
    float cardNoOrientedSideSize = 0;   // strip size across the orientation
    bool autoComputeCardNoOrientedSideSize = true;
    float margin = 0;                   // kept from the screen edges
    engine::Ref<engine::Sprite> imageToCut;
    int cardsQuantity = 0;
    engine::Ref<engine::Prefab> frame;       // drawn around the finished picture
    engine::Ref<engine::Prefab> prefabBoard; // holds the finished picture: a sprite and an interaction controller
};

// Where the strips of a picture lie, in scene units and in picture pixels (float: the
// pixel edges are rounded only when the sprites are made).
struct RangerGeometry {
    float length = 0;        // L: the row (or column) length the picture spans
    float stripLength = 0;   // s
    float pixelsPerUnit = 0; // p
    // Along the orientation, from the picture rectangle's origin: start and size of each strip.
    std::vector<float> stripStart;
    std::vector<float> stripSize;

    // n strips of a picture `picturePixels` long along the orientation over a row `length`
    // units long, `padding` apart, no longer than `maxStripLength` (0 or less: no limit).
    static RangerGeometry Compute(float picturePixels, float length, int n, float padding, float maxStripLength);
};

class WorkshopRanger_GameManager : public WorkshopCard_GameManager {
    WW_TYPE(WorkshopRanger_GameManager)
public:
    WorkshopRanger_GameManager_Data* Datas() const { return DatasAs<WorkshopRanger_GameManager_Data>(); }

    void InitializeWorkshop(std::shared_ptr<Workshop_Data> workshopData) override;
    void UnLoad() override;
    engine::Routine Outro_Win() override;
    engine::Routine Outro_MoveOut() override;
    engine::Routine Intro_MoveIn() override;
    void Pre_Intro() override;
    bool IsWorkshopWin() override;
    void OnCardPress(Workshop_Card* card) override;
    void OnCardRelease(Workshop_Card*) override {}
    void CardSwaped(int index) override;

    bool IsHorizontal() const;
    const RangerGeometry& Geometry() const { return _geometry; }
    // The strip pictures, by strip id; made once per board.
    const std::vector<std::unique_ptr<engine::Sprite>>& Strips() const { return _strips; }
    const engine::Sprite* ResultSprite() const { return _resultSprite.get(); }

    engine::Ref<engine::GameObject> _backGroundResult;  // "Image Result"
    engine::Ref<engine::GameObject> _frame;

private:
    void CutStrips(const WorkshopRanger_GameManager_Data& d);
    void BuildResult(const WorkshopRanger_GameManager_Data& d);
    std::string Where() const;

    engine::Ref<engine::GameObject> _root;
    RangerGeometry _geometry;
    std::vector<std::unique_ptr<engine::Sprite>> _strips;
    std::unique_ptr<engine::Sprite> _resultSprite;
};

}  // namespace Moonfern::Wispwood::Workshop

WW_ENUM(Moonfern::Wispwood::Workshop::WorkshopRanger_GameManager_Data::EOrientation, {"Horizontal", 0}, {"Vertical", 1})
