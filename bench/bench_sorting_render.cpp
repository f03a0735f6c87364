// Layer sorting of moving objects (the frame benchmarks are in bench_render.cpp).
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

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

// 200 objects with 10 renderers each, all moving every frame, with or without a LayerSorting
// on each object.
void movingFrame(benchmark::State& state, bool sorted) {
    setUpWorld();
    std::vector<GameObject*> movers;
    for (int i = 0; i < 200; ++i) {
        auto* go = GameObject::create("Piece" + std::to_string(i));
        go->setActive(false);
        for (int r = 0; r < 10; ++r) GameObject::create("R" + std::to_string(r), go)->addComponent<SpriteRenderer>()->sortingOrder = r;
        if (sorted) go->addComponent<LayerSorting>();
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

// One frame of sorting work for those objects (the LayerSorting per-frame functions on the
// routine holder).
void BM_LayerSorting200x10Moving(benchmark::State& state) { movingFrame(state, true); }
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

// What the frame costs without the sorting: the same 200 objects with their 2,000 renderers
// moved the same way and the same app::step(), no LayerSorting. The subject minus this is the
// sorting's own share.
void BM_LayerSorting200x10Moving_NoSorting(benchmark::State& state) { movingFrame(state, false); }
BENCHMARK(BM_LayerSorting200x10Moving_NoSorting);

// The bare loop again, but each order is written where a renderer keeps it: in 2,000 objects
// of a renderer's size made one by one, as the scene makes them, instead of one packed array.
void BM_LayerSortingBareLoop_OrdersInRendererSizedObjects(benchmark::State& state) {
    struct Renderer {
        char other[sizeof(SpriteRenderer) - sizeof(int)];
        int order;
    };
    struct Item {
        float x;
        int own[10];
        Renderer* renderer[10];
    };
    std::vector<std::unique_ptr<Renderer>> renderers;
    std::vector<Item> items(200);
    for (Item& item : items)
        for (int r = 0; r < 10; ++r) {
            renderers.push_back(std::make_unique<Renderer>());
            item.own[r] = r;
            item.renderer[r] = renderers.back().get();
        }
    float t = 0;
    for (auto _ : state) {
        t += 0.013f;
        for (std::size_t i = 0; i < items.size(); ++i) {
            items[i].x = std::sin(t + float(i)) * 5;
            int offset = int(std::nearbyint(items[i].x * 100.0f));
            for (int r = 0; r < 10; ++r) items[i].renderer[r]->order = items[i].own[r] + offset;
        }
        benchmark::DoNotOptimize(items.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_LayerSortingBareLoop_OrdersInRendererSizedObjects);

}  // namespace
