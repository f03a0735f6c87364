// Setting up a mixer board of 8 pictures of 512 x 512 pixels (64 bands cut, 8 row copies,
// the holder and the frame), against copying the same pictures' pixels once, in the same
// run: the bands are rectangles of the pictures' own textures, so building a board should
// cost less than touching its pixels.
#include <benchmark/benchmark.h>

#include <SDL.h>

#include <cstring>
#include <memory>
#include <vector>

#include "engine/asset.h"
#include "engine/gameobject.h"
#include "engine/log.h"
#include "engine/physics/collider2d.h"
#include "engine/render/camera.h"
#include "engine/render/sprite.h"
#include "engine/render/sprite_renderer.h"
#include "engine/render/texture.h"
#include "engine/scene.h"
#include "engine/world.h"
#include "toolkit/actions/interaction.h"
#include "workshop/mixer/workshop_mixer_game_manager.h"

using namespace engine;
using namespace Moonfern::Wispwood::Workshop;

namespace {

// Prefabs, textures and sprites are built once, before any timing, and shared by all passes. The
// first benchmark then makes a fresh manager in each pass, hands it the shared record and runs its
// set-up, with the counting and teardown kept off the clock. The baseline builds the same pictures
// and copies their surfaces with memcpy. Both reset the world on the way in and out, and the board
// has to outlive the managers working from it.
constexpr int kPictures = 8, kSide = 512;

// Owns what the record is given as bare pointers, so it must stay alive while a manager uses the
// record. Moving a Board moves the owners, not the objects, and those pointers stay good. Members
// go in reverse order: the record first, then the sprites before the textures they were made from.
struct Board {
    std::unique_ptr<Prefab> row, root, frame;
    std::vector<std::unique_ptr<Texture>> textures;
    std::vector<std::unique_ptr<Sprite>> pictures;
    std::shared_ptr<WorkshopMixer_GameManager_Data> record;
};

// The parent takes ownership; the returned pointer is borrowed and lasts as long as the parent
// keeps the child.
GameObject* child(GameObject* parent, const char* name) {
    auto* g = new GameObject(name);
    parent->attachChild(std::unique_ptr<GameObject>(g));
    return g;
}

// A row as content makes it: band, two touch zones, outline, a controller for its animations.
std::unique_ptr<Prefab> makeRow() {
    auto p = std::make_unique<Prefab>();
    p->root = std::make_unique<GameObject>("Row");
    GameObject* root = p->root.get();
    auto* controller = root->addComponent<Moonfern::Tools::InteractionController>();
    for (const char* id : {"next", "prev"}) {
        controller->resources.emplace_back();
        controller->resources.back().name.value = id;
    }
    auto* row = root->addComponent<Workshop_MixController>();
    row->renderer = child(root, "Band")->addComponent<SpriteRenderer>();
    row->colliderNext = child(root, "Next")->addComponent<BoxCollider2D>();
    row->colliderPrev = child(root, "Prev")->addComponent<BoxCollider2D>();
    row->foreground = child(root, "Outline")->addComponent<SpriteRenderer>();
    // Both animations share the one controller on the row's root, which holds the "next" and
    // "prev" entries added above.
    row->animationNext.controller = controller;
    row->animationPrev.controller = controller;
    return p;
}

Board makeBoard() {
    Board b;
    b.row = makeRow();
    b.root = std::make_unique<Prefab>();
    b.root->root = std::make_unique<GameObject>("MixRoot");
    b.root->root->addComponent<Moonfern::Tools::InteractionController>();
    b.frame = std::make_unique<Prefab>();
    b.frame->root = std::make_unique<GameObject>("Frame");
    b.record = std::make_shared<WorkshopMixer_GameManager_Data>();
    b.record->prefab = b.row.get();
    b.record->prefabRoot = b.root.get();
    b.record->prefabFrame = b.frame.get();
    b.record->cardsQuantity = kPictures;
    for (int k = 0; k < kPictures; ++k) {
        b.textures.push_back(std::make_unique<Texture>(kSide, kSide));
        // The rectangle covers the whole 512 x 512 texture and the point is its centre, (256,
        // 256). The vectors may grow here without harm, since they move the owning pointers and
        // leave the textures and sprites where they are.
        b.pictures.push_back(Sprite::create(b.textures.back().get(), {0, 0, kSide, kSide}, {kSide * 0.5f, kSide * 0.5f}, 100));
        b.record->imageToCut.emplace_back(b.pictures.back().get());
    }
    return b;
}

void setUpWorld() {
    log::setEcho(false);
    world::reset();
    scenes::createScene("Bench");
    auto* cam = GameObject::create("Main Camera");
    cam->transform()->localPosition = {0, 0, -10};
    cam->addComponent<Camera>()->orthographicSize = 4;
}

void BM_MixerBoardSetUp8Pictures64Bands(benchmark::State& state) {
    setUpWorld();
    Board b = makeBoard();
    for (auto _ : state) {
        auto* host = GameObject::create("Game Manager");
        auto* m = host->addComponent<WorkshopMixer_GameManager>();
        // The record has to be handed over before Pre_Intro; the rows and bands are counted after
        // both calls.
        m->InitializeWorkshop(b.record);
        m->Pre_Intro();
        benchmark::DoNotOptimize(m->_spritesCuts.data());
        state.PauseTiming();
        std::size_t bands = 0;
        for (auto& cuts : m->_spritesCuts) bands += cuts.size();
        // Guards against timing a board that was not really built: 8 pictures must give 8 rows,
        // and 8 x 8 = 64 bands over all cut lists.
        if (m->RowCount() != kPictures || bands != std::size_t(kPictures * kPictures)) state.SkipWithError("not 8 rows of 64 bands");
        // Without this teardown the boards of earlier passes would pile up in the world and weigh
        // on later ones.
        destroyImmediate(host);
        world::flushDestroyed();  // as the frame after would
        state.ResumeTiming();
    }
    world::reset();
}
BENCHMARK(BM_MixerBoardSetUp8Pictures64Bands);

// Baseline: the 8 pictures' pixels copied once, bare (one memcpy each).
void BM_MixerBaselineCopyPixelsOnce(benchmark::State& state) {
    setUpWorld();
    Board b = makeBoard();
    // Kept outside the loop so that the buffers are allocated in the first pass; later resizes to
    // the same size cost next to nothing and the copy dominates.
    std::vector<std::vector<unsigned char>> copies(kPictures);
    for (auto _ : state) {
        for (int k = 0; k < kPictures; ++k) {
            const SDL_Surface* s = b.textures[std::size_t(k)]->surface();
            // The pitch is the length of a row in bytes, padding included, so this spans the whole
            // pixel block. At 4 bytes a pixel and no padding it is 2048 x 512, or 1 MiB a picture.
            const std::size_t bytes = std::size_t(s->pitch) * std::size_t(s->h);
            copies[std::size_t(k)].resize(bytes);
            std::memcpy(copies[std::size_t(k)].data(), s->pixels, bytes);
        }
        benchmark::DoNotOptimize(copies.data());
        benchmark::ClobberMemory();
    }
    world::reset();
}
BENCHMARK(BM_MixerBaselineCopyPixelsOnce);

}  // namespace
