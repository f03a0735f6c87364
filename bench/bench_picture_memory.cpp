// Loading every picture of the garden story through the resources folder and drawing each
// once (its upload), against decoding the same files bare in the same run. The counters say
// what stays on the CPU afterwards: "cpuBytesKept" for the engine's pictures, "rawPixelBytes"
// for the decoded pixels (what a picture held decoded keeps).
#include <benchmark/benchmark.h>

#include <SDL.h>
#include <SDL_image.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/asset.h"
#include "engine/log.h"
#include "engine/render/renderer.h"
#include "engine/render/sprite.h"
#include "engine/render/texture.h"

using namespace engine;

namespace {

const std::string kResources = std::string(WISPWOOD_SOURCE_DIR) + "/content/resources";
const std::string kGarden = "sprites/story/garden";

std::vector<std::filesystem::path> gardenFiles() {
    std::vector<std::filesystem::path> files;
    for (const auto& e : std::filesystem::directory_iterator(kResources + "/" + kGarden)) {
        const auto ext = e.path().extension();
        if (ext == ".svg" || ext == ".png") files.push_back(e.path());
    }
    return files;
}

void BM_GardenPicturesLoaded(benchmark::State& state) {
    log::setEcho(false);
    resources::setFolder(kResources);
    if (!render::init({.headless = true, .width = 64, .height = 40})) {
        state.SkipWithError("no renderer");
        return;
    }
    std::size_t kept = 0, raw = 0, pictures = 0;
    for (auto _ : state) {
        resources::clear();
        std::vector<Sprite*> loaded = resources::loadAll<Sprite>(kGarden);
        for (Sprite* s : loaded) benchmark::DoNotOptimize(s->texture(render::sdlRenderer()));
        kept = raw = 0;
        for (Sprite* s : loaded)
            if (Texture* t = s->texture()) {
                kept += t->cpuBytes();
                raw += std::size_t(t->width()) * std::size_t(t->height()) * 4;
            }
        pictures = loaded.size();
        benchmark::DoNotOptimize(kept);
    }
    resources::clear();
    render::shutdown();
    state.counters["pictures"] = double(pictures);
    state.counters["cpuBytesKept"] = double(kept);
    state.counters["rawPixelBytes"] = double(raw);
}
BENCHMARK(BM_GardenPicturesLoaded)->Unit(benchmark::kMillisecond);

// Baseline: the same files decoded bare, their pixels held until all are read.
void BM_GardenPicturesDecodedBare(benchmark::State& state) {
    const std::vector<std::filesystem::path> files = gardenFiles();
    std::size_t raw = 0;
    for (auto _ : state) {
        std::vector<SDL_Surface*> held;
        raw = 0;
        for (const auto& f : files)
            if (SDL_Surface* s = IMG_Load(f.string().c_str())) {
                raw += std::size_t(s->w) * std::size_t(s->h) * 4;
                held.push_back(s);
            }
        for (SDL_Surface* s : held) SDL_FreeSurface(s);
        benchmark::DoNotOptimize(raw);
    }
    state.counters["pictures"] = double(files.size());
    state.counters["cpuBytesKept"] = double(raw);
    state.counters["rawPixelBytes"] = double(raw);
}
BENCHMARK(BM_GardenPicturesDecodedBare)->Unit(benchmark::kMillisecond);

}  // namespace
