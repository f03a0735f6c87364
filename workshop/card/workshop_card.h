/*
 * Declares a card as three kinds of state: the tunable fields that visit exposes, the slot number
 * that ties it to its manager, and the private touch state. The manager sets it up and keeps
 * positionIndex in step with its own list, while the card reports back through its two events and
 * through calls to the manager. A press opens a hold and a release closes it, and swaps happen in
 * between.
 */
#pragma once
// A card of the card workshops (memory, tidying, ordering): it sits in one slot of its
// manager's board, can be pressed, or dragged along its row or column where it takes the
// neighbouring slot once it comes close enough to it.
#include <vector>

#include "engine/gameobject.h"
#include "engine/math.h"
#include "engine/routine.h"
#include "toolkit/animation/selector.h"
#include "toolkit/audio/audio_controller.h"
#include "toolkit/controllers/player.h"
#include "toolkit/sorting/layer_sorting.h"
#include "toolkit/touch/pointer_data.h"

namespace engine {
class Sprite;
class SpriteRenderer;
}  // namespace engine

namespace Moonfern::Wispwood::Workshop {

// Forward declared because the manager's header includes this one.
class WorkshopCard_GameManager;

class Workshop_Card : public engine::Component,
                      public Moonfern::Tools::ITouchable,
                      public Moonfern::Tools::ITouchableAndRelease {
    WW_TYPE(Workshop_Card)
public:
    // What OnDrag allows: lockHorizontal moves along x, lockVerical along y, and nonMoveable still
    // reports the press but is not held or dragged.
    enum class EOrientationLock { free = 0, lockHorizontal = 1, lockVerical = 2, nonMoveable = 3 };

    void visit(engine::Visitor& v) override;
    void awake() override;
    void onDestroy() override;
    bool wantsUpdate() const override { return false; }

    // --- touch ---
    int IdInterraction() const override { return _idInterraction; }
    void SetIdInterraction(int id) { _idInterraction = id; }
    // Active in the hierarchy and the manager's input unlocked.
    bool Enabled() const override;
    // Activates or deactivates the card's scene object.
    void SetEnabled(bool enabled) override;
    void OnPress(Moonfern::Tools::PointerData& pointer) override;
    void OnDrag(Moonfern::Tools::PointerData& pointer);
    void OnRelease(Moonfern::Tools::PointerData& pointer) override;

    // --- set-up ---
    void SetObject(engine::Sprite* sprite);
    void SetBackgroundColor(engine::Color color);
    void SetForegroundColor(engine::Color color);
    void SetBackgroundColor(engine::Color colorRecto, engine::Color colorVerso);
    void SetForegroundColor(engine::Color colorRecto, engine::Color colorVerso);
    void SetSize(engine::Vec2 size, float sizeAlongAxis);
    void SetLock(EOrientationLock lockOrientation) { lockOnAxies = lockOrientation; }
    void ForceRectoSide();
    void ForceVersoSide();

    // --- moves ---
    void UpdatePosition(float speed);
    // Glides to any point without changing the slot the card belongs to.
    void UpdateToSpecificPosition(engine::Vec3 position, float speed);

    // --- animations ---
    void Animation_Touch() { selector_CardTouch.Fire(); }
    void Animation_Release() { selector_CardRelease.Fire(); }
    void Animation_CardGo2Snap() { selector_CardGo2Snap.Fire(); }
    void Animation_Right(float pitch);
    void Animation_Wrong() { selector_CardWrong.Fire(); }
    void Animation_Idle() { selector_CardIdle.Fire(); }
    void Animation_ActivityWin() { selector_CardActivityWin.Fire(); }
    void Animation_Recto2Verso() { selector_Recto2Verso.Fire(); }
    void Animation_Verso2Recto() { selector_Verso2Recto.Fire(); }
    // Back to its slot after a swap, unless it is being held.
    void Animation_CardSwaped();

    WorkshopCard_GameManager* Manager() const;
    void SetManager(WorkshopCard_GameManager* m);
    int PositionIndex() const { return positionIndex; }
    // Changes just the number: the card does not move and the manager's list is not updated. Use
    // the manager's Swap to exchange two cards.
    void SetPositionIndex(int i) { positionIndex = i; }
    int Id() const { return id; }
    void SetId(int i) { id = i; }
    bool IsFrontSide() const { return _isFrontSide; }
    bool IsPressed() const { return _pressed; }
    // Covers glides to a slot as well as those to a specific position, since both use the same
    // handle.
    bool IsMoving() const { return !_swapCoroutine.done(); }

    engine::Vec2 offsetWhenDrag{0.1f, 0.1f};
    Moonfern::Tools::SortingLayerEnum sortingLayerOnDrag;
    EOrientationLock lockOnAxies = EOrientationLock::free;
    // Share of _size within which a neighbour's slot is taken.
    float distanceToSwapCoefSize = 0.3f;
    // Distance from the slot, in world units, below which a release fires the snap selector.
    float distanceMinToTrigger_CardGo2Snap = 0.15f;
    Moonfern::Tools::Selector selector_CardTouch;
    Moonfern::Tools::Selector selector_CardRelease;
    Moonfern::Tools::Selector selector_CardGo2Snap;
    Moonfern::Tools::Selector selector_CardSwap;
    engine::Ref<Moonfern::Tools::AudioController> controller_CardRight;
    Moonfern::Tools::Selector selector_CardRight;
    Moonfern::Tools::Selector selector_CardWrong;
    Moonfern::Tools::Selector selector_CardActivityWin;
    Moonfern::Tools::Selector selector_CardIdle;
    Moonfern::Tools::Selector selector_Recto2Verso;
    Moonfern::Tools::Selector selector_Verso2Recto;
    int id = 0;
    // Index of the card in the manager's _cards and of its slot position; Swap and DealToSlots
    // keep it matching.
    int positionIndex = 0;
    // May be empty: input then depends on the general workshop lock, and a released card has no
    // slot to return to.
    engine::Ref<WorkshopCard_GameManager> manager;
    bool _isLockOnAxis = false;
    // Length along the board's axis from SetSize. While it is 0, dragging does not swap.
    float _size = 0;
    Moonfern::Tools::Event<Workshop_Card*> callBackOnTouch;
    Moonfern::Tools::Event<Workshop_Card*> callBackOnRelease;
    // When set, a press is announced but the card does not count as held, so OnDrag and OnRelease
    // ignore it.
    bool noRelease = false;
    engine::Ref<engine::Transform> _rendererRoot;
    // Recto first, then verso if there is one; the foreground list follows the same order.
    std::vector<engine::Ref<engine::SpriteRenderer>> _backgroundRenderer;
    std::vector<engine::Ref<engine::SpriteRenderer>> _foregroundRenderer;
    engine::Ref<engine::SpriteRenderer> _shadowRenderer;
    engine::Ref<engine::SpriteRenderer> _objectRenderer;
    engine::Ref<engine::GameObject> _recto;
    engine::Ref<engine::GameObject> _verso;
    engine::Vec3 _rendererLocalPosition{};
    // The glide in progress, if there is one. StopMove ends it before another starts, so two
    // glides do not fight over the position.
    engine::RoutineHandle _swapCoroutine;
    // Slot positions, not card positions, cached by RefreshNeighbours. They mean something only if
    // that neighbour exists.
    engine::Vec3 positionElementBellow{};
    engine::Vec3 positionElementAbove{};

private:
    engine::Routine MoveToSlot(float speed);
    void StopMove();
    void RefreshNeighbours();
    void SetSortingLayer(const std::string& layer);
    void StopListening();
    float MoveInSpeed() const;
    std::vector<engine::SpriteRenderer*> Renderers() const;

    // Pointer id of the finger that pressed the card last.
    int _idInterraction = 0;
    bool _isFrontSide = true;
    bool _pressed = false;
    // True while OnDrag is subscribed; it is kept apart from _pressed so that the subscription can
    // be removed even when the card is not held.
    bool _listeningDrag = false;
};

}  // namespace Moonfern::Wispwood::Workshop

// Names and numbers are written out by hand and have to match the enum above.
WW_ENUM(Moonfern::Wispwood::Workshop::Workshop_Card::EOrientationLock, {"free", 0}, {"lockHorizontal", 1},
        {"lockVerical", 2}, {"nonMoveable", 3})
