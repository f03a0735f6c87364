// Tools::Line::ClosestPoint(pt, ratio) as DragLine calls it at every drag step, on a curve
// of 1,000 samples (a few control points), along a moving finger path; against the floor
// of the same run: a plain loop of squared distances from the point to the same 1,002
// sampled points (the brute-force nearest point, no segment, no ratio).
#include <benchmark/benchmark.h>

#include <cmath>
#include <limits>
#include <vector>

#include "baselines.h"
#include "story/tools_line.h"

namespace {

using engine::Vec3;

Tools::Line MakeLine() {
    Tools::Line line;
    // A wave over four control points: start, end and 1,000 samples, 1,002 points.
    line.Init({-6, 0, 0}, {6, 0, 0}, {{-4, 5, 0}, {-1, -5, 0}, {1, 5, 0}, {4, -5, 0}}, 1000);
    return line;
}

// A finger sliding along the curve and back, a little off it, one point per frame.
std::vector<Vec3> FingerPath(const Tools::Line& line) {
    std::vector<Vec3> path;
    for (int i = 0; i < 240; ++i) {
        const float r = i < 120 ? i / 119.f : (239 - i) / 119.f;
        Vec3 p = line.PointAt(r);
        path.push_back({p.x + 0.2f * std::sin(i * 0.37f), p.y + 0.3f * std::cos(i * 0.23f), 0});
    }
    return path;
}

void BM_DragLineClosestPointWithRatio(benchmark::State& state) {
    Tools::Line line = MakeLine();
    if (line.Points().size() != 1002) state.SkipWithError("curve does not have 1,002 points");
    const std::vector<Vec3> path = FingerPath(line);
    std::size_t i = 0;
    float ratio = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(line.ClosestPoint(path[i++ % path.size()], ratio));
        benchmark::DoNotOptimize(ratio);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DragLineClosestPointWithRatio);

// The floor: squared distances to the same 1,002 points.
void BM_DragLineBaselineSquaredDistanceLoop(benchmark::State& state) {
    Tools::Line line = MakeLine();
    const std::vector<Vec3> points = line.Points();
    const std::vector<Vec3> path = FingerPath(line);
    std::size_t i = 0;
    for (auto _ : state) {
        const Vec3 q = path[i++ % path.size()];
        const std::size_t bestAt = benchbase::NearestBySquaredDistance(points, q);
        benchmark::DoNotOptimize(bestAt);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DragLineBaselineSquaredDistanceLoop);

}  // namespace
