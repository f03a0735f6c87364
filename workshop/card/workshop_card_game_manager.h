#pragma once
// What the card workshops share: the record base (the card template, its colours, the gap
// between cards and the card sounds) and the manager base that owns the cards by slot.
#include <functional>
#include <vector>

#include "engine/asset.h"
#include "toolkit/audio/audio_banks.h"
#include "workshop/card/workshop_card.h"
#include "workshop/workshop_game_manager.h"

namespace Moonfern::Wispwood::Workshop {

class WorkshopCard_Data : public Workshop_Data {
    WW_WORKSHOP_RECORD(WorkshopCard_Data)
public:
    void visit(engine::Visitor& v) override;

    engine::Ref<engine::Prefab> card;  // carries a Workshop_Card, a box collider and the renderers
    engine::Color cardBackgroundColorRecto{};
    float padding = 0;
    Moonfern::Tools::DataEnum_AudioClipBank audioCarteIn;
    float pitchAudioCarteInMin = 0;
    float pitchAudioCarteInMax = 0;
    Moonfern::Tools::DataEnum_AudioClipBank audioCarteOut;
    float pitchAudioCarteOutMin = 0;
    float pitchAudioCarteOutMax = 0;
};

class WorkshopCard_GameManager : public Workshop_GameManager {
    WW_TYPE(WorkshopCard_GameManager)
public:
    virtual void OnCardPress(Workshop_Card* card) = 0;
    virtual void OnCardRelease(Workshop_Card* card) = 0;
    // The card that was in slot `id` has moved away after a swap.
    virtual void CardSwaped(int id) = 0;

    // Exchanges the cards of slots a and b and tells each its new slot.
    void Swap(int a, int b);
    // Moves the slot positions so that their bounds centre is on the camera middle.
    // Card k goes to slot slotOfCard[k], waiting above it (by _positionAboveScreenForCardToStay)
    // to be dealt; _cards is then indexed by slot again.
    void DealToSlots(const std::vector<int>& slotOfCard);
    // Slot numbers 0 ... n-1 shuffled from the shared generator (a seeded run deals the same
    // board) until `accepted` takes them; after `maxTries` refusals, the order turned by one
    // slot, so the loop always ends.
    static std::vector<int> ShuffledSlots(int n, const std::function<bool(const std::vector<int>&)>& accepted,
                                          int maxTries = 64);
    void AlignCamera();
    void PlayAudioCardIn(int cardId);
    void PlayAudioCardOut(int cardId);

    WorkshopCard_Data* CardData() const { return DatasAs<WorkshopCard_Data>(); }
    Workshop_Card* CardAt(int slot) const;
    int cardCount() const { return int(_cards.size()); }

    std::vector<engine::Ref<Workshop_Card>> _cards;
    engine::Vec2 _cardSize{};
    float _positionAboveScreenForCardToStay = 0;

protected:
    // min + (max - min) x clamp01(cardId / number of cards): cards dealt in slot order rise.
    float SlotPitch(int cardId, float min, float max) const;

private:
    void PlayCardSound(const Moonfern::Tools::DataEnum_AudioClipBank& entry, int cardId, float min, float max);
};

}  // namespace Moonfern::Wispwood::Workshop
