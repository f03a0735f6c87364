// Loading pictures: the garden story's pictures decoded by the worker threads against the
// same IMG_Load calls in a plain loop, and the longest main-thread frame while the garden
// story's scene loads, with the decoder against everything decoded in the load's frame.
#include <SDL.h>
#include <SDL_image.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "engine/asset.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/render/picture_decoder.h"
#include "engine/render/renderer.h"
#include "engine/render/sprite.h"
#include "engine/scene.h"
#include "engine/world.h"

namespace {

namespace fs = std::filesystem;
using namespace engine;

std::vector<fs::path> gardenPictures() {
    std::vector<fs::path> out;
    fs::path dir = fs::path(WISPWOOD_SOURCE_DIR) / "content/resources/sprites/story/garden";
    std::error_code ec;
    for (auto& e : fs::directory_iterator(dir, ec))
        if (e.path().extension() == ".svg") out.push_back(e.path());
    std::sort(out.begin(), out.end());
    return out;
}

// Baseline: IMG_Load of each garden picture, one after the other on this thread.
void BM_GardenPicturesPlainLoop(benchmark::State& state) {
    auto files = gardenPictures();
    for (auto _ : state)
        for (auto& f : files) {
            SDL_Surface* s = IMG_Load(f.c_str());
            benchmark::DoNotOptimize(s);
            SDL_FreeSurface(s);
        }
    state.counters["pictures"] = double(files.size());
}
BENCHMARK(BM_GardenPicturesPlainLoop)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same pictures through the decoder (two workers), until every sprite has its pixels;
// the main thread only takes finished ones.
void BM_GardenPicturesOnWorkers(benchmark::State& state) {
    log::setEcho(false);
    auto files = gardenPictures();
    pictures::configure({pictures::Pace::Budget, 2, 4, 4.0});
    for (auto _ : state) {
        std::vector<std::unique_ptr<Sprite>> sprites;
        // Asked for the way a scene asks for the pictures it opens with.
        for (auto& f : files) sprites.push_back(pictures::load(f, 100, true)), pictures::request(sprites.back().get());
        while (pictures::pendingWork()) {
            pictures::pump();
            std::this_thread::yield();
        }
        benchmark::DoNotOptimize(sprites.data());
    }
    pictures::reset();
    state.counters["pictures"] = double(files.size());
}
BENCHMARK(BM_GardenPicturesOnWorkers)->Unit(benchmark::kMillisecond)->UseRealTime();

// The longest frame from asking for the garden story until every one of its pictures is in.
void longestLoadFrame(benchmark::State& state, pictures::Pace pace) {
    log::setEcho(false);
    using Clock = std::chrono::steady_clock;
    double longest = 0, frames = 0;
    for (auto _ : state) {
        world::reset();
        EngineOptions o;
        o.content = std::string(WISPWOOD_SOURCE_DIR) + "/content";
        o.headless = true;
        if (!app::init(o) || !render::init(o)) {
            state.SkipWithError("demo content or renderer unavailable");
            return;
        }
        pictures::configure({pace, 2, 4, 4.0});
        scenes::loadSceneAsync("MoonGarden");
        double worst = 0;
        int n = 0;
        while (n < 10000 && (!scenes::isLoaded("MoonGarden") || pictures::pendingWork())) {
            auto t0 = Clock::now();
            app::step();
            double ft = std::chrono::duration<double>(Clock::now() - t0).count();
            worst = std::max(worst, ft);
            ++n;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));  // the rest of a frame
        }
        state.SetIterationTime(worst);
        longest = std::max(longest, worst);
        frames += n;
        render::shutdown();
        app::shutdown();
        pictures::reset();
    }
    state.counters["longest_ms"] = longest * 1000;
    state.counters["frames"] = benchmark::Counter(frames, benchmark::Counter::kAvgIterations);
}

// Baseline: every picture decoded in the frame the scene is built.
void BM_GardenLoadLongestFrameAllInOneFrame(benchmark::State& state) { longestLoadFrame(state, pictures::Pace::Immediate); }
BENCHMARK(BM_GardenLoadLongestFrameAllInOneFrame)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(4);

void BM_GardenLoadLongestFrameOnWorkers(benchmark::State& state) { longestLoadFrame(state, pictures::Pace::Budget); }
BENCHMARK(BM_GardenLoadLongestFrameOnWorkers)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(4);

}  // namespace
