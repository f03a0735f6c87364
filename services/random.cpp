/*
 * Draws integers, floats and GUIDs from a 64-bit Mersenne Twister, seeded from the system unless
 * the caller gives a seed.
 */
#include "services/random.h"

#include <algorithm>
#include <cmath>

namespace Moonfern::Tools {

namespace {
std::uint64_t systemSeed() {
    // random_device yields 32 bits per call, so two draws fill the 64-bit seed.
    std::random_device rd;
    return (std::uint64_t(rd()) << 32) ^ std::uint64_t(rd());
}
}  // namespace

Random::Random() : gen_(systemSeed()) {}

std::size_t Random::Range(std::size_t minInclusive, std::size_t maxInclusive) {
    std::uniform_int_distribution<std::size_t> d(minInclusive, maxInclusive);
    return d(gen_);
}

Random& Random::Shared() {
    static Random r;
    return r;
}

std::string NewGuid(Random& rand) {
    std::uint64_t hi = rand.Next(), lo = rand.Next();
    // Bits 12 to 15 become 4, the first digit of the third group; the next line makes the fourth
    // group start with 8, 9, a or b.
    hi = (hi & ~0xF000ull) | 0x4000ull;                            // version 4
    lo = (lo & 0x3FFFFFFFFFFFFFFFull) | 0x8000000000000000ull;     // variant 10xx
    static const char* hex = "0123456789abcdef";
    std::string out;
    out.reserve(36);
    auto put = [&](std::uint64_t v, int nibbles) {
        for (int i = nibbles - 1; i >= 0; --i) out += hex[(v >> (4 * i)) & 0xF];
    };
    put(hi >> 32, 8);
    out += '-';
    put(hi >> 16, 4);
    out += '-';
    put(hi, 4);
    out += '-';
    put(lo >> 48, 4);
    out += '-';
    put(lo, 12);
    return out;
}

std::string NewGuid() {
    static Random guids;
    return NewGuid(guids);
}

}  // namespace Moonfern::Tools

namespace Moonfern::Tools {
float Random::RangeFloat(float a, float b) {
    if (b < a) std::swap(a, b);
    if (a == b) return a;
    // The distribution excludes its upper bound, so the bound is nudged past b to let b itself
    // come up; min caps the result at b.
    std::uniform_real_distribution<double> d(a, std::nextafter(double(b), double(b) + 1.0));
    return float(std::min<double>(d(gen_), b));
}
}  // namespace Moonfern::Tools
