// The press hit-test of a colouring board of 200 areas: the ray from the camera through a
// screen point, every 2D collider it crosses, as the touch manager asks the engine on each
// press. Each area is a non-convex polygon collider on its own object under the drawing's
// "Root", as content builds them. Measured with the engine's auto-sync on (as the game runs:
// every query brings the bodies up to date) and with the bodies synced once after the
// drawing moved in. The baseline is the bare work: a crossing-number point-in-polygon loop
// over the same 200 outlines in scene coordinates.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "engine/gameobject.h"
#include "engine/log.h"
#include "engine/physics/collider2d.h"
#include "engine/physics/physics2d.h"
#include "engine/render/camera.h"
#include "engine/scene.h"
#include "engine/world.h"

namespace benchcolouring {

constexpr int kColumns = 20, kRows = 10, kAreas = kColumns * kRows;
constexpr int kPresses = 64;
constexpr float kCellW = 0.6f, kCellH = 0.5f;
const engine::Vec3 kBoardAt{0, -0.5f, 0};

// A wobbly eight-pointed outline that fits its cell: a hand-drawn area, not convex.
std::vector<engine::Vec2> outline(int k) {
    std::vector<engine::Vec2> pts;
    const float turn = 0.3f * float(k % 7);
    for (int i = 0; i < 8; ++i) {
        const float a = turn + float(i) * 3.14159265f / 4;
        const float r = i % 2 == 0 ? 0.5f : 0.3f;
        pts.push_back({std::cos(a) * r * kCellW, std::sin(a) * r * kCellH});
    }
    return pts;
}

engine::Vec3 cellCentre(int k) {
    const int c = k % kColumns, r = k / kColumns;
    return {(float(c) - (kColumns - 1) * 0.5f) * kCellW, (float(r) - (kRows - 1) * 0.5f) * kCellH, 0};
}

std::vector<engine::Vec2> presses() {
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> x(-kColumns * kCellW * 0.5f, kColumns * kCellW * 0.5f),
        y(-kRows * kCellH * 0.5f, kRows * kCellH * 0.5f);
    std::vector<engine::Vec2> out;
    for (int i = 0; i < kPresses; ++i) out.push_back({x(rng) + kBoardAt.x, y(rng) + kBoardAt.y});
    return out;
}

struct Board {
    engine::Camera* camera = nullptr;
    Board() {
        engine::log::setEcho(false);
        engine::world::reset();
        engine::scenes::createScene("Bench");
        auto* camGo = engine::GameObject::create("Main Camera");
        camGo->transform()->localPosition = {0, 0, -10};
        camera = camGo->addComponent<engine::Camera>();
        camera->orthographicSize = 4;
        // Built above the view and moved in, as the game does before any press.
        auto* drawing = engine::GameObject::create("Drawing");
        drawing->transform()->setPosition(kBoardAt + engine::Vec3{0, 10.7f, 0});
        auto* root = engine::GameObject::create("Root", drawing);
        for (int k = 0; k < kAreas; ++k) {
            auto* area = engine::GameObject::create("Area_" + std::to_string(k), root);
            area->transform()->localPosition = cellCentre(k);
            area->addComponent<engine::PolygonCollider2D>()->points = outline(k);
        }
        drawing->transform()->setPosition(kBoardAt);
    }
    ~Board() { engine::world::reset(); }
};

void pressHitTest(benchmark::State& state, bool autoSync) {
    Board board;
    engine::physics2d::SyncTransforms();
    engine::physics2d::setAutoSyncTransforms(autoSync);
    if (engine::physics2d::colliderCount() != std::size_t(kAreas)) state.SkipWithError("the board has not 200 areas");
    std::vector<engine::Vec3> screens;
    for (engine::Vec2 p : presses()) screens.push_back(board.camera->worldToScreenPoint({p.x, p.y, 0}));
    std::size_t i = 0, hits = 0;
    for (auto _ : state) {
        auto ray = engine::physics::screenPointToRay(board.camera, screens[i++ % screens.size()]);
        auto all = engine::physics2d::RaycastAll(ray);
        hits += all.size();
        benchmark::DoNotOptimize(all.data());
    }
    state.counters["hits/press"] = double(hits) / double(state.iterations());
    engine::physics2d::setAutoSyncTransforms(true);
}

void BM_ColouringPressHitTest_200Areas(benchmark::State& state) { pressHitTest(state, true); }
void BM_ColouringPressHitTest_200Areas_SyncedOnce(benchmark::State& state) { pressHitTest(state, false); }

// Crossing number: a horizontal ray from the point crosses the outline an odd number of times.
bool inside(const std::vector<engine::Vec2>& poly, engine::Vec2 p) {
    bool in = false;
    for (std::size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
        const engine::Vec2 a = poly[i], b = poly[j];
        if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) in = !in;
    }
    return in;
}

void BM_ColouringBaseline_PointInPolygonLoop_200Areas(benchmark::State& state) {
    std::vector<std::vector<engine::Vec2>> outlines;
    for (int k = 0; k < kAreas; ++k) {
        const engine::Vec3 at = cellCentre(k) + kBoardAt;
        std::vector<engine::Vec2> world;
        for (engine::Vec2 q : outline(k)) world.push_back({q.x + at.x, q.y + at.y});
        outlines.push_back(std::move(world));
    }
    const auto points = presses();
    std::vector<int> out;
    std::size_t i = 0, hits = 0;
    for (auto _ : state) {
        const engine::Vec2 p = points[i++ % points.size()];
        out.clear();
        for (int k = 0; k < kAreas; ++k)
            if (inside(outlines[std::size_t(k)], p)) out.push_back(k);
        hits += out.size();
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["hits/press"] = double(hits) / double(state.iterations());
}

BENCHMARK(BM_ColouringPressHitTest_200Areas);
BENCHMARK(BM_ColouringPressHitTest_200Areas_SyncedOnce);
BENCHMARK(BM_ColouringBaseline_PointInPolygonLoop_200Areas);

}  // namespace benchcolouring
