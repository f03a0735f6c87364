// Sprite masks: a frame of 100 puzzle pieces, each the whole picture cut by its own mask
// and moving with it, against the same sprites unmasked and against plain rectangles of
// the picture; and the cost of redoing one piece's cut.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include <SDL.h>

#include "engine/engine.h"
#include "engine/gameobject.h"
#include "engine/log.h"
#include "engine/render/camera.h"
#include "engine/render/renderer.h"
#include "engine/render/sprite.h"
#include "engine/render/sprite_mask.h"
#include "engine/render/sprite_renderer.h"
#include "engine/scene.h"
#include "engine/time.h"
#include "engine/world.h"

using namespace engine;

namespace {

constexpr int kCols = 10, kRows = 10, kPieceW = 100, kPieceH = 70;
constexpr int kPictureW = kCols * kPieceW, kPictureH = kRows * kPieceH;

enum class Kind { Masked, WholeUnmasked, Rectangles };

// A headless 1280 x 800 screen at 100 pixels a unit, the picture and the pieces' masks.
struct Board {
    std::unique_ptr<Sprite> picture;
    std::vector<std::unique_ptr<Sprite>> owned;  // masks and rectangles
    std::vector<GameObject*> pieces;

    bool open() {
        log::setEcho(false);
        world::reset();
        Time::reset();
        EngineOptions o;
        o.headless = true;
        o.width = 1280;
        o.height = 800;
        if (!render::init(o)) return false;
        scenes::createScene("Bench");
        auto* cam = GameObject::create("Camera");
        cam->transform()->localPosition = {0, 0, -10};
        cam->addComponent<Camera>()->orthographicSize = 4;
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, kPictureW, kPictureH, 32, SDL_PIXELFORMAT_ARGB8888);
        for (int y = 0; y < kPictureH; ++y)
            for (int x = 0; x < kPictureW; ++x)
                static_cast<Uint32*>(s->pixels)[y * (s->pitch / 4) + x] = 0xff000000u | Uint32(x & 255) << 16 | Uint32(y & 255) << 8 | 0x80u;
        picture = Sprite::fromSurface(s);
        return picture != nullptr;
    }
    // A rounded piece shape, opaque inside, clear outside.
    std::unique_ptr<Sprite> maskPicture() {
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, kPieceW, kPieceH, 32, SDL_PIXELFORMAT_ARGB8888);
        for (int y = 0; y < kPieceH; ++y)
            for (int x = 0; x < kPieceW; ++x) {
                float dx = (float(x) + 0.5f) / kPieceW * 2 - 1, dy = (float(y) + 0.5f) / kPieceH * 2 - 1;
                bool in = dx * dx * dx * dx + dy * dy * dy * dy < 1;
                static_cast<Uint32*>(s->pixels)[y * (s->pitch / 4) + x] = in ? 0xffffffffu : 0u;
            }
        return Sprite::fromSurface(s);
    }
    void build(Kind kind) {
        for (int r = 0; r < kRows; ++r)
            for (int c = 0; c < kCols; ++c) {
                const int k = r * kCols + c;
                const Vec3 at{-5.f + float(c) + 0.5f, -3.5f + float(r) * 0.7f + 0.35f, 0};
                auto* piece = GameObject::create("Piece" + std::to_string(k));
                piece->transform()->localPosition = at;
                auto* sr = GameObject::create("Sprite", piece)->addComponent<SpriteRenderer>();
                sr->sortingOrder = 3 * k;
                if (kind == Kind::Rectangles) {
                    owned.push_back(Sprite::create(picture->texture(), {c * kPieceW, r * kPieceH, kPieceW, kPieceH},
                                                   {kPieceW * 0.5f, kPieceH * 0.5f}));
                    sr->sprite = owned.back().get();
                } else {
                    sr->sprite = picture.get();
                    sr->transform()->localPosition = {-at.x, -at.y, 0};  // the whole picture, lined up
                }
                if (kind == Kind::Masked) {
                    sr->maskInteraction = SpriteMaskInteraction::VisibleInsideMask;
                    owned.push_back(maskPicture());
                    auto* m = GameObject::create("Mask", piece)->addComponent<SpriteMask>();
                    m->sprite = owned.back().get();
                    m->isCustomRangeActive = true;
                    m->sortingOrder = 3 * k;
                    m->frontSortingOrder = 3 * k + 1;
                    m->backSortingOrder = 3 * k - 1;
                }
                pieces.push_back(piece);
            }
    }
    void close() {
        world::reset();
        render::shutdown();
    }
};

