/*
 * Ties a dragged item to a place that accepts it. The item takes presses and releases through the
 * touch interfaces, travels by routine and keeps a reference to a collector. A collector answers
 * through virtual calls whether it takes an item, where the item goes and whether it may leave, so
 * the item's side need not know if it faces one place or several. The one-place version keeps a
 * single occupied flag, while the several-place version keeps lists of free and occupied places in
 * a distributor.
 */
#pragma once
// The pieces of the drag-to-target workshops: an item the child drags, the collector it is
// dropped on (one place, or several handed out by a LocationDistributor). Items belong to
// the collectors that carry the same id.
#include <vector>

#include "engine/gameobject.h"
#include "engine/math.h"
#include "engine/render/sprite_mask.h"
#include "engine/routine.h"
#include "toolkit/animation/selector.h"
#include "toolkit/audio/audio_banks.h"
#include "toolkit/sorting/layer_sorting.h"
#include "toolkit/touch/pointer_data.h"

namespace engine {
// Forward declarations are enough while these types appear here just as pointers and Ref
// arguments. Code that calls into them needs their own headers.
class BoxCollider2D;
class Sprite;
class SpriteRenderer;
}  // namespace engine

namespace Moonfern::Tools {
class InteractionController;
}

namespace Moonfern::Wispwood::Workshop {

class Workshop_GameManager;
class Workshop_ItemCollector;

// OnPress and OnRelease override the touch interfaces, but OnDrag is declared without override, so
// do not count on those interfaces to call it.
class Workshop_ItemToCollect : public engine::Component,
                               public Moonfern::Tools::ITouchable,
                               public Moonfern::Tools::ITouchableAndRelease {
    WW_TYPE(Workshop_ItemToCollect)
public:
    void visit(engine::Visitor& v) override;
    void awake() override;
    void onDestroy() override;
    // No per-frame update is asked for, because movement runs in the MoveToSlot routine instead.
    bool wantsUpdate() const override { return false; }

    // --- touch ---
    int IdInterraction() const override { return _idInterraction; }
    void SetIdInterraction(int id) { _idInterraction = id; }
    // Active, input unlocked, neither matched nor on its way back.
    bool Enabled() const override;
    void SetEnabled(bool enabled) override;
    void OnPress(Moonfern::Tools::PointerData& pointer) override;
    void OnDrag(Moonfern::Tools::PointerData& pointer);
    void OnRelease(Moonfern::Tools::PointerData& pointer) override;

    // --- moves ---
    void UpdatePosition(float speed, bool playDrop);
    void GoBackToPositionWrong(bool playDrop);

    // --- placing ---
    void MatchWithCollector(Workshop_ItemCollector* collector, bool playAnimation);
    void ForceSortingOrder(int order);
    void SetObject(engine::Sprite* sprite, bool includeShadow, bool updateSize, bool flipX);

    // --- animations ---
    void Animation_ObjectPress();
    void Animation_ObjectRelease();

    engine::SpriteRenderer* _objRenderer() const;
    engine::SpriteRenderer* _objShadow() const;
    engine::SpriteRenderer* spriteRendererFrame() const;
    // Hands out the raw pointer held by the Ref, which is null while no collider is set, so test
    // it before use.
    engine::BoxCollider2D* collider() const { return _collider.get(); }
    bool IsMatch() const { return _isMatch; }
    bool IsInTransition() const { return _isInTransition; }
    bool isPressed() const { return _isPressed; }
    // Writes the flag and nothing more: no callback, sound or animation follows from calling it.
    void SetIsPressed(bool p) { _isPressed = p; }
    Workshop_ItemCollector* Collector() const { return _collector.get(); }

    engine::Vec2 offsetWhenDrag{0.1f, 0.1f};
    Moonfern::Tools::SortingLayerEnum sortingLayerOnDrag;
    bool reoderable = false;
    bool adjusteSortingOrder = true;
    Moonfern::Tools::Selector selector_ObjectPress;
    Moonfern::Tools::Selector selector_ObjectRelease;
    Moonfern::Tools::Selector selector_Wrong;
    int id = 0;
    int positionIndex = 0;
    int localIndex = 0;
    Moonfern::Tools::DataEnum_AudioClipBank audioOnTouch;
    Moonfern::Tools::DataEnum_AudioClipBank audioOnReleaseDefault;
    Moonfern::Tools::DataEnum_AudioClipBank audioOnReleaseOnCollector;
    bool pitchReleaseByProgress = false;
    // Both bounds start at 1, which is an empty range: any pitch interpolated between them is 1
    // until content sets them apart.
    float audioOnReleaseOnCollectorPitchMin = 1;
    float audioOnReleaseOnCollectorPitchMax = 1;
    engine::Ref<Workshop_GameManager> manager;
    engine::Ref<Workshop_ItemCollector> _collector;
    engine::Ref<engine::Transform> _root;
    // Both events pass the item itself, so one handler can serve many items and still tell which
    // one was touched.
    Moonfern::Tools::Event<Workshop_ItemToCollect*> callBackOnTouch;
    Moonfern::Tools::Event<Workshop_ItemToCollect*> callBackOnRealase;
    engine::RoutineHandle _swapCoroutine;
    std::vector<engine::Ref<engine::SpriteRenderer>> _renderers;
    engine::Ref<engine::SpriteMask> _mask;  // the picture's mask, when it is masked
    engine::Ref<engine::BoxCollider2D> _collider;
    // By the rule stated at Enabled(), a matched item refuses touches, so this has to be cleared
    // again before the item can be dragged once more.
    bool _isMatch = false;
    bool _isInTransition = false;
    int _cachedSortingOrder = 0;

private:
    // The arguments are taken by value on purpose: a coroutine can outlive the call that started
    // it, and a reference to a caller's local would dangle after the first suspension.
    engine::Routine MoveToSlot(float speed, bool playDrop, bool wrong);
    void StopMove();
    void StopListening();
    void SetSortingLayer(int layer);
    bool InputLocked() const;
    float MoveInSpeed() const;

    int _idInterraction = 0;
    bool _isPressed = false;
    bool _listeningDrag = false;
};

// The base tracks its occupancy with one flag, _isOccupy, so it describes a single place. A kind
// of collector that holds more must keep its own record and override the virtual methods that
// depend on occupancy.
class Workshop_ItemCollector : public engine::Component {
    WW_TYPE(Workshop_ItemCollector)
public:
    void visit(engine::Visitor& v) override;
    void awake() override;
    bool wantsUpdate() const override { return false; }

