// One brush dab on a scratch-off surface with a 1024 x 1024 mask (a 2048 x 2048 picture):
// the press handler's path (cell mapping, the disc over the 41 x 41 block, the block written
// into the mask texture and applied), then the cut picture redone and uploaded where the
// mask changed; against filling the same 41 x 41 block of cells in a plain array.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/asset.h"
#include "engine/engine.h"
#include "engine/gameobject.h"
#include "engine/log.h"
#include "engine/render/camera.h"
#include "engine/render/renderer.h"
#include "engine/render/sprite_renderer.h"
#include "engine/scene.h"
#include "engine/world.h"
#include "story/touch_scratch.h"

using namespace engine;

namespace {

constexpr int kPicture = 2048;  // pixels a side: 1024 x 1024 mask cells
constexpr int kBlock = 41;      // radius 20: 2 x 20 + 1 cells a side

void BM_ScratchBrushDab(benchmark::State& state) {
    log::setEcho(false);
    world::reset();
    EngineOptions o;
    o.content = std::string(WISPWOOD_SOURCE_DIR) + "/tests/fixtures/scratch";
    o.headless = true;
    if (!app::init(o) || !render::init(o)) {
        state.SkipWithError("fixture content or renderer unavailable");
        return;
    }
    scenes::createScene("Bench");
    auto* camGo = GameObject::create("Camera");
    camGo->transform()->localPosition = {0, 0, -10};
    Camera* cam = camGo->addComponent<Camera>();
    cam->orthographicSize = 12;  // the whole 20.48-unit picture on screen
    auto tex = std::make_unique<Texture>(kPicture, kPicture);
    tex->SetPixels(std::vector<Color>(std::size_t(kPicture) * kPicture, Color{0.2f, 0.6f, 0.3f, 1}));
    tex->Apply();
    auto* t = static_cast<Texture*>(resources::add(std::move(tex)));
    auto* sp = static_cast<Sprite*>(resources::add(Sprite::create(t, t->bounds(), {kPicture * 0.5f, kPicture * 0.5f}, 100)));
    auto* go = GameObject::create("Surface");
    auto* sr = go->addComponent<SpriteRenderer>();
    sr->sprite = sp;
    auto* s = go->addComponent<TouchScratch>();
    app::step();            // first frame: the mask
    render::renderFrame();  // the cut picture and its GPU copy exist, as in play
    if (!s->HasMask() || s->textPrecisionX != 1024) {
        state.SkipWithError("no mask");
        return;
    }
    // Sixteen places away from the edges, visited in turn.
    std::vector<ui::PointerEventData> presses;
    for (int i = 0; i < 16; ++i) {
        ui::PointerEventData e;
        const Vec3 w{-6.0f + 0.8f * float(i), 4.0f - 0.5f * float(i), 0};
        const Vec3 sc = cam->worldToScreenPoint(w);
        e.position = {sc.x, sc.y};
        presses.push_back(e);
    }
    std::size_t k = 0;
    for (auto _ : state) {
        s->OnPointerDown(presses[k++ & 15]);
        benchmark::DoNotOptimize(sr->maskedPicture());
    }
    state.counters["cleared"] = double(s->uncovered);
    render::shutdown();
    app::shutdown();
}
BENCHMARK(BM_ScratchBrushDab)->Unit(benchmark::kMicrosecond);

// Baseline: the same 41 x 41 block of a 1024 x 1024 cell array set with std::fill, row by
// row: the least a dab that touches those cells can cost.
void BM_ScratchBlockFillBaseline(benchmark::State& state) {
    std::vector<Color> cells(std::size_t(1024) * 1024, Color{0, 0, 0, 1});
    std::size_t k = 0;
    for (auto _ : state) {
        const int i = int(k++ & 15);
        const int x0 = 100 + 50 * i, y0 = 800 - 30 * i;
        const Color c = (k & 1) ? Color{0, 0, 0, 0} : Color{0, 0, 0, 1};
        for (int j = 0; j < kBlock; ++j) {
            auto row = cells.begin() + std::ptrdiff_t(x0) + std::ptrdiff_t(1024) * (y0 + j);
            std::fill(row, row + kBlock, c);
        }
        benchmark::DoNotOptimize(cells.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ScratchBlockFillBaseline)->Unit(benchmark::kMicrosecond);

}  // namespace
