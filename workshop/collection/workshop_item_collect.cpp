/*
 * Implements the draggable item and the two kinds of collector that receive it. A press takes the
 * item out of its collector, if it is in one, and subscribes it to drag events; a release ends the
 * subscription and leaves the decision to callBackOnRealase. The outcome is carried out by
 * UpdatePosition, GoBackToPositionWrong or MatchWithCollector. The last of these works through the
 * collector's virtual methods, so a single-place collector can offer its picture's transform while
 * a many-place one assigns a place from its LocationDistributor. The item keeps its state between
 * these calls in _isPressed, _isInTransition, _isMatch and _collector.
 */
#include "workshop/collection/workshop_item_collect.h"

#include <algorithm>
#include <string>

#include "engine/log.h"
#include "engine/physics/collider2d.h"
#include "engine/render/camera.h"
#include "engine/render/sorting.h"
#include "engine/render/sprite.h"
#include "engine/render/sprite_renderer.h"
#include "engine/time.h"
#include "services/extensions.h"
#include "services/random.h"
#include "toolkit/actions/interaction.h"
#include "toolkit/audio/pooled_audio_manager.h"
#include "toolkit/touch/touch_event_manager.h"
#include "workshop/utils.h"
#include "workshop/workshop_game_manager.h"

namespace Moonfern::Wispwood::Workshop {

WW_REGISTER(Workshop_ItemToCollect, "Moonfern.Wispwood.Workshop.Workshop_ItemToCollect", engine::Component)
WW_REGISTER(Workshop_ItemCollector, "Moonfern.Wispwood.Workshop.Workshop_ItemCollector", engine::Component)
WW_REGISTER(Workshop_ItemCollectorMultiple, "Moonfern.Wispwood.Workshop.Workshop_ItemCollectorMultiple",
            Workshop_ItemCollector)

using Moonfern::Tools::PointerData;
using Moonfern::Tools::TouchEventManager;

namespace {
constexpr float DRAG_FOLLOW_SPEED = 0.3f;
// The drop animation plays once the item is this close to its slot.
constexpr float DROP_DISTANCE = 0.1f;

float RandomPitch() { return Moonfern::Tools::Random::Shared().RangeFloat(0.9f, 1.1f); }

// Gives null when the object, the child or its renderer is missing, so callers need to test only
// the result.
engine::SpriteRenderer* SpriteAt(engine::GameObject* go, const char* path) {
    engine::GameObject* c = go ? go->find(path) : nullptr;
    return c ? c->getComponent<engine::SpriteRenderer>() : nullptr;
}
}  // namespace

// ================================================================ item

void Workshop_ItemToCollect::visit(engine::Visitor& v) {
    WW_FIELD(v, offsetWhenDrag);
    WW_FIELD(v, sortingLayerOnDrag);
    WW_FIELD(v, reoderable);
    WW_FIELD(v, adjusteSortingOrder);
    WW_FIELD(v, selector_ObjectPress);
    WW_FIELD(v, selector_ObjectRelease);
    WW_FIELD(v, selector_Wrong);
    WW_FIELD(v, id);
    WW_FIELD(v, positionIndex);
    WW_FIELD(v, localIndex);
    WW_FIELD(v, audioOnTouch);
    WW_FIELD(v, audioOnReleaseDefault);
    WW_FIELD(v, audioOnReleaseOnCollector);
    WW_FIELD(v, pitchReleaseByProgress);
    WW_FIELD(v, audioOnReleaseOnCollectorPitchMin);
    WW_FIELD(v, audioOnReleaseOnCollectorPitchMax);
}

void Workshop_ItemToCollect::awake() {
    engine::GameObject* go = gameObject();
    // The parent at wake time is the one OnPress returns the item to when it leaves a collector,
    // so the item should already hang under its normal parent here.
    _root = transform()->parent();
    engine::SpriteRenderer* picture = SpriteAt(go, "Sprite");
    // Two layouts are accepted: the picture directly under the item, or inside a Mask child. _mask
    // is looked up only for the second.
    if (!picture) {
        picture = SpriteAt(go, "Mask/Sprite");
        engine::GameObject* m = go ? go->find("Mask") : nullptr;
        _mask = m ? m->getComponent<engine::SpriteMask>() : nullptr;
    }
    // Positions are fixed: 0 is the picture, 1 the shadow, 2 the frame. A missing picture or
    // shadow is stored as null to hold its position, because the accessors below go by index.
    _renderers = {picture, SpriteAt(go, "Shadow")};
    if (engine::SpriteRenderer* frame = SpriteAt(go, "Frame")) _renderers.emplace_back(frame);
    _collider = getComponent<engine::BoxCollider2D>();
    // Kept because MatchWithCollector may overwrite the order; OnPress puts this value back.
    if (picture) _cachedSortingOrder = picture->sortingOrder;
}

void Workshop_ItemToCollect::onDestroy() {
    // The drag callback captures this item's raw pointer, so the subscription must not outlive the
    // item.
    if (_isPressed || _listeningDrag) StopListening();
}

engine::SpriteRenderer* Workshop_ItemToCollect::_objRenderer() const {
    // The size test makes the accessor give null before awake has filled the list.
    return _renderers.size() > 0 ? _renderers[0].get() : nullptr;
}
engine::SpriteRenderer* Workshop_ItemToCollect::_objShadow() const {
    return _renderers.size() > 1 ? _renderers[1].get() : nullptr;
}
engine::SpriteRenderer* Workshop_ItemToCollect::spriteRendererFrame() const {
    return _renderers.size() > 2 ? _renderers[2].get() : nullptr;
}

bool Workshop_ItemToCollect::InputLocked() const {
    Workshop_GameManager* m = manager.get();
    // The manager's own lock decides when there is one; an item without a manager falls back to
    // the static test.
    return m ? m->IsInputLocked() : !Workshop_GameManager::InputAllowed(this);
}

float Workshop_ItemToCollect::MoveInSpeed() const {
    Workshop_GameManager* m = manager.get();
    if (m && m->RawData()) return m->RawData()->moveInSpeed;
    static const Workshop_Data defaults;
    return defaults.moveInSpeed;
}

bool Workshop_ItemToCollect::Enabled() const {
    if (!gameObject() || !gameObject()->activeInHierarchy()) return false;
    // Stricter than what SetEnabled sets: an active item still reports false while input is
    // locked, once it is matched, or while it glides to its slot.
    return !InputLocked() && !_isMatch && !_isInTransition;
}

void Workshop_ItemToCollect::SetEnabled(bool enabled) {
    if (gameObject()) gameObject()->setActive(enabled);
}

void Workshop_ItemToCollect::StopListening() {
    // Leaves before Instance() is called, so teardown by way of onDestroy does not reach for the
    // touch manager during shutdown.
    if (Moonfern::Tools::MonoSingletonBase::quit) return;
    TouchEventManager* t = TouchEventManager::Instance();
    if (!t) return;
    // The cast selects the touch interface as the key; with several bases its address can differ
    // from that of the component.
    t->OnRelease.Remove(static_cast<Moonfern::Tools::ITouchableAndRelease*>(this));
    if (_listeningDrag) t->OnDrag.Remove(this);
    _listeningDrag = false;
}

void Workshop_ItemToCollect::SetSortingLayer(int layer) {
    const std::string name = engine::render::sortingLayerName(layer);
    for (auto& r : _renderers)
        if (r) r->sortingLayerName = name;
    // The mask's front and back layers bound what it affects, so they have to move along with the
    // picture's layer or the picture would leave the masked range.
    if (engine::SpriteMask* m = _mask.get()) m->sortingLayerName = m->frontSortingLayerName = m->backSortingLayerName = name;
}

void Workshop_ItemToCollect::StopMove() {
    if (_swapCoroutine.valid()) stopCoroutine(_swapCoroutine);
    _swapCoroutine = {};
    // A stopped MoveToSlot does not reach the line that clears this flag, and Enabled would then
    // stay false.
    _isInTransition = false;
}

void Workshop_ItemToCollect::OnPress(PointerData& pointer) {
    Workshop_ItemCollector* in = _collector.get();
    // The lock is tested first because CanBeRelease can have an effect: an InOrder collector
    // passes the touch on to its newest item when it refuses this one.
    if (InputLocked() || (in && !in->CanBeRelease(this, pointer))) {
        StopListening();
        return;
    }
    _isPressed = true;
    _idInterraction = pointer.IdPointer();
    // Listeners run before the item leaves its collector, so they still find it in its place
    // there.
    callBackOnTouch.Invoke(this);
    StopMove();
    if (in) {
        in->Release(this);
        _collector = nullptr;
        // MatchWithCollector changed the parent, hid the shadow and may have changed the picture's
        // order. These are put back here, since the item is loose on the board again.
        if (_root) gameObject()->setParent(_root->gameObject(), true);
        transform()->localRotation = engine::Quat::identity();
        if (engine::SpriteRenderer* s = _objShadow()) s->gameObject()->setActive(true);
        if (engine::SpriteRenderer* p = _objRenderer()) p->sortingOrder = _cachedSortingOrder;
    }
    SetSortingLayer(sortingLayerOnDrag.id);
    Animation_ObjectPress();
    // _listeningDrag prevents a second subscription when a press arrives while the first is still
    // active.
    if (TouchEventManager* t = TouchEventManager::Instance(); t && !_listeningDrag) {
        t->OnDrag.Add(this, [this](PointerData& d) { OnDrag(d); }, this);
        _listeningDrag = true;
    }
}

void Workshop_ItemToCollect::OnDrag(PointerData& pointer) {
    // Drags of other pointers arrive here too; comparing ids ties the item to the finger that
    // pressed it.
    if (pointer.IdPointer() != _idInterraction || !_isPressed) return;
    engine::Camera* cam = engine::Camera::main();
    if (!cam) return;
    engine::Vec3 target = cam->screenToWorldPoint({pointer.PointerPos().x, pointer.PointerPos().y, 0});
    // The converted point's depth is replaced by the item's own, so dragging changes only x and y.
    target.z = transform()->position().z;
    Utils::StickCloseToPosition(transform(), target, DRAG_FOLLOW_SPEED);
}

void Workshop_ItemToCollect::OnRelease(PointerData& pointer) {
    if (pointer.Type() == PointerData::TypeEvent::Cancel || pointer.IdPointer() != _idInterraction || !_isPressed) return;
    StopListening();
    _isPressed = false;
    // Has to come before the callback: the listener may match the item or send it back as wrong,
    // and both set a layer that this call would overwrite.
    SetSortingLayer(0);
    callBackOnRealase.Invoke(this);
}

void Workshop_ItemToCollect::UpdatePosition(float speed, bool playDrop) {
    StopMove();
    // An inactive item starts no glide and stays where it is.
    if (gameObject() && gameObject()->activeInHierarchy())
        _swapCoroutine = startCoroutine(MoveToSlot(speed, playDrop, false));
}

void Workshop_ItemToCollect::GoBackToPositionWrong(bool playDrop) {
    StopMove();
    // The return trip is made on the drag layer. Passing wrong as true makes MoveToSlot go back to
    // layer 0 on arrival.
    SetSortingLayer(sortingLayerOnDrag.id);
    selector_Wrong.Fire();
    if (gameObject() && gameObject()->activeInHierarchy())
        _swapCoroutine = startCoroutine(MoveToSlot(2 * MoveInSpeed(), playDrop, true));
}

engine::Routine Workshop_ItemToCollect::MoveToSlot(float speed, bool playDrop, bool wrong) {
    _isInTransition = true;
    const engine::Vec3 from = transform()->position();
    Workshop_GameManager* m = manager.get();
    const bool hasSlot = m && positionIndex >= 0 && positionIndex < m->elementsCount();
    // Without a manager or a valid positionIndex the target is the current position. The distance
    // is then 0, so a requested drop animation plays in the first pass.
    const engine::Vec3 to = hasSlot ? m->GetPosition(positionIndex) : from;
    // Starting as already dropped suppresses the animation when playDrop is false. Otherwise the
    // flag makes it play once, although several frames may fall within DROP_DISTANCE.
    bool dropped = !playDrop;
    float t = 0;
    for (;;) {
        const bool done = Utils::GoToPosition(from, transform(), to, speed, t);
        // Tested before the loop ends, so a fast move that reaches the slot in a single step still
        // plays its drop.
        if (!dropped && (transform()->position() - to).length() <= DROP_DISTANCE) {
            dropped = true;
            Animation_ObjectRelease();
        }
        if (done) break;
        co_await engine::NextFrame{};
        // Added after the wait, so t grows by the new frame's duration and the first pass runs
        // with t at 0.
        t += engine::Time::deltaTime;
    }
    _isInTransition = false;
    if (wrong) SetSortingLayer(0);
}

// Callers should have had true from IsValidItem, since neither the id nor a free place is tested
// here.
void Workshop_ItemToCollect::MatchWithCollector(Workshop_ItemCollector* collector, bool playAnimation) {
    if (!collector) return;
    StopMove();
    // Must precede the two queries below: a many-place collector assigns the place here, and
    // FindFreeItemPosition and GetItemIndex then look it up.
    collector->ReceiveValidItem(this, playAnimation);
    if (engine::Transform* at = collector->FindFreeItemPosition(this)) gameObject()->setParent(at->gameObject(), false);
    transform()->localPosition = {0, 0, 0};
    transform()->localRotation = engine::Quat::identity();
    transform()->localScale = {1, 1, 1};
    if (engine::SpriteRenderer* p = _objRenderer()) {
        p->sortingLayerName = engine::render::sortingLayerName(collector->sortingLayerID());
        // In a many-place collector of order 5, the third item has index 2 and is drawn at 7,
        // above the earlier ones. A single-place collector answers 1, which gives 6.
        if (adjusteSortingOrder) p->sortingOrder = collector->sortingOrder() + collector->GetItemIndex(this);
    }
    if (engine::SpriteRenderer* s = _objShadow()) s->gameObject()->setActive(false);
    // A reoderable item stays unmatched so that it can be picked up again; for the others Enabled
    // now reports false.
    if (!reoderable) _isMatch = true;
    // Set before the animation, which reads _collector to choose the sound and the pitch.
    _collector = collector;
    if (playAnimation) Animation_ObjectRelease();
}

// Each item takes three neighbouring orders. With order 10 the shadow gets 9, the picture 10 and
// the frame 11, and the mask spans 9 to 11. Items that may overlap therefore need orders at least
// 3 apart, such as 10 and 13.
void Workshop_ItemToCollect::ForceSortingOrder(int order) {
    if (engine::SpriteRenderer* f = spriteRendererFrame()) f->sortingOrder = order + 1;
    if (engine::SpriteMask* m = _mask.get()) {
        m->sortingOrder = order;
        m->frontSortingOrder = order + 1;
        m->backSortingOrder = order - 1;
    }
    if (engine::SpriteRenderer* p = _objRenderer()) p->sortingOrder = order;
    if (engine::SpriteRenderer* s = _objShadow()) s->sortingOrder = order - 1;
}

void Workshop_ItemToCollect::SetObject(engine::Sprite* sprite, bool includeShadow, bool updateSize, bool flipX) {
    for (std::size_t k = 0; k < _renderers.size(); ++k) {
        if (k > 0 && !includeShadow) break;
        if (engine::SpriteRenderer* r = _renderers[k].get()) {
            r->sprite = sprite;
            r->flipX = flipX;
        }
    }
    // Keeps the touch area in step with the picture; a null sprite leaves the collider at its old
    // size.
    if (updateSize && sprite && _collider) _collider->size = sprite->worldSize();
}

void Workshop_ItemToCollect::Animation_ObjectPress() {
    if (audioOnTouch.Clip())
        Moonfern::Tools::PooledAudioManager::PlaySound(audioOnTouch, {}, transform()->position(), RandomPitch(), false);
    selector_ObjectPress.Fire();
}

void Workshop_ItemToCollect::Animation_ObjectRelease() {
    Workshop_ItemCollector* in = _collector.get();
    const Moonfern::Tools::DataEnum_AudioClipBank& entry = in ? audioOnReleaseOnCollector : audioOnReleaseDefault;
    if (entry.Clip()) {
        float pitch = RandomPitch();
        // CapacityInPercent is used as a share from 0 to 1, clamped so that the pitch stays
        // between its limits. With limits 1.0 and 1.5, a share of 0.5 gives 1.25. Without a
        // collector the random pitch stands.
        if (pitchReleaseByProgress && in)
            pitch = audioOnReleaseOnCollectorPitchMin + (audioOnReleaseOnCollectorPitchMax - audioOnReleaseOnCollectorPitchMin) *
                                                            std::clamp(in->CapacityInPercent(), 0.f, 1.f);
        Moonfern::Tools::PooledAudioManager::PlaySound(entry, {}, transform()->position(), pitch, false);
    }
    selector_ObjectRelease.Fire();
}

// ================================================================ single-place collector

void Workshop_ItemCollector::visit(engine::Visitor& v) {
    WW_FIELD(v, selector_ObjectRelease);
    WW_FIELD(v, selector_RightObjectRelease);
    WW_FIELD(v, selector_WrongObjectRelease);
    WW_FIELD(v, selector_ActivityWin);
    WW_FIELD(v, selector_Idle);
    WW_FIELD(v, id);
    WW_FIELD(v, positionIndex);
}

void Workshop_ItemCollector::awake() {
    _controller = getComponent<Moonfern::Tools::InteractionController>();
    _collider = getComponent<engine::BoxCollider2D>();
    // May be null, and the methods below allow for that: the sorting values become 0 and the item
    // is attached to the collector itself.
    _renderer = gameObject()->getComponentInChildren<engine::SpriteRenderer>(true);
}

int Workshop_ItemCollector::sortingLayerID() const { return _renderer ? _renderer->sortingLayerId() : 0; }
int Workshop_ItemCollector::sortingOrder() const { return _renderer ? _renderer->sortingOrder : 0; }
bool Workshop_ItemCollector::IsValidItem(Workshop_ItemToCollect* item) { return item && item->id == id; }

// The picture's renderer goes off, not its object: the item is attached under that object
// and would vanish with it.
void Workshop_ItemCollector::ReceiveValidItem(Workshop_ItemToCollect*, bool playAnimation) {
    if (_renderer) _renderer->setEnabled(false);
    if (playAnimation) Animation_RightObjectRelease();
}

engine::Transform* Workshop_ItemCollector::FindFreeItemPosition(Workshop_ItemToCollect*) {
    // The caller zeroes the item's local position under this transform, so the item lands exactly
    // on the picture.
    return _renderer ? _renderer->transform() : transform();
}

// A constant 1 makes MatchWithCollector draw an adjusted item one order above the collector's
// picture.
int Workshop_ItemCollector::GetItemIndex(Workshop_ItemToCollect*) { return 1; }

void Workshop_ItemCollector::Release(Workshop_ItemToCollect*) {
    // Counterpart of ReceiveValidItem: the empty collector shows its picture again.
    if (_renderer) _renderer->setEnabled(true);
}

bool Workshop_ItemCollector::CanBeRelease(Workshop_ItemToCollect*, PointerData&) { return true; }
float Workshop_ItemCollector::CapacityInPercent() { return _isOccupy ? 1.f : 0.f; }

void Workshop_ItemCollector::SetObject(engine::Sprite* sprite, bool flipX) {
    if (_renderer) _renderer->sprite = sprite;
    if (flipX) {
        engine::Vec3 s = transform()->localScale;
        // Mirrors the current scale, not a stored one, so a second call with flipX true turns the
        // collector back. Children are mirrored with it.
        s.x = -s.x;
        transform()->localScale = s;
    }
}

void Workshop_ItemCollector::SetSize() {
    // An existing collider keeps its size. Only a missing one is created, and it is fitted to the
    // sprite if there is one.
    if (_collider || getComponent<engine::BoxCollider2D>()) {
        if (!_collider) _collider = getComponent<engine::BoxCollider2D>();
        return;
    }
    auto* box = gameObject()->addComponent<engine::BoxCollider2D>();
    if (_renderer && _renderer->sprite) box->size = _renderer->sprite->worldSize();
    // Remember it: a collector made at run time had none when it woke.
    _collider = box;
}

bool Workshop_ItemCollector::IsOverLapping(engine::Vec2 point) { return _collider && _collider->OverlapPoint(point); }

void Workshop_ItemCollector::Animation_RightObjectRelease() {
    // A selector with a controller takes precedence; the collector's own controller is the
    // fallback, and with neither nothing plays.
    if (selector_RightObjectRelease.Controller()) {
        selector_RightObjectRelease.Fire();
    } else if (Moonfern::Tools::InteractionController* c = _controller.get()) {
        c->Play();
    }
}

// ================================================================ places

void Workshop_ItemCollectorMultiple::LocationDistributor::AddLocation(engine::Transform* t) {
    // Each place goes into two lists. The free list shrinks and changes order during play, while
    // _rawLocations keeps the original numbering that AssignLocationById needs.
    _freeLocations.push_back({t, nullptr});
    _rawLocations.push_back({t, nullptr});
}

void Workshop_ItemCollectorMultiple::LocationDistributor::AddLocation(const std::vector<engine::Transform*>& ts) {
    for (engine::Transform* t : ts) AddLocation(t);
}

// Moves one place from the free list to the end of the occupied list, which therefore stays in
// order of arrival. CanBeRelease and GetItemIndex depend on that order. freeIndex must be valid;
// the callers see to it.
engine::Transform* Workshop_ItemCollectorMultiple::LocationDistributor::Attach(std::size_t freeIndex, engine::Component* obj) {
    // A copy, because the erase below would leave a reference pointing at another entry or past
    // the end.
    TupleLocation place = _freeLocations[freeIndex];
    _freeLocations.erase(_freeLocations.begin() + std::ptrdiff_t(freeIndex));
    place.attached = obj;
    _occupyLocations.push_back(place);
    return place.location.get();
}

engine::Transform* Workshop_ItemCollectorMultiple::LocationDistributor::AssignRadomLocation(engine::Component* obj) {
    if (_freeLocations.empty()) return nullptr;
    return Attach(Moonfern::Tools::Random::Shared().Range(0, _freeLocations.size() - 1), obj);
}

engine::Transform* Workshop_ItemCollectorMultiple::LocationDistributor::AssignFirstLocationAvailable(engine::Component* obj) {
    if (_freeLocations.empty()) return nullptr;
    return Attach(0, obj);
}

engine::Transform* Workshop_ItemCollectorMultiple::LocationDistributor::AssignLocationById(engine::Component* obj,
                                                                                        int locationIndex) {
    if (locationIndex < 0 || locationIndex >= locationCount()) {
        engine::log::error("LocationDistributor.AssignLocationById: place " + std::to_string(locationIndex) + " of " +
                           std::to_string(locationCount()) + " does not exist");
        return nullptr;
    }
    // The index refers to the original order, not to the free list. With places A, B and C and A
    // taken, index 1 still means B, although B is now first among the free ones.
    engine::Transform* wanted = _rawLocations[std::size_t(locationIndex)].location.get();
    for (std::size_t k = 0; k < _freeLocations.size(); ++k)
        if (_freeLocations[k].location.get() == wanted) return Attach(k, obj);
    engine::log::error("LocationDistributor.AssignLocationById: place " + std::to_string(locationIndex) + " is taken");
    return nullptr;
}

engine::Transform* Workshop_ItemCollectorMultiple::LocationDistributor::FindLocation(engine::Component* obj) const {
    for (const auto& p : _occupyLocations)
        if (p.attached.get() == obj) return p.location.get();
    return nullptr;
}

// The index is the arrival rank, not the number of the place, and it drops when an earlier item
// leaves: after item 0 of three goes, the other two become 0 and 1.
int Workshop_ItemCollectorMultiple::LocationDistributor::FindIndex(engine::Component* obj) const {
    for (std::size_t k = 0; k < _occupyLocations.size(); ++k)
        if (_occupyLocations[k].attached.get() == obj) return int(k);
    return -1;
}

engine::Component* Workshop_ItemCollectorMultiple::LocationDistributor::GetAt(int index) const {
    if (index < 0 || index >= occupyLocationCount()) return nullptr;
    return _occupyLocations[std::size_t(index)].attached.get();
}

void Workshop_ItemCollectorMultiple::LocationDistributor::Free(engine::Component* obj) {
    const int k = FindIndex(obj);
    if (k < 0) return;
    TupleLocation place = _occupyLocations[std::size_t(k)];
    _occupyLocations.erase(_occupyLocations.begin() + k);
    place.attached = nullptr;
    // Put at the front, so AssignFirstLocationAvailable refills the place just vacated. If places
    // 1 and 2 of 3 are taken and 2 is freed, the free list reads 2, 3 and the next item goes to 2.
    _freeLocations.insert(_freeLocations.begin(), place);
}

// ================================================================ many-place collector

void Workshop_ItemCollectorMultiple::visit(engine::Visitor& v) {
    Workshop_ItemCollector::visit(v);
    WW_FIELD(v, objectifQuantity);
    WW_FIELD(v, findHotspot);
}

int Workshop_ItemCollectorMultiple::sortingLayerID() const { return _renderer ? _renderer->sortingLayerId() : 0; }

bool Workshop_ItemCollectorMultiple::IsValidItem(Workshop_ItemToCollect* item) {
    // A full collector refuses even an item with the right id.
    return item && item->id == id && _locationDistributor.isLocationAvalaible();
}

void Workshop_ItemCollectorMultiple::ReceiveValidItem(Workshop_ItemToCollect* item, bool playAnimation) {
    switch (findHotspot) {
        case EHotspotMode::Random: _locationDistributor.AssignRadomLocation(item); break;
        case EHotspotMode::InOrder: _locationDistributor.AssignFirstLocationAvailable(item); break;
        // A null item gives -1, which AssignLocationById logs and rejects. A place that is already
        // taken is rejected the same way, leaving the item without one.
        case EHotspotMode::ById: _locationDistributor.AssignLocationById(item, item ? item->localIndex : -1); break;
    }
    if (playAnimation) Animation_RightObjectRelease();
}

engine::Transform* Workshop_ItemCollectorMultiple::FindFreeItemPosition(Workshop_ItemToCollect* item) {
    // Returns the place already assigned by ReceiveValidItem, not a new one; for an item that was
    // not received it is null.
    return _locationDistributor.FindLocation(item);
}

int Workshop_ItemCollectorMultiple::GetItemIndex(Workshop_ItemToCollect* item) { return _locationDistributor.FindIndex(item); }

void Workshop_ItemCollectorMultiple::Release(Workshop_ItemToCollect* item) { _locationDistributor.Free(item); }

// In InOrder mode the places act as a stack and only the newest item may leave. If A, B and C
// arrived in turn, pressing A finds C at index 2, registers the touch for C and refuses A. An
// empty collector gives index -1, hence no top item, and allows the release.
bool Workshop_ItemCollectorMultiple::CanBeRelease(Workshop_ItemToCollect* item, PointerData& pointer) {
    if (findHotspot != EHotspotMode::InOrder) return true;
    const int last = _locationDistributor.occupyLocationCount() - 1;
    auto* top = dynamic_cast<Workshop_ItemToCollect*>(_locationDistributor.GetAt(last));
    if (!top || top == item) return true;
    if (TouchEventManager* t = TouchEventManager::Instance()) t->RegisterTouch(top, pointer);
    return false;
}

void Workshop_ItemCollectorMultiple::FindObject(const std::string& path) {
    engine::GameObject* c = gameObject()->find(path);
    // Replaces the renderer that awake picked. A wrong path clears it, and the sorting values then
    // fall back to 0.
    _renderer = c ? c->getComponent<engine::SpriteRenderer>() : nullptr;
}

void Workshop_ItemCollectorMultiple::FindReceptions(const std::string& path) {
    engine::GameObject* holder = gameObject()->find(path);
    if (!holder) {
        engine::log::error(gameObject()->name() + ": no child \"" + path + "\" holds the places");
        return;
    }
    // The order of the children becomes the numbering used by InOrder and ById. Places are
    // appended, so a second call with the same path would register each one twice.
    for (std::size_t k = 0; k < holder->childCount(); ++k) _locationDistributor.AddLocation(holder->child(k)->transform());
}

}  // namespace Moonfern::Wispwood::Workshop
