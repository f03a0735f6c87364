/*
 * Runs one jigsaw from building the board to moving it out. InitItemCollector copies the board and
 * gathers its places. InitItems then relies on that board and those places to choose the playable
 * pieces, shuffle them and hand out the waiting column. AlignCamera stores the travel distance
 * that Pre_Intro uses to lift the board and Outro_MoveOut to send it away. During play, each
 * release goes through OnPieceRelease to Check_Win, which either wins or refills the column;
 * _items, _receptions and _piecesLocation carry the state between these steps.
 */
#include "workshop/puzzle/workshop_puzzle_game_manager.h"

#include <map>

#include "engine/content.h"
#include "engine/log.h"
#include "engine/render/sprite_renderer.h"
#include "engine/time.h"
#include "services/extensions.h"
#include "services/random.h"
#include "toolkit/actions/interaction.h"
#include "workshop/puzzle/waiting_column.h"
#include "workshop/utils.h"

namespace Moonfern::Wispwood::Workshop {

WW_REGISTER(WorkshopPuzzle_GameManager, "Moonfern.Wispwood.Workshop.WorkshopPuzzle_GameManager",
            WorkshopCollection_GameManager)
WW_REGISTER_WORKSHOP_RECORD(WorkshopPuzzle_GameManager_Data, WorkshopCollectionMultiple_Data, WorkshopPuzzle_GameManager,
                            (Workshop_Data_Attribute{"Puzzle Workshop", true}))

void WorkshopPuzzle_GameManager_Data::visit(engine::Visitor& v) {
    WorkshopCollectionMultiple_Data::visit(v);
    WW_FIELD(v, puzzle);
    WW_FIELD(v, image);
    WW_FIELD(v, puzzlePiecePath);
    WW_FIELD(v, puzzleColliderPath);
    WW_FIELD(v, puzzleBackPath);
    WW_FIELD(v, puzzleCompleteFramePath);
    WW_FIELD(v, paddingBetweenItems);
    WW_FIELD(v, puzzleAlignX);
    WW_FIELD(v, piecesAlignX);
    WW_FIELD(v, piecesToDisplay);
    WW_FIELD(v, layerAboveImage);
}

namespace {
// Each placed piece draws in its own band of orders, above the pieces placed before it.
constexpr int SORTING_BAND = 10;
}  // namespace

std::string WorkshopPuzzle_GameManager::Where() const { return AssetLabel("Puzzle workshop"); }

// `field` is only the record field's name for the log. With no board the result is null and
// nothing is logged, so callers have to test the result in both cases.
engine::GameObject* WorkshopPuzzle_GameManager::BoardChild(const std::string& path, const char* field) const {
    engine::GameObject* board = Board();
    if (!board) return nullptr;
    engine::GameObject* child = board->find(path);
    if (!child) engine::log::error(Where() + ": data." + field + " \"" + path + "\" names nothing inside the board");
    return child;
}

// A record that cannot be played builds what it can; a board left with no piece to place
// counts as won once it has moved in, so the playlist goes on.
void WorkshopPuzzle_GameManager::InitializeWorkshop(std::shared_ptr<Workshop_Data> workshopData) {
    // Check_Win returns at once while this is set, so a check reached during building can neither
    // win nor deal from a half-built board.
    _building = true;
    WorkshopCollection_GameManager::InitializeWorkshop(std::move(workshopData));
    _building = false;
}

void WorkshopPuzzle_GameManager::UnLoad() {
    if (engine::GameObject* board = Board()) engine::destroy(board);
    // The waiting places are children of the manager, not of the board, so destroying the board
    // does not remove them. This has to come before _piecesLocation is reset, which forgets them.
    for (const auto& place : _piecesLocation._rawLocations)
        if (place.location) engine::destroy(place.location->gameObject());
    _piecesLocation = {};
    _rootCollectors.reset();
    _receptions.clear();
    _items.clear();
    _elementsPosition.clear();
    _piecesPlaced = 0;
}

void WorkshopPuzzle_GameManager::InitItemCollector() {
    _receptions.clear();
    const WorkshopPuzzle_GameManager_Data* d = Datas();
    // Null for a missing record as well as for one of another type; rawData tells the two apart in
    // the message.
    if (!d) {
        engine::log::error(Where() + ": the record is " + (rawData ? "a " + rawData->RecordType().name : std::string("missing")) +
                           ", not a WorkshopPuzzle_GameManager_Data; nothing to play");
        return;
    }
    const engine::GameObject* tpl = d->puzzle ? d->puzzle->root.get() : nullptr;
    if (!tpl) {
        engine::log::error(Where() + ": data.puzzle names no board template; nothing to play");
        return;
    }
    engine::GameObject* board = engine::instantiate(tpl, gameObject());
    if (!board) return;
    // Set before the lookup below, because BoardChild reaches the board through this reference.
    _rootCollectors = board->transform();
    engine::GameObject* places = BoardChild(d->puzzleColliderPath, "puzzleColliderPath");
    // The board stays without places. InitItems then finds no free place for its pieces and leaves
    // them all out.
    if (!places) return;
    for (Workshop_ItemCollector* c : places->getComponentsInChildren<Workshop_ItemCollector>(true)) {
        c->manager = this;
        _receptions.emplace_back(c);
    }
}

// Needs _receptions and the board from InitItemCollector. Pieces are not created here: they
// already sit inside the copied board, so they go away with it.
void WorkshopPuzzle_GameManager::InitItems() {
    _items.clear();
    _elementsPosition.clear();
    _piecesLocation = {};
    _piecesPlaced = 0;
    const WorkshopPuzzle_GameManager_Data* d = Datas();
    if (!d || !Board()) return;
    engine::GameObject* piecesRoot = BoardChild(d->puzzlePiecePath, "puzzlePiecePath");
    if (!piecesRoot) return;

    // A piece needs a place of its own id; one without could never be placed and the
    // puzzle never won, so it is left out.
    std::map<int, int> freePlaces;
    // Places are counted per id, as several may share one. With two places of id 4 and three
    // pieces of id 4, the first two pieces are kept and the third is left out.
    for (const auto& c : _receptions)
        if (c) ++freePlaces[c->id];
    for (Workshop_ItemToCollect* piece : piecesRoot->getComponentsInChildren<Workshop_ItemToCollect>(true)) {
        // An id that no place carries is inserted here with a count of 0, so it fails the same
        // test as an id whose places are used up.
        if (freePlaces[piece->id] <= 0) {
            engine::log::error(Where() + ": piece \"" + piece->gameObject()->name() + "\" (id " + std::to_string(piece->id) +
                               ") has no place of its id left on the board; it is left out");
            piece->gameObject()->setActive(false);
            continue;
        }
        --freePlaces[piece->id];
        _items.emplace_back(piece);
    }
    if (_items.empty()) {
        engine::log::error(Where() + ": no piece can be placed; nothing to play");
        return;
    }
    if (!d->image) engine::log::error(Where() + ": data.image names no picture; the pieces show none");

    int shown = d->piecesToDisplay;
    if (shown <= 0) {
        engine::log::error(Where() + ": data.piecesToDisplay is " + std::to_string(shown) + "; one piece waits at a time");
        shown = 1;
    }
    // No more places than pieces: 3 asked for with 2 pieces gives 2 places.
    shown = std::min(shown, int(_items.size()));
    WaitingColumn::MakePlaces(*this, _piecesLocation, shown, d->paddingBetweenItems, d->piecesAlignX);

    engine::Ref<WorkshopPuzzle_GameManager> self(this);
    for (const auto& ref : _items) {
        Workshop_ItemToCollect* piece = ref.get();
        piece->manager = this;
        // -1 until PreparreNextRow gives the piece a waiting place and the index of its position.
        piece->positionIndex = -1;
        piece->SetObject(d->image.get(), false, false, false);
        piece->callBackOnRealase.Add([self](Workshop_ItemToCollect* p) {
            if (self) self->OnPieceRelease(p);
        });
        piece->sortingLayerOnDrag = d->layerAboveImage;
    }
    // From the shared generator, so a seeded run deals the same column.
    Moonfern::Tools::Random rng(Moonfern::Tools::Random::Shared().Next());
    // The column is filled in list order, so this shuffle decides which pieces come first. It has
    // to precede the first PreparreNextRow.
    Moonfern::Tools::Extensions_IList::Shuffle(_items, rng);
    PreparreNextRow();
}

void WorkshopPuzzle_GameManager::PreparreNextRow() {
    WaitingColumn::PreparreNextRow(_piecesLocation, _items, _elementsPosition);
}

// Runs after InitItems, since parking the pieces needs both _items and the positions of the
// column.
void WorkshopPuzzle_GameManager::AlignCamera() {
    const WorkshopPuzzle_GameManager_Data* d = Datas();
    _positionAboveScreenToStay = WaitingColumn::PlaceBoard(Board(), d ? d->puzzleAlignX : 0, _items, _elementsPosition);
}

void WorkshopPuzzle_GameManager::Pre_Intro() {
    // Keeps the resting position, which Intro_MoveIn uses as the target of the board's move.
    if (Board()) _boardOldTransform = WaitingColumn::LiftBoard(Board(), _positionAboveScreenToStay);
}

void WorkshopPuzzle_GameManager::PlayPieceIn(Workshop_ItemToCollect* piece, int index) {
    const WorkshopCollection_Data* d = CollectionData();
    if (!d || !piece) return;
    PlaySound(d->audioItemIn, piece->transform()->position(),
              ProgressPitch(index, int(_items.size()), d->pitchAudioItemInMin, d->pitchAudioItemInMax));
}

engine::Routine WorkshopPuzzle_GameManager::Intro_MoveIn() {
    // Stands in when there is no record. As a local of the coroutine it outlives the waits, so a
    // reference to it stays valid.
    const Workshop_Data defaults;
    const Workshop_Data& d = rawData ? *rawData : defaults;
    const double start = engine::Time::time;
    std::vector<engine::Ref<Workshop_ItemToCollect>> dealt;
    for (const auto& p : _items)
        if (WaitingColumn::HasPlace(_piecesLocation, p.get())) dealt.push_back(p);
    const int n = int(dealt.size());
    // Pitch indices run over all the pieces and the dealt ones take the last of them: 10 pieces
    // with 3 dealt gives 7, 8 and 9.
    const int waiting = int(_items.size()) - n;
    // The intro is cut into n + 1 slices. With 2 s and 3 pieces, deal is 1.5 and the pieces are
    // due 0, 0.5 and 1 s after the start. With no piece, deal is 0, the wait below takes the whole
    // intro and the loop is skipped.
    const double deal = double(d.transition_workshop_intro) * n / (n + 1);
    co_await engine::NextFrame{};
    // Started on its own rather than awaited, so pieces are dealt while the board is still moving.
    if (engine::GameObject* board = Board())
        startCoroutine(Utils::MoveToPositionSpecific(board->transform(), _boardOldTransform, d.moveInSpeed));
    co_await engine::WaitSeconds(d.transition_workshop_intro / (n + 1));
    for (int k = 0; k < n; ++k) {
        co_await WaitingColumn::WaitUntil(start + deal / n * k);
        Workshop_ItemToCollect* piece = dealt[std::size_t(k)].get();
        if (!piece) continue;
        // Rising pitch from piece to piece, heard where the piece comes in.
        PlayPieceIn(piece, waiting + k);
        piece->UpdatePosition(d.moveInSpeed, false);
    }
    // Fills up the rest of the intro time, if the dealing took less.
    const double left = double(d.transition_workshop_intro) - (engine::Time::time - start);
    if (left > 0) co_await engine::WaitSeconds(left);
    // The win is tested first because Check_Win would otherwise go on to deal another row when a
    // place is free.
    if (IsWorkshopWin()) Check_Win();  // nothing to place: on to the next workshop
}

void WorkshopPuzzle_GameManager::OnPieceRelease(Workshop_ItemToCollect* piece) {
    if (!piece) return;
    // An index into _receptions, negative when no place fits; the piece then goes back.
    const int k = FindCollectorAbove(piece);
    if (k < 0) {
        piece->GoBackToPositionWrong(false);
        return;
    }
    // The order matters. The piece is matched before its waiting place is freed, or
    // PreparreNextRow could give the place back to it, and the place is freed before Check_Win
    // looks for a free one.
    piece->MatchWithCollector(_receptions[std::size_t(k)].get(), true);
    _piecesLocation.Free(piece);
    // The first three placed pieces get 0, 10 and 20.
    piece->ForceSortingOrder(_piecesPlaced);
    _piecesPlaced += SORTING_BAND;
    Check_Win();
}

void WorkshopPuzzle_GameManager::Check_Win() {
    if (_building || _isAlreadyWin) return;
    if (IsWorkshopWin()) {
        Win();
        return;
    }
    // With the column full there is nothing to refill.
    if (!_piecesLocation.isLocationAvalaible()) return;
    PreparreNextRow();
    const WorkshopPuzzle_GameManager_Data* d = Datas();
    const float speed = 2 * (d ? d->moveOutSpeed : Workshop_Data{}.moveOutSpeed);
    engine::Ref<WorkshopPuzzle_GameManager> self(this);
    // The list is passed by value, but the places by pointer, so the routine works on the live
    // _piecesLocation. The `true` leaves out a piece the child is holding, so it is not pulled
    // away.
    startCoroutine(WaitingColumn::NextRow(_items, &_piecesLocation, speed, true, [self](Workshop_ItemToCollect* p) {
        const WorkshopCollection_Data* cd = self ? self->CollectionData() : nullptr;
        if (cd) self->PlaySound(cd->audioItemIn, p->transform()->position(), 1);
    }));
}

// Swaps the pieces for one whole picture. There is no wait in between, so all the changes happen
// in the same step.
engine::Routine WorkshopPuzzle_GameManager::Outro_Win() {
    const WorkshopPuzzle_GameManager_Data* d = Datas();
    engine::GameObject* board = Board();
    if (!d || !board) co_return;
    // Looked up directly rather than through BoardChild: a board without a frame or back is
    // accepted and logs nothing.
    if (engine::GameObject* frame = board->find(d->puzzleCompleteFramePath)) frame->setActive(true);
    if (engine::GameObject* back = board->find(d->puzzleBackPath)) back->setActive(false);
    for (const auto& p : _items)
        if (p) p->gameObject()->setActive(false);
    if (engine::GameObject* places = board->find(d->puzzleColliderPath); places && d->image) {
        // A child of the places, so it leaves with the board and is destroyed with it in UnLoad.
        auto* whole = engine::GameObject::create("CompletePicture", places);
        auto* r = whole->addComponent<engine::SpriteRenderer>();
        r->sprite = d->image;
        // Above the places it covers.
        for (const auto& c : _receptions)
            if (c && c->_renderer) {
                r->sortingLayerName = c->_renderer->sortingLayerName;
                // Ends above the highest place: orders 2, 5 and 3 raise it to at least 6.
                r->sortingOrder = std::max(r->sortingOrder, c->_renderer->sortingOrder + 1);
            }
    }
    if (auto* c = board->getComponent<Moonfern::Tools::InteractionController>()) c->Play();
}

engine::Routine WorkshopPuzzle_GameManager::Outro_MoveOut() {
    const Workshop_Data defaults;
    const Workshop_Data& d = rawData ? *rawData : defaults;
    engine::GameObject* board = Board();
    if (const WorkshopCollection_Data* cd = CollectionData(); cd && board)
        PlaySound(cd->audioCollectorOut, board->transform()->position(), 1);
    // The same distance the board was lifted by in Pre_Intro, now travelled downwards.
    co_await WaitingColumn::MoveBoardOut(board ? board->transform() : nullptr, _positionAboveScreenToStay, d.moveOutSpeed,
                                         d.transition_workshop_outro);
}

}  // namespace Moonfern::Wispwood::Workshop
