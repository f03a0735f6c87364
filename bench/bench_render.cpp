// One frame of the garden story drawn headless at 1280x800: by the renderer as it is, by its
// plain path (every quad through SDL_RenderGeometry, the clear and background under all),
// and, as the baseline, the plain path's SDL calls recorded once and replayed bare.
#include <benchmark/benchmark.h>

#include <SDL.h>

#include <string>

#include "engine/engine.h"
#include "engine/log.h"
#include "engine/render/batch.h"
#include "engine/render/renderer.h"
#include "engine/scene.h"
#include "engine/world.h"

using namespace engine;

namespace {

bool openGarden(benchmark::State& state) {
    log::setEcho(false);
    world::reset();
    EngineOptions o;
    o.content = std::string(WISPWOOD_SOURCE_DIR) + "/content";
    o.headless = true;
    o.width = 1280;
    o.height = 800;
    if (!app::init(o) || !render::init(o)) {
        state.SkipWithError("demo content or renderer unavailable");
        return false;
    }
    scenes::loadSceneNow("MoonGarden");
    for (int i = 0; i < 3; ++i) app::step();
    // Every iteration draws: the same frame would otherwise be skipped as unchanged.
    render::detail::setSkipUnchanged(false);
    return true;
}

void closeGarden() {
    render::detail::setSkipUnchanged(true);
    render::detail::setFastPaths(true);
    render::shutdown();
    app::shutdown();
}

void frames(benchmark::State& state, bool fast) {
    if (!openGarden(state)) return;
    render::detail::setFastPaths(fast);
    for (auto _ : state) {
        render::renderFrame();
        SDL_RenderFlush(render::sdlRenderer());
    }
    state.counters["sprites"] = double(render::lastFrameStats().sprites);
    state.counters["calls"] = double(render::lastFrameStats().drawCalls);
    closeGarden();
}

// The renderer as it draws: fast paths on.
void BM_GardenFrame(benchmark::State& state) { frames(state, true); }
BENCHMARK(BM_GardenFrame)->Unit(benchmark::kMillisecond);

// The same frame by the plain path.
void BM_GardenFramePlainPath(benchmark::State& state) { frames(state, false); }
BENCHMARK(BM_GardenFramePlainPath)->Unit(benchmark::kMillisecond);

// Baseline: the plain path's calls for that frame (clear, background fill, geometry),
// recorded once and made again with nothing of the engine around them.
void BM_GardenFrameBareGeometryReplay(benchmark::State& state) {
    if (!openGarden(state)) return;
    render::detail::setFastPaths(false);
    render::renderFrame();
    const render::FrameRecord rec = render::detail::lastSubmittedFrame();
    SDL_Renderer* r = render::sdlRenderer();
    using K = render::DrawCommand::Kind;
    for (auto _ : state) {
        for (const render::DrawCommand& c : rec.commands) switch (c.kind) {
            case K::Viewport: SDL_RenderSetViewport(r, c.rect.w > 0 ? &c.rect : nullptr); break;
            case K::Clear:
                SDL_SetRenderDrawColor(r, c.color.r, c.color.g, c.color.b, c.color.a);
                SDL_RenderClear(r);
                break;
            case K::Fills:
                SDL_SetRenderDrawBlendMode(r, c.blend);
                SDL_SetRenderDrawColor(r, c.color.r, c.color.g, c.color.b, c.color.a);
                SDL_RenderFillRectsF(r, rec.rects.data() + c.first, c.count);
                break;
            case K::Geometry:
                SDL_RenderGeometry(r, c.texture, rec.vertices.data() + c.first, c.count, rec.indices.data() + c.firstIndex,
                                   c.indexCount);
                break;
            case K::Copy:
            case K::ErrorScreen: break;  // the plain path makes neither
        }
        SDL_RenderFlush(r);
    }
    state.counters["calls"] = double(rec.drawCalls());
    closeGarden();
}
BENCHMARK(BM_GardenFrameBareGeometryReplay)->Unit(benchmark::kMillisecond);

}  // namespace
