// DragLine closest-point queries on a curve of 1,000 samples, against a plain loop over
// 1,000 points computing squared distances (same run, same points).
#include <benchmark/benchmark.h>

#include <cmath>
#include <limits>
#include <vector>

#include "engine/gameobject.h"
#include "engine/world.h"
#include "baselines.h"
#include "toolkit/curves/curve.h"

namespace {

using Moonfern::Tools::Curve;
using engine::Vec3;

// 40 wavy segments of 25 samples each: 1,000 samples.
Curve MakeCurve() {
    Curve c;
    // The 41 nodes bound 40 segments, and at precision 24 each gives 25 samples.
    // BM_CurveClosestNodeOnCurve checks for exactly 1,000, so change this only together with the
    // node count.
    c.precision = 24;
    for (int i = 0; i <= 40; ++i) {
        const Vec3 p{float(i), std::sin(i * 0.7f) * 3, 0};
        c.path.emplace_back(Curve::NodeDataType::Soft, "n", p, Vec3{-0.3f, 0.5f, 0}, Vec3{0.3f, -0.5f, 0});
    }
    // Runs after the last node is added, since both benchmarks read the samples from
    // preComputedPath.
    c.ComputePath();
    return c;
}

std::vector<Vec3> Queries() {
    std::vector<Vec3> q;
    // x jumps about between 0 and 39.9 instead of walking along the curve: i = 10 gives 37.0, i =
    // 11 gives 407 % 400 = 7, so 0.7. y stays within 4 of zero, a little beyond the curve's height
    // of 3.
    for (int i = 0; i < 64; ++i) q.push_back({(i * 37 % 400) / 10.f, std::cos(i * 1.3f) * 4, 0});
    return q;
}

void BM_CurveClosestNodeOnCurve(benchmark::State& state) {
    engine::world::reset();
    engine::GameObject* anchor = engine::GameObject::create("Anchor");
    // The baseline adds this same offset to its points, so both benchmarks search the same world
    // positions. Change the two together.
    anchor->transform()->setPosition({2, -1, 0});
    Curve c = MakeCurve();
    if (c.preComputedPath.size() != 1000) state.SkipWithError("curve does not have 1,000 samples");
    const std::vector<Vec3> queries = Queries();
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(c.ClosestNodeOnCurve(anchor->transform(), queries[i++ % queries.size()]));
    }
    state.SetItemsProcessed(state.iterations());
    engine::world::reset();
}
BENCHMARK(BM_CurveClosestNodeOnCurve);

// The floor: squared distances to the same 1,000 points, already in world space.
void BM_BaselineSquaredDistanceLoop(benchmark::State& state) {
    Curve c = MakeCurve();
    std::vector<Vec3> points;
    for (auto& s : c.preComputedPath) points.push_back(s.position + Vec3{2, -1, 0});
    const std::vector<Vec3> queries = Queries();
    std::size_t i = 0;
    for (auto _ : state) {
        const Vec3 q = queries[i++ % queries.size()];
        const std::size_t bestAt = benchbase::NearestBySquaredDistance(points, q);
        benchmark::DoNotOptimize(bestAt);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BaselineSquaredDistanceLoop);

}  // namespace
