#pragma once
// The sorting game: boxes showing a category picture each, and a heap of objects; the child
// drops every object into the box of its category, a wrong box sends it back, and the game
// is won when every object is sorted.
#include <memory>
#include <string>
#include <vector>

#include "engine/asset.h"
#include "engine/render/sprite.h"
#include "persistence/guid.h"
#include "services/random.h"
#include "toolkit/sorting/layer_sorting.h"
#include "workshop/collection/workshop_collection_game_manager.h"

namespace Moonfern::Wispwood::Workshop {

class WorkshopTrier_GameManager_Data : public WorkshopCollectionMultiple_Data {
    WW_WORKSHOP_RECORD(WorkshopTrier_GameManager_Data)
public:
    // One category: the picture on its box and the pictures of its objects.
    struct Pair {
        engine::Ref<engine::Sprite> collector;
        std::vector<engine::Ref<engine::Sprite>> items;
        void visit(engine::Visitor& v);
    };

    void visit(engine::Visitor& v) override;

    engine::Ref<engine::Prefab> collectorTemplate;  // carries a Workshop_ItemCollectorMultiple
    std::string collectorRootPathHotSpot;           // inside a box: the object whose children are its places
    engine::Ref<engine::Prefab> itemTemplate;       // carries a Workshop_ItemToCollect
    std::vector<Pair> pieces;
    float paddingBetweenItemsHorizontal = 0;
    float paddingBetweenItemsVertical = 0;
    float paddingBetweenCollectorsHorizontal = 0;
    float paddingBetweenCollectorsVertical = 0;
    float collectorAreaSizeHorizontal = 5;
    float positionVerticalCollector = 0;
    float positionVerticalItems = 0;
    float marginTop = 0;  // kept for content
    float marginHorizontal = 0;
    float marginVertical = 0;
    int cardsQuantity = 0;
    bool adjusteSortingOrder = true;
    Moonfern::Tools::DataEnum_AudioClipBank audioOnObjectTouch;
    Moonfern::Tools::DataEnum_AudioClipBank audioOnObjectRelease;
    Moonfern::Tools::DataEnum_AudioClipBank audioObjectReleaseOnCollector;
    // Kept for content.
    float audioObjectReleaseOnCollectorPitchMin = 0;
    float audioObjectReleaseOnCollectorPitchMax = 0;
    float audioOnReleaseOnCollectorPitchMin = 0;
    float audioOnReleaseOnCollectorPitchMax = 0;
    Moonfern::Tools::GUIDSelect interactionTypeActivityWinCollector;
    Moonfern::Tools::SortingLayerEnum layerAboveImage;
};

class WorkshopTrier_GameManager : public WorkshopCollectionMultiple_GameManager {
    WW_TYPE(WorkshopTrier_GameManager)
public:
    WorkshopTrier_GameManager_Data* Datas() const { return DatasAs<WorkshopTrier_GameManager_Data>(); }

    void InitializeWorkshop(std::shared_ptr<Workshop_Data> workshopData) override;
    void UnLoad() override;
    void InitItemCollector() override;
    void InitItems() override;
    void AlignCamera() override;
    void Pre_Intro() override;
    engine::Routine Intro_MoveIn() override;
    engine::Routine Outro_Win() override;
    // Every object sorted, once the board has moved in: a board with nothing to sort is won
    // at the end of its move-in, not before it shows.
    bool IsWorkshopWin() override;

    // The categories played, as indices into the record's `pieces`, box by box.
    const std::vector<int>& PlayedCategories() const { return _played; }

private:
    std::string Where() const;
    void Clear();

    engine::Ref<engine::GameObject> _collectorsRoot;
    engine::Ref<engine::GameObject> _itemsRoot;
    std::vector<int> _played;
    std::unique_ptr<Moonfern::Tools::Random> _rng;
    bool _movedIn = false;
    bool _playable = false;
};

}  // namespace Moonfern::Wispwood::Workshop