    // Workshop_ItemToCollect holds a plain Workshop_ItemCollector, so a call made through it
    // reaches a derived collector's behaviour just for the methods declared virtual here.
    // SetObject, SetSize and IsOverLapping are not virtual and stay the same for each kind of
    // collector.
    virtual int sortingLayerID() const;
    virtual int sortingOrder() const;
    virtual bool IsValidItem(Workshop_ItemToCollect* item);
    virtual void ReceiveValidItem(Workshop_ItemToCollect* item, bool playAnimation);
    virtual engine::Transform* FindFreeItemPosition(Workshop_ItemToCollect* item);
    virtual int GetItemIndex(Workshop_ItemToCollect* item);
    virtual void Release(Workshop_ItemToCollect* item);
    virtual bool CanBeRelease(Workshop_ItemToCollect* item, Moonfern::Tools::PointerData& pointer);
    virtual float CapacityInPercent();

    void SetObject(engine::Sprite* sprite, bool flipX);
    // Adds a box collider sized to the picture when there is none yet.
    void SetSize();
    bool IsOverLapping(engine::Vec2 point);
    void SetLayer(int) {}
    // These one-line methods just fire their selector; they change neither the occupied flag nor
    // an item, so placing an item has to be done separately.
    void Animation_ObjectRelease() { selector_ObjectRelease.Fire(); }
    void Animation_WrongObjectRelease() { selector_WrongObjectRelease.Fire(); }
    void Animation_Idle() { selector_Idle.Fire(); }
    void Animation_ActivityWin() { selector_ActivityWin.Fire(); }
    void Animation_RightObjectRelease();

    engine::BoxCollider2D* collider() const { return _collider.get(); }

    Moonfern::Tools::Selector selector_ObjectRelease;
    Moonfern::Tools::Selector selector_RightObjectRelease;
    Moonfern::Tools::Selector selector_WrongObjectRelease;
    Moonfern::Tools::Selector selector_ActivityWin;
    Moonfern::Tools::Selector selector_Idle;
    int id = 0;
    int positionIndex = 0;
    engine::Ref<Workshop_GameManager> manager;
    engine::Ref<engine::BoxCollider2D> _collider;
    engine::Ref<engine::SpriteRenderer> _renderer;
    engine::Ref<Moonfern::Tools::InteractionController> _controller;
    bool _isOccupy = false;
};

// Occupancy lives in _locationDistributor here, and the two count methods read it from there
// rather than from the inherited _isOccupy flag.
class Workshop_ItemCollectorMultiple : public Workshop_ItemCollector {
    WW_TYPE(Workshop_ItemCollectorMultiple)
public:
    // The names and numbers are repeated in the WW_ENUM table at the end of the header; a new mode
    // has to be added in both places with the same number.
    enum class EHotspotMode { Random = 0, InOrder = 1, ById = 2 };

