/*
 * Lays out a shuffled grid of card pairs from a record, deals the cards into view, judges the ones
 * the child turns up and sends them off at the end. InitializeWorkshop fills _cards and
 * _elementsPosition, which share one index, so it has to run before Pre_Intro lifts the cards and
 * Intro_MoveIn sends them down. Presses arrive in OnCardPress, which remembers the first open card
 * in indexCardUp and hands the second to PairRoutine for the timed part. Two cards match when
 * their ids are equal; an id of -1 then marks them as found for presses, pitch and the win test.
 */
#include "workshop/memory/workshop_memory_game_manager.h"

#include <algorithm>

#include "engine/content.h"
#include "engine/log.h"
#include "engine/physics/collider2d.h"
#include "engine/render/camera.h"
#include "engine/time.h"
#include "services/extensions.h"
#include "services/random.h"
#include "workshop/utils.h"
#include "workshop/workshop_asset.h"
#include "workshop/workshop_player.h"

namespace Moonfern::Wispwood::Workshop {

WW_REGISTER(WorkshopMemory_GameManager, "Moonfern.Wispwood.Workshop.WorkshopMemory_GameManager", WorkshopCard_GameManager)
WW_REGISTER_WORKSHOP_RECORD(WorkshopMemory_GameManager_Data, WorkshopCard_Data, WorkshopMemory_GameManager,
                            (Workshop_Data_Attribute{"Memory Workshop", true}))

void Vector2Int::visit(engine::Visitor& v) {
    WW_FIELD(v, x);
    WW_FIELD(v, y);
}

void WorkshopMemory_GameManager_Data::visit(engine::Visitor& v) {
    // The card template, the padding and the recto background colour used below live in the base
    // record, hence the call to its visit before the fields added here.
    WorkshopCard_Data::visit(v);
    WW_FIELD(v, cardBackgroundColorVerso);
    WW_FIELD(v, cardForegroundColorRecto);
    WW_FIELD(v, cardForegroundColorVerso);
    WW_FIELD(v, delayCardFlip);
    WW_FIELD(v, delayCardPairResult);
    WW_FIELD(v, delayBeforeUnlockInput);
    WW_FIELD(v, pairs);
    WW_FIELD(v, cardsQuantity);
    WW_FIELD(v, cardMatchPitchMin);
    WW_FIELD(v, cardMatchPitchMax);
}

namespace {
// The horizontal extent of a board is always 4/3 of the vertical one.
constexpr float HORIZONTAL_RATIO = 1.3333334f;
// Cards wait this far above the top edge of the view before they are dealt.
constexpr float DEAL_HEIGHT_ABOVE_VIEW = 2;
}  // namespace

std::string WorkshopMemory_GameManager::Where() const { return AssetLabel("Memory workshop"); }

// A record that cannot fill its grid is cut down to what it can play, so the child still
// gets a game: an odd card count leaves the last card out; fewer pictures than pairs plays
// only as many pairs as there are pictures, on a grid of the same width (or narrower, when
// fewer cards than columns remain) with as many rows as those cards need. A record with
// no card template, no grid or no picture builds an empty board, which counts as won as
// soon as it has moved in, so the playlist goes on to the next workshop.
void WorkshopMemory_GameManager::InitializeWorkshop(std::shared_ptr<Workshop_Data> workshopData) {
    // The record is moved into the base here, so workshopData is empty from now on and the code
    // below reads it through Datas() and rawData.
    WorkshopCard_GameManager::InitializeWorkshop(std::move(workshopData));
    // Reset before the checks, so that each early return below leaves an empty board and not the
    // cards of an earlier record.
    _cards.clear();
    _elementsPosition.clear();
    indexCardUp = -1;
    _grid = {};

    const WorkshopMemory_GameManager_Data* d = Datas();
    if (!d) {
        engine::log::error(Where() + ": the record is " + (rawData ? "a " + rawData->RecordType().name : std::string("missing")) +
                           ", not a WorkshopMemory_GameManager_Data; nothing to play");
        return;
    }
    const engine::GameObject* tpl = d->card ? d->card->root.get() : nullptr;
    if (!tpl || !tpl->getComponent<Workshop_Card>()) {
        engine::log::error(Where() + ": data.card " + (tpl ? "has no Workshop_Card" : "names no card template") +
                           "; nothing to play");
        return;
    }
    const int columns = d->cardsQuantity.x, rows = d->cardsQuantity.y;
    if (columns <= 0 || rows <= 0) {
        engine::log::error(Where() + ": data.cardsQuantity is " + std::to_string(columns) + " x " + std::to_string(rows) +
                           "; nothing to play");
        return;
    }
    const int asked = columns * rows;
    int pairCount = asked / 2;
    if (asked % 2 != 0)
        engine::log::error(Where() + ": data.cardsQuantity " + std::to_string(columns) + " x " + std::to_string(rows) +
                           " makes an odd number of cards (" + std::to_string(asked) + "); the last card is left out");
    const int pictures = int(d->pairs.size());
    if (pictures < pairCount) {
        engine::log::error(Where() + ": data.pairs holds " + std::to_string(pictures) + " pictures for " +
                           std::to_string(pairCount) + " pairs; only " + std::to_string(pictures) + " pairs are played");
        pairCount = pictures;
    }
    const int n = pairCount * 2;
    if (n == 0) {
        engine::log::error(Where() + ": no pair of cards can be made; nothing to play");
        return;
    }
    // Rounds the row count up, so the last row may be short. With 4 columns and 5 pairs, n is 10
    // and y is (10 + 3) / 4 = 3, the last row holding 2 cards. With a single pair, n is 2 and the
    // grid shrinks to 2 x 1.
    _grid.x = std::min(columns, n);
    _grid.y = (n + _grid.x - 1) / _grid.x;

    engine::Vec2 colliderSize{1, 1};
    if (auto* box = tpl->getComponent<engine::BoxCollider2D>()) colliderSize = box->size;
    else engine::log::warning(Where() + ": the card template has no box collider; cards are taken as 1 x 1");
    const engine::Vec3 scale = tpl->transform()->localScale;
    // The size on the board is the collider times the template's own scale: a 2 x 3 box at scale
    // 0.5 takes 1 x 1.5 units. Slot spacing and the exit distance both build on it.
    _cardSize = {colliderSize.x * scale.x, colliderSize.y * scale.y};
    const engine::Camera* cam = engine::Camera::main();
    const float ortho = cam ? cam->orthographicSize : 0;
    // How far Outro_MoveOut sends each card down from where it lies. With an orthographicSize of 5
    // and a card 2 high this is 13.33 + 1 + 1 = 15.33 units.
    _positionAboveScreenForCardToStay = 2 * ortho * HORIZONTAL_RATIO + _cardSize.y * 0.5f + 1;

    // The pair numbers twice over, shuffled from the shared generator so a seeded run deals
    // the same board.
    std::vector<int> ids;
    // Each number from 0 to pairCount - 1 goes in twice, so a picture in play gets exactly two
    // cards: three pairs give 0 1 2 0 1 2 before the shuffle.
    ids.reserve(std::size_t(n));
    for (int round = 0; round < 2; ++round)
        for (int k = 0; k < pairCount; ++k) ids.push_back(k);
    Moonfern::Tools::Random rng(Moonfern::Tools::Random::Shared().Next());
    Moonfern::Tools::Extensions_IList::Shuffle(ids, rng);

    auto* root = engine::GameObject::create("Root", gameObject());
    root->transform()->localPosition = {0, 0, 0};
    _root = root;
    _cards.resize(std::size_t(n));
    _elementsPosition.resize(std::size_t(n));
    engine::Ref<WorkshopMemory_GameManager> self(this);
    for (int i = 0; i < _grid.y; ++i) {
        for (int j = 0; j < _grid.x; ++j) {
            // Slots are numbered along the row, then row by row. On a 4 x 3 grid with 10 cards,
            // the last row stops at column 2, where m reaches 10.
            const int m = j + i * _grid.x;
            if (m >= n) break;
            const engine::Vec3 at{(_cardSize.x + d->padding) * float(j), (_cardSize.y + d->padding) * float(i), 0};
            _elementsPosition[std::size_t(m)] = at;
            engine::GameObject* copy = engine::instantiate(tpl, at, engine::Quat::identity(), root);
            Workshop_Card* card = copy ? copy->getComponent<Workshop_Card>() : nullptr;
            // A failed copy leaves a null entry at its index. The others keep their numbers, which
            // is why the loops over the cards test each one before using it.
            if (!card) continue;
            copy->setName("Card_" + std::to_string(m));
            _cards[std::size_t(m)] = card;
            card->positionIndex = m;
            card->id = ids[std::size_t(m)];
            // The id doubles as the index of the picture. It stays in range because pairCount was
            // cut to the number of pictures above.
            card->SetObject(d->pairs[std::size_t(card->id)].get());
            card->manager = this;
            card->lockOnAxies = Workshop_Card::EOrientationLock::nonMoveable;
            card->SetBackgroundColor(d->cardBackgroundColorRecto, d->cardBackgroundColorVerso);
            card->SetForegroundColor(d->cardForegroundColorRecto, d->cardForegroundColorVerso);
            // The callback holds a Ref to the manager and tests it on each touch, so a card that
            // outlives the manager calls nothing.
            card->callBackOnTouch.Add([self](Workshop_Card* c) {
                if (self) self->OnCardPress(c);
            });
            card->noRelease = true;
            card->ForceVersoSide();
        }
    }
    AlignCamera();
}

void WorkshopMemory_GameManager::UnLoad() {
    // The cards were created under _root, so destroying it takes them along; the lists are emptied
    // at once so that nothing here reaches for them afterwards.
    if (_root) engine::destroy(_root.get());
    _root.reset();
    _cards.clear();
    _elementsPosition.clear();
    indexCardUp = -1;
}

// Puts each card straight above its slot, all at the same height, so that dealing is a vertical
// drop. Needs the slots from InitializeWorkshop and has to come before Intro_MoveIn.
void WorkshopMemory_GameManager::Pre_Intro() {
    const float top = Utils::CameraTopMiddle().y + DEAL_HEIGHT_ABOVE_VIEW;
    for (int k = 0; k < cardCount(); ++k)
        if (Workshop_Card* c = CardAt(k)) {
            const engine::Vec3 slot = _elementsPosition[std::size_t(k)];
            c->transform()->setPosition({slot.x, top, slot.z});
        }
}

engine::Routine WorkshopMemory_GameManager::Intro_MoveIn() {
    co_await engine::NextFrame{};
    const Workshop_Data& d = *rawData;
    const int n = cardCount();
    if (n == 0) {
        Check_Win();  // an empty board: nothing to find, on to the next workshop
        co_return;
    }
    const double start = engine::Time::time;
    const engine::Camera* cam = engine::Camera::main();
    const float speed = d.moveInSpeed;
    // The intro time is split into the deal and the travel of the last card. With an intro of 2 s,
    // orthographicSize 5 and speed 10, travel is 0.5 s and deal 1.5 s, so 6 cards start 0.25 s
    // apart. Without a camera or a positive speed the whole intro goes to the deal.
    const double travel = cam && speed > 0 ? cam->orthographicSize / speed : 0;
    const double deal = d.transition_workshop_intro - travel;
    for (int k = 0; k < n; ++k) {
        const double at = start + deal / n * k;
        // Start times are counted from the beginning, not from the previous card, so frame delays
        // do not add up. A time already past, as when travel is longer than the intro, deals one
        // card per frame.
        if (at <= engine::Time::time) co_await engine::NextFrame{};
        else co_await engine::WaitSeconds(at - engine::Time::time);
        PlayAudioCardIn(k);
        if (Workshop_Card* c = CardAt(k)) c->UpdatePosition(speed);
    }
    co_await engine::WaitSeconds(travel);
}

// Found cards carry a negative id and missing ones are skipped, so a board without cards counts as
// won.
bool WorkshopMemory_GameManager::IsWorkshopWin() {
    for (auto& c : _cards)
        if (c && c->id >= 0) return false;
    return true;
}

// Ignores a card already found and a second press on the card that is up. The first card of a pair
// does not lock input, so the second may be pressed while the first is still turning.
void WorkshopMemory_GameManager::OnCardPress(Workshop_Card* card) {
    if (!card || card->id < 0 || card->positionIndex == indexCardUp) return;
    const WorkshopMemory_GameManager_Data* d = Datas();
    if (!d) return;
    if (indexCardUp < 0) {
        indexCardUp = card->positionIndex;
        // Enabled again only by PairRoutine after a wrong pair; a matched card stays disabled.
        card->setEnabled(false);
        startCoroutine(FlipUp(card, d->delayCardFlip));
        return;
    }
    Workshop_Card* up = CardAt(indexCardUp);
    if (!up) {
        indexCardUp = -1;
        return;
    }
    // Decided now and passed by value, because the ids it compares are overwritten below while the
    // routine is still running.
    const bool match = up->id == card->id;
    // Locked now, not at the routine's first step: a third card pressed in this very frame
    // must already find input locked.
    LockInput();
    startCoroutine(PairRoutine(up, card, match));
    if (match) {
        // Marked at once and not after the animation, so that presses, IsWorkshopWin and the count
        // in PairRoutine already see the pair as found.
        up->id = -1;
        card->id = -1;
        up->setEnabled(false);
        card->setEnabled(false);
    }
    indexCardUp = -1;
}

engine::Routine WorkshopMemory_GameManager::FlipUp(engine::Ref<Workshop_Card> card, float delay) {
    if (card) card->Animation_Verso2Recto();
    co_await engine::WaitSeconds(delay);
}

// Card a is already up from FlipUp, so b alone is turned here. Either outcome waits for that turn
// before it is shown, and both unlock the input again.
engine::Routine WorkshopMemory_GameManager::PairRoutine(engine::Ref<Workshop_Card> a, engine::Ref<Workshop_Card> b, bool match) {
    const WorkshopMemory_GameManager_Data* d = Datas();
    if (!d) co_return;
    LockInput();
    if (b) b->Animation_Verso2Recto();
    co_await engine::WaitSeconds(d->delayCardFlip);
    if (match) {
        // The count already includes this pair, so the pitch climbs with progress. On 8 cards the
        // first match gives (2 + 2) / 8 = 0.5, which is pitch 1.0 between 0.8 and 1.2. The last
        // would give 10 / 8, hence the clamp.
        int found = 0;
        for (auto& c : _cards) found += c && c->id < 0;
        const int n = std::max(1, cardCount());
        const float pitch =
            d->cardMatchPitchMin + (d->cardMatchPitchMax - d->cardMatchPitchMin) * engine::clamp01(float(2 + found) / float(n));
        if (a) a->Animation_Right(pitch);
        if (b) b->Animation_Right(pitch);
        UnLockInput();
        co_await engine::WaitSeconds(d->delayBeforeUnlockInput);
        Check_Win();
        co_return;
    }
    if (a) a->Animation_Wrong();
    if (b) b->Animation_Wrong();
    co_await engine::WaitSeconds(d->delayCardPairResult);
    // Input opens while the wrong pair is still turning back, so the child can go on with other
    // cards. These two are disabled for the length of the turn and enabled again after it.
    UnLockInput();
    for (Workshop_Card* c : {a.get(), b.get()})
        if (c) {
            c->setEnabled(false);
            c->Animation_Recto2Verso();
        }
    co_await engine::WaitSeconds(d->delayCardFlip);
    for (Workshop_Card* c : {a.get(), b.get()})
        if (c) c->setEnabled(true);
    co_await engine::WaitSeconds(d->delayBeforeUnlockInput);
}

engine::Routine WorkshopMemory_GameManager::Outro_Win() {
    for (auto& c : _cards)
        if (c) c->Animation_ActivityWin();
    co_return;
}

engine::Routine WorkshopMemory_GameManager::Outro_MoveOut() {
    const Workshop_Data& d = *rawData;
    const double start = engine::Time::time;
    const int n = cardCount();
    for (int k = 0; k < n; ++k) {
        // The time is cut into n + 1 shares so that one remains after the last card has started: 4
        // cards in 1 s leave at 0.2, 0.4, 0.6 and 0.8 s. An empty board just waits the full time.
        co_await engine::WaitSeconds(d.transition_workshop_outro / (n + 1));
        PlayAudioCardOut(k);
        if (Workshop_Card* c = CardAt(k)) {
            engine::Vec3 to = c->transform()->position();
            to.y -= _positionAboveScreenForCardToStay;
            c->UpdateToSpecificPosition(to, d.moveOutSpeed);
        }
    }
    const double left = d.transition_workshop_outro - (engine::Time::time - start);
    if (left > 0) co_await engine::WaitSeconds(left);
}

// Both cards of an unfound pair carry the same id; the first in board order reacts and the search
// ends there.
void WorkshopMemory_GameManager::CardSwaped(int id) {
    for (auto& c : _cards)
        if (c && c->id == id) {
            c->Animation_CardSwaped();
            return;
        }
}

}  // namespace Moonfern::Wispwood::Workshop
