// Layer sorting of moving objects, and a frame of the demo story drawn headless.
#include <benchmark/benchmark.h>

#include <cmath>

#include <SDL.h>

#include "engine/engine.h"
#include "engine/gameobject.h"
#include "engine/log.h"
#include "engine/render/renderer.h"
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

// A frame of the demo story's first act drawn headless at 1280x800.
void BM_DemoStoryFrameHeadless(benchmark::State& state) {
    log::setEcho(false);
    world::reset();
    EngineOptions o;
    o.content = std::string(WISPWOOD_SOURCE_DIR) + "/content";
    o.headless = true;
    if (!app::init(o) || !render::init(o)) {
        state.SkipWithError("demo content or renderer unavailable");
        return;
    }
    scenes::loadSceneNow("LostLantern");
    app::step();
    app::step();
    for (auto _ : state) render::renderFrame();
    state.counters["sprites"] = double(render::lastFrameStats().sprites);
    render::shutdown();
    app::shutdown();
}
BENCHMARK(BM_DemoStoryFrameHeadless)->Unit(benchmark::kMillisecond);

// Baseline: copying one 1280x800 picture to the off-screen surface (a full-screen blit),
// the least a frame that covers the screen can cost.
void BM_FullScreenBlitBaseline(benchmark::State& state) {
    SDL_Surface* src = SDL_CreateRGBSurfaceWithFormat(0, 1280, 800, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Surface* dst = SDL_CreateRGBSurfaceWithFormat(0, 1280, 800, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_SetSurfaceBlendMode(src, SDL_BLENDMODE_BLEND);
    for (auto _ : state) SDL_BlitSurface(src, nullptr, dst, nullptr);
    SDL_FreeSurface(src);
    SDL_FreeSurface(dst);
}
BENCHMARK(BM_FullScreenBlitBaseline)->Unit(benchmark::kMillisecond);

}  // namespace
