/*
 * Plays a container by firing its triggers, then its events, then its selectors, the last through
 * a new player. Hold works out how long that player lasts; Updating then counts the time down
 * until the release condition holds, unless it loops. Controllers add themselves to the registry
 * in awake and leave it in onDestroy.
 */
#include "toolkit/actions/interaction.h"

#include "engine/time.h"
#include "toolkit/actions/interactable_prefab.h"

namespace Moonfern::Tools {

WW_REGISTER(InteractionController, "Moonfern.Tools.InteractionController", Controller<>)

void InteractionPlayer::Hold() {
    loop = false;
    lifetime = 0;
    bool endless = false;
    // Takes the maximum, with -1 as endless, which no later value can undo: 2, 5 and 3 give 5,
    // while 2, -1 and 5 give a loop.
    auto merge = [&](float v) {
        if (endless) return;
        if (v == -1) {
            endless = true;
            return;
        }
        if (v > lifetime) lifetime = v;
    };
    for (Selector& s : elements) {
        // Fired first, since the lifetime and delay read below describe what this started.
        s.Fire();
        // A nested interaction's own player already keeps what it started.
        if (!dynamic_cast<InteractionController*>(s.Controller())) merge(s.GetLifetime());
        merge(s.GetDelay());
    }
    if (endless) {
        loop = true;
        lifetime = 0;
    }
    HoldUpdates();
}

void InteractionPlayer::Updating() {
    if (!loop) lifetime -= engine::Time::deltaTime;
}

void InteractionPlayer::Releasing() {
    // A natural end leaves the selectors alone.
    if (!abort) return;
    for (Selector& s : elements) s.Abort();
}

void InteractionPlayer::Pausing() {
    for (Selector& s : elements) s.Pause();
}

void InteractionPlayer::Resuming() {
    for (Selector& s : elements) s.Resume();
}

void InteractionContainer::visit(engine::Visitor& v) {
    Container<InteractionPlayer>::visit(v);
    WW_FIELD(v, fireEnabled);
    WW_FIELD(v, triggers);
    WW_FIELD(v, selectors);
    WW_FIELD(v, events);
}

std::shared_ptr<InteractionPlayer> InteractionContainer::Play(engine::Transform*) {
    // Without a reference, fireEnabled blocks nothing.
    if (Controller<>* ref = reference.get(); ref && fireEnabled && !ref->gameObject()->activeInHierarchy()) return nullptr;
    for (AnimationTrigger& t : triggers) t.Play();
    events.Invoke();
    auto player = std::make_shared<InteractionPlayer>();
    // A copy, so this player later aborts, pauses and resumes the very records it fired.
    player->elements = selectors;
    player->Hold();
    return player;
}

void InteractionController::awake() {
    InteractablePrefab::InstallGlobalLookup();
    if (InteractablePrefab* registry = InteractablePrefab::GetDefaultData()) registry->Register(this);
}

void InteractionController::onDestroy() {
    if (InteractablePrefab* registry = InteractablePrefab::GetDefaultData()) registry->Unregister(this);
}

}  // namespace Moonfern::Tools
