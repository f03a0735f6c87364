// 200 particle emitters in a steady state (about 25 live particles each), one frame of
// simulation, against a plain loop doing the same per-particle work on bare structs.
#include <benchmark/benchmark.h>

#include <vector>

#include "engine/gameobject.h"
#include "engine/log.h"
#include "engine/render/particles.h"
#include "engine/scene.h"
#include "engine/time.h"
#include "engine/world.h"

using namespace engine;

namespace {

constexpr int kEmitters = 200;
constexpr float kFrame = 1.0f / 60.0f;

std::vector<ParticleSystem*> makeEmitters() {
    log::setEcho(false);
    world::reset();
    Time::reset();
    scenes::createScene("Bench");
    std::vector<ParticleSystem*> out;
    for (int i = 0; i < kEmitters; ++i) {
        auto* ps = GameObject::create("Fx" + std::to_string(i))->addComponent<ParticleSystem>();
        ps->rateOverTime = 50;
        ps->duration = 1;
        ps->loop = true;
        ps->gravityModifier = 0.2f;
        ps->startLifetime = {0.3f, 0.7f, true};
        ps->Play(false);
        for (int f = 0; f < 120; ++f) ps->Simulate(kFrame);  // to the steady state
        out.push_back(ps);
    }
    return out;
}

void BM_Particles200EmittersPerFrame(benchmark::State& state) {
    std::vector<ParticleSystem*> emitters = makeEmitters();
    long long live = 0;
    for (auto _ : state) {
        for (ParticleSystem* ps : emitters) ps->Simulate(kFrame);
        live = 0;
        for (ParticleSystem* ps : emitters) live += ps->particleCount();
        benchmark::DoNotOptimize(live);
    }
    state.counters["particles"] = double(live);
    world::reset();
}
BENCHMARK(BM_Particles200EmittersPerFrame);

// Baseline: the same number of particles as bare structs, aged and moved in one loop, dead
// ones replaced in place (no emission bookkeeping, no components).
void BM_Particles200EmittersBaselinePlainLoop(benchmark::State& state) {
    std::vector<ParticleSystem*> emitters = makeEmitters();
    std::vector<Particle> all;
    for (ParticleSystem* ps : emitters) all.insert(all.end(), ps->particles().begin(), ps->particles().end());
    world::reset();
    const Vec3 gravity{0, -9.81f * 0.2f * kFrame, 0};
    for (auto _ : state) {
        for (Particle& p : all) {
            p.age += kFrame;
            if (p.age >= p.lifetime) p.age = 0;
            p.velocity = p.velocity + gravity;
            p.position = p.position + p.velocity * kFrame;
        }
        benchmark::DoNotOptimize(all.data());
        benchmark::ClobberMemory();
    }
    state.counters["particles"] = double(all.size());
}
BENCHMARK(BM_Particles200EmittersBaselinePlainLoop);

}  // namespace
