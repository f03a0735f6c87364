#pragma once
// Uniform random floats from the shared seedable generator, so tests can repeat draws.
#include <cstdint>

#include "services/random.h"

namespace Moonfern::Tools {

// Uniform in [min, max] (24 bits of the generator's next draw).
inline float RandomRange(float min, float max) {
    const std::uint64_t bits = Random::Shared().Next() >> 40;
    const float unit = float(bits) / float((1u << 24) - 1);
    return min + (max - min) * unit;
}

}  // namespace Moonfern::Tools
