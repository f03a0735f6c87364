// Cutting a 2048 x 1024 picture into 10 strips (sprites on the picture's own texture, as a
// tidying board does once when it is built), against one plain copy of the picture's
// pixels, in the same run.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/log.h"
#include "engine/render/sprite.h"
#include "engine/render/texture.h"
#include "workshop/utils.h"

using namespace engine;
using Moonfern::Wispwood::Workshop::Utils;

namespace {

constexpr int kWidth = 2048, kHeight = 1024, kStrips = 10;

struct Picture {
    std::unique_ptr<Texture> texture = std::make_unique<Texture>(kWidth, kHeight);
    std::unique_ptr<Sprite> sprite = Sprite::create(texture.get(), {0, 0, kWidth, kHeight}, {kWidth / 2.f, kHeight / 2.f}, 100);
};

void BM_TidyingCutImage2048Into10(benchmark::State& state) {
    log::setEcho(false);
    Picture p;
    for (auto _ : state) {
        auto strips = Utils::CutImage_2(p.sprite.get(), kStrips, true);
        benchmark::DoNotOptimize(strips.data());
        if (strips.size() != std::size_t(kStrips)) state.SkipWithError("not 10 strips");
    }
}
BENCHMARK(BM_TidyingCutImage2048Into10);

// Baseline: the picture's pixels copied once, row by row, into a plain array.
void BM_TidyingBaselineCopyPixels2048(benchmark::State& state) {
    log::setEcho(false);
    Picture p;
    std::vector<std::uint32_t> copy(std::size_t(kWidth) * kHeight);
    for (auto _ : state) {
        for (int y = 0; y < kHeight; ++y)
            std::memcpy(copy.data() + std::size_t(y) * kWidth, p.texture->row(y), sizeof(std::uint32_t) * kWidth);
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_TidyingBaselineCopyPixels2048);

}  // namespace
