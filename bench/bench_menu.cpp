// The menu row: a redisplay over every category of 50 playlists of 10 workshops once the
// buttons exist, and the first display that also makes them, against parenting and placing
// the same 550 plain images.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "engine/asset.h"
#include "engine/engine.h"
#include "engine/gameobject.h"
#include "engine/log.h"
#include "engine/render/camera.h"
#include "engine/render/renderer.h"
#include "engine/scene.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/layout_group.h"
#include "engine/world.h"
#include "menu/button_setup.h"
#include "menu/menu_display.h"
#include "services/coroutine_holder.h"
#include "services/environment.h"
#include "services/mono_singleton.h"
#include "workshop/playlist.h"

namespace benchmenu {

using namespace engine;
using namespace Moonfern::Wispwood::Workshop;

// Each playlist holds one story and 10 workshops, so the menu has 50 * 11 = 550 items. The
// baseline derives its image count from the same constants.
constexpr int kPlaylists = 50, kWorkshops = 10;

// Opens the renderer without a window. Each benchmark calls this once and ends with
// render::shutdown().
void start() {
    log::setEcho(false);
    EngineOptions o;
    o.headless = true;
    render::init(o);
}

// Brings the state that outlives a single menu back to its start: MenuDisplay's statics, the
// world, the resources, pending coroutines and the quit flag. The world is emptied before the
// resources because a MenuDisplay holds plain pointers to the playlists registered there. The
// scene and camera come last, since an earlier reset would remove them.
void fresh() {
    MenuDisplay::ResetStatics();
    world::reset();
    resources::clear();
    Moonfern::Tools::CoroutineHolder::enumerators.clear();
    Moonfern::Tools::MonoSingletonBase::quit = false;
    Moonfern::Tools::ManagedEnvironment::Instance().Init();
    scenes::createScene("Bench");
    GameObject::create("Main Camera")->addComponent<Camera>();
}

GameObject* canvas() {
    auto* cv = GameObject::create("Canvas");
    cv->addComponent<RectTransform>();
    cv->addComponent<ui::Canvas>();
    return cv;
}

// The menu with its templates, awake but with no button made yet.
MenuDisplay* menu() {
    auto* cv = canvas();
    auto* templates = GameObject::create("Templates");
    // The templates sit under an inactive parent, so they serve only as sources for the menu's
    // buttons and are not shown themselves.
    templates->setActive(false);
    auto* story = GameObject::create("Story", templates);
    story->addComponent<RectTransform>()->sizeDelta = {100, 200};
    auto* storySetup = story->addComponent<StoryButtonSetup>();
    storySetup->background = story->addComponent<ui::Image>();
    auto* ws = GameObject::create("Workshop", templates);
    ws->addComponent<RectTransform>()->sizeDelta = {80, 80};
    auto* wsSetup = ws->addComponent<WorkshopButtonSetup>();
    wsSetup->background = ws->addComponent<ui::Image>();
    auto* icon = GameObject::create("Icon", ws);
    icon->addComponent<RectTransform>();
    wsSetup->icon = icon->addComponent<ui::Image>();
    auto* sep = GameObject::create("Separator", templates);
    sep->addComponent<RectTransform>()->sizeDelta = {10, 100};
    auto* grid = GameObject::create("Grid", templates);
    grid->addComponent<RectTransform>()->sizeDelta = {0, 160};
    auto* g = grid->addComponent<ui::GridLayoutGroup>();
    grid->addComponent<ui::ContentSizeFitter>();

    auto ord = std::make_unique<PlaylistOrderer>();
    for (int p = 0; p < kPlaylists; ++p) {
        auto list = std::make_unique<Playlist>();
        auto s = std::make_shared<StoryItem>();
        s->scene = "Story " + std::to_string(p);
        // Stories cycle through six tag bits: playlist 7 gets 1 << (7 % 6) = 2.
        s->tags = Moonfern::Tools::Property::EnumFlags(1u << (p % 6));
        list->items.push_back(s);
        for (int w = 0; w < kWorkshops; ++w) {
            auto item = std::make_shared<WorkshopItem>();
            item->name = "W" + std::to_string(p) + "_" + std::to_string(w);
            // Shifted by the playlist number, so the workshops of a playlist start at different
            // tags: p = 7, w = 3 gives 1 << (10 % 6) = 16. Ten in a row cover all six tags in
            // every playlist.
            item->tags = Moonfern::Tools::Property::EnumFlags(1u << ((p + w) % 6));
            list->items.push_back(item);
        }
        // resources::add() takes over the playlist and hands back a pointer, which is what the
        // orderer keeps. It stays usable until fresh() clears the resources.
        ord->playlists.push_back(static_cast<Playlist*>(resources::add(std::move(list))));
    }
    auto* content = GameObject::create("Content", cv);
    // Kept inactive while the component is added and its fields are filled in, so that it does not
    // wake with a missing display or template. Activation and then Create() follow once everything
    // is set.
    content->setActive(false);
    content->addComponent<RectTransform>();
    auto* m = content->addComponent<MenuDisplay>();
    m->display = static_cast<PlaylistOrderer*>(resources::add(std::move(ord)));
    m->defaultStory = story;
    m->defaultWorkshop = ws;
    m->separator = sep;
    m->gridContainer = g;
    content->setActive(true);
    m->Create();
    return m;
}

void BM_MenuTagChanged(benchmark::State& state) {
    start();
    fresh();
    MenuDisplay* m = menu();
    // This untimed first call makes the buttons, so the loop measures only the redisplay.
    m->TagChanged(0, nullptr);  // the buttons exist from here on
    for (auto _ : state) {
        m->TagChanged(0, nullptr);
        benchmark::DoNotOptimize(m->width);
    }
    // Empties the world while the renderer is still open, then closes it.
    fresh();
    render::shutdown();
}
BENCHMARK(BM_MenuTagChanged)->Unit(benchmark::kMicrosecond);

void BM_MenuFirstDisplay(benchmark::State& state) {
    start();
    for (auto _ : state) {
        // Clearing the old menu and building a new one stay off the clock. Every timed call
        // therefore starts without buttons and has to make them.
        state.PauseTiming();
        fresh();
        MenuDisplay* m = menu();
        state.ResumeTiming();
        m->TagChanged(0, nullptr);
        benchmark::DoNotOptimize(m->width);
    }
    // Counts the workshop buttons left by the last iteration, since fresh() resets the statics
    // each time. It must be read before the fresh() below.
    int made = 0;
    for (const auto& w : MenuDisplay::_workshops) made += w.Initialized();
    state.counters["buttons_made"] = made;
    fresh();
    render::shutdown();
}
BENCHMARK(BM_MenuFirstDisplay)->Unit(benchmark::kMicrosecond);

// Baseline: 550 plain images moved under one parent and placed left to right, as a
// redisplay does with its buttons.
void BM_MenuBaselinePlaceImages(benchmark::State& state) {
    start();
    fresh();
    auto* cv = canvas();
    // Two parents stand in for the menu's storage and its visible row, and every iteration moves
    // all the images from one to the other and back.
    auto* holder = GameObject::create("Holder", cv);
    holder->addComponent<RectTransform>();
    auto* row = GameObject::create("Row", cv);
    row->addComponent<RectTransform>();
    std::vector<GameObject*> images;
    for (int i = 0; i < kPlaylists * (kWorkshops + 1); ++i) {
        auto* go = GameObject::create("Image" + std::to_string(i), holder);
        go->addComponent<RectTransform>()->sizeDelta = {80, 80};
        go->addComponent<ui::Image>();
        images.push_back(go);
    }
    for (auto _ : state) {
        float x = 40;
        // All images return to the holder before the first one is placed, so the row is empty when
        // the second pass starts. On the first iteration they are already there.
        for (GameObject* go : images) {
            go->setActive(false);
            go->setParent(holder, true);
        }
        for (GameObject* go : images) {
            go->setParent(row, false);
            auto* rt = go->rectTransform();
            // Anchored to the left edge at half height, so the position below counts from that
            // edge.
            rt->anchorMin = rt->anchorMax = {0, 0.5f};
            // Images are 80 wide and 100 apart, which leaves gaps of 20. The first lands at 80,
            // the second at 180 and the last at 54,980.
            rt->anchoredPosition = {x + 40, 0};
            x += 100;
        }
        benchmark::DoNotOptimize(x);
    }
    fresh();
    render::shutdown();
}
BENCHMARK(BM_MenuBaselinePlaceImages)->Unit(benchmark::kMicrosecond);

}  // namespace benchmenu
