#pragma once
// Plain loops that benchmarks measure their subject against.
#include <cstddef>
#include <limits>
#include <vector>

#include "engine/math.h"

namespace benchbase {

// Brute-force nearest point: the index of the point of `points` closest to `q`.
inline std::size_t NearestBySquaredDistance(const std::vector<engine::Vec3>& points, engine::Vec3 q) {
    float best = std::numeric_limits<float>::infinity();
    std::size_t bestAt = 0;
    for (std::size_t k = 0; k < points.size(); ++k) {
        const engine::Vec3 d = points[k] - q;
        const float sq = d.x * d.x + d.y * d.y + d.z * d.z;
        if (sq < best) {
            best = sq;
            bestAt = k;
        }
    }
    return bestAt;
}

}  // namespace benchbase
