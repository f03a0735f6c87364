// 500 running minified animations, one per object, updated by one frame of the loop, against
// the bare work they stand for: the same curve evaluations and transform writes in a loop.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "engine/asset.h"
#include "engine/engine.h"
#include "engine/gameobject.h"
#include "engine/log.h"
#include "engine/scene.h"
#include "engine/time.h"
#include "engine/world.h"
#include "services/coroutine_holder.h"
#include "services/environment.h"
#include "toolkit/animation/animation_minified.h"

namespace benchplayers {

using namespace Moonfern::Tools;
using Clip = AnimationClipMinified;

// A Garden sets up 500 objects, one shared clip and a controller with one container per object,
// then starts them all. The first benchmark times whole engine frames over it; the baseline builds
// the same Garden but evaluates the curves and writes the transforms itself. World, time,
// resources and the coroutine list are global, so a Garden clears them when it is made and when it
// goes, and two must not be alive together.
constexpr int kPlayers = 500;

// A looping clip moving and turning its object around where it started.
Clip* makeClip() {
    // The resource store takes ownership and the caller gets a borrowed pointer, good until
    // ~Garden clears the resources.
    auto clip = std::make_unique<Clip>();
    clip->position.isUse = true;
    // Over curve time 0 to 1 the offset grows from nothing to (4, 2, 0), so halfway it is (2, 1,
    // 0); the rotation below makes one full turn about z.
    clip->position.curve._curves = {engine::Curve::linear(0, 0, 1, 4), engine::Curve::linear(0, 0, 1, 2),
                                    engine::Curve::linear(0, 0, 1, 0)};
    clip->rotation.isUse = true;
    clip->rotation.curve._curves = {engine::Curve::linear(0, 0, 1, 0), engine::Curve::linear(0, 0, 1, 0),
                                    engine::Curve::linear(0, 0, 1, 360)};
    clip->loop = Clip::ELoop::Loop;
    clip->space = Clip::ESpace::Relatif_Local;
    clip->duration = 1.5f;
    return static_cast<Clip*>(engine::resources::add(std::move(clip)));
}

// The coroutine list and its flags are static, so they are put back by hand; otherwise players of
// one benchmark could still be listed in the next.
void resetWorld() {
    engine::world::reset();
    engine::Time::reset();
    CoroutineHolder::enumerators.clear();
    CoroutineHolder::abort = false;
    CoroutineHolder::running = false;
    ManagedEnvironment::Instance().Init();
}

struct Garden {
    AnimationMinifiedController* controller = nullptr;
    std::vector<engine::GameObject*> objects;
    Garden() {
        engine::log::setEcho(false);
        resetWorld();
        engine::scenes::createScene("Bench");
        Clip* clip = makeClip();
        controller = engine::GameObject::create("Controller")->addComponent<AnimationMinifiedController>();
        controller->playMode = Controller<>::Mode::All;
        for (int i = 0; i < kPlayers; ++i) {
            engine::GameObject* go = engine::GameObject::create("Leaf");
            // A grid of 25 columns and 20 rows: object 0 stands at (0, 0), object 499 at (24, 19).
            go->transform()->localPosition = {float(i % 25), float(i / 25), 0};
            objects.push_back(go);
            AnimationMinifiedContainer k;
            k.name.value = "leaf" + std::to_string(i);
            k.clip = clip;
            k.target = go->transform();
            controller->resources.push_back(k);
        }
        controller->Play();
        // One untimed step, so that whatever the first frame after Play does once stays out of the
        // measurement.
        engine::app::step();
    }
    // The world and the players go first, as they still point to the clip that clearing the
    // resources frees.
    ~Garden() {
        resetWorld();
        engine::resources::clear();
    }
};

void BM_MinifiedPlayersFrame(benchmark::State& state) {
    Garden garden;
    const engine::Vec3 before = garden.objects.back()->transform()->localPosition;
    for (auto _ : state) engine::app::step();
    // Each player should keep an entry in the list; fewer than 500 means the loop timed less work
    // than it claims. The last object's position then shows that frames really moved something.
    if (CoroutineHolder::enumerators.size() < std::size_t(kPlayers)) state.SkipWithError("players were dropped");
    if (garden.objects.back()->transform()->localPosition == before) state.SkipWithError("nothing moved");
    state.SetItemsProcessed(state.iterations() * kPlayers);
}
BENCHMARK(BM_MinifiedPlayersFrame)->Unit(benchmark::kMicrosecond);

// The same arithmetic and writes, straight.
void BM_MinifiedPlayersBaseline(benchmark::State& state) {
    Garden garden;  // same objects, same clip; its players are not stepped here
    const Clip& clip = *garden.controller->resources[0].clip;
    // The state one player needs: its target, the pose it started from and the seconds into the
    // loop.
    struct Run {
        engine::Transform* t;
        engine::Vec3 pos, rot;
        float progress = 0;
    };
    std::vector<Run> runs;
    for (engine::GameObject* go : garden.objects)
        runs.push_back({go->transform(), go->transform()->localPosition, go->transform()->localEulerAngles()});
    const float dt = 1 / 60.f, total = clip.duration;
    for (auto _ : state) {
        for (Run& r : runs) {
            // fmod carries the excess into the next round, so p stays below 1: 1.49 s plus 1/60 s
            // is about 1.507, which wraps to 0.007. One round takes about 90 frames.
            r.progress = std::fmod(r.progress + dt, total);
            const float p = r.progress / total;
            // Curve values are offsets, so the stored start is added each time; adding to the
            // current position would make the object drift away.
            r.t->localPosition = clip.position.curve.Evaluate(p) + r.pos;
            r.t->localRotation = engine::Quat::euler(clip.rotation.curve.Evaluate(p) + r.rot);
        }
        benchmark::DoNotOptimize(runs.back().t->localPosition);
    }
    state.SetItemsProcessed(state.iterations() * kPlayers);
}
BENCHMARK(BM_MinifiedPlayersBaseline)->Unit(benchmark::kMicrosecond);

}  // namespace benchplayers