void BoardFrames(benchmark::State& state, Kind kind) {
    Board b;
    if (!b.open()) {
        state.SkipWithError("headless renderer unavailable");
        return;
    }
    b.build(kind);
    render::renderFrame();
    float t = 0;
    for (auto _ : state) {
        t += 0.05f;
        for (std::size_t i = 0; i < b.pieces.size(); ++i) {
            Transform* tr = b.pieces[i]->transform();
            Vec3 p = tr->localPosition;
            p.x += 0.01f * std::sin(t + float(i));
            p.y += 0.01f * std::cos(t + float(i));
            tr->localPosition = p;
        }
        render::renderFrame();
    }
    state.counters["sprites"] = double(render::lastFrameStats().sprites);
    b.close();
}

// 100 pieces, each the whole picture cut by its own mask, all moving with their masks.
void BM_MaskedPieces100Moving(benchmark::State& state) { BoardFrames(state, Kind::Masked); }
BENCHMARK(BM_MaskedPieces100Moving)->Unit(benchmark::kMillisecond);

// Baseline: the same 100 sprites of the whole picture, unmasked.
void BM_UnmaskedWholePictures100Moving(benchmark::State& state) { BoardFrames(state, Kind::WholeUnmasked); }
BENCHMARK(BM_UnmaskedWholePictures100Moving)->Unit(benchmark::kMillisecond);

// Baseline: 100 unmasked sprites each of its own rectangle of the picture (the pieces'
// area, drawn bare).
void BM_PieceRectangles100Moving(benchmark::State& state) { BoardFrames(state, Kind::Rectangles); }
BENCHMARK(BM_PieceRectangles100Moving)->Unit(benchmark::kMillisecond);

// One piece's cut redone: its mask nudged relative to the picture each time.
void BM_MaskedPieceRebuild(benchmark::State& state) {
    Board b;
    if (!b.open()) {
        state.SkipWithError("headless renderer unavailable");
        return;
    }
    b.build(Kind::Masked);
    SpriteRenderer* sr = b.pieces[45]->find("Sprite")->getComponent<SpriteRenderer>();
    Transform* mask = b.pieces[45]->find("Mask")->transform();
    std::vector<SpriteMask*> masks = render::activeMasks();
    PixelRect part;
    float dx = 0.001f;  // a tenth of a pixel
    for (auto _ : state) {
        dx = -dx;
        mask->localPosition = {dx, mask->localPosition.y, mask->localPosition.z};
        benchmark::DoNotOptimize(sr->drawTexture(render::sdlRenderer(), masks, &part));
    }
    state.counters["rebuilds"] = double(sr->maskRebuilds());
    state.counters["cutPixels"] = double(part.w * part.h);
    b.close();
}
BENCHMARK(BM_MaskedPieceRebuild)->Unit(benchmark::kMicrosecond);

// Baseline: the same per-pixel work bare: one piece's picture pixels kept where the mask's
// alpha is above the cutoff, written to a buffer of the piece's size.
void BM_MaskedPieceBareCut(benchmark::State& state) {
    std::vector<std::uint32_t> pic(std::size_t(kPictureW * kPictureH)), mask(std::size_t(kPieceW * kPieceH)),
        out(std::size_t(kPieceW * kPieceH));
    for (std::size_t i = 0; i < pic.size(); ++i) pic[i] = 0xff000000u | std::uint32_t(i * 2654435761u >> 8);
    for (int y = 0; y < kPieceH; ++y)
        for (int x = 0; x < kPieceW; ++x) mask[std::size_t(y * kPieceW + x)] = (x + y) % 3 ? 0xffffffffu : 0u;
    const int ox = 5 * kPieceW, oy = 4 * kPieceH;
    for (auto _ : state) {
        for (int y = 0; y < kPieceH; ++y) {
            const std::uint32_t* in = &pic[std::size_t((oy + y) * kPictureW + ox)];
            const std::uint32_t* m = &mask[std::size_t(y * kPieceW)];
            std::uint32_t* o = &out[std::size_t(y * kPieceW)];
            for (int x = 0; x < kPieceW; ++x) o[x] = (m[x] >> 24) > 51 ? in[x] : 0u;
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_MaskedPieceBareCut)->Unit(benchmark::kMicrosecond);

}  // namespace
