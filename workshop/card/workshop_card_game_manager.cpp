/*
 * Keeps the cards of a board by slot: entry s of _cards is the card in slot s, and that card's
 * positionIndex is s. Swap and DealToSlots update both sides together. ShuffledSlots produces an
 * order that DealToSlots turns into cards waiting above their slots, and the card sounds take
 * their place and pitch from an index of the same kind.
 */
#include "workshop/card/workshop_card_game_manager.h"

#include <algorithm>
#include <numeric>

#include "engine/log.h"
#include "toolkit/audio/pooled_audio_manager.h"
#include "services/extensions.h"
#include "services/random.h"
#include "workshop/utils.h"

namespace Moonfern::Wispwood::Workshop {

WW_REGISTER_WORKSHOP_RECORD(WorkshopCard_Data, Workshop_Data, void, (Workshop_Data_Attribute{"Card Based Template", false}))
WW_REGISTER_ABSTRACT(WorkshopCard_GameManager, "Moonfern.Wispwood.Workshop.WorkshopCard_GameManager", Workshop_GameManager)

void WorkshopCard_Data::visit(engine::Visitor& v) {
    Workshop_Data::visit(v);
    WW_FIELD(v, card);
    WW_FIELD(v, cardBackgroundColorRecto);
    WW_FIELD(v, padding);
    WW_FIELD(v, audioCarteIn);
    WW_FIELD(v, pitchAudioCarteInMin);
    WW_FIELD(v, pitchAudioCarteInMax);
    WW_FIELD(v, audioCarteOut);
    WW_FIELD(v, pitchAudioCarteOutMin);
    WW_FIELD(v, pitchAudioCarteOutMax);
}

// Null means either a number outside the board or a slot without a card, so callers have to test
// the result.
Workshop_Card* WorkshopCard_GameManager::CardAt(int slot) const {
    if (slot < 0 || slot >= cardCount()) return nullptr;
    return _cards[std::size_t(slot)].get();
}

void WorkshopCard_GameManager::Swap(int a, int b) {
    if (a < 0 || b < 0 || a >= cardCount() || b >= cardCount()) {
        engine::log::error(type().name + ".Swap(" + std::to_string(a) + ", " + std::to_string(b) + "): there are " +
                           std::to_string(cardCount()) + " slots");
        return;
    }
    // Only the bookkeeping changes here; the cards stay where they are on screen until they are
    // told to move.
    std::swap(_cards[std::size_t(a)], _cards[std::size_t(b)]);
    if (Workshop_Card* c = CardAt(a)) c->positionIndex = a;
    if (Workshop_Card* c = CardAt(b)) c->positionIndex = b;
}

std::vector<int> WorkshopCard_GameManager::ShuffledSlots(int n, const std::function<bool(const std::vector<int>&)>& accepted,
                                                         int maxTries) {
    std::vector<int> slots(static_cast<std::size_t>(std::max(n, 0)));
    std::iota(slots.begin(), slots.end(), 0);
    // A local generator takes its seed from one draw of the shared one, so the number of retries
    // does not shift the shared sequence.
    Moonfern::Tools::Random rng(Moonfern::Tools::Random::Shared().Next());
    int tries = 0;
    do {
        Moonfern::Tools::Extensions_IList::Shuffle(slots, rng);
    } while (!accepted(slots) && ++tries < maxTries);
    // The last order is tested again, so the test must give the same answer for the same order. A
    // refused {2, 0, 1} becomes {0, 1, 2}, which is not tested itself. The minimum keeps an empty
    // list from being turned past its end.
    if (!accepted(slots)) std::rotate(slots.begin(), slots.begin() + std::min<std::size_t>(1, slots.size()), slots.end());
    return slots;
}

void WorkshopCard_GameManager::DealToSlots(const std::vector<int>& slotOfCard) {
    // Filled separately, because writing into _cards directly would overwrite cards not yet dealt.
    // With slotOfCard {2, 0, 1}, the new order is card 1, card 2, card 0.
    std::vector<engine::Ref<Workshop_Card>> bySlot(_cards.size());
    for (std::size_t k = 0; k < _cards.size() && k < slotOfCard.size(); ++k) {
        const std::size_t slot = std::size_t(slotOfCard[k]);
        // A negative number becomes a huge one in the cast and is skipped too. The numbers should
        // be distinct and cover the slots, since a skipped or overwritten card drops out of
        // _cards.
        if (slot >= bySlot.size() || slot >= _elementsPosition.size()) continue;
        Workshop_Card* c = _cards[k].get();
        bySlot[slot] = c;
        if (!c) continue;
        c->positionIndex = int(slot);
        engine::Vec3 above = _elementsPosition[slot];
        above.y += _positionAboveScreenForCardToStay;
        c->transform()->setPosition(above);
    }
    _cards = std::move(bySlot);
}

void WorkshopCard_GameManager::AlignCamera() { Utils::AlignPosition(_elementsPosition, Utils::CameraMiddle()); }

float WorkshopCard_GameManager::SlotPitch(int cardId, float min, float max) const {
    const int n = cardCount();
    // With 8 cards and a range of 0.8 to 1.2, card 4 gets 1.0 and card 7 gets 1.15. An empty board
    // yields the minimum.
    const float share = n > 0 ? std::clamp(float(cardId) / float(n), 0.f, 1.f) : 0.f;
    return min + (max - min) * share;
}

void WorkshopCard_GameManager::PlayCardSound(const Moonfern::Tools::DataEnum_AudioClipBank& entry, int cardId, float min,
                                             float max) {
    if (!entry.Clip()) return;  // a record without that sound
    // An index without a slot plays at the origin.
    const engine::Vec3 at = cardId >= 0 && cardId < elementsCount() ? _elementsPosition[std::size_t(cardId)] : engine::Vec3{};
    Moonfern::Tools::PooledAudioManager::PlaySound(entry, {}, at, SlotPitch(cardId, min, max), false);
}

void WorkshopCard_GameManager::PlayAudioCardIn(int cardId) {
    if (WorkshopCard_Data* d = CardData()) PlayCardSound(d->audioCarteIn, cardId, d->pitchAudioCarteInMin, d->pitchAudioCarteInMax);
}

void WorkshopCard_GameManager::PlayAudioCardOut(int cardId) {
    if (WorkshopCard_Data* d = CardData())
        PlayCardSound(d->audioCarteOut, cardId, d->pitchAudioCarteOutMin, d->pitchAudioCarteOutMax);
}

}  // namespace Moonfern::Wispwood::Workshop
