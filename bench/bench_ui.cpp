// The UI per frame: a pointer raycast over a menu of N buttons in a grid, and the layout pass
// that places them. Argument: the number of buttons.
#include <benchmark/benchmark.h>

#include <string>

#include "engine/engine.h"
#include "engine/gameobject.h"
#include "engine/log.h"
#include "engine/render/renderer.h"
#include "engine/scene.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/image.h"
#include "engine/ui/layout_group.h"
#include "engine/ui/selectable.h"
#include "engine/world.h"

namespace benchui {

using namespace engine;

// A canvas with a grid of n buttons, each an image with a label-sized child.
GameObject* menu(int n) {
    log::setEcho(false);
    world::reset();
    scenes::createScene("Bench");
    auto* cv = GameObject::create("Canvas");
    cv->addComponent<RectTransform>();
    cv->addComponent<ui::Canvas>();
    auto* grid = GameObject::create("Grid", cv);
    auto* rt = grid->addComponent<RectTransform>();
    rt->anchorMin = {0, 0};
    rt->anchorMax = {1, 1};
    rt->sizeDelta = {0, 0};
    auto* g = grid->addComponent<ui::GridLayoutGroup>();
    g->cellSize = {60, 40};
    g->spacing = {4, 4};
    for (int i = 0; i < n; ++i) {
        auto* b = GameObject::create("Button" + std::to_string(i), grid);
        b->addComponent<RectTransform>();
        b->addComponent<ui::Image>();
        b->addComponent<ui::Button>();
        auto* icon = GameObject::create("Icon", b);
        icon->addComponent<RectTransform>()->sizeDelta = {20, 20};
        icon->addComponent<ui::Image>()->raycastTarget = false;
    }
    return grid;
}

void start() {
    EngineOptions o;
    o.headless = true;
    render::init(o);
}

void BM_RaycastMenu(benchmark::State& state) {
    start();
    menu(int(state.range(0)));
    ui::layout::rebuild();
    float x = 0;
    for (auto _ : state) {
        x = x > 1200 ? 0 : x + 37;
        auto hits = ui::raycastEverything({x, 400});
        benchmark::DoNotOptimize(hits);
    }
    world::reset();
    render::shutdown();
}
BENCHMARK(BM_RaycastMenu)->Arg(10)->Arg(100)->Arg(400);

void BM_LayoutMenu(benchmark::State& state) {
    start();
    menu(int(state.range(0)));
    for (auto _ : state) ui::layout::rebuild();
    world::reset();
    render::shutdown();
}
BENCHMARK(BM_LayoutMenu)->Arg(10)->Arg(100)->Arg(400);

}  // namespace benchui
