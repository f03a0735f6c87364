/*
 * Builds and runs a workshop in which cards must be put in sequence along a row or a column.
 * InitializeWorkshop checks the record, sizes the cards and creates them in solved order;
 * Pre_Intro then deals them to shuffled slots, and the intro sends them there one after another.
 * Each card carries its place in the sequence as id and its current slot as positionIndex, and the
 * win test compares just these two numbers. Loading has to come first, since the later steps work
 * on the cards and slot positions it leaves behind.
 */
#include "workshop/ordering/workshop_ordonner_items_game_manager.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "engine/content.h"
#include "engine/log.h"
#include "engine/render/camera.h"
#include "engine/render/sprite_renderer.h"
#include "engine/time.h"
#include "services/extensions.h"
#include "services/random.h"
#include "workshop/utils.h"
#include "workshop/workshop_asset.h"
#include "workshop/workshop_player.h"

namespace Moonfern::Wispwood::Workshop {

WW_REGISTER(WorkshopOrdonnerItems_GameManager, "Moonfern.Wispwood.Workshop.WorkshopOrdonnerItems_GameManager",
            WorkshopCard_GameManager)
WW_REGISTER_WORKSHOP_RECORD(WorkshopOrdonnerItems_GameManager_Data, WorkshopCard_Data, WorkshopOrdonnerItems_GameManager,
                            (Workshop_Data_Attribute{"Ordonner Items Workshop", true}))

void WorkshopOrdonnerItems_GameManager_Data::visit(engine::Visitor& v) {
    WorkshopCard_Data::visit(v);
    WW_FIELD(v, orientation);
    WW_FIELD(v, cardMaxOrientedSize);
    WW_FIELD(v, cardNoOrientedSideSize);
    WW_FIELD(v, autoComputeCardNoOrientedSideSize);
    WW_FIELD(v, margin);
    WW_FIELD(v, objectToArrange);
    WW_FIELD(v, cardsQuantity);
}

namespace {
// Cards are drawn a little larger than their slot so neighbours touch without a seam.
constexpr float CARD_OVERLAP = 0.1f;
// The card is this much larger than the largest picture across the row.
constexpr float CARD_ACROSS_PER_PICTURE = 1.2f;
// A picture larger than its card is shrunk to this share of it.
constexpr float PICTURE_SHARE_OF_CARD = 0.9f;
// A shuffle that keeps landing on a solved order gives up after this many tries and
// rotates the slots instead (which never reads in order for three cards or more).
constexpr int MAX_SHUFFLES = 64;
}  // namespace

// Cards take every step-th picture from the first, and the last card is pinned to the last picture
// so the sequence always shows its end. Four cards over ten pictures give a step of 10 / 3 = 3 and
// pictures 0, 3, 6, 9; over eight pictures the step is 2 and they show 0, 2, 4, 7. As long as
// there are no more cards than pictures, no picture comes up twice. A single card shows the last
// picture.
int WorkshopOrdonnerItems_GameManager::PictureIndex(int index, int cardCount, int pictureCount) {
    if (index < 0 || index >= cardCount || pictureCount <= 0) return -1;
    if (index == cardCount - 1) return pictureCount - 1;
    const int step = cardCount > 1 ? pictureCount / (cardCount - 1) : 0;
    return std::min(index * step, pictureCount - 1);
}

std::string WorkshopOrdonnerItems_GameManager::Where() const { return AssetLabel("Ordering workshop"); }

// Content that asks for more than it can show is cut down to what it can (a card per
// picture at most, missing pictures left out); content that can show nothing builds an
// empty board, won as soon as it has moved in, so the playlist goes on.
void WorkshopOrdonnerItems_GameManager::InitializeWorkshop(std::shared_ptr<Workshop_Data> workshopData) {
    WorkshopCard_GameManager::InitializeWorkshop(std::move(workshopData));
    // Emptied before any check, so that each early return below leaves an empty board rather than
    // the previous one.
    _cards.clear();
    _elementsPosition.clear();

    WorkshopOrdonnerItems_GameManager_Data* d = Datas();
    if (!d) {
        engine::log::error(Where() + ": the record is " + (rawData ? "a " + rawData->RecordType().name : std::string("missing")) +
                           ", not a WorkshopOrdonnerItems_GameManager_Data; nothing to play");
        return;
    }
    const engine::GameObject* tpl = d->card ? d->card->root.get() : nullptr;
    if (!tpl || !tpl->getComponent<Workshop_Card>()) {
        engine::log::error(Where() + ": data.card " + (tpl ? "has no Workshop_Card" : "names no card template") +
                           "; nothing to play");
        return;
    }
    std::vector<engine::Sprite*> pictures;
    // Empty entries are skipped, not kept as gaps: the pictures after one move up, and the counts
    // below use only what is left.
    for (std::size_t k = 0; k < d->objectToArrange.size(); ++k) {
        if (engine::Sprite* s = d->objectToArrange[k].get()) pictures.push_back(s);
        else engine::log::error(Where() + ": data.objectToArrange[" + std::to_string(k) + "] is no picture; it is left out");
    }
    const int m = int(pictures.size());
    int n = d->cardsQuantity;
    if (n <= 0 || m == 0) {
        engine::log::error(Where() + ": " +
                           (n <= 0 ? "data.cardsQuantity is " + std::to_string(n) : std::string("data.objectToArrange holds no picture")) +
                           "; nothing to play");
        return;
    }
    // With more cards than pictures, PictureIndex would give several cards the same picture, and
    // equal-looking cards would have different right places.
    if (n > m) {
        engine::log::error(Where() + ": data.cardsQuantity is " + std::to_string(n) + " for " + std::to_string(m) +
                           " pictures; only " + std::to_string(m) + " cards are played");
        n = m;
    }
    if (n < 3)
        engine::log::error(Where() + ": " + std::to_string(n) +
                           (n == 1 ? " card reads" : " cards read") + " in order whichever way they lie; the board is won once it has moved in");

    bool horizontal = true;
    if (d->orientation == EOrientation::Vertical) horizontal = false;
    else if (d->orientation != EOrientation::Horizontal)
        engine::log::error(Where() + ": data.orientation is " + std::to_string(int(d->orientation)) + "; a row is laid out");

    float padding = d->padding;
    if (padding < 0) {
        engine::log::error(Where() + ": data.padding is " + std::to_string(padding) + "; the cards are laid with no gap");
        padding = 0;
    }
    const float length = Utils::AreaSize(horizontal) - 2 * d->margin;
    // The n cards share the length left after the n - 1 gaps between them. With a length of 10, a
    // padding of 0.5 and four cards, each can be (10 - 1.5) / 4 = 2.125 long; a maximum of 2 then
    // gives 2, while a maximum of 3 still gives 2.125.
    const float fit = n > 1 ? (length - padding * float(n - 1)) / float(n) : length;
    float s = fit;
    if (d->cardMaxOrientedSize > 0) s = std::min(d->cardMaxOrientedSize, fit);
    else
        engine::log::error(Where() + ": data.cardMaxOrientedSize is " + std::to_string(d->cardMaxOrientedSize) +
                           "; the cards take the whole length");
    // Margins or gaps larger than the view make the size negative. Written as a negated test so
    // that a NaN is refused too.
    if (!(s > 0)) {
        engine::log::error(Where() + ": no room for " + std::to_string(n) + " cards (the view is " + std::to_string(length) +
                           " long within data.margin, data.padding " + std::to_string(padding) + "); nothing to play");
        return;
    }

    bool computeAcross = d->autoComputeCardNoOrientedSideSize;
    if (!computeAcross && !(d->cardNoOrientedSideSize > 0)) {
        engine::log::error(Where() + ": data.cardNoOrientedSideSize is " + std::to_string(d->cardNoOrientedSideSize) +
                           "; it is computed from the pictures");
        computeAcross = true;
    }
    if (computeAcross) {
        // The picture with the longest diagonal, the first one on a tie.
        engine::Sprite* largest = nullptr;
        double best = -1;
        for (engine::Sprite* p : pictures) {
            const double diagonal = std::hypot(double(p->width()), double(p->height()));
            if (diagonal > best) best = diagonal, largest = p;
        }
        const float ppu = largest && largest->pixelsPerUnit > 0 ? largest->pixelsPerUnit : 0;
        // The size across comes from the picture's height for a row and its width for a column,
        // turned from pixels into world units. A picture 300 pixels high at 100 pixels per unit
        // gives 3 × 1.2 = 3.6 in a row.
        const float across = ppu > 0 ? float(horizontal ? largest->height() : largest->width()) / ppu * CARD_ACROSS_PER_PICTURE : 0;
        if (across > 0) d->cardNoOrientedSideSize = across;
        else {
            engine::log::error(Where() + ": the largest picture \"" + (largest ? largest->name() : std::string()) +
                               "\" has no size; the cards are made square");
            // Also stored in the record, so a square card is what a later reader of the record
            // finds.
            d->cardNoOrientedSideSize = s;
        }
    }
    const float acrossSize = d->cardNoOrientedSideSize;

    // s runs along the line of cards, so it is the width in a row and the height in a column.
    _cardSize = horizontal ? engine::Vec2{s, acrossSize} : engine::Vec2{acrossSize, s};
    const engine::Camera* cam = engine::Camera::main();
    // Half the view's height, half a card and one unit to spare: with an orthographicSize of 5 and
    // cards 2 high this is 7. Outro_MoveOut uses it as the distance each card drops.
    _positionAboveScreenForCardToStay = (cam ? cam->orthographicSize : 0) + _cardSize.y * 0.5f + 1;
    // The spacing runs from centre to centre, so it is the gap plus a whole card: cards 2 long
    // with a padding of 0.5 lie 2.5 apart.
    _elementsPosition = horizontal ? Utils::DisplayLine(n, padding + _cardSize.x) : Utils::DisplayColumn(n, padding + _cardSize.y);
    AlignCamera();

    auto* root = engine::GameObject::create("Root", gameObject());
    root->transform()->localPosition = {0, 0, 0};
    _root = root;
    // Sized up front so that a card's index equals its id. A copy that fails leaves its entry null
    // instead of shifting the cards after it.
    _cards.resize(std::size_t(n));
    const engine::Vec2 drawn{_cardSize.x + CARD_OVERLAP, _cardSize.y + CARD_OVERLAP};
    for (int i = 0; i < n; ++i) {
        const engine::Vec3 at = _elementsPosition[std::size_t(i)];
        engine::GameObject* copy = engine::instantiate(tpl, at, engine::Quat::identity(), root);
        Workshop_Card* card = copy ? copy->getComponent<Workshop_Card>() : nullptr;
        if (!card) continue;
        copy->setName("Card_" + std::to_string(i));
        _cards[std::size_t(i)] = card;
        // id is the card's right place in the sequence and stays fixed here; positionIndex is the
        // slot it lies in. They start equal, which is a solved board until Pre_Intro deals the
        // slots.
        card->id = i;
        card->positionIndex = i;
        card->manager = this;
        card->lockOnAxies = horizontal ? Workshop_Card::EOrientationLock::lockHorizontal : Workshop_Card::EOrientationLock::lockVerical;
        card->SetBackgroundColor(d->cardBackgroundColorRecto);
        card->SetSize(drawn, s);
        engine::Sprite* picture = pictures[std::size_t(PictureIndex(i, n, m))];
        card->SetObject(picture);
        // A picture drawn larger than its card would spill over the neighbours: shrink it.
        if (engine::SpriteRenderer* r = card->_objectRenderer.get()) {
            const engine::Vec2 own = picture->worldSize();
            // The tighter of the two directions decides. A picture 4 × 3 on a card 2 × 3 gives
            // min(0.5, 1) × 0.9 = 0.45; a 1 × 1 picture would give 1.8, which the next line caps
            // at 1 so small pictures are not enlarged. The tiny floor avoids a division by zero
            // for a picture without size.
            const float room = std::min(_cardSize.x / std::max(own.x, 1e-6f), _cardSize.y / std::max(own.y, 1e-6f)) *
                               PICTURE_SHARE_OF_CARD;
            const float scale = std::min(1.f, room);
            r->transform()->localScale = {scale, scale, 1};
        }
        card->ForceRectoSide();
    }
}

void WorkshopOrdonnerItems_GameManager::UnLoad() {
    // The cards were created under this root, so destroying it takes them along; the lists are
    // then cleared of references to them. An empty board may have no root.
    if (_root) engine::destroy(_root.get());
    _root.reset();
    _cards.clear();
    _elementsPosition.clear();
}

// Must run after the cards exist and before Intro_MoveIn, which sends them towards the slots dealt
// here. With three cards, four of the six orders read neither forwards nor backwards, so an
// acceptable one is soon found.
void WorkshopOrdonnerItems_GameManager::Pre_Intro() {
    const int n = cardCount();
    if (n == 0) return;
    // Never in order either way while another order exists.
    DealToSlots(ShuffledSlots(n, Utils::IsNumberMixed, MAX_SHUFFLES));
}

engine::Routine WorkshopOrdonnerItems_GameManager::Intro_MoveIn() {
    co_await engine::NextFrame{};
    const Workshop_Data& d = *rawData;
    const int n = cardCount();
    if (n == 0) {
        Check_Win();  // an empty board: nothing to order, on to the next workshop
        co_return;
    }
    const double start = engine::Time::time;
    // Starts are spread evenly over the intro: four cards in 2 seconds set off at about 0, 0.5, 1
    // and 1.5.
    const double interval = d.transition_workshop_intro / n;
    for (int k = 0; k < n; ++k) {
        // Counted from the common start rather than from the previous card, so a late frame does
        // not push back all the cards after it.
        const double at = start + interval * k;
        // A card already due still waits one frame, so two cards never start in the same frame,
        // even after a long stall.
        if (at <= engine::Time::time) co_await engine::NextFrame{};
        else co_await engine::WaitSeconds(at - engine::Time::time);
        PlayAudioCardIn(k);
        if (Workshop_Card* c = CardAt(k)) c->UpdatePosition(d.moveInSpeed);
    }
    // The last card leaves one interval before the end; waiting out the rest makes the intro last
    // its full time before the win is tested.
    const double left = d.transition_workshop_intro - (engine::Time::time - start);
    if (left > 0) co_await engine::WaitSeconds(left);
    // One or two cards read in order whichever way they lie: nothing for the child to do.
    if (IsWorkshopWin()) Check_Win();
}

// Forwards, each id equals its slot; backwards, the two add up to n - 1, so with four cards id 0
// lies in slot 3 and id 1 in slot 2. Both flags are followed in one pass because one card can fit
// both readings, as the middle one of three does. A missing card means no win, and an empty board
// counts as won.
bool WorkshopOrdonnerItems_GameManager::IsWorkshopWin() {
    const int n = cardCount();
    bool ascending = true, descending = true;
    for (int k = 0; k < n; ++k) {
        const Workshop_Card* c = CardAt(k);
        if (!c) return false;
        ascending = ascending && c->id == c->positionIndex;
        descending = descending && c->id == n - 1 - c->positionIndex;
    }
    return ascending || descending;
}

void WorkshopOrdonnerItems_GameManager::CardSwaped(int id) {
    if (Workshop_Card* c = CardAt(id)) c->Animation_CardSwaped();
}

engine::Routine WorkshopOrdonnerItems_GameManager::Outro_Win() {
    const Workshop_Data& d = *rawData;
    const int n = cardCount();
    // Goes by id, so the animation follows the sequence, from the far end when the child ordered
    // it backwards. Four cards in 1 second are 0.2 apart, and the loop ends after about 0.8.
    for (int k = 0; k < n; ++k) {
        if (Workshop_Card* c = CardAt(k)) c->Animation_ActivityWin();
        co_await engine::WaitSeconds(d.transition_workshop_win / (n + 1));
    }
}

engine::Routine WorkshopOrdonnerItems_GameManager::Outro_MoveOut() {
    const Workshop_Data& d = *rawData;
    const double start = engine::Time::time;
    const int n = cardCount();
    // Last card of the sequence first. Each waits before it leaves, so four cards in 1 second go
    // at about 0.2, 0.4, 0.6 and 0.8, and the remaining share is left for the last one to travel.
    for (int k = n - 1; k >= 0; --k) {
        co_await engine::WaitSeconds(d.transition_workshop_outro / (n + 1));
        PlayAudioCardOut(k);
        if (Workshop_Card* c = CardAt(k)) {
            engine::Vec3 to = c->transform()->position();
            // Measured from where the card is now, so cards in a column keep their spacing as they
            // drop.
            to.y -= _positionAboveScreenForCardToStay;
            c->UpdateToSpecificPosition(to, d.moveOutSpeed);
        }
    }
    // Fills up to the full outro time; on an empty board this is the whole of it.
    const double left = d.transition_workshop_outro - (engine::Time::time - start);
    if (left > 0) co_await engine::WaitSeconds(left);
}

}  // namespace Moonfern::Wispwood::Workshop
