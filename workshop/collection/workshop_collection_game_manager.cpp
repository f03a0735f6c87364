/*
 * Runs the shared flow of workshops in which items are dragged onto collectors: it sets up the
 * board, finds the collector under an item, plays the entering and leaving sounds and slides the
 * collectors out at the end. Subclasses build the collectors, the items and the camera placement
 * through three hooks, which InitializeWorkshop calls in a fixed order once the base has the
 * record. The first manager works on _receptions; the second overrides the collector methods to
 * work on _collectors and adds the handling of a dropped item. Both use _items, and so share one
 * win test.
 */
#include "workshop/collection/workshop_collection_game_manager.h"

#include <algorithm>

#include "engine/log.h"
#include "engine/physics/collider2d.h"
#include "engine/time.h"
#include "toolkit/audio/pooled_audio_manager.h"
#include "workshop/utils.h"

namespace Moonfern::Wispwood::Workshop {

WW_REGISTER_WORKSHOP_RECORD(WorkshopCollection_Data, Workshop_Data, void,
                            (Workshop_Data_Attribute{"Collection Based Template", false}))
WW_REGISTER_WORKSHOP_RECORD(WorkshopCollectionMultiple_Data, WorkshopCollection_Data, void,
                            (Workshop_Data_Attribute{"Collection Multiple Based Template", false}))
WW_REGISTER_ABSTRACT(WorkshopCollection_GameManager, "Moonfern.Wispwood.Workshop.WorkshopCollection_GameManager",
                     Workshop_GameManager)
WW_REGISTER_ABSTRACT(WorkshopCollectionMultiple_GameManager,
                     "Moonfern.Wispwood.Workshop.WorkshopCollectionMultiple_GameManager", WorkshopCollection_GameManager)

void WorkshopCollection_Data::visit(engine::Visitor& v) {
    Workshop_Data::visit(v);
    WW_FIELD(v, audioItemIn);
    WW_FIELD(v, pitchAudioItemInMin);
    WW_FIELD(v, pitchAudioItemInMax);
    WW_FIELD(v, audioItemOut);
    WW_FIELD(v, pitchAudioItemOutMin);
    WW_FIELD(v, pitchAudioItemOutMax);
    WW_FIELD(v, audioCollectorIn);
    WW_FIELD(v, pitchAudioCollectorInMin);
    WW_FIELD(v, pitchAudioCollectorInMax);
    WW_FIELD(v, audioCollectorOut);
    WW_FIELD(v, pitchAudioCollectorOutMin);
    WW_FIELD(v, pitchAudioCollectorOutMax);
    WW_FIELD(v, Card_ActivityWinDelay);
}

// ================================================================ one collector per item

void WorkshopCollection_GameManager::InitializeWorkshop(std::shared_ptr<Workshop_Data> workshopData) {
    // The pointer is moved away here, so the hooks have to reach the record through RawData or
    // CollectionData. That is why the base call comes first.
    Workshop_GameManager::InitializeWorkshop(std::move(workshopData));
    InitItemCollector();
    InitItems();
    AlignCamera();
    // Nobody would ever drop anything to check the win: it would wait for ever.
    if (IsWorkshopWin()) {
        engine::log::info(AssetLabel(type().name) + ": nothing to collect, the workshop is won at once");
        Check_Win();
    }
}

bool WorkshopCollection_GameManager::IsWorkshopWin() {
    // An empty entry counts as matched and cannot block the win. An empty list gives true as well,
    // which is how a board without items is won during InitializeWorkshop.
    return std::all_of(_items.begin(), _items.end(), [](const engine::Ref<Workshop_ItemToCollect>& i) {
        return !i || i->IsMatch();
    });
}

// Contact with a collector of another id gives -1, just like no contact, so a caller cannot tell a
// wrong drop from a miss by this result.
int WorkshopCollection_GameManager::FindCollectorAbove(Workshop_ItemToCollect* item) {
    if (!item || !item->collider()) return -1;
    for (std::size_t k = 0; k < _receptions.size(); ++k) {
        Workshop_ItemCollector* c = _receptions[k].get();
        if (c && c->collider() && c->id == item->id && c->collider()->IsTouching(item->collider())) return int(k);
    }
    return -1;
}

float WorkshopCollection_GameManager::ProgressPitch(int index, int count, float min, float max) {
    // The cast to float comes before the division, which would otherwise give 0 for each index
    // below count. Index 1 of 4 with pitches 1.0 to 1.2 gives share 0.25 and pitch 1.05; the last
    // index, 3, gives 1.15, so a valid index stays short of max.
    const float share = count > 0 ? std::clamp(float(index) / float(count), 0.f, 1.f) : 0.f;
    return min + (max - min) * share;
}

void WorkshopCollection_GameManager::PlaySound(const Moonfern::Tools::DataEnum_AudioClipBank& entry, engine::Vec3 at,
                                               float pitch) {
    if (!entry.Clip()) return;  // a record without that sound
    Moonfern::Tools::PooledAudioManager::PlaySound(entry, {}, at, pitch, false);
}

void WorkshopCollection_GameManager::PlayAudioItemIn(int itemId) {
    WorkshopCollection_Data* d = CollectionData();
    // itemId serves both as the position in _items and as the progress for the pitch. Without a
    // record, a valid index or a live item the call is silent.
    if (!d || itemId < 0 || itemId >= int(_items.size()) || !_items[std::size_t(itemId)]) return;
    PlaySound(d->audioItemIn, _items[std::size_t(itemId)]->transform()->position(),
              ProgressPitch(itemId, int(_items.size()), d->pitchAudioItemInMin, d->pitchAudioItemInMax));
}

void WorkshopCollection_GameManager::PlayAudioCollectorIn(int collectorsId) {
    WorkshopCollection_Data* d = CollectionData();
    if (!d || collectorsId < 0 || collectorsId >= int(_receptions.size()) || !_receptions[std::size_t(collectorsId)]) return;
    PlaySound(d->audioCollectorIn, _receptions[std::size_t(collectorsId)]->transform()->position(),
              ProgressPitch(collectorsId, int(_receptions.size()), d->pitchAudioCollectorInMin, d->pitchAudioCollectorInMax));
}

void WorkshopCollection_GameManager::PlayAudioCollectorOut(int collectorsId) {
    WorkshopCollection_Data* d = CollectionData();
    if (!d || collectorsId < 0 || collectorsId >= int(_receptions.size()) || !_receptions[std::size_t(collectorsId)]) return;
    PlaySound(d->audioCollectorOut, _receptions[std::size_t(collectorsId)]->transform()->position(),
              ProgressPitch(collectorsId, int(_receptions.size()), d->pitchAudioCollectorOutMin, d->pitchAudioCollectorOutMax));
}

std::vector<Workshop_ItemCollector*> WorkshopCollection_GameManager::MovingCollectors() const {
    std::vector<Workshop_ItemCollector*> out;
    // Empty entries are kept so that positions here equal positions in _receptions. Outro_MoveOut
    // hands its loop index to PlayAudioCollectorOut, which looks it up in that list.
    for (const auto& c : _receptions) out.push_back(c.get());
    return out;
}

// Spreads the departures over the outro time. With 3 collectors and 2 seconds the step is 2 / 4 =
// 0.5, so they set off at about 0.5, 1.0 and 1.5 seconds, each one step after its sound.
engine::Routine WorkshopCollection_GameManager::Outro_MoveOut() {
    // Lives in the coroutine's frame, so the reference below stays valid across the waits when
    // there is no record.
    const Workshop_Data defaults;
    const Workshop_Data& d = RawData() ? *RawData() : defaults;
    const double start = engine::Time::time;
    const std::vector<Workshop_ItemCollector*> moving = MovingCollectors();
    // The extra 1 leaves the last collector a step of time to move and keeps the divisor above
    // zero when the list is empty.
    const float step = d.transition_workshop_outro / float(moving.size() + 1);
    for (std::size_t k = 0; k < moving.size(); ++k) {
        PlayAudioCollectorOut(int(k));
        co_await engine::WaitSeconds(step);
        engine::Ref<Workshop_ItemCollector> c = moving[k];
        // The step has already been waited for, so an empty entry does not shift the timing of
        // those after it.
        if (!c) continue;
        engine::Vec3 down = c->transform()->position();
        down.y -= _positionAboveScreenToStay;
        // Started on the collector and not awaited, so the moves can overlap while the loop goes
        // on.
        c->startCoroutine(Utils::MoveToPositionSpecific(c->transform(), down, d.moveOutSpeed));
    }
    // Measured from the start, so waits that end late shorten this one. With no collectors it
    // covers the whole outro time.
    const double left = double(d.transition_workshop_outro) - (engine::Time::time - start);
    if (left > 0) co_await engine::WaitSeconds(float(left));
}

// ================================================================ collectors with several places

void WorkshopCollectionMultiple_GameManager::InitializeWorkshop(std::shared_ptr<Workshop_Data> workshopData) {
    // Skips the direct parent's version, which would run all three hooks itself; here the quantity
    // check has to sit between collectors and items.
    Workshop_GameManager::InitializeWorkshop(std::move(workshopData));
    InitItemCollector();
    // A collector cannot expect more items than it has places: it could never be filled.
    for (std::size_t k = 0; k < _collectors.size(); ++k) {
        Workshop_ItemCollectorMultiple* c = _collectors[k].get();
        if (!c) continue;
        // The places must be registered by InitItemCollector, or a positive quantity would be cut
        // to 0 below.
        const int places = c->_locationDistributor.locationCount();
        if (c->objectifQuantity > places) {
            engine::log::error(AssetLabel(type().name) + ": collector " + std::to_string(k) + " expects " +
                               std::to_string(c->objectifQuantity) + " items but has " + std::to_string(places) +
                               " places; it expects " + std::to_string(places));
            // Corrected before InitItems runs, so the items are built against the quantity that
            // fits.
            c->objectifQuantity = places;
        }
    }
    InitItems();
    AlignCamera();
    if (IsWorkshopWin()) {
        engine::log::info(AssetLabel(type().name) + ": nothing to collect, the workshop is won at once");
        Check_Win();
    }
}

int WorkshopCollectionMultiple_GameManager::FindCollectorAbove(Workshop_ItemToCollect* item) {
    if (!item || !item->collider()) return -1;
    int found = -1;
    for (std::size_t k = 0; k < _collectors.size(); ++k) {
        Workshop_ItemCollectorMultiple* c = _collectors[k].get();
        if (!c || !c->collider() || !c->collider()->IsTouching(item->collider())) continue;
        // A collector with another id is remembered while the search goes on, so a matching one
        // further down the list still wins. Returning the wrong contact lets OnItemRelease tell a
        // wrong drop from a miss.
        found = int(k);
        if (c->id == item->id) break;
    }
    return found;
}

void WorkshopCollectionMultiple_GameManager::PlayAudioCollectorIn(int collectorsId) {
    WorkshopCollection_Data* d = CollectionData();
    // Index and progress refer to _collectors, the list whose positions FindCollectorAbove returns
    // in this class.
    if (!d || collectorsId < 0 || collectorsId >= int(_collectors.size()) || !_collectors[std::size_t(collectorsId)]) return;
    PlaySound(d->audioCollectorIn, _collectors[std::size_t(collectorsId)]->transform()->position(),
              ProgressPitch(collectorsId, int(_collectors.size()), d->pitchAudioCollectorInMin, d->pitchAudioCollectorInMax));
}

void WorkshopCollectionMultiple_GameManager::PlayAudioCollectorOut(int collectorsId) {
    WorkshopCollection_Data* d = CollectionData();
    if (!d || collectorsId < 0 || collectorsId >= int(_collectors.size()) || !_collectors[std::size_t(collectorsId)]) return;
    PlaySound(d->audioCollectorOut, _collectors[std::size_t(collectorsId)]->transform()->position(),
              ProgressPitch(collectorsId, int(_collectors.size()), d->pitchAudioCollectorOutMin, d->pitchAudioCollectorOutMax));
}

std::vector<Workshop_ItemCollector*> WorkshopCollectionMultiple_GameManager::MovingCollectors() const {
    std::vector<Workshop_ItemCollector*> out;
    for (const auto& c : _collectors) out.push_back(c.get());
    return out;
}

void WorkshopCollectionMultiple_GameManager::OnItemRelease(Workshop_ItemToCollect* item) {
    if (!item) return;
    const int k = FindCollectorAbove(item);
    if (k < 0) {
        // Dropped on no collector: the item glides to its slot at normal speed, without the wrong
        // reaction.
        item->UpdatePosition(RawData() ? RawData()->moveInSpeed : Workshop_Data{}.moveInSpeed, true);
        return;
    }
    Workshop_ItemCollectorMultiple* c = _collectors[std::size_t(k)].get();
    // FindCollectorAbove skips empty entries, so c is not null here. A full collector with the
    // right id is refused too, and the item then goes back as wrong.
    if (c->IsValidItem(item)) {
        // The item has to be placed before the win is tested, or the last item would not count.
        item->MatchWithCollector(c, true);
        Check_Win();
    } else {
        item->GoBackToPositionWrong(true);
    }
}

}  // namespace Moonfern::Wispwood::Workshop
