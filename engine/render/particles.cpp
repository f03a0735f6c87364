#include "engine/render/particles.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

#include "engine/reflect.h"
#include "engine/render/batch.h"
#include "engine/time.h"

namespace engine {

WW_REGISTER(ParticleSystem, "Engine.ParticleSystem", Component)

namespace {
constexpr float kGravity = 9.81f;
constexpr float kPi = 3.14159265358979f;
// A cycle of no length would loop forever within one frame.
constexpr float kShortestCycle = 1e-3f;

float uniform(std::mt19937& rng, float a, float b) {
    if (a == b) return a;
    if (a > b) std::swap(a, b);
    return std::uniform_real_distribution<float>(a, b)(rng);
}
}  // namespace

void ParticleRange::visit(Visitor& v) {
    WW_FIELD(v, constantMin);
    WW_FIELD(v, constantMax);
    WW_FIELD(v, randomBetweenTwo);
}

float ParticleRange::evaluate(std::mt19937& rng) const {
    return randomBetweenTwo ? uniform(rng, constantMin, constantMax) : constantMin;
}

void ParticleBurst::visit(Visitor& v) {
    WW_FIELD(v, time);
    WW_FIELD(v, count);
}

void ParticleSystem::visit(Visitor& v) {
    WW_FIELD(v, duration);
    WW_FIELD(v, loop);
    WW_FIELD(v, rateOverTime);
    WW_FIELD(v, bursts);
    WW_FIELD(v, startColor);
    WW_FIELD(v, startColorMax);
    WW_FIELD(v, randomStartColor);
    WW_FIELD(v, startSize);
    WW_FIELD(v, startSpeed);
    WW_FIELD(v, startLifetime);
    WW_FIELD(v, gravityModifier);
    WW_FIELD(v, shape);
    WW_FIELD(v, radius);
    WW_FIELD(v, sprite);
    WW_FIELD(v, sortingLayerName);
    WW_FIELD(v, sortingOrder);
    WW_FIELD(v, playOnAwake);
    WW_FIELD(v, useUnscaledTime);
}

void ParticleSystem::onEnable() { awakePlay_ = true; }

void ParticleSystem::update() {
    // On the first frame after being switched on rather than at once, so fields set right
    // after the component is made still count; an explicit Play or Stop since then wins.
    if (awakePlay_) {
        awakePlay_ = false;
        if (playOnAwake && !playing_ && !paused_) Play(false);
    }
    if (paused_) return;
    Simulate(useUnscaledTime ? Time::unscaledDeltaTime : Time::deltaTime);
}

FrameNeed ParticleSystem::frameNeed() const {
    if (paused_) return FrameNeed::onEvent();
    return awakePlay_ || playing_ || !particles_.empty() ? FrameNeed::now() : FrameNeed::onEvent();
}

template <class Fn>
void ParticleSystem::forSystems(bool withChildren, Fn fn) {
    if (!withChildren || !gameObject()) {
        fn(*this);
        return;
    }
    for (ParticleSystem* p : gameObject()->getComponentsInChildren<ParticleSystem>(true)) fn(*p);
}

void ParticleSystem::Play(bool withChildren) {
    forSystems(withChildren, [](ParticleSystem& p) {
        p.awakePlay_ = false;
        if (p.paused_) {
            p.paused_ = false;
            return;
        }
        if (p.playing_) return;
        p.playing_ = p.emitting_ = true;
        p.time_ = 0;
        p.carry_ = 0;
        p.cycleEmitted_ = 0;
        p.nextBurst_ = 0;
        std::stable_sort(p.bursts.begin(), p.bursts.end(),
                         [](const ParticleBurst& a, const ParticleBurst& b) { return a.time < b.time; });
    });
}

void ParticleSystem::Stop(bool withChildren, ParticleStopBehavior behavior) {
    forSystems(withChildren, [behavior](ParticleSystem& p) {
        p.awakePlay_ = false;
        p.playing_ = p.emitting_ = p.paused_ = false;
        if (behavior == ParticleStopBehavior::StopEmittingAndClear) p.particles_.clear();
    });
}

void ParticleSystem::Clear(bool withChildren) {
    forSystems(withChildren, [](ParticleSystem& p) { p.particles_.clear(); });
}

void ParticleSystem::Pause(bool withChildren) {
    forSystems(withChildren, [](ParticleSystem& p) { p.paused_ = true; });
}

void ParticleSystem::Emit(int count) { spawn(transform() ? transform()->position() : Vec3{}, count); }

void ParticleSystem::Emit(Vec3 position, int count) { spawn(position, count); }

void ParticleSystem::spawn(Vec3 origin, int count) {
    if (count <= 0) return;
    particles_.reserve(particles_.size() + std::size_t(count));
    for (int i = 0; i < count; ++i) {
        Particle p;
        float angle = uniform(rng_, 0, 2 * kPi);
        Vec3 dir{std::cos(angle), std::sin(angle), 0};
        p.position = origin;
        if (shape == ParticleShape::Circle) {
            // Square root: evenly spread over the disc rather than bunched at the centre.
            float r = radius * std::sqrt(uniform(rng_, 0, 1));
            p.position = origin + dir * r;
        }
        p.velocity = dir * startSpeed.evaluate(rng_);
        if (randomStartColor) {
            float t = uniform(rng_, 0, 1);
            auto mix = [t](float a, float b) { return a + (b - a) * t; };
            p.color = {mix(startColor.r, startColorMax.r), mix(startColor.g, startColorMax.g),
                       mix(startColor.b, startColorMax.b), mix(startColor.a, startColorMax.a)};
        } else {
            p.color = startColor;
        }
        p.size = startSize.evaluate(rng_);
        p.lifetime = startLifetime.evaluate(rng_);
        if (p.lifetime <= 0) continue;  // would be gone before it is ever drawn
        particles_.push_back(p);
    }
}

void ParticleSystem::emitFor(float seconds) {
    const float cycle = std::max(duration, kShortestCycle);
    const double rate = std::max(rateOverTime, 0.f);
    while (seconds > 0 && emitting_) {
        // Up to the end of the cycle at most: the rate and bursts restart with the next one.
        const float left = cycle - time_;
        const bool ends = seconds >= left;
        time_ = ends ? cycle : time_ + seconds;
        seconds = ends ? seconds - left : 0;
        // Counted from the cycle start rather than summed per frame, so uneven frames give
        // the same count; the slack keeps 10 a second over a second at 10, not 9.
        const int due = int(std::floor(carry_ + rate * time_ + 1e-4));
        if (due > cycleEmitted_) {
            Emit(due - cycleEmitted_);
            cycleEmitted_ = due;
        }
        while (nextBurst_ < bursts.size() && bursts[nextBurst_].time <= time_) Emit(bursts[nextBurst_++].count);
        if (!ends) break;
        if (loop) {
            // The fraction of a particle owed goes on into the next cycle.
            carry_ = std::max(0.0, carry_ + rate * cycle - cycleEmitted_);
            cycleEmitted_ = 0;
            time_ = 0;
            nextBurst_ = 0;
            while (nextBurst_ < bursts.size() && bursts[nextBurst_].time <= 0) Emit(bursts[nextBurst_++].count);
        } else {
            emitting_ = false;
        }
    }
}

void ParticleSystem::Simulate(float seconds) {
    if (seconds < 0) seconds = 0;
    const Vec3 gravity{0, -kGravity * gravityModifier * seconds, 0};
    std::size_t kept = 0;
    for (std::size_t i = 0; i < particles_.size(); ++i) {
        Particle& p = particles_[i];
        p.age += seconds;
        if (p.age >= p.lifetime) continue;
        p.velocity = p.velocity + gravity;
        p.position = p.position + p.velocity * seconds;
        if (kept != i) particles_[kept] = p;
        ++kept;
    }
    particles_.resize(kept);
    if (playing_) {
        // Bursts due at the very start of a cycle come out on the first frame.
        if (emitting_ && time_ == 0)
            while (nextBurst_ < bursts.size() && bursts[nextBurst_].time <= 0) Emit(bursts[nextBurst_++].count);
        emitFor(seconds);
        // A finished one-shot stays playing until its last particle has gone.
        if (!emitting_ && particles_.empty()) playing_ = false;
    }
}

void ParticleSystem::draw(render::Batch& batch, SDL_Renderer* renderer, Vec3 camPos, float inv, float hw, float hh) const {
    SDL_Texture* tex = nullptr;
    if (Sprite* s = sprite.get()) {
        tex = s->texture(renderer);
        if (!tex) return;
    }
    static const Vec2 uv[4] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
    for (const Particle& p : particles_) {
        const float half = p.size * 0.5f * inv;
        if (!(half > 0)) continue;
        const float x = (p.position.x - camPos.x) * inv + hw, y = (p.position.y - camPos.y) * inv + hh;
        Vec2 pos[4] = {{x - half, y - half}, {x + half, y - half}, {x + half, y + half}, {x - half, y + half}};
        batch.quad(tex, pos, uv, p.color);
    }
}

}  // namespace engine
