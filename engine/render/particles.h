#pragma once
// A CPU particle emitter drawn with the sprites. Particles live in world space, so an
// emitter that moves leaves its older particles behind.
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "engine/gameobject.h"
#include "engine/math.h"
#include "engine/reflect.h"
#include "engine/render/sprite.h"

namespace engine {

namespace render {
class Batch;
}

// A value that is either one constant or drawn at random between two.
struct ParticleRange {
    float constantMin = 1;
    float constantMax = 1;
    bool randomBetweenTwo = false;

    void visit(Visitor& v);
    float evaluate(std::mt19937& rng) const;
};

struct ParticleBurst {
    float time = 0;  // seconds into the cycle
    int count = 0;

    void visit(Visitor& v);
};

enum class ParticleShape { Point = 0, Circle = 1 };
enum class ParticleStopBehavior { StopEmittingAndClear = 0, StopEmitting = 1 };

struct Particle {
    Vec3 position;
    Vec3 velocity;
    Color color;
    float size = 1;
    float lifetime = 1;  // seconds it lives in all
    float age = 0;
};

// Component "Engine.ParticleSystem". A cycle lasts `duration` seconds; while emitting it
// spawns `rateOverTime` particles a second plus each burst once per cycle. A looping system
// starts a new cycle at the end of one; otherwise it stops emitting and stays playing until
// its last particle has gone. Drawn like a SpriteRenderer: by sorting layer, sortingOrder,
// farther z first; a system without a sprite draws plain squares.
class ParticleSystem final : public Component {
    WW_TYPE(ParticleSystem)
public:
    void visit(Visitor& v) override;
    void onEnable() override;
    void update() override;
    FrameNeed frameNeed() const override;

    float duration = 5;
    bool loop = true;
    float rateOverTime = 10;
    std::vector<ParticleBurst> bursts;
    Color startColor = Color::white();
    // With randomStartColor, each particle's colour is drawn between startColor and this one.
    Color startColorMax = Color::white();
    bool randomStartColor = false;
    ParticleRange startSize{1, 1, false};
    ParticleRange startSpeed{5, 5, false};
    ParticleRange startLifetime{5, 5, false};
    float gravityModifier = 0;  // times 9.81 units/s² downwards
    ParticleShape shape = ParticleShape::Point;
    float radius = 1;           // Circle: spawn inside this radius, moving outwards
    Ref<Sprite> sprite;
    std::string sortingLayerName = "Default";
    int sortingOrder = 0;
    bool playOnAwake = true;  // plays on the first frame after being switched on
    bool useUnscaledTime = false;  // off: simulated on scaled time

    // Starts a new cycle, or carries on after Pause().
    void Play(bool withChildren = true);
    void Stop(bool withChildren = true, ParticleStopBehavior behavior = ParticleStopBehavior::StopEmitting);
    void Clear(bool withChildren = true);
    void Pause(bool withChildren = true);
    // Spawns particles now at the emitter, playing or not.
    void Emit(int count);
    // Spawns particles now at a world position.
    void Emit(Vec3 position, int count);
    // Moves the simulation on by `seconds` (update() calls it with the frame time).
    void Simulate(float seconds);

    bool isPlaying() const { return playing_ && !paused_; }
    bool isEmitting() const { return playing_ && emitting_ && !paused_; }
    bool isPaused() const { return paused_; }
    bool isStopped() const { return !playing_ && !paused_ && particles_.empty(); }
    int particleCount() const { return int(particles_.size()); }
    const std::vector<Particle>& particles() const { return particles_; }
    // Seconds into the current cycle.
    float time() const { return time_; }
    void seed(std::uint32_t value) { rng_.seed(value); }

    // Draws the particles; camPos and inv (pixels per unit) place world points on the
    // screen around its centre (hw, hh).
    void draw(render::Batch& batch, SDL_Renderer* renderer, Vec3 camPos, float inv, float hw, float hh) const;

private:
    template <class Fn>
    void forSystems(bool withChildren, Fn fn);
    void spawn(Vec3 origin, int count);
    void emitFor(float seconds);

    std::vector<Particle> particles_;
    bool playing_ = false;
    bool emitting_ = false;
    bool paused_ = false;
    bool awakePlay_ = false;  // switched on, playOnAwake not looked at yet
    float time_ = 0;
    double carry_ = 0;      // fraction of a particle owed from earlier cycles
    int cycleEmitted_ = 0;  // by the rate in this cycle
    std::size_t nextBurst_ = 0;
    std::mt19937 rng_{0x5eed};
};

}  // namespace engine

WW_ENUM(engine::ParticleShape, {"Point", 0}, {"Circle", 1})
WW_ENUM(engine::ParticleStopBehavior, {"StopEmittingAndClear", 0}, {"StopEmitting", 1})
