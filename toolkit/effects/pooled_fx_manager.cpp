/*
 * Plays particle effects on pooled copies of their prefabs. A play request takes an idle copy or
 * makes one, wraps its particle systems in a player and starts it; the player then follows its
 * target and counts down its lifetime until its release hands the systems back. Idle copies are
 * kept by template name, so taking and returning must use the same name. A container holds the
 * settings for such a request and supplies the start position.
 */
#include "toolkit/effects/pooled_fx_manager.h"

#include <algorithm>

#include "engine/content.h"
#include "engine/time.h"
#include "toolkit/audio/audio_banks.h"

namespace Moonfern::Tools {

WW_REGISTER(PooledFxManager, "Moonfern.Tools.PooledFxManager", MonoSingletonBase)
WW_REGISTER(FxController, "Moonfern.Tools.FxController", Controller<>)

// --- player ---

void FxPlayer::Hold() {
    engine::Transform* follow = toFollow.get();
    // offsetPosition holds the play position until it becomes the follow offset: every
    // system starts from the play position, not from the offset a previous one left.
    const engine::Vec3 playPosition = offsetPosition;
    // Gathered over all systems: one looping system makes the whole player loop, and the longest
    // duration counts. Durations of 1.5 and 3 give a lifetime of 3.
    loop = false;
    lifetime = 0;
    for (auto& ref : elements) {
        engine::ParticleSystem* ps = ref.get();
        if (!ps) continue;
        engine::Transform* t = ps->transform();
        t->setPosition(playPosition);
        // One offset for the player: all systems start at the play position, so it is the
        // same for each.
        if (follow && Follows(FollowMode::Position)) offsetPosition = t->position() - follow->position();
        if (follow && Follows(FollowMode::Rotation)) t->setRotation(follow->rotation());
        loop = loop || ps->loop;
        lifetime = std::max(lifetime, ps->duration);
    }
    // A second pass, so that every system is in place before any starts. Clear removes particles
    // left from the copy's previous use.
    for (auto& ref : elements)
        if (engine::ParticleSystem* ps = ref.get()) {
            ps->Clear(true);
            ps->Play(true);
        }
    HoldUpdates();
}

void FxPlayer::Updating() {
    // Once the target is gone the systems stay where they are, and the countdown below goes on.
    if (engine::Transform* follow = toFollow.get())
        for (auto& ref : elements) {
            engine::ParticleSystem* ps = ref.get();
            if (!ps) continue;
            // Started at x 5 with the target at x 2, the offset is 3; when the target moves to x
            // 4, the systems go to x 7. The offset does not turn with the target.
            if (Follows(FollowMode::Position)) ps->transform()->setPosition(follow->position() + offsetPosition);
            if (Follows(FollowMode::Rotation)) ps->transform()->setRotation(follow->rotation());
        }
    if (!loop) lifetime -= engine::Time::deltaTime;
}

void FxPlayer::Releasing() {
    for (auto& ref : elements)
        if (engine::ParticleSystem* ps = ref.get()) {
            // Paused particles would hang in the air for good.
            if (IsPaused()) ps->Clear(true);
            // Only emission stops, so particles already in the air can fade out.
            ps->Stop(true, engine::ParticleStopBehavior::StopEmitting);
        }
}

void FxPlayer::Pausing() {
    for (auto& ref : elements)
        if (engine::ParticleSystem* ps = ref.get()) ps->Pause(true);
}

void FxPlayer::Resuming() {
    // No Clear here, unlike in Hold, so the paused particles carry on.
    for (auto& ref : elements)
        if (engine::ParticleSystem* ps = ref.get()) ps->Play(true);
}

// --- manager ---

std::size_t PooledFxManager::IdleCount(const std::string& templateName) const {
    // Uses find, since indexing would add an empty stack for an unknown name and is not possible
    // in a const method.
    auto it = _pool.find(templateName);
    return it == _pool.end() ? 0 : it->second.size();
}

ParticleSystems PooledFxManager::GetCopy(engine::Prefab* prefabFX) {
    const std::string name = TemplateName(prefabFX);
    auto& stack = _pool[name];
    while (!stack.empty()) {
        // The copy returned last is reused first.
        ParticleSystems systems = std::move(stack.back());
        stack.pop_back();
        // A copy destroyed while idle is dropped.
        systems.erase(std::remove_if(systems.begin(), systems.end(), [](const auto& r) { return !r; }), systems.end());
        // Nothing of this copy is left, so the next idle one is tried before a new copy is made.
        if (systems.empty()) continue;
        for (auto& ref : systems) ref->gameObject()->setActive(true);
        return systems;
    }
    engine::GameObject* copy = engine::instantiate(prefabFX->root.get(), gameObject());
    ParticleSystems systems;
    if (!copy) return systems;
    copy->setName(name);
    copy->setActive(true);
    for (engine::ParticleSystem* ps : copy->getComponentsInChildren<engine::ParticleSystem>(true)) systems.emplace_back(ps);
    return systems;
}

void PooledFxManager::ReturnToPool(FxPlayer* player) {
    if (!player) return;
    // fxId was set from TemplateName in PlayFX, the same key GetCopy looks under.
    _pool[player->fxId].push_back(player->elements);
}

std::shared_ptr<FxPlayer> PooledFxManager::PlayFX(engine::Prefab* prefabFX, engine::Vec3 position,
                                                  engine::Transform* toFollow, FxPlayer::FollowMode mode) {
    // Callers must expect null: without a prefab, its root or a manager there is no player.
    if (!prefabFX || !prefabFX->root) return nullptr;
    PooledFxManager* manager = Instance();
    if (!manager) return nullptr;
    auto player = std::make_shared<FxPlayer>();
    player->fxId = TemplateName(prefabFX);
    // Hold reads this as the start position, so it and the fields below must be set before Hold is
    // called.
    player->offsetPosition = position;
    player->elements = manager->GetCopy(prefabFX);
    player->toFollow = toFollow;
    player->mode = mode;
    // The manager may be gone by the time the effect ends: a weak handle.
    engine::Ref<PooledFxManager> self(manager);
    player->onRelease.Add([self](Player<>* released) {
        // The cast holds because the listener is added only to the FxPlayer created above.
        if (PooledFxManager* m = self.get()) m->ReturnToPool(static_cast<FxPlayer*>(released));
    });
    player->Hold();
    return player;
}

// --- container ---

void FxContainer::visit(engine::Visitor& v) {
    Container<FxPlayer>::visit(v);
    WW_FIELD(v, particles);
    WW_FIELD(v, follow);
    WW_FIELD(v, offset);
}

std::shared_ptr<FxPlayer> FxContainer::Play(engine::Transform* obj) {
    engine::Prefab* tpl = particles.get();
    if (!tpl) return nullptr;
    // Without an object the offset alone is the position. For an object at (1, 2, 0) and an offset
    // of (0, 1, 0) the effect starts at (1, 3, 0).
    const engine::Vec3 at = (obj ? obj->position() : engine::Vec3{}) + offset;
    // With mode None the object only sets the starting point and is not passed on as a target.
    return PooledFxManager::PlayFX(tpl, at, follow != FxPlayer::FollowMode::None ? obj : nullptr, follow);
}

}  // namespace Moonfern::Tools
