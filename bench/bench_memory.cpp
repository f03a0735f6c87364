// Setting up a 6 x 6 memory board (the template merge of its asset, 36 card copies, colours,
// pictures and the layout), against copying the same card template 36 times bare and
// copying the record once, in the same run.
#include <benchmark/benchmark.h>

#include <memory>

#include "engine/asset.h"
#include "engine/content.h"
#include "engine/gameobject.h"
#include "engine/log.h"
#include "engine/physics/collider2d.h"
#include "engine/render/camera.h"
#include "engine/render/sprite.h"
#include "engine/render/sprite_renderer.h"
#include "engine/scene.h"
#include "engine/world.h"
#include "toolkit/actions/interaction.h"
#include "workshop/memory/workshop_memory_game_manager.h"
#include "workshop/workshop_asset.h"

using namespace engine;
using namespace Moonfern::Wispwood::Workshop;

namespace {

// kCards has to be even, because makeBoard() makes one picture for every two cards: 36 cards need
// 18.
constexpr int kColumns = 6, kRows = 6, kCards = kColumns * kRows;

// Owns everything the records point to. The records hold raw pointers to the card and the
// pictures, and asset holds one to base. Members are destroyed in reverse order, so asset goes
// first and card last, and no pointer outlives its target. Keep this order when adding members.
struct Board {
    std::unique_ptr<Prefab> card;
    std::vector<std::unique_ptr<Sprite>> pictures;
    std::unique_ptr<Workshop_Asset> base;
    std::unique_ptr<Workshop_Asset> asset;  // templated on base, overriding its pictures
};

// A card as content makes it: collider, card, controller, face-up and face-down groups.
std::unique_ptr<Prefab> makeCard() {
    auto p = std::make_unique<Prefab>();
    p->root = std::make_unique<GameObject>("Card");
    GameObject* root = p->root.get();
    root->addComponent<BoxCollider2D>()->size = {1, 1.4f};
    auto* controller = root->addComponent<Moonfern::Tools::InteractionController>();
    for (const char* id : {"up", "down", "right", "wrong", "win"}) {
        controller->resources.emplace_back();
        controller->resources.back().name.value = id;
    }
    auto* card = root->addComponent<Workshop_Card>();
    // The parts are made with new and handed straight to their parent through a unique_ptr. The
    // tree under p->root owns them, and the raw pointers stay usable for the wiring below.
    auto* visual = new GameObject("Visual");
    root->attachChild(std::unique_ptr<GameObject>(visual));
    auto* recto = new GameObject("Recto");
    auto* verso = new GameObject("Verso");
    visual->attachChild(std::unique_ptr<GameObject>(recto));
    visual->attachChild(std::unique_ptr<GameObject>(verso));
    // All these references point inside the card's own tree, so a copy of the card needs
    // counterparts of the same objects.
    card->_rendererRoot = visual->transform();
    card->_recto = recto;
    card->_verso = verso;
    card->_objectRenderer = recto->addComponent<SpriteRenderer>();
    // The face-up group carries two renderers, one for the picture and one for the background,
    // while the face-down group has a background only.
    card->_backgroundRenderer = {recto->addComponent<SpriteRenderer>(), verso->addComponent<SpriteRenderer>()};
    card->selector_Verso2Recto.controller = controller;
    card->selector_Recto2Verso.controller = controller;
    return p;
}

Board makeBoard() {
    Board b;
    b.card = makeCard();
    for (int k = 0; k < kCards / 2; ++k) b.pictures.push_back(std::make_unique<Sprite>());
    // The base record supplies the card, the board size and the padding, but no pairs. The second
    // record below supplies only the pairs, so neither describes a full board alone.
    auto baseRecord = std::make_shared<WorkshopMemory_GameManager_Data>();
    baseRecord->card = b.card.get();
    baseRecord->cardsQuantity = {kColumns, kRows};
    baseRecord->padding = 0.2f;
    b.base = std::make_unique<Workshop_Asset>();
    b.base->data = baseRecord;
    auto record = std::make_shared<WorkshopMemory_GameManager_Data>();
    for (auto& s : b.pictures) record->pairs.emplace_back(s.get());
    b.asset = std::make_unique<Workshop_Asset>();
    b.asset->data = record;
    b.asset->template_ = b.base.get();
    // Names the one field the asset keeps for itself. The path has to match the record's field
    // name, and the card, size and padding are left to come from base.
    b.asset->overrides.push_back({"data.pairs", true});
    return b;
}

// The reset comes first so that the scene and its camera start in an empty world, whatever an
// earlier benchmark left behind.
void setUpWorld() {
    log::setEcho(false);
    world::reset();
    scenes::createScene("Bench");
    auto* cam = GameObject::create("Main Camera");
    cam->transform()->localPosition = {0, 0, -10};
    cam->addComponent<Camera>()->orthographicSize = 4;
}

void BM_MemoryBoardSetUp6x6(benchmark::State& state) {
    setUpWorld();
    Board b = makeBoard();
    for (auto _ : state) {
        // Fetched inside the loop so that the merge of the asset with its template is timed on
        // every iteration.
        std::shared_ptr<Workshop_Data> record = b.asset->GetWorkshopData();
        auto* host = GameObject::create("Game Manager");
        auto* m = host->addComponent<WorkshopMemory_GameManager>();
        // Hands over the record before Pre_Intro() runs. The card count is checked only after both
        // calls.
        m->InitializeWorkshop(record);
        m->Pre_Intro();
        benchmark::DoNotOptimize(m->_elementsPosition.data());
        state.PauseTiming();
        // Checked while the timer is paused, so that a board of the wrong size is reported as an
        // error without the check adding to the result.
        if (m->cardCount() != kCards) state.SkipWithError("the board is not 6 x 6");
        destroyImmediate(host);
        world::flushDestroyed();  // as the frame after would: keeps the lists compact
        state.ResumeTiming();
    }
    // Runs while b is still in scope, so the template and pictures outlive the objects made from
    // them.
    world::reset();
}
BENCHMARK(BM_MemoryBoardSetUp6x6);

// Baseline: the record copied once and the card template copied 36 times under one root.
void BM_MemoryBaselinePlainCopies36(benchmark::State& state) {
    setUpWorld();
    Board b = makeBoard();
    // Reads the base record directly, without the merge. The cast holds because makeBoard() stored
    // exactly this type there.
    const auto& source = static_cast<const WorkshopMemory_GameManager_Data&>(*b.base->data);
    for (auto _ : state) {
        auto record = std::make_shared<WorkshopMemory_GameManager_Data>(source);
        auto* root = GameObject::create("Root");
        // Cards go one unit apart in a single row, x = 0 to 35, so no layout has to be worked out.
        // Parenting them to root lets one destroyImmediate() below remove them all.
        for (int k = 0; k < kCards; ++k) instantiate(b.card->root.get(), Vec3{float(k), 0, 0}, Quat::identity(), root);
        benchmark::DoNotOptimize(record.get());
        state.PauseTiming();
        destroyImmediate(root);
        world::flushDestroyed();
        state.ResumeTiming();
    }
    world::reset();
}
BENCHMARK(BM_MemoryBaselinePlainCopies36);

}  // namespace
