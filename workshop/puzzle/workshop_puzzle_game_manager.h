#pragma once
// The jigsaw puzzle: the board shows the outline of a picture, pieces of it wait a few at a
// time in a column beside it, and the child drags each one onto its place; every placed
// piece frees its waiting place for the next one. Won when every piece is placed.
#include <memory>
#include <string>

#include "engine/asset.h"
#include "engine/render/sprite.h"
#include "toolkit/sorting/layer_sorting.h"
#include "workshop/collection/workshop_collection_game_manager.h"

namespace Moonfern::Wispwood::Workshop {

class WorkshopPuzzle_GameManager_Data : public WorkshopCollectionMultiple_Data {
    WW_WORKSHOP_RECORD(WorkshopPuzzle_GameManager_Data)
public:
    void visit(engine::Visitor& v) override;

    engine::Ref<engine::Prefab> puzzle;  // the board: places, pieces, back and completion frame
    engine::Ref<engine::Sprite> image;   // every piece shows it through its own mask
    std::string puzzlePiecePath;
    std::string puzzleColliderPath;
    std::string puzzleBackPath = "Back";
    std::string puzzleCompleteFramePath = "COL/CompleteFrame";
    float paddingBetweenItems = 0;
    float puzzleAlignX = 0;
    float piecesAlignX = 0;
    int piecesToDisplay = 3;
    Moonfern::Tools::SortingLayerEnum layerAboveImage;
};

class WorkshopPuzzle_GameManager : public WorkshopCollection_GameManager {
    WW_TYPE(WorkshopPuzzle_GameManager)
public:
    WorkshopPuzzle_GameManager_Data* Datas() const { return DatasAs<WorkshopPuzzle_GameManager_Data>(); }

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
    void OnPieceRelease(Workshop_ItemToCollect* piece);

    // The copied board, or null when the record has none.
    engine::GameObject* Board() const { return _rootCollectors ? _rootCollectors->gameObject() : nullptr; }

    Workshop_ItemCollectorMultiple::LocationDistributor _piecesLocation;
    int _piecesPlaced = 0;

private:
    std::string Where() const;
    engine::GameObject* BoardChild(const std::string& path, const char* field) const;
    void PlayPieceIn(Workshop_ItemToCollect* piece, int index);

    bool _building = false;
};

}  // namespace Moonfern::Wispwood::Workshop
