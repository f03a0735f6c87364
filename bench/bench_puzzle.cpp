// The puzzle's column refill after each of 100 placings (a 100-piece board, three waiting
// places): freeing the placed piece's place and handing it to the next waiting piece,
// against the same bookkeeping done bare over plain vectors, in the same run. Building the
// board is not timed.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "engine/asset.h"
#include "engine/gameobject.h"
#include "engine/log.h"
#include "engine/physics/collider2d.h"
#include "engine/render/camera.h"
#include "engine/render/sprite_mask.h"
#include "engine/render/sprite_renderer.h"
#include "engine/scene.h"
#include "engine/world.h"
#include "workshop/puzzle/waiting_column.h"
#include "workshop/puzzle/workshop_puzzle_game_manager.h"

using namespace engine;
using namespace Moonfern::Wispwood::Workshop;

namespace {

constexpr int kPieces = 100, kShown = 3;

GameObject* child(GameObject* parent, const char* name) {
    auto* go = new GameObject(name);
    parent->attachChild(std::unique_ptr<GameObject>(go));
    return go;
}

// A board as content makes it: a place and a masked piece of each id.
std::unique_ptr<Prefab> makeBoard() {
    auto p = std::make_unique<Prefab>();
    p->root = std::make_unique<GameObject>("Board");
    GameObject* places = child(p->root.get(), "Places");
    GameObject* pieces = child(p->root.get(), "Pieces");
    for (int k = 0; k < kPieces; ++k) {
        GameObject* place = child(places, "Place");
        place->addComponent<BoxCollider2D>();
        child(place, "Sprite")->addComponent<SpriteRenderer>();
        place->addComponent<Workshop_ItemCollector>()->id = k;
        GameObject* piece = child(pieces, "Piece");
        piece->addComponent<BoxCollider2D>();
        GameObject* mask = child(piece, "Mask");
        mask->addComponent<SpriteMask>()->isCustomRangeActive = true;
        child(mask, "Sprite")->addComponent<SpriteRenderer>();
        child(piece, "Shadow")->addComponent<SpriteRenderer>();
        piece->addComponent<Workshop_ItemToCollect>()->id = k;
    }
    return p;
}

void setUpWorld() {
    log::setEcho(false);
    world::reset();
    scenes::createScene("Bench");
    auto* cam = GameObject::create("Main Camera");
    cam->transform()->localPosition = {0, 0, -10};
    cam->addComponent<Camera>()->orthographicSize = 4;
}

void BM_PuzzleRefillAfterEachOf100Placings(benchmark::State& state) {
    setUpWorld();
    std::unique_ptr<Prefab> board = makeBoard();
    auto record = std::make_shared<WorkshopPuzzle_GameManager_Data>();
    record->puzzle = board.get();
    record->puzzlePiecePath = "Pieces";
    record->puzzleColliderPath = "Places";
    record->piecesToDisplay = kShown;
    for (auto _ : state) {
        state.PauseTiming();
        auto* host = GameObject::create("Game Manager");
        auto* m = host->addComponent<WorkshopPuzzle_GameManager>();
        m->InitializeWorkshop(record);
        state.ResumeTiming();
        int placed = 0;
        for (; placed < kPieces; ++placed) {
            Workshop_ItemToCollect* next = nullptr;
            for (const auto& p : m->_items)
                if (WaitingColumn::HasPlace(m->_piecesLocation, p.get())) {
                    next = p.get();
                    break;
                }
            if (!next) break;
            next->_isMatch = true;
            m->_piecesLocation.Free(next);
            m->PreparreNextRow();
        }
        benchmark::DoNotOptimize(placed);
        state.PauseTiming();
        if (placed != kPieces) state.SkipWithError("the column ran dry before every piece was placed");
        destroyImmediate(host);
        world::flushDestroyed();
        state.ResumeTiming();
    }
    world::reset();
}
// The board build between runs is not timed but costs far more than the refills: a fixed
// number of runs keeps the whole benchmark short.
BENCHMARK(BM_PuzzleRefillAfterEachOf100Placings)->Iterations(300);

// Baseline: the same walk over plain vectors: placed flags, each piece's place, the free
// places with the freed one first, the pieces in their dealt order.
void BM_PuzzleBaselinePlainVectors100(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<int> order(kPieces);
        for (int k = 0; k < kPieces; ++k) order[std::size_t(k)] = (k * 37) % kPieces;
        std::vector<char> isPlaced(kPieces, 0);
        std::vector<int> placeOf(kPieces, -1);
        std::vector<int> freePlaces;
        for (int s = 0; s < kShown; ++s) freePlaces.push_back(s);
        auto refill = [&] {
            for (int k : order) {
                if (freePlaces.empty()) return;
                if (isPlaced[std::size_t(k)] || placeOf[std::size_t(k)] >= 0) continue;
                placeOf[std::size_t(k)] = freePlaces.front();
                freePlaces.erase(freePlaces.begin());
            }
        };
        refill();
        state.ResumeTiming();
        int placed = 0;
        for (; placed < kPieces; ++placed) {
            int next = -1;
            for (int k : order)
                if (placeOf[std::size_t(k)] >= 0) {
                    next = k;
                    break;
                }
            if (next < 0) break;
            isPlaced[std::size_t(next)] = 1;
            freePlaces.insert(freePlaces.begin(), placeOf[std::size_t(next)]);
            placeOf[std::size_t(next)] = -1;
            refill();
        }
        benchmark::DoNotOptimize(placed);
        if (placed != kPieces) state.SkipWithError("the column ran dry before every piece was placed");
    }
}
BENCHMARK(BM_PuzzleBaselinePlainVectors100)->Iterations(300);

}  // namespace
