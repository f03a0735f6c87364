#pragma once
// Particle effects played from templates on reusable copies. A copy whose effect has ended
// goes back onto its template's stack (still switched on, so its last particles can fade)
// and the next request for that template pops it instead of making a new copy. The pool
// never shrinks.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/asset.h"
#include "engine/gameobject.h"
#include "engine/math.h"
#include "engine/render/particles.h"
#include "services/mono_singleton.h"
#include "toolkit/controllers/controller.h"
#include "toolkit/controllers/player.h"

namespace Moonfern::Tools {

using ParticleSystems = std::vector<engine::Ref<engine::ParticleSystem>>;

// One effect on a pooled copy; `elements` are the copy's systems, parents first.
class FxPlayer : public Player<ParticleSystems> {
public:
    enum class FollowMode { None = 0, Position = 1, Rotation = 2, All = 3 };

    std::string fxId;  // the template's name: the pool key
    engine::Ref<engine::Transform> toFollow;
    FollowMode mode = FollowMode::None;
    bool loop = false;
    // The play position; once following by position, the offset from the followed object.
    engine::Vec3 offsetPosition;

    // -1 for a looping effect, else the seconds left.
    float Lifetime() const override { return loop ? -1.f : lifetime; }
    void Hold() override;

protected:
    void SetLifetime(float) override {}
    bool ReleaseCondition() override { return !loop && lifetime <= 0; }
    void Releasing() override;
    void Updating() override;
    void Pausing() override;
    void Resuming() override;

private:
    bool Follows(FollowMode m) const { return (int(mode) & int(m)) != 0; }
};

class PooledFxManager : public MonoSingleton<PooledFxManager> {
    WW_TYPE(PooledFxManager)
public:
    // Idle copies by template name, each as the systems of its hierarchy.
    std::map<std::string, std::vector<ParticleSystems>> _pool;

    bool wantsUpdate() const override { return false; }
    void Init() override { _pool.clear(); }

    // Plays a copy of the template at `position`, already running; null without a template.
    static std::shared_ptr<FxPlayer> PlayFX(engine::Prefab* prefabFX, engine::Vec3 position,
                                            engine::Transform* toFollow = nullptr,
                                            FxPlayer::FollowMode mode = FxPlayer::FollowMode::None);

    // Idle copies waiting under `templateName`.
    std::size_t IdleCount(const std::string& templateName) const;

private:
    ParticleSystems GetCopy(engine::Prefab* prefabFX);
    void ReturnToPool(FxPlayer* player);
};

class FxContainer : public Container<FxPlayer> {
public:
    engine::Ref<engine::Prefab> particles;
    FxPlayer::FollowMode follow = FxPlayer::FollowMode::None;
    engine::Vec3 offset;

    void visit(engine::Visitor& v) override;
    // Plays at the position of `obj` + offset, following it unless `follow` is None; null
    // without a template.
    std::shared_ptr<FxPlayer> Play(engine::Transform* obj) override;
};

class FxController : public Controller<FxContainer, FxPlayer> {
    WW_TYPE(FxController)
};

}  // namespace Moonfern::Tools

WW_ENUM(Moonfern::Tools::FxPlayer::FollowMode, {"None", 0}, {"Position", 1}, {"Rotation", 2}, {"All", 3})
