// The window loop's question between frames, "when is the next frame needed?", over a
// scene of 1,000 objects at rest (each with a per-frame component that needs no frames, so
// every one is asked), against a plain loop asking the same components the same question.
#include <benchmark/benchmark.h>

#include <vector>

#include "engine/engine.h"
#include "engine/gameobject.h"
#include "engine/log.h"
#include "engine/routine.h"
#include "engine/scene.h"
#include "engine/time.h"
#include "engine/world.h"

namespace benchidle {

constexpr int kObjects = 1000;

class Resting : public engine::Component {
    WW_TYPE(Resting)
public:
    void update() override { ++ticks; }
    engine::FrameNeed frameNeed() const override { return engine::FrameNeed::onEvent(); }
    long long ticks = 0;
};

engine::Routine sleeper() { co_await engine::WaitSeconds{1e6}; }

struct Scene {
    std::vector<engine::Component*> parts;
    Scene() {
        engine::log::setEcho(false);
        engine::world::reset();
        engine::routines::stopEverything();
        engine::Time::reset();
        engine::scenes::createScene("Bench");
        for (int i = 0; i < kObjects; ++i)
            parts.push_back(engine::GameObject::create("Resting")->addComponent<Resting>());
        engine::routines::start(sleeper(), nullptr);
        engine::app::step();  // the components' start() out of the way
    }
    ~Scene() {
        engine::routines::stopEverything();
        engine::world::reset();
    }
};

void BM_IdleQuery_NextFrameNeeded(benchmark::State& state) {
    Scene scene;
    if (!(engine::app::nextFrameNeeded().in > 0)) {
        state.SkipWithError("the scene is not at rest");
        return;
    }
    for (auto _ : state) {
        engine::FrameNeed need = engine::app::nextFrameNeeded();
        benchmark::DoNotOptimize(need);
    }
    state.SetItemsProcessed(state.iterations() * kObjects);
}
BENCHMARK(BM_IdleQuery_NextFrameNeeded);

// The bare work: the same components' active check and virtual question, folded.
void BM_IdleQuery_Baseline_PlainLoop(benchmark::State& state) {
    Scene scene;
    for (auto _ : state) {
        engine::FrameNeed need = engine::FrameNeed::onEvent();
        for (engine::Component* c : scene.parts)
            if (c->isActiveAndEnabled()) need |= c->frameNeed();
        benchmark::DoNotOptimize(need);
    }
    state.SetItemsProcessed(state.iterations() * kObjects);
}
BENCHMARK(BM_IdleQuery_Baseline_PlainLoop);

}  // namespace benchidle

WW_REGISTER(benchidle::Resting, "Bench.Idle.Resting", engine::Component)
