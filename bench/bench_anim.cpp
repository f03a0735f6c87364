// One frame of the loop with N animators, each writing five curves of a looping clip, half of
// them blending between two states. Argument: the number of animators (0 gives the bare frame).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "engine/anim/animator.h"
#include "engine/asset.h"
#include "engine/engine.h"
#include "engine/gameobject.h"
#include "engine/log.h"
#include "engine/render/sprite_renderer.h"
#include "engine/scene.h"
#include "engine/world.h"

namespace benchanim {

using namespace engine;

// The resource store takes over the clip, so the returned pointer holds until resources::clear.
// Each curve goes from 0 up to `scale` at half a second and back to 0 at one second, so the loop
// closes without a jump.
AnimationClip* makeClip(const std::string& name, float scale) {
    auto c = std::make_unique<AnimationClip>();
    c->setName(name);
    c->length = 1;
    c->loop = true;
    using P = AnimatedProperty;
    for (P p : {P::LocalPositionX, P::LocalPositionY, P::LocalEulerZ, P::LocalScaleX, P::SpriteColorA})
        c->curves.push_back({"", p, Curve{{{0, 0, 0, scale}, {0.5f, scale, 0, 0}, {1, 0, -scale, 0}}}});
    return static_cast<AnimationClip*>(resources::add(std::move(c)));
}

// Builds one layer in which state A moves to B once "Go" is set.
AnimatorController* makeController() {
    auto c = std::make_unique<AnimatorController>();
    c->setName("BenchController");
    c->parameters.push_back({"Go", AnimatorControllerParameterType::Trigger, 0, 0, false, 0});
    AnimatorControllerLayer layer;
    AnimatorState a, b;
    a.name = "A";
    a.clip = makeClip("ClipA", 1);
    b.name = "B";
    b.clip = makeClip("ClipB", 2);
    AnimatorStateTransition toB;
    toB.destination = "B";
    toB.duration = 1e9f;  // blends for the whole run
    toB.conditions.push_back({AnimatorConditionMode::If, "Go", 0});
    a.transitions.push_back(toB);
    // The states are copied into the layer, so A must already have its transition here.
    layer.states = {a, b};
    c->layers.push_back(layer);
    return static_cast<AnimatorController*>(resources::add(std::move(c)));
}

// Starts and ends with an empty world and store, so one animator count leaves nothing behind for
// the next.
void BM_FrameWithAnimators(benchmark::State& state) {
    log::setEcho(false);
    world::reset();
    resources::clear();
    scenes::createScene("Bench");
    AnimatorController* ctrl = makeController();
    const int n = int(state.range(0));
    for (int i = 0; i < n; ++i) {
        auto* go = GameObject::create("Animated" + std::to_string(i));
        go->addComponent<SpriteRenderer>();
        auto* an = go->addComponent<Animator>();
        an->controller = ctrl;
        // Odd indices get the trigger: 50 of 100 animators, 250 of 500.
        if (i % 2) an->SetTrigger("Go");
    }
    // An untimed frame, so that first-frame work and the start of the blends stay out of the
    // measurement.
    app::step();
    for (auto _ : state) app::step();
    state.SetItemsProcessed(state.iterations() * n);
    // The world goes first because its animators still point at the controller that clear
    // releases.
    world::reset();
    resources::clear();
}
BENCHMARK(BM_FrameWithAnimators)->Arg(0)->Arg(100)->Arg(500);

}  // namespace benchanim
