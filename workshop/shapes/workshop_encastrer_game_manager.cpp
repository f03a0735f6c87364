/*
 * Runs one shape-fitting round from building the board to moving it out. InitItemCollector copies
 * the board and gives each outline the index of its name in the record. InitItems then makes a
 * shape for each entry that has an outline, fits those beyond the wanted quantity and hands out
 * waiting places to the rest. AlignCamera stores the distance used by both Pre_Intro and
 * Outro_MoveOut. In play, OnShapeRelease fits a shape, frees its waiting place and calls
 * Check_Win, which wins or refills the column.
 */
#include "workshop/shapes/workshop_encastrer_game_manager.h"

#include <algorithm>

#include "engine/content.h"
#include "engine/log.h"
#include "engine/time.h"
#include "services/extensions.h"
#include "services/random.h"
#include "toolkit/actions/interaction.h"
#include "workshop/puzzle/waiting_column.h"
#include "workshop/utils.h"

namespace Moonfern::Wispwood::Workshop {

WW_REGISTER(WorkshopEncastrer_GameManager, "Moonfern.Wispwood.Workshop.WorkshopEncastrer_GameManager",
            WorkshopCollection_GameManager)
WW_REGISTER_WORKSHOP_RECORD(WorkshopEncastrer_GameManager_Data, WorkshopCollection_Data, WorkshopEncastrer_GameManager,
                            (Workshop_Data_Attribute{"Encastrer Workshop", true}))

void Pieces::visit(engine::Visitor& v) {
    WW_FIELD(v, name);
    WW_FIELD(v, sprite);
}

void WorkshopEncastrer_GameManager_Data::visit(engine::Visitor& v) {
    WorkshopCollection_Data::visit(v);
    WW_FIELD(v, puzzle);
    WW_FIELD(v, puzzleRootAreas);
    WW_FIELD(v, piece);
    WW_FIELD(v, pieces);
    WW_FIELD(v, paddingBetweenItems);
    WW_FIELD(v, puzzleAlignX);
    WW_FIELD(v, piecesAlignX);
    WW_FIELD(v, piecesToDisplay);
    WW_FIELD(v, layerAboveImage);
    WW_FIELD(v, quantity);
}

namespace {
// The board settles this long before the first shape is dealt.
constexpr float BOARD_SETTLE = 0.2f;
}  // namespace

std::string WorkshopEncastrer_GameManager::Where() const { return AssetLabel("Shape-fitting workshop"); }

// A record that cannot be played builds what it can; a board left with no shape to fit
// counts as won once it has moved in, so the playlist goes on.
void WorkshopEncastrer_GameManager::InitializeWorkshop(std::shared_ptr<Workshop_Data> workshopData) {
    // Shapes that start fitted are matched during this call. Check_Win does nothing while the flag
    // is set, so no win or new row can start before the building is done.
    _building = true;
    WorkshopCollection_GameManager::InitializeWorkshop(std::move(workshopData));
    _building = false;
}

void WorkshopEncastrer_GameManager::UnLoad() {
    if (engine::GameObject* board = Board()) engine::destroy(board);
    // The shapes are made under ItemRoot, which hangs from the manager and not from the board, so
    // it needs its own destroy. The same goes for the waiting places below.
    if (_rootItems) engine::destroy(_rootItems->gameObject());
    for (const auto& place : _piecesLocation._rawLocations)
        if (place.location) engine::destroy(place.location->gameObject());
    _piecesLocation = {};
    _rootCollectors.reset();
    _rootItems.reset();
    _receptions.clear();
    _items.clear();
    _elementsPosition.clear();
    _dealt.clear();
}

// Compares exact object names and returns the first match, so of two outlines with one name only
// the first is found here. InitItems uses it both to drop shapes and to pair them.
Workshop_ItemCollector* WorkshopEncastrer_GameManager::Outline(const std::string& name) const {
    for (const auto& c : _receptions)
        if (c && c->gameObject()->name() == name) return c.get();
    return nullptr;
}

void WorkshopEncastrer_GameManager::InitItemCollector() {
    _receptions.clear();
    const WorkshopEncastrer_GameManager_Data* d = Datas();
    if (!d) {
        engine::log::error(Where() + ": the record is " + (rawData ? "a " + rawData->RecordType().name : std::string("missing")) +
                           ", not a WorkshopEncastrer_GameManager_Data; nothing to play");
        return;
    }
    const engine::GameObject* tpl = d->puzzle ? d->puzzle->root.get() : nullptr;
    if (!tpl) {
        engine::log::error(Where() + ": data.puzzle names no board template; nothing to play");
        return;
    }
    engine::GameObject* board = engine::instantiate(tpl, gameObject());
    if (!board) return;
    // Set as soon as the copy exists, so UnLoad can destroy the board even when the outlines are
    // not found below.
    _rootCollectors = board->transform();
    engine::GameObject* areas = board->find(d->puzzleRootAreas);
    if (!areas) {
        engine::log::error(Where() + ": data.puzzleRootAreas \"" + d->puzzleRootAreas +
                           "\" names nothing inside the board; nothing to play");
        return;
    }
    // Ids are indices in the record's own order, taken before any shuffle.
    for (engine::GameObject* area : areas->children()) {
        // Outlines in the template may come without a collector; one is added then. Only direct
        // children of the area root are taken.
        auto* c = area->getComponent<Workshop_ItemCollector>();
        if (!c) c = area->addComponent<Workshop_ItemCollector>();
        c->SetSize();
        c->manager = this;
        const auto it = std::find_if(d->pieces.begin(), d->pieces.end(), [&](const Pieces& p) { return p.name == area->name(); });
        // The position of the first entry with this name: with entries star, moon and sun, the
        // outline "sun" gets 2, and an unknown name gets -1. No shape ever carries -1, because
        // shapes copy the id of an outline whose name is in the record.
        c->id = it == d->pieces.end() ? -1 : int(it - d->pieces.begin());
        if (c->id < 0)
            engine::log::warning(Where() + ": outline \"" + area->name() + "\" matches no entry of data.pieces; it stays empty");
        _receptions.emplace_back(c);
    }
}

// Needs the board and outlines from InitItemCollector. The order inside matters too: shapes that
// start fitted are matched before the waiting places are handed out, so they take none.
void WorkshopEncastrer_GameManager::InitItems() {
    _items.clear();
    _elementsPosition.clear();
    _piecesLocation = {};
    _dealt.clear();
    const WorkshopEncastrer_GameManager_Data* d = Datas();
    if (!d || !Board()) return;
    const engine::GameObject* tpl = d->piece ? d->piece->root.get() : nullptr;
    // Checked once here, before ItemRoot is created, so a bad template leaves no empty object
    // behind.
    if (!tpl || !tpl->getComponent<Workshop_ItemToCollect>()) {
        engine::log::error(Where() + ": data.piece " + (tpl ? "has no Workshop_ItemToCollect" : "names no shape template") +
                           "; nothing to play");
        return;
    }
    auto* root = engine::GameObject::create("ItemRoot", gameObject());
    _rootItems = root->transform();

    // A copy: the record's own array is shared by every play of it.
    std::vector<Pieces> shuffled = d->pieces;
    // One generator serves both shuffles below, so a single draw from the shared one settles the
    // whole deal.
    Moonfern::Tools::Random rng(Moonfern::Tools::Random::Shared().Next());
    // Decides which shapes the child fits and which start fitted, since the split further down
    // goes by position in this order.
    Moonfern::Tools::Extensions_IList::Shuffle(shuffled, rng);
    // A shape with no outline of its name could never be fitted: it is left out.
    for (const Pieces& p : shuffled) {
        if (!Outline(p.name)) {
            engine::log::error(Where() + ": shape \"" + p.name + "\" has no outline of that name on the board; it is left out");
            continue;
        }
        // Holds only shapes that have an outline, so the quantity below is measured against what
        // can be played.
        _dealt.push_back(p);
    }
    int quantity = d->quantity;
    if (quantity < 0 || quantity > int(_dealt.size())) {
        // With 5 playable shapes, a quantity of 8 becomes 5 and one of -1 becomes 0.
        const int clamped = std::clamp(quantity, 0, int(_dealt.size()));
        engine::log::error(Where() + ": data.quantity is " + std::to_string(quantity) + " but " +
                           std::to_string(_dealt.size()) + " shapes can be played; the child fits " + std::to_string(clamped));
        quantity = clamped;
    }
    if (quantity == 0) engine::log::warning(Where() + ": every shape starts fitted; nothing to play");

    int shown = d->piecesToDisplay;
    if (shown <= 0 && quantity > 0) {
        engine::log::error(Where() + ": data.piecesToDisplay is " + std::to_string(shown) + "; one shape waits at a time");
        shown = 1;
    }
    // No more places than shapes to fit: 3 asked for with a quantity of 2 gives 2 places, and a
    // quantity of 0 gives none.
    shown = std::clamp(shown, 0, quantity);
    WaitingColumn::MakePlaces(*this, _piecesLocation, shown, d->paddingBetweenItems, d->piecesAlignX);

    engine::Ref<WorkshopEncastrer_GameManager> self(this);
    for (std::size_t i = 0; i < _dealt.size(); ++i) {
        const Pieces& p = _dealt[i];
        Workshop_ItemCollector* outline = Outline(p.name);
        engine::GameObject* copy = engine::instantiate(tpl, root);
        auto* shape = copy ? copy->getComponent<Workshop_ItemToCollect>() : nullptr;
        if (!shape) continue;
        copy->setName("Item_" + p.name);
        // Taken from the outline rather than from i, which is a position in the shuffled order and
        // not in the record.
        shape->id = outline->id;
        shape->positionIndex = -1;
        shape->SetObject(p.sprite.get(), true, true, false);
        shape->callBackOnRealase.Add([self](Workshop_ItemToCollect* s) {
            if (self) self->OnShapeRelease(s);
        });
        shape->manager = this;
        shape->sortingLayerOnDrag = d->layerAboveImage;
        // With a quantity of 3 out of 5, shapes 0 to 2 are left to the child and shapes 3 and 4
        // start in their outlines.
        if (int(i) >= quantity) shape->MatchWithCollector(outline, false);
        _items.emplace_back(shape);
    }
    // A second shuffle, so the order in which shapes come to the column differs from the dealt
    // order kept in _dealt.
    Moonfern::Tools::Extensions_IList::Shuffle(_items, rng);
    PreparreNextRow();
}

void WorkshopEncastrer_GameManager::PreparreNextRow() {
    WaitingColumn::PreparreNextRow(_piecesLocation, _items, _elementsPosition);
}

// Runs after InitItems, as it parks the unfitted shapes using the column's positions.
void WorkshopEncastrer_GameManager::AlignCamera() {
    const WorkshopEncastrer_GameManager_Data* d = Datas();
    _positionAboveScreenToStay = WaitingColumn::PlaceBoard(Board(), d ? d->puzzleAlignX : 0, _items, _elementsPosition);
}

// Keeps the resting position as the target for Intro_MoveIn. Without a board there is nothing to
// lift.
void WorkshopEncastrer_GameManager::Pre_Intro() {
    if (Board()) _boardOldTransform = WaitingColumn::LiftBoard(Board(), _positionAboveScreenToStay);
}

engine::Routine WorkshopEncastrer_GameManager::Intro_MoveIn() {
    const Workshop_Data defaults;
    const Workshop_Data& d = rawData ? *rawData : defaults;
    const double start = engine::Time::time;
    co_await engine::NextFrame{};
    // Not awaited: the board goes on moving while the sound plays and the shapes are dealt.
    if (engine::GameObject* board = Board())
        startCoroutine(Utils::MoveToPositionSpecific(board->transform(), _boardOldTransform, d.moveInSpeed));
    if (const WorkshopCollection_Data* cd = CollectionData()) PlaySound(cd->audioCollectorIn, Utils::CameraMiddle(), 1);
    co_await engine::WaitSeconds(BOARD_SETTLE);

    std::vector<engine::Ref<Workshop_ItemToCollect>> dealt;
    for (const auto& s : _items)
        if (WaitingColumn::HasPlace(_piecesLocation, s.get())) dealt.push_back(s);
    const int n = int(dealt.size());
    // Shapes without a waiting place, including those already fitted, count first for the pitch: 5
    // shapes with 2 dealt gives indices 3 and 4.
    const int waiting = int(_items.size()) - n;
    if (n > 0) {
        // Shares out what is left of the intro: 2 s with 0.2 s gone and 3 shapes gives 0.6 s each.
        // When the time is already used up the interval is 0 and the shapes leave a frame apart.
        const double interval = std::max(0.0, double(d.transition_workshop_intro) - (engine::Time::time - start)) / n;
        const double clock = engine::Time::time;
        for (int k = 0; k < n; ++k) {
            // The last shape does not wait for its interval but leaves one frame after the one
            // before. With 3 shapes and 0.6 s, they set off at about 0, 0.6 and 0.6 s.
            if (k == n - 1) co_await engine::NextFrame{};
            else co_await WaitingColumn::WaitUntil(clock + interval * k);
            Workshop_ItemToCollect* shape = dealt[std::size_t(k)].get();
            if (!shape) continue;
            PlayAudioItemIn(waiting + k);
            shape->UpdatePosition(d.moveInSpeed, false);
        }
        // Until the last shape dealt has reached its place.
        if (Workshop_ItemToCollect* last = dealt.back().get(); last && d.moveInSpeed > 0) {
            // Distance still to go divided by speed: 6 units at speed 12 waits 0.5 s. The test for
            // a positive speed above keeps this from dividing by zero.
            const float away = (last->transform()->position() - GetPosition(last->positionIndex)).length();
            co_await engine::WaitSeconds(away / d.moveInSpeed);
        }
    }
    // Tested before the call because Check_Win deals another row when the round is not won and a
    // place is free.
    if (IsWorkshopWin()) Check_Win();  // nothing to fit: on to the next workshop
}

void WorkshopEncastrer_GameManager::OnShapeRelease(Workshop_ItemToCollect* shape) {
    if (!shape) return;
    const int k = FindCollectorAbove(shape);
    if (k < 0) {
        shape->GoBackToPositionWrong(false);
        return;
    }
    // Fitted first, then freed: an unfitted shape without a place could be handed the same place
    // again by PreparreNextRow. Check_Win comes last because it needs the freed place to refill
    // the column.
    shape->MatchWithCollector(_receptions[std::size_t(k)].get(), true);
    _piecesLocation.Free(shape);
    Check_Win();
}

void WorkshopEncastrer_GameManager::Check_Win() {
    // After a win, later calls stop here, so Win is not started twice.
    if (_building || _isAlreadyWin) return;
    if (IsWorkshopWin()) {
        Win();
        return;
    }
    // No free place means the column is full and no shape has to come in.
    if (!_piecesLocation.isLocationAvalaible()) return;
    PreparreNextRow();
    const float speed = rawData ? rawData->moveInSpeed : Workshop_Data{}.moveInSpeed;
    engine::Ref<WorkshopEncastrer_GameManager> self(this);
    // The places go in by pointer, so the routine sees later changes to them, while the list of
    // shapes is a copy made now.
    startCoroutine(WaitingColumn::NextRow(_items, &_piecesLocation, speed, false, [self](Workshop_ItemToCollect* s) {
        const WorkshopCollection_Data* cd = self ? self->CollectionData() : nullptr;
        if (cd) self->PlaySound(cd->audioItemIn, s->transform()->position(), 1);
    }));
}

engine::Routine WorkshopEncastrer_GameManager::Outro_Win() {
    if (engine::GameObject* board = Board())
        if (auto* c = board->getComponent<Moonfern::Tools::InteractionController>()) c->Play();
    // Makes the function a coroutine, as the routine type requires; it ends without waiting for
    // the interaction it started.
    co_return;
}

engine::Routine WorkshopEncastrer_GameManager::Outro_MoveOut() {
    const Workshop_Data defaults;
    const Workshop_Data& d = rawData ? *rawData : defaults;
    PlayAudioCollectorOut(1);
    engine::GameObject* board = Board();
    // The distance is the one AlignCamera stored. The routine also waits out the rest of the outro
    // time once the board has moved.
    co_await WaitingColumn::MoveBoardOut(board ? board->transform() : nullptr, _positionAboveScreenToStay, d.moveOutSpeed,
                                         d.transition_workshop_outro);
}

}  // namespace Moonfern::Wispwood::Workshop
