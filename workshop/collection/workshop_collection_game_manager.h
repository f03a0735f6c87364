#pragma once
// What the drag-to-target workshops share: the record base with the sounds of items and
// collectors entering and leaving, and the manager bases that own the items and collectors
// (one collector per item, or collectors with several places).
#include <string>
#include <vector>

#include "services/extensions.h"
#include "toolkit/audio/audio_banks.h"
#include "workshop/collection/workshop_item_collect.h"
#include "workshop/workshop_game_manager.h"

namespace Moonfern::Wispwood::Workshop {

class WorkshopCollection_Data : public Workshop_Data {
    WW_WORKSHOP_RECORD(WorkshopCollection_Data)
public:
    void visit(engine::Visitor& v) override;

    Moonfern::Tools::DataEnum_AudioClipBank audioItemIn;
    float pitchAudioItemInMin = 0;
    float pitchAudioItemInMax = 0;
    Moonfern::Tools::DataEnum_AudioClipBank audioItemOut;
    float pitchAudioItemOutMin = 0;
    float pitchAudioItemOutMax = 0;
    Moonfern::Tools::DataEnum_AudioClipBank audioCollectorIn;
    float pitchAudioCollectorInMin = 1;
    float pitchAudioCollectorInMax = 1;
    Moonfern::Tools::DataEnum_AudioClipBank audioCollectorOut;
    float pitchAudioCollectorOutMin = 1;
    float pitchAudioCollectorOutMax = 1;
    float Card_ActivityWinDelay = 0.1f;
};

class WorkshopCollectionMultiple_Data : public WorkshopCollection_Data {
    WW_WORKSHOP_RECORD(WorkshopCollectionMultiple_Data)
};

class WorkshopCollection_GameManager : public Workshop_GameManager {
    WW_TYPE(WorkshopCollection_GameManager)
public:
    // Stores the record, then builds collectors, items and the camera placement in turn.
    // A board left with nothing to collect is won at once.
    void InitializeWorkshop(std::shared_ptr<Workshop_Data> workshopData) override;
    // Every item matched.
    bool IsWorkshopWin() override;
    engine::Routine Outro_MoveOut() override;

    virtual void InitItemCollector() = 0;
    virtual void InitItems() = 0;
    virtual void AlignCamera() = 0;
    // The first collector overlapping the item with the item's id; -1 when none.
    virtual int FindCollectorAbove(Workshop_ItemToCollect* item);
    virtual void PlayAudioCollectorIn(int collectorsId);
    virtual void PlayAudioCollectorOut(int collectorsId);
    void PlayAudioItemIn(int itemId);

    WorkshopCollection_Data* CollectionData() const { return DatasAs<WorkshopCollection_Data>(); }

    // A shuffled copy: the record's own arrays are shared by every play of it.
    template <class T>
    static std::vector<T> ShuffledCopy(const std::vector<T>& source) {
        std::vector<T> copy = source;
        Moonfern::Tools::Extensions_IList::Shuffle(copy);
        return copy;
    }
    // min + (max - min) x clamp01(index / count); min when there is nothing to count.
    static float ProgressPitch(int index, int count, float min, float max);

    std::vector<engine::Ref<Workshop_ItemCollector>> _receptions;
    std::vector<engine::Ref<Workshop_ItemToCollect>> _items;
    engine::Ref<engine::Transform> _rootCollectors;
    float _positionAboveScreenToStay = 0;

protected:
    // The collectors that move out, in order.
    virtual std::vector<Workshop_ItemCollector*> MovingCollectors() const;
    void PlaySound(const Moonfern::Tools::DataEnum_AudioClipBank& entry, engine::Vec3 at, float pitch);
};

class WorkshopCollectionMultiple_GameManager : public WorkshopCollection_GameManager {
    WW_TYPE(WorkshopCollectionMultiple_GameManager)
public:
    void InitializeWorkshop(std::shared_ptr<Workshop_Data> workshopData) override;
    // Matching overlapping collector, else the last overlapping one, else -1.
    int FindCollectorAbove(Workshop_ItemToCollect* item) override;
    void PlayAudioCollectorIn(int collectorsId) override;
    void PlayAudioCollectorOut(int collectorsId) override;
    // Back to its slot, into the right collector, or back as wrong.
    void OnItemRelease(Workshop_ItemToCollect* item);

    std::vector<engine::Ref<Workshop_ItemCollectorMultiple>> _collectors;
    std::vector<engine::Vec3> _positionsCollectors;
    engine::Ref<engine::Transform> _rootItems;

protected:
    std::vector<Workshop_ItemCollector*> MovingCollectors() const override;
};

}  // namespace Moonfern::Wispwood::Workshop
