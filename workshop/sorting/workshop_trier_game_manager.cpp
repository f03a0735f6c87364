/*
 * Builds and runs one sorting board: it picks categories from the record, makes a box for each and
 * the objects that belong in them, lays both out and brings them on screen. The steps depend on
 * each other in the order InitItemCollector, InitItems, AlignCamera, Pre_Intro, Intro_MoveIn,
 * since each reads lists, positions or offsets left by the ones before. Boxes and objects are tied
 * by number: a box's id is its place in the played list, and its objects carry the same id. A flag
 * set once the record has passed its checks lets the later steps build and place things, and a
 * second flag holds back the win until the move-in has ended.
 */
#include "workshop/sorting/workshop_trier_game_manager.h"

#include <algorithm>

#include "engine/content.h"
#include "engine/log.h"
#include "engine/physics/collider2d.h"
#include "engine/render/camera.h"
#include "engine/time.h"
#include "services/extensions.h"
#include "services/random.h"
#include "toolkit/actions/interaction.h"
#include "workshop/utils.h"

namespace Moonfern::Wispwood::Workshop {

WW_REGISTER(WorkshopTrier_GameManager, "Moonfern.Wispwood.Workshop.WorkshopTrier_GameManager",
            WorkshopCollectionMultiple_GameManager)
WW_REGISTER_WORKSHOP_RECORD(WorkshopTrier_GameManager_Data, WorkshopCollectionMultiple_Data, WorkshopTrier_GameManager,
                            (Workshop_Data_Attribute{"Trier Workshop", true}))

void WorkshopTrier_GameManager_Data::Pair::visit(engine::Visitor& v) {
    WW_FIELD(v, collector);
    WW_FIELD(v, items);
}

void WorkshopTrier_GameManager_Data::visit(engine::Visitor& v) {
    WorkshopCollectionMultiple_Data::visit(v);
    WW_FIELD(v, collectorTemplate);
    WW_FIELD(v, collectorRootPathHotSpot);
    WW_FIELD(v, itemTemplate);
    WW_FIELD(v, pieces);
    WW_FIELD(v, paddingBetweenItemsHorizontal);
    WW_FIELD(v, paddingBetweenItemsVertical);
    WW_FIELD(v, paddingBetweenCollectorsHorizontal);
    WW_FIELD(v, paddingBetweenCollectorsVertical);
    WW_FIELD(v, collectorAreaSizeHorizontal);
    WW_FIELD(v, positionVerticalCollector);
    WW_FIELD(v, positionVerticalItems);
    WW_FIELD(v, marginTop);
    WW_FIELD(v, marginHorizontal);
    WW_FIELD(v, marginVertical);
    WW_FIELD(v, cardsQuantity);
    WW_FIELD(v, adjusteSortingOrder);
    WW_FIELD(v, audioOnObjectTouch);
    WW_FIELD(v, audioOnObjectRelease);
    WW_FIELD(v, audioObjectReleaseOnCollector);
    WW_FIELD(v, audioObjectReleaseOnCollectorPitchMin);
    WW_FIELD(v, audioObjectReleaseOnCollectorPitchMax);
    WW_FIELD(v, audioOnReleaseOnCollectorPitchMin);
    WW_FIELD(v, audioOnReleaseOnCollectorPitchMax);
    WW_FIELD(v, interactionTypeActivityWinCollector);
    WW_FIELD(v, layerAboveImage);
}

namespace {
// The horizontal extent of a board is always 4/3 of the vertical one.
constexpr float HORIZONTAL_RATIO = 1.3333334f;

// Stands in when no record is set, so that Intro_MoveIn can read its timings without testing for
// null at each use.
const Workshop_Data& Defaults() {
    static const Workshop_Data d;
    return d;
}
}  // namespace

std::string WorkshopTrier_GameManager::Where() const { return AssetLabel("Sorting workshop"); }

// Boxes and objects are children of the two roots, so destroying the roots takes them along; the
// lists are then emptied so that nothing refers to them. Both flags drop as well, which makes
// InitItems build nothing and IsWorkshopWin answer false until a new board has got that far.
// Calling it on an empty manager does no harm, as the roots are tested first.
void WorkshopTrier_GameManager::Clear() {
    if (_collectorsRoot) engine::destroy(_collectorsRoot.get());
    if (_itemsRoot) engine::destroy(_itemsRoot.get());
    _collectorsRoot.reset();
    _itemsRoot.reset();
    _rootCollectors.reset();
    _rootItems.reset();
    _collectors.clear();
    _receptions.clear();
    _items.clear();
    _positionsCollectors.clear();
    _elementsPosition.clear();
    _played.clear();
    _rng.reset();
    _movedIn = false;
    _playable = false;
}

// Clearing has to come before the base call: after it, it would wipe whatever that call had set
// up.
void WorkshopTrier_GameManager::InitializeWorkshop(std::shared_ptr<Workshop_Data> workshopData) {
    Clear();
    WorkshopCollectionMultiple_GameManager::InitializeWorkshop(std::move(workshopData));
}

void WorkshopTrier_GameManager::UnLoad() { Clear(); }

// A record that asks for more categories than it holds plays those it holds; one whose
// templates are missing, or that plays no category, builds an empty board, won as soon as
// it has moved in so the playlist goes on.
void WorkshopTrier_GameManager::InitItemCollector() {
    const WorkshopTrier_GameManager_Data* d = Datas();
    if (!d) {
        engine::log::error(Where() + ": the record is " + (rawData ? "a " + rawData->RecordType().name : std::string("missing")) +
                           ", not a WorkshopTrier_GameManager_Data; nothing to play");
        return;
    }
    const engine::GameObject* boxTpl = d->collectorTemplate ? d->collectorTemplate->root.get() : nullptr;
    if (!boxTpl || !boxTpl->getComponent<Workshop_ItemCollectorMultiple>()) {
        engine::log::error(Where() + ": data.collectorTemplate " +
                           (boxTpl ? "has no Workshop_ItemCollectorMultiple" : "names no template") + "; nothing to play");
        return;
    }
    const engine::GameObject* itemTpl = d->itemTemplate ? d->itemTemplate->root.get() : nullptr;
    if (!itemTpl || !itemTpl->getComponent<Workshop_ItemToCollect>()) {
        engine::log::error(Where() + ": data.itemTemplate " + (itemTpl ? "has no Workshop_ItemToCollect" : "names no template") +
                           "; nothing to play");
        return;
    }
    // Without a collider no object could ever be dropped into a box.
    if (!itemTpl->getComponent<engine::BoxCollider2D>()) {
        engine::log::error(Where() + ": data.itemTemplate has no BoxCollider2D; nothing to play");
        return;
    }
    // Categories without a box picture cannot be shown.
    std::vector<int> usable;
    // Keeps indices into the record's pieces, not copies, so PlayedCategories still speaks of the
    // record's own numbering. With four pieces and no picture on piece 1, usable is {0, 2, 3}.
    for (std::size_t i = 0; i < d->pieces.size(); ++i) {
        if (d->pieces[i].collector) usable.push_back(int(i));
        else engine::log::error(Where() + ": data.pieces[" + std::to_string(i) + "] has no collector picture; it is left out");
    }
    int n = d->cardsQuantity;
    if (n <= 0) {
        engine::log::error(Where() + ": data.cardsQuantity is " + std::to_string(n) + "; nothing to play");
        return;
    }
    // Asking for 5 with 3 usable categories plays 3. With none usable n becomes 0 here, and the
    // next test ends the method.
    if (n > int(usable.size())) {
        engine::log::error(Where() + ": data.cardsQuantity is " + std::to_string(n) + " but data.pieces holds " +
                           std::to_string(usable.size()) + " usable categories; " + std::to_string(usable.size()) +
                           " are played");
        n = int(usable.size());
    }
    if (n == 0) {
        engine::log::error(Where() + ": no category to play");
        return;
    }
    // Every return above leaves this false, and InitItems and AlignCamera then place nothing.
    _playable = true;
    // From the shared generator, so a seeded run deals the same board. The record's own
    // arrays stay as they are: every play of the record shares them.
    _rng = std::make_unique<Moonfern::Tools::Random>(Moonfern::Tools::Random::Shared().Next());
    Moonfern::Tools::Extensions_IList::Shuffle(usable, *_rng);
    // Taking the front of a shuffled list means no category is played twice. If {0, 2, 3} comes
    // out as {3, 0, 2} and n is 2, box 0 shows category 3 and box 1 category 0.
    _played.assign(usable.begin(), usable.begin() + n);

    std::vector<float> widths;
    for (int p : _played) widths.push_back(d->pieces[std::size_t(p)].collector->worldSize().x);
    // The boxes' height is measured on the template, before any copy exists. Bounds from -1 to 1
    // with a vertical padding of 0.5 pass 2.5 to the grid; a template with empty bounds adds
    // nothing to the padding.
    const Utils::Bounds tplBounds = Utils::ChildBounds(boxTpl);
    const float boxHeight = tplBounds.IsEmpty() ? 0 : tplBounds.yMax - tplBounds.yMin;
    _positionsCollectors = Utils::DisplayGrid(widths, d->paddingBetweenCollectorsVertical + boxHeight,
                                              d->paddingBetweenCollectorsHorizontal, d->collectorAreaSizeHorizontal);

    auto* root = engine::GameObject::create("Collectors Root", gameObject());
    root->transform()->localPosition = {0, 0, 0};
    _collectorsRoot = root;
    _rootCollectors = root->transform();
    for (int i = 0; i < n; ++i) {
        const WorkshopTrier_GameManager_Data::Pair& pair = d->pieces[std::size_t(_played[std::size_t(i)])];
        engine::GameObject* copy = engine::instantiate(boxTpl, _positionsCollectors[std::size_t(i)], engine::Quat::identity(), root);
        auto* c = copy ? copy->getComponent<Workshop_ItemCollectorMultiple>() : nullptr;
        if (!c) continue;
        copy->setName("Collector_" + pair.collector->name());
        c->SetObject(pair.collector.get(), _rng->Value() <= 0.5f);
        c->SetSize();
        // The id says which objects belong here and stays fixed; positionIndex names the slot in
        // _positionsCollectors, whose contents AlignCamera shuffles later.
        c->id = i;
        c->positionIndex = i;
        c->manager = this;
        c->FindReceptions(d->collectorRootPathHotSpot);
        // Counts only entries that have a picture, so {a, null, b} gives 2. InitItems reads the
        // result back as the room in the box.
        int objects = 0;
        for (const auto& s : pair.items) objects += s ? 1 : 0;
        c->objectifQuantity = objects;
        _collectors.emplace_back(c);
    }
}

void WorkshopTrier_GameManager::InitItems() {
    const WorkshopTrier_GameManager_Data* d = Datas();
    if (!_playable || !d) return;
    const engine::GameObject* itemTpl = d->itemTemplate->root.get();

    auto* root = engine::GameObject::create("Items Root", gameObject());
    root->transform()->localPosition = {0, 0, 0};
    _itemsRoot = root;
    _rootItems = root->transform();

    // What each box takes: its objects with a picture, no more than it has places for (the
    // base has cut objectifQuantity down to the places), so every object shown can be sorted.
    struct Planned {
        int box;
        int local;
        engine::Sprite* sprite;
    };
    // Planning comes before building because the grid needs the width of every object before the
    // first one can be placed.
    std::vector<Planned> planned;
    std::vector<float> widths;
    for (std::size_t i = 0; i < _collectors.size(); ++i) {
        Workshop_ItemCollectorMultiple* c = _collectors[i].get();
        const int category = _played[i];
        const auto& items = d->pieces[std::size_t(category)].items;
        // With room for 3 and four pictures, the fourth is logged and left out. An entry without a
        // picture uses up no room, as taken only grows when an object is planned. A box that is
        // gone has room 0, so it gets no objects.
        const int room = c ? c->objectifQuantity : 0;
        int taken = 0;
        for (std::size_t j = 0; j < items.size(); ++j) {
            if (!items[j]) {
                engine::log::error(Where() + ": data.pieces[" + std::to_string(category) + "].items[" + std::to_string(j) +
                                   "] has no picture; it is left out");
                continue;
            }
            if (taken >= room) {
                engine::log::error(Where() + ": data.pieces[" + std::to_string(category) + "].items[" + std::to_string(j) +
                                   "] has no place left in its box; it is left out");
                continue;
            }
            planned.push_back({int(i), int(j), items[j].get()});
            widths.push_back(items[j]->worldSize().x);
            ++taken;
        }
    }
    // Position k belongs to planned[k], because widths was filled in step with planned.
    _elementsPosition = Utils::DisplayGrid(widths, d->paddingBetweenItemsVertical, d->paddingBetweenItemsHorizontal,
                                           Utils::AreaSize(true) - d->marginHorizontal);

    engine::Ref<WorkshopTrier_GameManager> self(this);
    for (std::size_t k = 0; k < planned.size(); ++k) {
        const Planned& p = planned[k];
        engine::GameObject* copy = engine::instantiate(itemTpl, _elementsPosition[k], engine::Quat::identity(), root);
        auto* item = copy ? copy->getComponent<Workshop_ItemToCollect>() : nullptr;
        if (!item) continue;
        copy->setName("Item_" + p.sprite->name());
        item->id = p.box;
        // positionIndex runs over the whole board, while localIndex is the place in the category's
        // own array, empty entries included: in {a, null, b}, b has localIndex 2 although it is
        // the second object shown.
        item->positionIndex = int(k);
        item->localIndex = p.local;
        item->manager = this;
        item->SetObject(p.sprite, true, true, false);
        // The callback tests its reference to the manager first, so a release does nothing once
        // that reference is empty.
        item->callBackOnRealase.Add([self](Workshop_ItemToCollect* i) {
            if (self) self->OnItemRelease(i);
        });
        item->reoderable = false;  // a sorted object stays
        item->sortingLayerOnDrag = d->layerAboveImage;
        item->adjusteSortingOrder = d->adjusteSortingOrder;
        item->audioOnTouch = d->audioOnObjectTouch;
        item->audioOnReleaseDefault = d->audioOnObjectRelease;
        item->audioOnReleaseOnCollector = d->audioObjectReleaseOnCollector;
        _items.emplace_back(item);
    }
}

void WorkshopTrier_GameManager::AlignCamera() {
    const WorkshopTrier_GameManager_Data* d = Datas();
    const engine::Camera* cam = engine::Camera::main();
    // An orthographicSize of 5 gives about 13.33 units, more than the 10 units of visible height,
    // so what is raised by it starts out of view. It is set before the early return, so an empty
    // board has it too; without a camera it is 0.
    _positionAboveScreenToStay = 2 * (cam ? cam->orthographicSize : 0) * HORIZONTAL_RATIO;
    if (!_playable || !d) return;
    const engine::Vec3 top = Utils::CameraTopMiddle();
    // Heights are measured down from the top of the view: a top of 5, a marginVertical of 0.5 and
    // a positionVerticalItems of 6 give -1.5.
    Utils::AlignPosition(_elementsPosition, {top.x, top.y - d->marginVertical - d->positionVerticalItems, 0});
    Utils::AlignPosition(_positionsCollectors, {top.x, top.y - d->marginVertical - d->positionVerticalCollector, 0});
    // Boxes and objects land in random places.
    Moonfern::Tools::Extensions_IList::Shuffle(_positionsCollectors, *_rng);
    // Positions are shuffled, not boxes or objects, so ids, indices and the played list stay
    // valid. If {A, B, C} becomes {C, A, B}, whatever has positionIndex 0 now stands at C.
    Moonfern::Tools::Extensions_IList::Shuffle(_elementsPosition, *_rng);
    for (auto& c : _collectors)
        if (c && c->positionIndex >= 0 && c->positionIndex < int(_positionsCollectors.size()))
            c->transform()->setPosition(_positionsCollectors[std::size_t(c->positionIndex)]);
    for (auto& i : _items)
        if (i) i->transform()->setPosition(GetPosition(i->positionIndex));
}

// Needs the offset and the final positions from AlignCamera. The boxes rise together through their
// root, whose resting place is saved first because Intro_MoveIn returns it there; the objects are
// raised one by one because they come in one by one.
void WorkshopTrier_GameManager::Pre_Intro() {
    const engine::Vec3 up{0, _positionAboveScreenToStay, 0};
    if (_rootCollectors) {
        _boardOldTransform = _rootCollectors->position();
        _rootCollectors->setPosition(_boardOldTransform + up);
    }
    for (auto& i : _items)
        if (i) i->transform()->setPosition(GetPosition(i->positionIndex) + up);
}

// The intro time is cut into u + 2 equal shares: one for each object, two for the boxes. With 3
// seconds and 4 objects a share is 0.5, so objects set off at about 0, 0.5, 1 and 1.5 seconds, the
// boxes at 2, and the last second lets them arrive.
engine::Routine WorkshopTrier_GameManager::Intro_MoveIn() {
    const Workshop_Data& d = rawData ? *rawData : Defaults();
    const float intro = d.transition_workshop_intro;
    std::vector<int> waiting;
    for (std::size_t k = 0; k < _items.size(); ++k)
        if (_items[k] && !_items[k]->IsMatch()) waiting.push_back(int(k));
    const int u = int(waiting.size());
    const double start = engine::Time::time;
    co_await engine::NextFrame{};
    if (u > 0) {
        const double objectTime = double(intro) * u / (u + 2);
        for (int k = 0; k < u; ++k) {
            // Each start is reckoned from the beginning of the intro, not from the object before,
            // so late frames do not add up. When the moment has already passed, one frame is still
            // awaited, which keeps objects from setting off together.
            const double at = start + objectTime / u * k;
            if (at <= engine::Time::time) co_await engine::NextFrame{};
            else co_await engine::WaitSeconds(float(at - engine::Time::time));
            const int index = waiting[std::size_t(k)];
            // The board may have been cleared during the wait, so the index and the object are
            // checked again.
            if (index >= int(_items.size()) || !_items[std::size_t(index)]) continue;
            PlayAudioItemIn(index);
            _items[std::size_t(index)]->UpdatePosition(d.moveInSpeed, false);
        }
        co_await engine::WaitSeconds(intro / float(u + 2));
    }
    // The fallback record is not a WorkshopCollection_Data, so without a record the cast gives
    // null and no sound is played.
    if (const auto* t = dynamic_cast<const WorkshopCollection_Data*>(&d)) PlaySound(t->audioCollectorIn, Utils::CameraMiddle(), 1);
    // Started without being awaited: the move runs beside the wait below, and the intro time, not
    // the speed of the boxes, decides when play opens.
    if (_rootCollectors) startCoroutine(Utils::MoveToPositionSpecific(_rootCollectors.get(), _boardOldTransform, d.moveInSpeed));
    const double left = double(intro) - (engine::Time::time - start);
    if (left > 0) co_await engine::WaitSeconds(float(left));
    // Has to be set before the check below, since IsWorkshopWin answers false until then.
    _movedIn = true;
    Check_Win();  // only an empty board is already won here
}

bool WorkshopTrier_GameManager::IsWorkshopWin() {
    return _movedIn && WorkshopCollectionMultiple_GameManager::IsWorkshopWin();
}

// Starts the sound and the boxes' win interaction and ends without waiting for either. When no
// interaction is chosen, the boxes stay as they are.
engine::Routine WorkshopTrier_GameManager::Outro_Win() {
    const WorkshopTrier_GameManager_Data* d = Datas();
    if (!d) co_return;
    PlaySound(d->audioCollectorOut, Utils::CameraMiddle(), 1);
    const std::string& win = d->interactionTypeActivityWinCollector.value;
    for (auto& c : _collectors)
        if (c && c->_controller && !win.empty()) c->_controller->Play(win);
    co_return;
}

}  // namespace Moonfern::Wispwood::Workshop
