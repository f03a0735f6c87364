// A press hit-test against 1,000 colliders: the ray from the camera through a screen point,
// every 2D collider crossed, nearest first; still, and with one collider moving. Boxes and circles spread over the screen at
// depths 0..10. The baseline is the bare work it stands for: one plane intersection and one
// rectangle test per collider over 1,000 plain structs, and sorting what was hit.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <vector>

#include "engine/gameobject.h"
#include "engine/log.h"
#include "engine/physics/physics2d.h"
#include "engine/render/camera.h"
#include "engine/scene.h"
#include "engine/world.h"

namespace benchphysics {

constexpr int kColliders = 1000;
constexpr int kPresses = 64;
constexpr float kHalfWidth = 10, kHalfHeight = 6;  // the screen in world units

struct Placed {
    float x, y, z, size;
    bool circle, trigger;
};

std::vector<Placed> layout() {
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> x(-kHalfWidth, kHalfWidth), y(-kHalfHeight, kHalfHeight), z(0, 10),
        size(0.5f, 1.5f);
    std::vector<Placed> out;
    for (int i = 0; i < kColliders; ++i) out.push_back({x(rng), y(rng), z(rng), size(rng), i % 2 == 1, i % 10 == 0});
    return out;
}

std::vector<engine::Vec2> presses() {
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> x(-kHalfWidth, kHalfWidth), y(-kHalfHeight, kHalfHeight);
    std::vector<engine::Vec2> out;
    for (int i = 0; i < kPresses; ++i) out.push_back({x(rng), y(rng)});
    return out;
}

struct Scene {
    engine::Camera* camera = nullptr;
    Scene() {
        engine::log::setEcho(false);
        engine::world::reset();
        engine::scenes::createScene("Bench");
        auto* camGo = engine::GameObject::create("Camera");
        camGo->transform()->localPosition = {0, 0, -10};
        camera = camGo->addComponent<engine::Camera>();
        for (const Placed& p : layout()) {
            auto* go = engine::GameObject::create("Collider");
            go->transform()->localPosition = {p.x, p.y, p.z};
            engine::Collider2D* c;
            if (p.circle) {
                auto* cc = go->addComponent<engine::CircleCollider2D>();
                cc->radius = p.size * 0.5f;
                c = cc;
            } else {
                auto* bc = go->addComponent<engine::BoxCollider2D>();
                bc->size = {p.size, p.size};
                c = bc;
            }
            c->isTrigger = p.trigger;
        }
        engine::physics2d::SyncTransforms();
    }
    ~Scene() { engine::world::reset(); }
};

void pressHitTest(benchmark::State& state, bool autoSync) {
    Scene scene;
    engine::physics2d::setAutoSyncTransforms(autoSync);
    std::vector<engine::Vec3> screens;
    for (engine::Vec2 p : presses()) screens.push_back(scene.camera->worldToScreenPoint({p.x, p.y, 0}));
    std::size_t i = 0, hits = 0;
    std::vector<engine::physics2d::RaycastHit> all;  // kept from press to press, as the baseline keeps its own
    for (auto _ : state) {
        auto ray = engine::physics::screenPointToRay(scene.camera, screens[i++ % screens.size()]);
        engine::physics2d::RaycastAll(ray, all);
        hits += all.size();
        benchmark::DoNotOptimize(all.data());
    }
    state.counters["hits/press"] = double(hits) / double(state.iterations());
    engine::physics2d::setAutoSyncTransforms(true);
}

void BM_PressHitTest_1000Colliders(benchmark::State& state) { pressHitTest(state, true); }
void BM_PressHitTest_1000Colliders_NoAutoSync(benchmark::State& state) { pressHitTest(state, false); }

// The same presses while one collider moves before each: the press brings that one body
// up to date and checks the others' stamps.
void BM_PressHitTest_1000Colliders_OneMovedEach(benchmark::State& state) {
    Scene scene;
    std::vector<engine::Vec3> screens;
    for (engine::Vec2 p : presses()) screens.push_back(scene.camera->worldToScreenPoint({p.x, p.y, 0}));
    engine::Transform* moved = engine::physics2d::RaycastAll({{0, 0, -10}, {0, 0, 1}}).empty()
                                   ? nullptr
                                   : engine::physics2d::RaycastAll({{0, 0, -10}, {0, 0, 1}}).front().collider->transform();
    if (!moved) {
        state.SkipWithError("no collider under the centre");
        return;
    }
    std::size_t i = 0, hits = 0;
    float x = 0;
    std::vector<engine::physics2d::RaycastHit> all;
    for (auto _ : state) {
        x = x > 0 ? -0.01f : 0.01f;
        moved->localPosition = {x, moved->localPosition.y, moved->localPosition.z};
        auto ray = engine::physics::screenPointToRay(scene.camera, screens[i++ % screens.size()]);
        engine::physics2d::RaycastAll(ray, all);
        hits += all.size();
        benchmark::DoNotOptimize(all.data());
    }
    state.counters["hits/press"] = double(hits) / double(state.iterations());
}

// The same question over plain structs: plane, point, rectangle (circles by their square
// bounds, as a broad test would), then nearest first.
struct Flat {
    float z, minX, minY, maxX, maxY;
    bool trigger;
};
struct FlatHit {
    float distance;
    int index;
};

void BM_Baseline_PlaneAndRectangleLoop(benchmark::State& state) {
    std::vector<Flat> flats;
    for (const Placed& p : layout()) {
        float h = p.size * 0.5f;
        flats.push_back({p.z, p.x - h, p.y - h, p.x + h, p.y + h, p.trigger});
    }
    auto points = presses();
    const engine::Vec3 dir{0, 0, 1};
    std::vector<FlatHit> out;
    std::size_t i = 0, hits = 0;
    for (auto _ : state) {
        engine::Vec2 s = points[i++ % points.size()];
        engine::Vec3 o{s.x, s.y, -10};
        out.clear();
        for (int k = 0; k < int(flats.size()); ++k) {
            const Flat& f = flats[std::size_t(k)];
            float t = (f.z - o.z) / dir.z;
            if (t < 0) continue;
            float x = o.x + dir.x * t, y = o.y + dir.y * t;
            if (x >= f.minX && x <= f.maxX && y >= f.minY && y <= f.maxY) out.push_back({t, k});
        }
        std::sort(out.begin(), out.end(), [](const FlatHit& a, const FlatHit& b) { return a.distance < b.distance; });
        hits += out.size();
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["hits/press"] = double(hits) / double(state.iterations());
}

BENCHMARK(BM_PressHitTest_1000Colliders);
BENCHMARK(BM_PressHitTest_1000Colliders_NoAutoSync);
BENCHMARK(BM_PressHitTest_1000Colliders_OneMovedEach);
BENCHMARK(BM_Baseline_PlaneAndRectangleLoop);

}  // namespace benchphysics
