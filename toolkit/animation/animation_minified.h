#pragma once
// Minified animation: position, rotation and scale curves over a transform, played by the
// controller family (a clip asset, its player, the container entry and the controller).
#include <memory>
#include <string>
#include <vector>

#include "engine/asset.h"
#include "engine/curve.h"
#include "engine/gameobject.h"
#include "engine/reflect.h"
#include "toolkit/animation/animation_curve_v3.h"
#include "toolkit/controllers/controller.h"

namespace Moonfern::Tools {

class AnimationClipMinified : public engine::ScriptableObject {
    WW_TYPE(AnimationClipMinified)
public:
    struct Vector3OverWrite {
        bool isUse = false;
        Property::AnimationCurveV3 curve;
        void visit(engine::Visitor& v);
    };
    struct CurveByName {
        std::string name;
        engine::Curve curve;
        void visit(engine::Visitor& v);
    };
    enum class ELoop { None = 0, PingPong = 1, Loop = 2 };
    // Relative spaces add the curves to the transform as it was when play started; forced
    // ones write them as they are. World spaces write world values, local ones local values.
    enum class ESpace { Relatif_World = 0, Relatif_Local = 1, Force_World = 2, Force_Local = 3 };

    Vector3OverWrite position;
    Vector3OverWrite rotation;  // Euler angles in degrees
    Vector3OverWrite scale;
    std::vector<CurveByName> customCurve;
    float duration = 1;
    ELoop loop = ELoop::None;
    ESpace space = ESpace::Force_Local;
    bool goBackToFirstFrameAtEnd = true;
    bool resetToInitialStateWhenAborted = true;

    void visit(engine::Visitor& v) override;

    bool isRelative() const { return space == ESpace::Relatif_World || space == ESpace::Relatif_Local; }
    bool isWorld() const { return space == ESpace::Relatif_World || space == ESpace::Force_World; }

    // Applies the clip at `time` seconds without a player.
    static void EasyUpdate(engine::Transform* target, const AnimationClipMinified& animation, float time,
                           engine::Vec3 cachedPosition, engine::Vec3 cachedRotation, engine::Vec3 cachedScale);

    // The target's position, scale and Euler rotation in this clip's space.
    void Capture(const engine::Transform& target, engine::Vec3& position, engine::Vec3& scale,
                 engine::Vec3& rotation) const;
    // Writes every used curve at progress p (0..1) onto the base: the given values for
    // relative spaces, zero for forced ones.
    void ApplyAt(engine::Transform& target, float p, engine::Vec3 cachedPosition, engine::Vec3 cachedRotation,
                 engine::Vec3 cachedScale) const;
    // The same with each used curve at its last keys.
    void ApplyLast(engine::Transform& target, engine::Vec3 cachedPosition, engine::Vec3 cachedRotation,
                   engine::Vec3 cachedScale) const;
    // Writes values as they are, in this clip's space (scale as world scale in world spaces).
    void Write(engine::Transform& target, const engine::Vec3* position, const engine::Vec3* scale,
               const engine::Vec3* rotation) const;
};

class AnimationMinifiedPlayer : public Player<engine::Ref<AnimationClipMinified>> {
public:
    float scale = 1;
    engine::Ref<engine::Transform> target;
    float totalDuration = 0;
    float loopProgress = 0;
    engine::Vec3 cachedPosition, cachedScale, cachedRotation;
    bool pong = false;

    // -1 for a looping clip, else the whole duration.
    float Lifetime() const override;
    void Hold() override;
    // Starts the cycle again.
    void Reset() override { loopProgress = 0; }

    // Index of the custom curve named `name`, -1 when none.
    int GetCustomSettingId(const std::string& name) const;
    // That custom curve at the current progress. Throws std::out_of_range for an unknown one.
    float Eval(int customSettingID) const;
    float Eval(const std::string& customSettingName) const;
    // Progress (0..1) of the last frame applied.
    float Progress() const { return progress_; }

protected:
    void SetLifetime(float) override {}
    bool ReleaseCondition() override { return lifetime <= 0; }
    void Releasing() override;
    void Updating() override;
    void Pausing() override {}
    void Resuming() override {}

private:
    float progress_ = 0;
};

class AnimationMinifiedContainer : public Container<AnimationMinifiedPlayer> {
public:
    engine::Ref<AnimationClipMinified> clip;
    engine::Ref<engine::Transform> target;
    float timeScale = 1;

    void visit(engine::Visitor& v) override;
    // Plays the clip on this entry's own target; `obj` is not used.
    std::shared_ptr<AnimationMinifiedPlayer> Play(engine::Transform* obj) override;
};

class AnimationMinifiedController : public Controller<AnimationMinifiedContainer, AnimationMinifiedPlayer> {
    WW_TYPE(AnimationMinifiedController)
public:
    using Base = Controller<AnimationMinifiedContainer, AnimationMinifiedPlayer>;
    // One animation at a time: playing the running entry again restarts it, anything else
    // aborts what runs.
    bool onlyLastOneInstance = false;

    void visit(engine::Visitor& v) override;

protected:
    void AddPlayer(const std::string& id, std::shared_ptr<AnimationMinifiedPlayer> p) override;
};

}  // namespace Moonfern::Tools

WW_ENUM(Moonfern::Tools::AnimationClipMinified::ELoop, {"None", 0}, {"PingPong", 1}, {"Loop", 2})
WW_ENUM(Moonfern::Tools::AnimationClipMinified::ESpace, {"Relatif_World", 0}, {"Relatif_Local", 1},
        {"Force_World", 2}, {"Force_Local", 3})