    // Pairs a place with the component put there. The distributor's lookups and Free take the
    // component as their key, not the place.
    struct TupleLocation {
        engine::Ref<engine::Transform> location;
        engine::Ref<engine::Component> attached;
    };

    class ILocationDistributor {
    public:
        // Virtual so that a distributor deleted through this interface runs its own destructor and
        // releases its lists.
        virtual ~ILocationDistributor() = default;
        virtual void AddLocation(engine::Transform* t) = 0;
        virtual engine::Transform* AssignRadomLocation(engine::Component* obj) = 0;
        virtual engine::Transform* AssignFirstLocationAvailable(engine::Component* obj) = 0;
        virtual engine::Transform* AssignLocationById(engine::Component* obj, int locationIndex) = 0;
        virtual void Free(engine::Component* obj) = 0;
    };

    // Availability is read from the free list and emptiness from the occupied list, so the two are
    // not opposites. Before a location is added both lists are empty: isLocationAvalaible() is
    // false while isEmpty() is true.
    class LocationDistributor : public ILocationDistributor {
    public:
        void AddLocation(engine::Transform* t) override;
        void AddLocation(const std::vector<engine::Transform*>& ts);
        int locationCount() const { return int(_rawLocations.size()); }
        int freeLocationCount() const { return int(_freeLocations.size()); }
        int occupyLocationCount() const { return int(_occupyLocations.size()); }
        bool isLocationAvalaible() const { return !_freeLocations.empty(); }
        bool isEmpty() const { return _occupyLocations.empty(); }
        engine::Transform* AssignRadomLocation(engine::Component* obj) override;
        // Gives the same place as AssignFirstLocationAvailable; no distance is compared.
        engine::Transform* AssignClosestLocation(engine::Component* obj) { return AssignFirstLocationAvailable(obj); }
        engine::Transform* AssignFirstLocationAvailable(engine::Component* obj) override;
        // Null (logged) when that place is taken or does not exist.
        engine::Transform* AssignLocationById(engine::Component* obj, int locationIndex) override;
        engine::Transform* FindLocation(engine::Component* obj) const;
        int FindIndex(engine::Component* obj) const;
        engine::Component* GetAt(int index) const;
        void Free(engine::Component* obj) override;

        std::vector<TupleLocation> _freeLocations;
        std::vector<TupleLocation> _occupyLocations;
        std::vector<TupleLocation> _rawLocations;

    private:
        // Work out freeIndex right before the call: an index into a vector goes stale as soon as
        // an entry ahead of it is removed.
        engine::Transform* Attach(std::size_t freeIndex, engine::Component* obj);
    };

    void visit(engine::Visitor& v) override;

    int sortingLayerID() const override;
    int sortingOrder() const override { return 0; }
    bool IsValidItem(Workshop_ItemToCollect* item) override;
    void ReceiveValidItem(Workshop_ItemToCollect* item, bool playAnimation) override;
    engine::Transform* FindFreeItemPosition(Workshop_ItemToCollect* item) override;
    int GetItemIndex(Workshop_ItemToCollect* item) override;
    void Release(Workshop_ItemToCollect* item) override;
    bool CanBeRelease(Workshop_ItemToCollect* item, Moonfern::Tools::PointerData& pointer) override;
    float CapacityInPercent() override { return 0; }

    // Both counts come straight from the list sizes, so there is no separate counter to keep in
    // step. Two occupied entries and three free ones give 2 here and 3 from freeItemCount().
    int itemCount() const { return _locationDistributor.occupyLocationCount(); }
    int freeItemCount() const { return _locationDistributor.freeLocationCount(); }
    void FindObject(const std::string& path);
    void FindReceptions(const std::string& path);

    int objectifQuantity = 0;
    EHotspotMode findHotspot = EHotspotMode::Random;
    LocationDistributor _locationDistributor;
};

}  // namespace Moonfern::Wispwood::Workshop

WW_ENUM(Moonfern::Wispwood::Workshop::Workshop_ItemCollectorMultiple::EHotspotMode, {"Random", 0}, {"InOrder", 1},
        {"ById", 2})
