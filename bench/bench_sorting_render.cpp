// Layer sorting of moving objects (the frame benchmarks are in bench_render.cpp).
#include <benchmark/benchmark.h>

#include <cmath>

#include "engine/engine.h"
#include "engine/gameobject.h"
#include "engine/log.h"
#include "engine/render/sprite_renderer.h"
#include "engine/scene.h"
#include "engine/time.h"
#include "engine/world.h"
#include "services/coroutine_holder.h"
#include "services/mono_singleton.h"
#include "toolkit/sorting/layer_sorting.h"

using namespace engine;
using Moonfern::Tools::LayerSorting;

namespace {

void setUpWorld() {
    log::setEcho(false);
    world::reset();
    Time::reset();
    Moonfern::Tools::MonoSingletonBase::quit = false;
    Moonfern::Tools::ManagedEnvironment::Instance().Init();
    scenes::createScene("Bench");
}

// 200 objects with 10 renderers each, all moving every frame: one frame of sorting work
// (the LayerSorting per-frame functions on the routine holder).
void BM_LayerSorting200x10Moving(benchmark::State& state) {
    setUpWorld();
    std::vector<GameObject*> movers;
    for (int i = 0; i < 200; ++i) {
        auto* go = GameObject::create("Piece" + std::to_string(i));
        go->setActive(false);
        for (int r = 0; r < 10; ++r) GameObject::create("R" + std::to_string(r), go)->addComponent<SpriteRenderer>()->sortingOrder = r;
        go->addComponent<LayerSorting>();
        go->setActive(true);
        movers.push_back(go);
    }
    app::step();
    float t = 0;
    for (auto _ : state) {
        t += 0.013f;
        for (std::size_t i = 0; i < movers.size(); ++i) {
            Transform* tr = movers[i]->transform();
            tr->localPosition = {std::sin(t + float(i)) * 5, tr->localPosition.y, tr->localPosition.z};
        }
        app::step();
    }
    world::reset();
}
BENCHMARK(BM_LayerSorting200x10Moving);

// Baseline: the same position reads, offset rounding and order writes in a plain loop.
void BM_LayerSortingBareLoop(benchmark::State& state) {
    struct Item {
        float x;
        int own[10];
        int order[10];
    };
    std::vector<Item> items(200);
    float t = 0;
    for (auto _ : state) {
        t += 0.013f;
        for (std::size_t i = 0; i < items.size(); ++i) {
            items[i].x = std::sin(t + float(i)) * 5;
            int offset = int(std::nearbyint(items[i].x * 100.0f));
            for (int r = 0; r < 10; ++r) items[i].order[r] = items[i].own[r] + offset;
        }
        benchmark::DoNotOptimize(items.data());
    }
}
BENCHMARK(BM_LayerSortingBareLoop);

}  // namespace
