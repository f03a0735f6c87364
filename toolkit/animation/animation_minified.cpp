/*
 * Plays curve clips over a transform, either without state through EasyUpdate or through a player
 * that advances on each update. A container gives a player its clip, scale and target and then
 * calls Hold, which captures the target's pose as the base. Updating turns elapsed time into a
 * progress from 0 to 1 and has the clip write its curves for it, adding the base in relative
 * spaces. The lifetime it leaves decides the release, and Releasing may write the base back after
 * an abort. The controller can limit all this to one running animation.
 */
#include "toolkit/animation/animation_minified.h"

#include <cmath>
#include <stdexcept>

#include "engine/log.h"
#include "engine/time.h"

namespace Moonfern::Tools {

WW_REGISTER(AnimationClipMinified, "Moonfern.Tools.AnimationClipMinified", engine::ScriptableObject)
WW_REGISTER(AnimationMinifiedController, "Moonfern.Tools.AnimationMinifiedController", Controller<>)

using engine::Vec3;

void AnimationClipMinified::Vector3OverWrite::visit(engine::Visitor& v) {
    WW_FIELD(v, isUse);
    WW_FIELD(v, curve);
}

void AnimationClipMinified::CurveByName::visit(engine::Visitor& v) {
    WW_FIELD(v, name);
    WW_FIELD(v, curve);
}

void AnimationClipMinified::visit(engine::Visitor& v) {
    WW_FIELD(v, position);
    WW_FIELD(v, rotation);
    WW_FIELD(v, scale);
    WW_FIELD(v, customCurve);
    WW_FIELD(v, duration);
    WW_FIELD(v, loop);
    WW_FIELD(v, space);
    WW_FIELD(v, goBackToFirstFrameAtEnd);
    WW_FIELD(v, resetToInitialStateWhenAborted);
}

void AnimationClipMinified::Capture(const engine::Transform& target, Vec3& pos, Vec3& scl, Vec3& rot) const {
    if (isWorld()) {
        pos = target.position();
        scl = target.lossyScale();
        rot = target.rotation().eulerAngles();
    } else {
        pos = target.localPosition;
        scl = target.localScale;
        rot = target.localEulerAngles();
    }
}

// A null pointer leaves that property untouched; ApplyAt and ApplyLast pass null for curves not in
// use.
void AnimationClipMinified::Write(engine::Transform& target, const Vec3* pos, const Vec3* scl, const Vec3* rot) const {
    const bool world = isWorld();
    if (pos) {
        if (world) target.setPosition(*pos);
        else target.localPosition = *pos;
    }
    if (scl) {
        if (world) {
            // As if detached, given this local scale and put back under the same parent: the
            // value becomes the world scale.
            engine::Transform* parent = target.parent();
            const Vec3 ps = parent ? parent->lossyScale() : Vec3{1, 1, 1};
            // Under a parent scaled 4, a world scale of 2 gives a local scale of 0.5. An axis
            // where the parent's scale is 0 takes the value undivided.
            auto safeDiv = [](float a, float b) { return b != 0 ? a / b : a; };
            target.localScale = {safeDiv(scl->x, ps.x), safeDiv(scl->y, ps.y), safeDiv(scl->z, ps.z)};
        } else {
            target.localScale = *scl;
        }
    }
    if (rot) {
        if (world) target.setRotation(engine::Quat::euler(*rot));
        else target.localRotation = engine::Quat::euler(*rot);
    }
}

void AnimationClipMinified::ApplyAt(engine::Transform& target, float p, Vec3 cPos, Vec3 cRot, Vec3 cScl) const {
    const bool rel = isRelative();
    const Vec3 zero{0, 0, 0};
    Vec3 pos, scl, rot;
    if (position.isUse) pos = position.curve.Evaluate(p) + (rel ? cPos : zero);
    if (scale.isUse) scl = scale.curve.Evaluate(p) + (rel ? cScl : zero);
    if (rotation.isUse) rot = rotation.curve.Evaluate(p) + (rel ? cRot : zero);
    Write(target, position.isUse ? &pos : nullptr, scale.isUse ? &scl : nullptr, rotation.isUse ? &rot : nullptr);
}

void AnimationClipMinified::ApplyLast(engine::Transform& target, Vec3 cPos, Vec3 cRot, Vec3 cScl) const {
    const bool rel = isRelative();
    const Vec3 zero{0, 0, 0};
    Vec3 pos, scl, rot;
    if (position.isUse) pos = position.curve.LastPosition() + (rel ? cPos : zero);
    if (scale.isUse) scl = scale.curve.LastPosition() + (rel ? cScl : zero);
    if (rotation.isUse) rot = rotation.curve.LastPosition() + (rel ? cRot : zero);
    Write(target, position.isUse ? &pos : nullptr, scale.isUse ? &scl : nullptr, rotation.isUse ? &rot : nullptr);
}

void AnimationClipMinified::EasyUpdate(engine::Transform* target, const AnimationClipMinified& animation, float time,
                                       Vec3 cachedPosition, Vec3 cachedRotation, Vec3 cachedScale) {
    if (!target) return;
    // A clip without length stands at its end.
    float t = animation.duration > 0 ? time / animation.duration : 1;
    // Looping clips wrap: 2.5 seconds of a 1 second clip gives 0.5. A finished one-shot clip
    // either shows its first frame or writes nothing, leaving the target as it stands.
    if (animation.loop != ELoop::None) {
        t = animation.duration > 0 ? std::fmod(t, 1.f) : 0;
    } else if (t >= 1) {
        if (!animation.goBackToFirstFrameAtEnd) return;
        t = 0;
    }
    animation.ApplyAt(*target, t, cachedPosition, cachedRotation, cachedScale);
}

// --- player ---

float AnimationMinifiedPlayer::Lifetime() const {
    const AnimationClipMinified* clip = elements.get();
    if (!clip) return 0;
    if (totalDuration <= 0) return 0;  // over on its first frame, looping or not
    return clip->loop == AnimationClipMinified::ELoop::None ? totalDuration : -1;
}

void AnimationMinifiedPlayer::Hold() {
    AnimationClipMinified* clip = elements.get();
    engine::Transform* t = target.get();
    // Captured before the first update writes anything, so the base is the pose at the start of
    // play.
    if (clip && t) clip->Capture(*t, cachedPosition, cachedScale, cachedRotation);
    loopProgress = 0;
    pong = false;
    progress_ = 0;
    // The scale stretches time: a clip of 2 seconds with scale 3 lasts 6, so larger values play
    // slower.
    totalDuration = clip ? clip->duration * scale : 0;
    // Updating lowers this for one-shot clips until ReleaseCondition sees zero or less; for a
    // looping clip with a length it leaves the value alone.
    lifetime = totalDuration;
    HoldUpdates();
}

int AnimationMinifiedPlayer::GetCustomSettingId(const std::string& name) const {
    const AnimationClipMinified* clip = elements.get();
    if (!clip) return -1;
    for (std::size_t i = 0; i < clip->customCurve.size(); ++i)
        if (clip->customCurve[i].name == name) return int(i);
    return -1;
}

float AnimationMinifiedPlayer::Eval(int id) const {
    const AnimationClipMinified* clip = elements.get();
    if (!clip || id < 0 || id >= int(clip->customCurve.size()))
        throw std::out_of_range("AnimationMinifiedPlayer: no custom curve " + std::to_string(id));
    // Custom curves are read by progress, not seconds, so they follow the same wrapping and
    // ping-pong as the transform curves.
    return clip->customCurve[std::size_t(id)].curve.evaluate(progress_);
}

float AnimationMinifiedPlayer::Eval(const std::string& name) const {
    const int id = GetCustomSettingId(name);
    if (id < 0) throw std::out_of_range("AnimationMinifiedPlayer: no custom curve '" + name + "'");
    return Eval(id);
}

void AnimationMinifiedPlayer::Updating() {
    using ELoop = AnimationClipMinified::ELoop;
    const AnimationClipMinified* clip = elements.get();
    engine::Transform* t = target.get();
    if (!clip || !t) throw std::runtime_error("AnimationMinifiedPlayer: its clip or target was destroyed");

    loopProgress += engine::Time::deltaTime;

    if (totalDuration <= 0) {
        // Nothing to divide by: the clip shows its end at once and is over.
        lifetime = 0;
        if (clip->loop == ELoop::None && !clip->goBackToFirstFrameAtEnd) {
            progress_ = 1;
            clip->ApplyLast(*t, cachedPosition, cachedRotation, cachedScale);
        } else {
            progress_ = 0;
            clip->ApplyAt(*t, 0, cachedPosition, cachedRotation, cachedScale);
        }
        return;
    }

    if (clip->loop == ELoop::None) {
        // Taken before loopProgress is wrapped below, since the wrapped value would hide that the
        // end was reached.
        lifetime = totalDuration - loopProgress;
        // Also when the frames land exactly on the end, so the clip rests on its last keys.
        if (lifetime <= 0 && !clip->goBackToFirstFrameAtEnd) {
            progress_ = 1;
            clip->ApplyLast(*t, cachedPosition, cachedRotation, cachedScale);
            return;
        }
    }

    switch (clip->loop) {
        case ELoop::None:
            // Past the end, this is reached only when the clip goes back to its first frame: with
            // a total of 2, 2.1 becomes 0, so progress is 0 while lifetime stays at -0.1 for the
            // release.
            if (totalDuration < loopProgress) loopProgress = 0;
            else loopProgress = std::fmod(loopProgress, totalDuration);
            break;
        case ELoop::PingPong:
            // Must be tested before the wrap, which brings the value below the total. With a total
            // of 2, reaching 2.5 flips the direction and wraps to 0.5; progress 0.25 is then
            // mirrored to 0.75.
            if (totalDuration < loopProgress) pong = !pong;
            loopProgress = std::fmod(loopProgress, totalDuration);
            break;
        case ELoop::Loop:
            loopProgress = std::fmod(loopProgress, totalDuration);
            break;
    }
    float p = loopProgress / totalDuration;
    if (pong) p = 1 - p;
    progress_ = p;
    clip->ApplyAt(*t, p, cachedPosition, cachedRotation, cachedScale);
}

void AnimationMinifiedPlayer::Releasing() {
    const AnimationClipMinified* clip = elements.get();
    engine::Transform* t = target.get();
    // Only an abort restores the pose. A clip or target already gone is skipped here, while
    // Updating throws for it.
    if (!clip || !t || !abort || !clip->resetToInitialStateWhenAborted) return;
    // Writes all three values, also those whose curve is not in use, so changes made to them
    // elsewhere during play are undone too.
    clip->Write(*t, &cachedPosition, &cachedScale, &cachedRotation);
}

// --- container and controller ---

void AnimationMinifiedContainer::visit(engine::Visitor& v) {
    Container<>::visit(v);
    WW_FIELD(v, clip);
    WW_FIELD(v, target);
    WW_FIELD(v, timeScale);
}

std::shared_ptr<AnimationMinifiedPlayer> AnimationMinifiedContainer::Play(engine::Transform*) {
    if (!clip || !target) {
        engine::log::warning("AnimationMinifiedContainer '" + Id() + "': no clip or no target, nothing played");
        return nullptr;
    }
    auto player = std::make_shared<AnimationMinifiedPlayer>();
    player->elements = clip;
    player->scale = timeScale;
    player->target = target;
    player->Hold();
    return player;
}

void AnimationMinifiedController::visit(engine::Visitor& v) {
    Base::visit(v);
    WW_FIELD(v, onlyLastOneInstance);
}

void AnimationMinifiedController::AddPlayer(const std::string& id, std::shared_ptr<AnimationMinifiedPlayer> p) {
    if (!onlyLastOneInstance) {
        Base::AddPlayer(id, std::move(p));
        return;
    }
    // Play returns null without a clip or target; what already runs is then left alone.
    if (!p) return;
    bool found = false;
    for (auto& [key, list] : containers) {
        // A copy, so the list may change while its players are reset or aborted.
        const PlayerList copy = list;
        for (auto& running : copy) {
            if (!running) continue;
            // An aborted one is on its way out: it cannot stand for the new one.
            if (!found && key == id && running->elements == p->elements && !running->IsAborted()) {
                // Reset only zeroes loopProgress and keeps the base captured by Hold, so
                // restarting a relative clip midway does not shift it. Once one player is found,
                // further matches are aborted like the rest.
                running->Reset();
                found = true;
            } else {
                running->Abort();
            }
        }
    }
    if (found) p->ReleasePoolable();
    else Base::AddPlayer(id, std::move(p));
}

}  // namespace Moonfern::Tools
