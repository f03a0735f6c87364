#pragma once
// Random numbers for the services. The engine has no generator of its own, so this one is
// shared by everything here; seed it for repeatable runs.
#include <cstddef>
#include <cstdint>
#include <random>
#include <string>

namespace Moonfern::Tools {

// Where shuffles and picks draw from; tests pass their own.
class IRandomSource {
public:
    virtual ~IRandomSource() = default;
    // Uniform in [minInclusive, maxInclusive]; minInclusive <= maxInclusive.
    virtual std::size_t Range(std::size_t minInclusive, std::size_t maxInclusive) = 0;
};

class Random final : public IRandomSource {
public:
    Random();  // seeded from the system
    explicit Random(std::uint64_t seed) : gen_(seed) {}
    void Seed(std::uint64_t seed) { gen_.seed(seed); }
    std::size_t Range(std::size_t minInclusive, std::size_t maxInclusive) override;
    std::uint64_t Next() { return gen_(); }
    // Uniform float in [minInclusive, maxInclusive] (either order).
    float RangeFloat(float minInclusive, float maxInclusive);
    // Uniform float in [0, 1].
    float Value() { return RangeFloat(0.0f, 1.0f); }

    // The process-wide generator.
    static Random& Shared();

private:
    std::mt19937_64 gen_;
};

// A random GUID in the usual 36-character form, lower-case hex with hyphens (version 4).
// Drawn from its own system-seeded generator, so seeding Random::Shared() never repeats GUIDs.
std::string NewGuid();
std::string NewGuid(Random& rand);

}  // namespace Moonfern::Tools
