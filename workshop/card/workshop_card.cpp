/*
 * Moves a card under a finger, exchanges slots with a neighbour on the way and glides the card
 * back into its slot. OnPress marks it as held and subscribes it to drag events; OnDrag moves it,
 * compares its place with the neighbouring slots and asks the manager to swap; OnRelease
 * unsubscribes and starts the glide. During a drag the manager writes positionIndex, and the card
 * finds its target through that index. One coroutine handle covers the glides, so a new move first
 * stops the earlier one.
 */
#include "workshop/card/workshop_card.h"

#include <algorithm>

#include "engine/log.h"
#include "engine/physics/collider2d.h"
#include "engine/render/camera.h"
#include "engine/render/sorting.h"
#include "engine/render/sprite.h"
#include "engine/render/sprite_renderer.h"
#include "engine/time.h"
#include "toolkit/touch/touch_event_manager.h"
#include "workshop/card/workshop_card_game_manager.h"
#include "workshop/utils.h"

namespace Moonfern::Wispwood::Workshop {

WW_REGISTER(Workshop_Card, "Moonfern.Wispwood.Workshop.Workshop_Card", engine::Component)

using Moonfern::Tools::PointerData;
using Moonfern::Tools::TouchEventManager;

namespace {
// Followed while dragged: the share of the way to the finger taken each frame.
constexpr float DRAG_FOLLOW_SPEED = 0.3f;
// A card let go glides back in at most a quarter of a second.
constexpr float RETURN_SPEED_PER_DISTANCE = 4;

float distance(engine::Vec3 a, engine::Vec3 b) { return (b - a).length(); }
}  // namespace

void Workshop_Card::visit(engine::Visitor& v) {
    WW_FIELD(v, offsetWhenDrag);
    WW_FIELD(v, sortingLayerOnDrag);
    WW_FIELD(v, lockOnAxies);
    WW_FIELD(v, distanceToSwapCoefSize);
    WW_FIELD(v, distanceMinToTrigger_CardGo2Snap);
    WW_FIELD(v, selector_CardTouch);
    WW_FIELD(v, selector_CardRelease);
    WW_FIELD(v, selector_CardGo2Snap);
    WW_FIELD(v, selector_CardSwap);
    WW_FIELD(v, controller_CardRight);
    WW_FIELD(v, selector_CardRight);
    WW_FIELD(v, selector_CardWrong);
    WW_FIELD(v, selector_CardActivityWin);
    WW_FIELD(v, selector_CardIdle);
    WW_FIELD(v, selector_Recto2Verso);
    WW_FIELD(v, selector_Verso2Recto);
    WW_FIELD(v, id);
    WW_FIELD(v, positionIndex);
    WW_FIELD(v, noRelease);
    WW_FIELD(v, _rendererRoot);
    WW_FIELD(v, _backgroundRenderer);
    WW_FIELD(v, _foregroundRenderer);
    WW_FIELD(v, _shadowRenderer);
    WW_FIELD(v, _objectRenderer);
    WW_FIELD(v, _recto);
    WW_FIELD(v, _verso);
}

void Workshop_Card::awake() {
    if (_rendererRoot) _rendererLocalPosition = _rendererRoot->localPosition;
}

// Subscriptions are tied to the card, so a card that was not held has nothing to undo.
void Workshop_Card::onDestroy() {
    if (_pressed || _listeningDrag) StopListening();
}

WorkshopCard_GameManager* Workshop_Card::Manager() const { return manager.get(); }
void Workshop_Card::SetManager(WorkshopCard_GameManager* m) { manager = m; }

bool Workshop_Card::Enabled() const {
    if (!gameObject() || !gameObject()->activeInHierarchy()) return false;
    WorkshopCard_GameManager* m = manager.get();
    // The card's own manager decides when there is one; a card without a manager falls back to the
    // general workshop lock.
    return m ? !m->IsInputLocked() : Workshop_GameManager::InputAllowed(this);
}

void Workshop_Card::SetEnabled(bool enabled) {
    if (gameObject()) gameObject()->setActive(enabled);
}

float Workshop_Card::MoveInSpeed() const {
    WorkshopCard_GameManager* m = manager.get();
    if (m && m->RawData()) return m->RawData()->moveInSpeed;
    // Without a manager or its record, the speed comes from a default record that is built once
    // and shared by all cards.
    static const Workshop_Data defaults;
    return defaults.moveInSpeed;
}

std::vector<engine::SpriteRenderer*> Workshop_Card::Renderers() const {
    if (!gameObject()) return {};
    return gameObject()->getComponentsInChildren<engine::SpriteRenderer>(true);
}

void Workshop_Card::SetSortingLayer(const std::string& layer) {
    for (engine::SpriteRenderer* r : Renderers()) r->sortingLayerName = layer;
}

void Workshop_Card::StopListening() {
    // While the singletons' quit flag is set, the touch manager is not asked for at all.
    if (Moonfern::Tools::MonoSingletonBase::quit) return;
    TouchEventManager* t = TouchEventManager::Instance();
    if (!t) return;
    // The card has several bases, and the address of this one can differ from that of the card.
    // The cast therefore decides which key is removed, while OnDrag is keyed by the card pointer
    // itself, as in OnPress.
    t->OnRelease.Remove(static_cast<Moonfern::Tools::ITouchableAndRelease*>(this));
    if (_listeningDrag) t->OnDrag.Remove(this);
    _listeningDrag = false;
}

void Workshop_Card::RefreshNeighbours() {
    WorkshopCard_GameManager* m = manager.get();
    if (!m) return;
    // At either end of the board one neighbour is missing and its stored position keeps an old
    // value. OnDrag repeats these range checks before it reads the positions. With 5 slots, slot 0
    // refreshes the one above and slot 4 the one below.
    if (positionIndex > 0 && positionIndex - 1 < m->elementsCount()) positionElementBellow = m->GetPosition(positionIndex - 1);
    if (positionIndex + 1 < m->elementsCount()) positionElementAbove = m->GetPosition(positionIndex + 1);
}

// ---------------------------------------------------------------- touch

void Workshop_Card::OnPress(PointerData& pointer) {
    WorkshopCard_GameManager* m = manager.get();
    // A press that arrives while input is locked also ends a hold that was still in progress.
    if ((m && m->IsInputLocked()) || (!m && !Workshop_GameManager::InputAllowed(this))) {
        StopListening();
        _pressed = false;
        return;
    }
    // A second finger on a held card is ignored, so the stored pointer id stays that of the first
    // finger.
    if (_pressed) return;
    // A card that cannot move has nothing to do on release: it never counts as held.
    _pressed = !noRelease && lockOnAxies != EOrientationLock::nonMoveable;
    // OnDrag and OnRelease compare against this id to ignore the other fingers.
    _idInterraction = pointer.IdPointer();
    callBackOnTouch.Invoke(this);
    // A glide still running would pull the card back to its slot against the finger.
    StopMove();
    if (lockOnAxies == EOrientationLock::nonMoveable) return;

    if (_shadowRenderer) _shadowRenderer->gameObject()->setActive(true);
    SetSortingLayer(engine::render::sortingLayerName(sortingLayerOnDrag.id));
    // The neighbours' positions are cached here and after a swap, not looked up on each drag
    // event.
    RefreshNeighbours();
    // The flag prevents a second subscription when the card is already listening.
    if (TouchEventManager* t = TouchEventManager::Instance(); t && !_listeningDrag) {
        t->OnDrag.Add(this, [this](PointerData& d) { OnDrag(d); }, this);
        _listeningDrag = true;
    }
}

void Workshop_Card::OnDrag(PointerData& pointer) {
    if (pointer.IdPointer() != _idInterraction || !_pressed) return;
    if (lockOnAxies == EOrientationLock::nonMoveable) return;
    if (_rendererRoot) {
        _rendererRoot->localScale = {1, 1, 1};
        // The offset goes on the renderers' root, so the card's own position, which is measured
        // against the slots, is not shifted by it.
        _rendererRoot->localPosition = {offsetWhenDrag.x, offsetWhenDrag.y, 0};
    }
    engine::Camera* cam = engine::Camera::main();
    if (!cam) return;
    engine::Vec3 here = transform()->position();
    engine::Vec3 target = cam->screenToWorldPoint({pointer.PointerPos().x, pointer.PointerPos().y, 0});
    // The lock names the axis along which the card may still travel: lockVerical keeps x and
    // lockHorizontal keeps y.
    if (lockOnAxies == EOrientationLock::lockVerical) target.x = here.x;
    if (lockOnAxies == EOrientationLock::lockHorizontal) target.y = here.y;
    // The converted point carries a depth from the camera; the card keeps its own.
    target.z = here.z;
    Utils::StickCloseToPosition(transform(), target, DRAG_FOLLOW_SPEED);

    WorkshopCard_GameManager* m = manager.get();
    if (!m) return;
    // Swap rewrites positionIndex, so the old value is kept both to detect the swap and to report
    // it.
    const int old = positionIndex;
    // With a coefficient of 0.3 and a card size of 2, the neighbour's slot is taken within 0.6
    // units. Until SetSize has run the size is 0, and no distance is below that threshold.
    const float threshold = distanceToSwapCoefSize * _size;
    const engine::Vec3 now = transform()->position();
    // The lower neighbour is tested first, and one event swaps at most once.
    if (old > 0 && distance(now, positionElementBellow) < threshold) {
        m->Swap(old, old - 1);
    } else if (old + 1 < m->elementsCount() && distance(now, positionElementAbove) < threshold) {
        m->Swap(old, old + 1);
    }
    if (positionIndex != old) {
        // After a move from slot 3 to slot 2, the manager is told 3, the slot where the displaced
        // neighbour now belongs.
        m->CardSwaped(old);
        // The card now has other neighbours; with the old positions the next event would measure
        // against the wrong slots.
        RefreshNeighbours();
    }
}

void Workshop_Card::OnRelease(PointerData& pointer) {
    if (pointer.Type() == PointerData::TypeEvent::Cancel || pointer.IdPointer() != _idInterraction || noRelease || !_pressed)
        return;
    // Cleared before the callbacks, so a handler that asks IsPressed already sees the card as let
    // go.
    _pressed = false;
    StopListening();
    callBackOnRelease.Invoke(this);
    selector_CardRelease.Fire();
    SetSortingLayer(engine::render::sortingLayerName(0));

    WorkshopCard_GameManager* m = manager.get();
    // The slot is looked up after any swaps of the drag, so the card goes to its latest place.
    // Without a manager it stays where it is and the distance is 0.
    const engine::Vec3 slot = m ? m->GetPosition(positionIndex) : transform()->position();
    const float away = distance(transform()->position(), slot);
    if (away < distanceMinToTrigger_CardGo2Snap) selector_CardGo2Snap.Fire();
    StopMove();
    // The speed grows with the distance: 2 units away gives at least 8 units per second, hence
    // 0.25 s. A faster MoveInSpeed shortens short returns further.
    if (gameObject()->activeInHierarchy())
        _swapCoroutine = startCoroutine(MoveToSlot(std::max(MoveInSpeed(), RETURN_SPEED_PER_DISTANCE * away)));
    if (_shadowRenderer) _shadowRenderer->gameObject()->setActive(false);
    // The glide has only just begun, so the card may still be on its way when the win is checked.
    if (m) m->Check_Win();
}

// ---------------------------------------------------------------- set-up

void Workshop_Card::SetObject(engine::Sprite* sprite) {
    if (_objectRenderer) _objectRenderer->sprite = sprite;
}

void Workshop_Card::SetBackgroundColor(engine::Color color) {
    // Entry 0 is the recto and entry 1 the verso; this overload leaves the verso as it is.
    if (!_backgroundRenderer.empty() && _backgroundRenderer[0]) _backgroundRenderer[0]->color = color;
}

void Workshop_Card::SetForegroundColor(engine::Color color) {
    if (!_foregroundRenderer.empty() && _foregroundRenderer[0]) _foregroundRenderer[0]->color = color;
}

void Workshop_Card::SetBackgroundColor(engine::Color colorRecto, engine::Color colorVerso) {
    SetBackgroundColor(colorRecto);
    if (_backgroundRenderer.size() > 1 && _backgroundRenderer[1]) _backgroundRenderer[1]->color = colorVerso;
}

void Workshop_Card::SetForegroundColor(engine::Color colorRecto, engine::Color colorVerso) {
    SetForegroundColor(colorRecto);
    if (_foregroundRenderer.size() > 1 && _foregroundRenderer[1]) _foregroundRenderer[1]->color = colorVerso;
}

void Workshop_Card::SetSize(engine::Vec2 size, float sizeAlongAxis) {
    // Sprites draw at their own size: scale each renderer's object to the size asked for.
    auto fit = [&](engine::SpriteRenderer* r) {
        if (!r || !r->sprite) return;
        engine::Vec2 own = r->sprite->worldSize();
        // A sprite without width or height would cause a division by zero. Otherwise a 2 by 3
        // sprite asked to be 1 by 1.5 gets a scale of 0.5 on both axes.
        if (own.x <= 0 || own.y <= 0) return;
        r->transform()->localScale = {size.x / own.x, size.y / own.y, 1};
    };
    for (auto& r : _backgroundRenderer) fit(r.get());
    for (auto& r : _foregroundRenderer) fit(r.get());
    fit(_shadowRenderer.get());
    if (auto* box = getComponent<engine::BoxCollider2D>()) box->size = size;
    // The length along the board's axis, used for the swap distance in OnDrag.
    _size = sizeAlongAxis;
}

void Workshop_Card::ForceRectoSide() {
    transform()->localRotation = engine::Quat::identity();
    if (_recto) _recto->setActive(true);
    if (_verso) _verso->setActive(false);
    _isFrontSide = true;
}

void Workshop_Card::ForceVersoSide() {
    // The half turn about the vertical axis has to agree with the side that is shown and with the
    // flag; the three are set together here and in ForceRectoSide.
    transform()->localRotation = engine::Quat::euler({0, 180, 0});
    if (_verso) _verso->setActive(true);
    if (_recto) _recto->setActive(false);
    _isFrontSide = false;
}

// ---------------------------------------------------------------- moves

void Workshop_Card::StopMove() {
    // Clearing the handle afterwards keeps a later call from stopping the same coroutine again.
    if (_swapCoroutine.valid()) stopCoroutine(_swapCoroutine);
    _swapCoroutine = {};
}

void Workshop_Card::UpdatePosition(float speed) {
    StopMove();
    // An inactive card starts no glide and stays where it is.
    if (gameObject() && gameObject()->activeInHierarchy()) _swapCoroutine = startCoroutine(MoveToSlot(speed));
}

// positionIndex is left alone, so a later UpdatePosition brings the card back to its slot.
void Workshop_Card::UpdateToSpecificPosition(engine::Vec3 position, float speed) {
    StopMove();
    if (gameObject() && gameObject()->activeInHierarchy())
        _swapCoroutine = startCoroutine(Utils::MoveToPositionSpecific(transform(), position, speed));
}

engine::Routine Workshop_Card::MoveToSlot(float speed) {
    const engine::Vec3 from = transform()->position();
    WorkshopCard_GameManager* m = manager.get();
    // The target is fixed when the glide starts. If the slot changes meanwhile, UpdatePosition
    // must be called again.
    const engine::Vec3 to = m ? m->GetPosition(positionIndex) : from;
    float t = 0;
    for (;;) {
        // The start point and the elapsed time are handed over on each pass; a true result means
        // the card has arrived, and the idle animation follows.
        if (Utils::GoToPosition(from, transform(), to, speed, t)) {
            selector_CardIdle.Fire();
            co_return;
        }
        co_await engine::NextFrame{};
        // Removes the offset that OnDrag gave the renderers.
        if (_rendererRoot) _rendererRoot->localPosition = {0, 0, 0};
        t += engine::Time::deltaTime;
    }
}

// ---------------------------------------------------------------- animations

void Workshop_Card::Animation_Right(float pitch) {
    if (Moonfern::Tools::AudioController* c = controller_CardRight.get())
        for (auto& container : c->resources) container.Pitch(pitch);
    selector_CardRight.Fire();
}

void Workshop_Card::Animation_CardSwaped() {
    // A held card follows the finger; its glide starts on release instead.
    if (_pressed) return;
    UpdatePosition(MoveInSpeed());
    selector_CardSwap.Fire();
}

}  // namespace Moonfern::Wispwood::Workshop
