#pragma once
// The counting game: a row of baskets, each labelled with a number, and a heap of objects;
// the child puts into each basket as many objects as its number says. Any object fits any
// basket and can be taken out again; the game is won when every basket holds exactly its
// number.
#include <memory>
#include <string>
#include <vector>

#include "engine/asset.h"
#include "engine/render/sprite.h"
#include "services/random.h"
#include "workshop/collection/workshop_collection_game_manager.h"

namespace Moonfern::Wispwood::Workshop {

class WorkshopDenombrer_GameManager_Data : public WorkshopCollection_Data {
    WW_WORKSHOP_RECORD(WorkshopDenombrer_GameManager_Data)
public:
    void visit(engine::Visitor& v) override;

    engine::Ref<engine::Prefab> collectorTemplate;  // carries a Workshop_ItemCollectorMultiple
    std::string collectorRootPathHotSpot;
    std::string collectorPathNumberRenderer;
    engine::Ref<engine::Prefab> itemTemplate;  // carries a Workshop_ItemToCollect
    std::vector<engine::Ref<engine::Sprite>> pieces;
    std::vector<engine::Ref<engine::Sprite>> number;  // element k shows k + 1
    float paddingBetweenItemsHorizontal = 0;
    float paddingBetweenItemsVertical = 0;
    float paddingBetweenCollectorsHorizontal = 0;
    float paddingBetweenCollectorsVertical = 0;
    float collectorAreaSizeHorizontal = 5;
    float positionVerticalCollector = 0;
    float positionVerticalItems = 0;
    Workshop_ItemCollectorMultiple::EHotspotMode findHotspot = Workshop_ItemCollectorMultiple::EHotspotMode::Random;
    bool randomFlipXItems = false;
    bool randomFlipXCollectors = false;
    bool adjusteSortingOrder = true;
    float marginVertical = 0;
    float marginHorizontal = 0;
    int pairsQuantity = 0;
    Moonfern::Tools::SortingLayerEnum layerAboveImage;
    Moonfern::Tools::DataEnum_AudioClipBank audioOnObjectTouch;
    Moonfern::Tools::DataEnum_AudioClipBank audioOnObjectRelease;
    Moonfern::Tools::DataEnum_AudioClipBank audioObjectReleaseOnCollector;
};

class WorkshopDenombrer_GameManager : public WorkshopCollectionMultiple_GameManager {
    WW_TYPE(WorkshopDenombrer_GameManager)
public:
    WorkshopDenombrer_GameManager_Data* Datas() const { return DatasAs<WorkshopDenombrer_GameManager_Data>(); }

    // Builds baskets, objects and their placing; a record that cannot be played builds an
    // empty board, won once it has moved in.
    void InitializeWorkshop(std::shared_ptr<Workshop_Data> workshopData) override;
    void UnLoad() override;
    void InitItemCollector() override;
    void InitItems() override;
    void AlignCamera() override;
    void Pre_Intro() override;
    engine::Routine Intro_MoveIn() override;
    // Every basket holds exactly its number.
    bool IsWorkshopWin() override;
    engine::Routine Outro_Win() override;

    int _elementQuantity = 0;

private:
    // Whether the record can build a board at all; logs why not.
    bool Playable(const WorkshopDenombrer_GameManager_Data* d) const;
    std::string Where() const;

    bool _playable = false;
    // Drawn once per board from the shared generator, so a seeded run deals the same board.
    std::unique_ptr<Moonfern::Tools::Random> _rng;
};

}  // namespace Moonfern::Wispwood::Workshop
