#pragma once
// Shape fitting: the board shows hollow outlines, shapes wait a few at a time in a column
// beside it, and the child drags each one into the outline of the same name; some shapes
// can start already fitted. Won when every shape is fitted.
#include <memory>
#include <string>
#include <vector>

#include "engine/asset.h"
#include "engine/render/sprite.h"
#include "toolkit/sorting/layer_sorting.h"
#include "workshop/collection/workshop_collection_game_manager.h"

namespace Moonfern::Wispwood::Workshop {

// One shape: the outline it fits, by the outline's object name, and its picture.
struct Pieces {
    std::string name;
    engine::Ref<engine::Sprite> sprite;
    void visit(engine::Visitor& v);
};

class WorkshopEncastrer_GameManager_Data : public WorkshopCollection_Data {
    WW_WORKSHOP_RECORD(WorkshopEncastrer_GameManager_Data)
public:
    void visit(engine::Visitor& v) override;

    engine::Ref<engine::Prefab> puzzle;  // the board; its child at puzzleRootAreas holds the outlines
    std::string puzzleRootAreas;
    engine::Ref<engine::Prefab> piece;   // one shape, carrying a Workshop_ItemToCollect
    std::vector<Pieces> pieces;
    float paddingBetweenItems = 0;
    float puzzleAlignX = 0;
    float piecesAlignX = 0;
    int piecesToDisplay = 3;
    Moonfern::Tools::SortingLayerEnum layerAboveImage;
    int quantity = 0;  // shapes the child fits; the others start fitted
};

class WorkshopEncastrer_GameManager : public WorkshopCollection_GameManager {
    WW_TYPE(WorkshopEncastrer_GameManager)
public:
    WorkshopEncastrer_GameManager_Data* Datas() const { return DatasAs<WorkshopEncastrer_GameManager_Data>(); }

    void InitializeWorkshop(std::shared_ptr<Workshop_Data> workshopData) override;
    void UnLoad() override;
    void InitItemCollector() override;
    void InitItems() override;
    void AlignCamera() override;
    void Pre_Intro() override;
    engine::Routine Intro_MoveIn() override;
    void Check_Win() override;
    engine::Routine Outro_Win() override;
    engine::Routine Outro_MoveOut() override;

    void PreparreNextRow();
    void OnShapeRelease(Workshop_ItemToCollect* shape);

    engine::GameObject* Board() const { return _rootCollectors ? _rootCollectors->gameObject() : nullptr; }
    // The outline a shape of that name fits, or null.
    Workshop_ItemCollector* Outline(const std::string& name) const;
    // The shapes in the order the first shuffle dealt them (the last ones start fitted).
    const std::vector<Pieces>& DealtPieces() const { return _dealt; }

    Workshop_ItemCollectorMultiple::LocationDistributor _piecesLocation;
    engine::Ref<engine::Transform> _rootItems;

private:
    std::string Where() const;

    std::vector<Pieces> _dealt;
    bool _building = false;
};

}  // namespace Moonfern::Wispwood::Workshop
