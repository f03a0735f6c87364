/*
 * Builds and plays one counting board. InitializeWorkshop checks the record, makes the baskets,
 * then makes as many objects as the basket goals add up to, and last fits both layouts to the
 * camera. The aligned positions in _positionsCollectors and _elementsPosition are the resting
 * places: Pre_Intro lifts everything above them and Intro_MoveIn brings it back down. Winning is
 * judged from the baskets alone, by comparing what each one holds with its goal.
 */
#include "workshop/counting/workshop_denombrer_game_manager.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "engine/content.h"
#include "engine/log.h"
#include "engine/render/camera.h"
#include "engine/render/sprite_renderer.h"
#include "engine/time.h"
#include "services/extensions.h"
#include "workshop/utils.h"

namespace Moonfern::Wispwood::Workshop {

WW_REGISTER(WorkshopDenombrer_GameManager, "Moonfern.Wispwood.Workshop.WorkshopDenombrer_GameManager",
            WorkshopCollectionMultiple_GameManager)
WW_REGISTER_WORKSHOP_RECORD(WorkshopDenombrer_GameManager_Data, WorkshopCollection_Data, WorkshopDenombrer_GameManager,
                            (Workshop_Data_Attribute{"Denombrer Workshop", true}))

void WorkshopDenombrer_GameManager_Data::visit(engine::Visitor& v) {
    WorkshopCollection_Data::visit(v);
    WW_FIELD(v, collectorTemplate);
    WW_FIELD(v, collectorRootPathHotSpot);
    WW_FIELD(v, collectorPathNumberRenderer);
    WW_FIELD(v, itemTemplate);
    WW_FIELD(v, pieces);
    WW_FIELD(v, number);
    WW_FIELD(v, paddingBetweenItemsHorizontal);
    WW_FIELD(v, paddingBetweenItemsVertical);
    WW_FIELD(v, paddingBetweenCollectorsHorizontal);
    WW_FIELD(v, paddingBetweenCollectorsVertical);
    WW_FIELD(v, collectorAreaSizeHorizontal);
    WW_FIELD(v, positionVerticalCollector);
    WW_FIELD(v, positionVerticalItems);
    WW_FIELD(v, findHotspot);
    WW_FIELD(v, randomFlipXItems);
    WW_FIELD(v, randomFlipXCollectors);
    WW_FIELD(v, adjusteSortingOrder);
    WW_FIELD(v, marginVertical);
    WW_FIELD(v, marginHorizontal);
    WW_FIELD(v, pairsQuantity);
    WW_FIELD(v, layerAboveImage);
    WW_FIELD(v, audioOnObjectTouch);
    WW_FIELD(v, audioOnObjectRelease);
    WW_FIELD(v, audioObjectReleaseOnCollector);
}

namespace {
// The horizontal extent of a board is always 4/3 of the vertical one.
constexpr float HORIZONTAL_RATIO = 1.3333334f;

// Drops the empty references and keeps the order of the rest. The pointers are borrowed from the
// record's own references, so the result is for use while the record is at hand, not for keeping.
std::vector<engine::Sprite*> Present(const std::vector<engine::Ref<engine::Sprite>>& sprites) {
    std::vector<engine::Sprite*> out;
    for (const auto& s : sprites)
        if (s) out.push_back(s.get());
    return out;
}
}  // namespace

std::string WorkshopDenombrer_GameManager::Where() const { return AssetLabel("Counting workshop"); }

// Stops at the first fault found, so one message is logged even when several things are wrong. The
// building methods lean on what is checked here: they follow the two template roots without a test
// and take a remainder by the number of pictures, which must not be zero.
bool WorkshopDenombrer_GameManager::Playable(const WorkshopDenombrer_GameManager_Data* d) const {
    if (!d) {
        engine::log::error(Where() + ": the record is " + (rawData ? "a " + rawData->RecordType().name : std::string("missing")) +
                           ", not a WorkshopDenombrer_GameManager_Data; nothing to play");
        return false;
    }
    const engine::GameObject* basket = d->collectorTemplate ? d->collectorTemplate->root.get() : nullptr;
    if (!basket || !basket->getComponent<Workshop_ItemCollectorMultiple>()) {
        engine::log::error(Where() + ": data.collectorTemplate " +
                           (basket ? "has no Workshop_ItemCollectorMultiple" : "names no template") + "; nothing to play");
        return false;
    }
    const engine::GameObject* object = d->itemTemplate ? d->itemTemplate->root.get() : nullptr;
    if (!object || !object->getComponent<Workshop_ItemToCollect>()) {
        engine::log::error(Where() + ": data.itemTemplate " + (object ? "has no Workshop_ItemToCollect" : "names no template") +
                           "; nothing to play");
        return false;
    }
    if (d->pairsQuantity <= 0) {
        engine::log::error(Where() + ": data.pairsQuantity is " + std::to_string(d->pairsQuantity) + "; no basket, nothing to play");
        return false;
    }
    // Only the length of the list counts here. An empty entry inside it passes, and is reported
    // later by the basket that would have shown it.
    if (d->number.empty()) {
        engine::log::error(Where() + ": data.number holds no number picture; no basket, nothing to play");
        return false;
    }
    // Empty entries do not count as pictures, so a list of three empty references fails just as an
    // empty list does.
    if (Present(d->pieces).empty()) {
        engine::log::error(Where() + ": data.pieces holds no picture; no object, nothing to play");
        return false;
    }
    return true;
}

// The record is shared by every play of its asset: nothing here changes it, and shuffles
// work on copies.
void WorkshopDenombrer_GameManager::InitializeWorkshop(std::shared_ptr<Workshop_Data> workshopData) {
    // Not the base's set-up: it wins an empty board at once, before the player has even
    // started it; an empty board here is won once it has moved in.
    Workshop_GameManager::InitializeWorkshop(std::move(workshopData));
    // The board's own generator takes one draw from the shared one. After that the order of draws
    // is fixed by the code: number shuffle, basket flips, picture shuffle, object flips.
    // Reordering these steps changes what a given seed deals.
    _rng = std::make_unique<Moonfern::Tools::Random>(Moonfern::Tools::Random::Shared().Next());
    _playable = Playable(Datas());
    // The baskets come first because they set _elementQuantity, which tells InitItems how many
    // objects to make. The camera step comes last because it moves what both have placed.
    InitItemCollector();
    InitItems();
    AlignCamera();
}

// The baskets and objects were created under the two roots, so they go with them. The lists and
// the quantity are cleared too, so nothing later reads positions of a board that is gone.
void WorkshopDenombrer_GameManager::UnLoad() {
    if (_rootCollectors && _rootCollectors->gameObject()) engine::destroy(_rootCollectors->gameObject());
    if (_rootItems && _rootItems->gameObject()) engine::destroy(_rootItems->gameObject());
    _rootCollectors.reset();
    _rootItems.reset();
    _collectors.clear();
    _items.clear();
    _positionsCollectors.clear();
    _elementsPosition.clear();
    _elementQuantity = 0;
}

// Gives the baskets different numbers, limits each number to what its basket can hold, and adds
// the results up in _elementQuantity. The old state is cleared before the first return, so a
// record that cannot be played leaves zero objects to make.
void WorkshopDenombrer_GameManager::InitItemCollector() {
    _collectors.clear();
    _positionsCollectors.clear();
    _elementQuantity = 0;
    const WorkshopDenombrer_GameManager_Data* d = Datas();
    if (!_playable || !d) return;

    int baskets = d->pairsQuantity;
    const int numbers = int(d->number.size());
    if (baskets > numbers) {
        engine::log::error(Where() + ": data.pairsQuantity asks for " + std::to_string(baskets) + " baskets but data.number holds " +
                           std::to_string(numbers) + " numbers; " + std::to_string(numbers) + " baskets are played");
        baskets = numbers;
    }
    // All the numbers are shuffled, not just as many as there are baskets, so the first ones form
    // a random pick without repeats. With 5 numbers and 2 baskets, a shuffle to 4, 1, 5, 2, 3
    // gives baskets for 4 and 1.
    std::vector<int> shown(static_cast<std::size_t>(numbers));
    std::iota(shown.begin(), shown.end(), 1);
    Moonfern::Tools::Extensions_IList::Shuffle(shown, *_rng);

    const engine::GameObject* tpl = d->collectorTemplate->root.get();
    const Utils::Bounds bounds = Utils::ChildBounds(tpl);
    // A template without bounds would make a grid of zero-sized cells, so a side of 1 stands in.
    const float width = bounds.IsEmpty() ? 1 : bounds.xMax - bounds.xMin;
    const float height = bounds.IsEmpty() ? 1 : bounds.yMax - bounds.yMin;
    if (bounds.IsEmpty()) engine::log::warning(Where() + ": the basket template draws nothing; baskets are laid out as 1 x 1");
    // The baskets are copies of one template, so one width is repeated for each. Entry i of the
    // result belongs to basket i.
    _positionsCollectors = Utils::DisplayGrid(std::vector<float>(std::size_t(baskets), width),
                                              d->paddingBetweenCollectorsVertical + height,
                                              d->paddingBetweenCollectorsHorizontal, d->collectorAreaSizeHorizontal);

    auto* root = engine::GameObject::create("Collectors Root", gameObject());
    root->transform()->localPosition = {0, 0, 0};
    _rootCollectors = root->transform();
    for (int i = 0; i < baskets; ++i) {
        // The position given here is provisional: AlignCamera shifts the whole grid and places the
        // basket again.
        engine::GameObject* copy = engine::instantiate(tpl, _positionsCollectors[std::size_t(i)], engine::Quat::identity(), root);
        Workshop_ItemCollectorMultiple* c = copy ? copy->getComponent<Workshop_ItemCollectorMultiple>() : nullptr;
        if (!c) continue;
        copy->setName("Collector_" + std::to_string(i));
        c->SetSize();
        // Baskets and objects share the id 0, so the id sets none of them apart and any object
        // fits any basket.
        c->id = 0;
        c->positionIndex = i;
        c->manager = this;
        c->findHotspot = d->findHotspot;
        c->FindReceptions(d->collectorRootPathHotSpot);
        int n = shown[std::size_t(i)];
        // A basket that cannot hold its number could never be filled.
        const int places = c->_locationDistributor.locationCount();
        if (n > places) {
            engine::log::error(Where() + ": basket " + std::to_string(i) + " has " + std::to_string(places) + " places for the number " +
                               std::to_string(n) + "; it asks for " + std::to_string(places));
            // From here on the lowered number is used throughout. A 7 in a basket with 5 places
            // becomes a goal of 5, a label from number[4] and 5 objects, so label, goal and supply
            // still agree.
            n = places;
        }
        c->objectifQuantity = n;
        // The generator is drawn from only when the flag is on, so switching the flag also changes
        // the random values that later steps receive.
        const bool flip = d->randomFlipXCollectors && _rng->Value() > 0.5f;
        c->FindObject(d->collectorPathNumberRenderer);
        if (!c->_renderer)
            engine::log::error(Where() + ": data.collectorPathNumberRenderer \"" + d->collectorPathNumberRenderer +
                               "\" names no sprite in the basket; its number is not shown");
        // Element k shows k + 1, hence n - 1. A basket without places has n at 0 and gets no
        // label, as the index would be -1.
        engine::Sprite* label = n > 0 ? d->number[std::size_t(n - 1)].get() : nullptr;
        if (n > 0 && !label) engine::log::error(Where() + ": data.number[" + std::to_string(n - 1) + "] is empty");
        c->SetObject(label, flip);
        _collectors.emplace_back(c);
        // Added after the limit, so there are exactly as many objects as the goals need: goals of
        // 3 and 5 make 8 objects, and a won board has none left over.
        _elementQuantity += n;
    }
}

// Makes _elementQuantity objects, dealing the shuffled pictures round in turn. It must run after
// InitItemCollector; with a quantity of 0 it leaves both lists empty.
void WorkshopDenombrer_GameManager::InitItems() {
    _items.clear();
    _elementsPosition.clear();
    const WorkshopDenombrer_GameManager_Data* d = Datas();
    if (!_playable || !d || _elementQuantity <= 0) return;

    std::vector<engine::Sprite*> pictures = Present(d->pieces);
    Moonfern::Tools::Extensions_IList::Shuffle(pictures, *_rng);
    const std::size_t m = pictures.size();
    std::vector<float> widths(static_cast<std::size_t>(_elementQuantity));
    float tallest = 0;
    for (std::size_t i = 0; i < widths.size(); ++i) {
        // The pictures repeat in a cycle: 3 pictures for 8 objects are used 3, 3 and 2 times.
        // SetObject below picks with the same remainder, and the two must stay alike or the widths
        // would belong to other pictures.
        const engine::Vec2 size = pictures[i % m]->worldSize();
        widths[i] = size.x;
        // The tallest picture sets the row distance for the whole grid.
        tallest = std::max(tallest, size.y);
    }
    _elementsPosition = Utils::DisplayGrid(widths, d->paddingBetweenItemsVertical + tallest, d->paddingBetweenItemsHorizontal,
                                           Utils::AreaSize(true) - d->marginHorizontal);

    auto* root = engine::GameObject::create("Items Root", gameObject());
    root->transform()->localPosition = {0, 0, 0};
    _rootItems = root->transform();
    const engine::GameObject* tpl = d->itemTemplate->root.get();
    // The release callback holds a Ref instead of a bare pointer and tests it before the call, so
    // the manager is called only while the Ref still leads to it.
    engine::Ref<WorkshopDenombrer_GameManager> self(this);
    for (int i = 0; i < _elementQuantity; ++i) {
        engine::GameObject* copy = engine::instantiate(tpl, _elementsPosition[std::size_t(i)], engine::Quat::identity(), root);
        Workshop_ItemToCollect* item = copy ? copy->getComponent<Workshop_ItemToCollect>() : nullptr;
        if (!item) continue;
        copy->setName("Item_" + std::to_string(i));
        item->id = 0;
        item->positionIndex = i;
        item->manager = this;
        const bool flip = d->randomFlipXItems && _rng->Value() > 0.5f;
        // Same remainder as for widths, so the picture matches the space laid out for it.
        item->SetObject(pictures[std::size_t(i) % m], true, true, flip);
        item->callBackOnRealase.Add([self](Workshop_ItemToCollect* it) {
            if (self) self->OnItemRelease(it);
        });
        item->reoderable = true;
        item->sortingLayerOnDrag = d->layerAboveImage;
        item->adjusteSortingOrder = d->adjusteSortingOrder;
        item->audioOnTouch = d->audioOnObjectTouch;
        item->audioOnReleaseDefault = d->audioOnObjectRelease;
        item->audioOnReleaseOnCollector = d->audioObjectReleaseOnCollector;
        _items.emplace_back(item);
    }
}

// Turns the two grids into resting places on screen and moves the baskets and objects there. It
// also sets the lift used by Pre_Intro, so it has to run before the intro.
void WorkshopDenombrer_GameManager::AlignCamera() {
    const WorkshopDenombrer_GameManager_Data* d = Datas();
    const engine::Camera* cam = engine::Camera::main();
    // With an orthographicSize of 5 the lift is 2 * 5 * 4/3, about 13.3. Without a main camera it
    // is 0, and the intro starts with everything already in place.
    _positionAboveScreenToStay = 2 * (cam ? cam->orthographicSize : 0) * HORIZONTAL_RATIO;
    if (!d) return;
    const float x = Utils::CameraMiddle().x;
    // Heights are measured downwards from the top edge less the margin. With the edge at 5, a
    // margin of 0.5 and positionVerticalItems at 2, the objects are aligned to y = 2.5.
    const float top = Utils::CameraTopMiddle().y - d->marginVertical;
    if (!_elementsPosition.empty()) Utils::AlignPosition(_elementsPosition, {x, top - d->positionVerticalItems, 0});
    if (!_positionsCollectors.empty()) Utils::AlignPosition(_positionsCollectors, {x, top - d->positionVerticalCollector, 0});
    for (std::size_t i = 0; i < _items.size() && i < _elementsPosition.size(); ++i)
        if (_items[i]) _items[i]->transform()->setPosition(_elementsPosition[i]);
    for (std::size_t k = 0; k < _collectors.size() && k < _positionsCollectors.size(); ++k)
        if (_collectors[k]) _collectors[k]->transform()->setPosition(_positionsCollectors[k]);
}

// Objects are put at their stored place plus the lift, but baskets at their current place plus the
// lift. AlignCamera must therefore have placed the baskets, and a second call would lift them
// again.
void WorkshopDenombrer_GameManager::Pre_Intro() {
    const engine::Vec3 up{0, _positionAboveScreenToStay, 0};
    // The first basket's resting place is kept so that Intro_MoveIn can work out how far the
    // baskets have to fall.
    _boardOldTransform = !_positionsCollectors.empty() ? _positionsCollectors.front() : engine::Vec3{};
    for (std::size_t i = 0; i < _items.size() && i < _elementsPosition.size(); ++i)
        if (_items[i]) _items[i]->transform()->setPosition(_elementsPosition[i] + up);
    for (auto& c : _collectors)
        if (c) c->transform()->setPosition(c->transform()->position() + up);
}

engine::Routine WorkshopDenombrer_GameManager::Intro_MoveIn() {
    // Stands in when there is no record. As a local of the coroutine it lives on across the waits,
    // so the reference below stays valid.
    const Workshop_Data defaults;
    const Workshop_Data& d = rawData ? *rawData : defaults;
    const int objects = int(_items.size());
    const int baskets = int(_collectors.size());
    const double start = engine::Time::time;
    co_await engine::NextFrame{};
    if (objects == 0 && baskets == 0) {
        Check_Win();  // an empty board: nothing to count, on to the next workshop
        co_return;
    }
    const float intro = d.transition_workshop_intro;
    const float q = float(2 * baskets + objects + 1);
    const float objectTime = intro * float(objects) / q;
    for (int i = 0; i < objects; ++i) {
        PlayAudioItemIn(i);
        if (Workshop_ItemToCollect* item = _items[std::size_t(i)].get()) item->UpdatePosition(d.moveInSpeed, false);
        // Times are counted from the common start, so frame delays do not add up. The wait follows
        // the move: with 0.3 s per object, objects 0 and 1 leave a frame apart, and object 2
        // leaves at 0.3 s.
        const double at = start + double(objectTime) / objects * i;
        if (at <= engine::Time::time) co_await engine::NextFrame{};
        else co_await engine::WaitSeconds(float(at - engine::Time::time));
    }
    const float pause = intro / q;
    co_await engine::WaitSeconds(pause);
    float travel = 0;
    // All baskets were lifted by the same amount, so the first one's fall time holds for the
    // others. A speed of 0 gives no travel time instead of a division by zero.
    if (baskets > 0 && _collectors.front() && d.moveInSpeed > 0)
        travel = std::fabs(_collectors.front()->transform()->position().y - _boardOldTransform.y) / d.moveInSpeed;
    // When the fall takes longer than the time left, the wait is 0 and the baskets set off without
    // a gap.
    const float between = baskets > 0 ? std::max(0.f, (intro - objectTime - pause - travel) / float(baskets)) : 0.f;
    for (int k = 0; k < baskets; ++k) {
        co_await engine::WaitSeconds(between);
        PlayAudioCollectorIn(k);
        // Each basket to its own resting place: with several rows they do not share a height.
        if (Workshop_ItemCollectorMultiple* c = _collectors[std::size_t(k)].get())
            c->startCoroutine(Utils::MoveToPositionSpecific(c->transform(), _positionsCollectors[std::size_t(k)], d.moveInSpeed));
    }
    // Gives the last basket time to land before the win is checked.
    co_await engine::WaitSeconds(travel);
    // Baskets that can only expect nothing (no places at all) leave nothing to do.
    Check_Win();
}

// The count must match exactly, so too many is no win either: goals of 3 and 5 holding 4 and 4
// fail although all 8 objects are placed. A basket that no longer exists is passed over, and a
// board without baskets counts as won.
bool WorkshopDenombrer_GameManager::IsWorkshopWin() {
    return std::all_of(_collectors.begin(), _collectors.end(), [](const engine::Ref<Workshop_ItemCollectorMultiple>& c) {
        return !c || c->itemCount() == c->objectifQuantity;
    });
}

engine::Routine WorkshopDenombrer_GameManager::Outro_Win() {
    const Workshop_Data defaults;
    const Workshop_Data& d = rawData ? *rawData : defaults;
    // The extra share leaves a rest after the last basket and keeps the divisor above 0 on an
    // empty board. With 2 s and 3 baskets the animations start at 0, 0.5 and 1 s, and the routine
    // ends at 1.5 s.
    const float step = d.transition_workshop_win / float(_collectors.size() + 1);
    for (std::size_t k = 0; k < _collectors.size(); ++k) {
        if (Workshop_ItemCollectorMultiple* c = _collectors[k].get()) c->Animation_ActivityWin();
        co_await engine::WaitSeconds(step);
    }
}

}  // namespace Moonfern::Wispwood::Workshop
