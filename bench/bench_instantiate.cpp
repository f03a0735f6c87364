// Copying a 100-object template, against building the same tree by hand.
#include <benchmark/benchmark.h>

#include "engine/content.h"
#include "engine/gameobject.h"
#include "engine/log.h"
#include "engine/reflect.h"
#include "engine/scene.h"
#include "engine/world.h"

using namespace engine;

namespace {

// A component with one field of each of several kinds: number, string, colour, object reference
// and list. Copying it therefore exercises more than plain values, and partner points back into
// the tree being copied.
class BenchPiece : public Component {
    WW_TYPE(BenchPiece)
public:
    void visit(Visitor& v) override {
        WW_FIELD(v, speed);
        WW_FIELD(v, label);
        WW_FIELD(v, tint);
        WW_FIELD(v, partner);
        WW_FIELD(v, path);
    }
    // Keeps the pieces out of per-frame updates, as they exist only to be copied.
    bool wantsUpdate() const override { return false; }
    float speed = 1;
    std::string label = "piece";
    Color tint{};
    Ref<GameObject> partner;
    std::vector<Vec3> path{{0, 0, 0}, {1, 1, 0}, {2, 0, 0}};
};
WW_REGISTER(BenchPiece, "Bench.BenchPiece", Component)

// 1 root, 9 groups of 11 objects: 100 objects, each with a piece pointing at its parent.
GameObject* buildTemplate() {
    auto* root = GameObject::create("Template");
    // Switched off before anything is attached, so the groups, leaves and components are all added
    // beneath an inactive root.
    root->setActive(false);
    // 9 groups, each with 10 leaves, make 99 objects below the root.
    for (int g = 0; g < 9; ++g) {
        auto* group = GameObject::create("Group" + std::to_string(g), root);
        group->addComponent<BenchPiece>()->partner = root;
        for (int i = 0; i < 10; ++i) {
            auto* leaf = GameObject::create("Leaf" + std::to_string(i), group);
            auto* p = leaf->addComponent<BenchPiece>();
            p->partner = group;
            p->speed = float(i);
        }
    }
    return root;
}

void BM_InstantiateTemplate100(benchmark::State& state) {
    log::setEcho(false);
    world::reset();
    scenes::createScene("Bench");
    // Built once, outside the loop, so only instantiate() is timed.
    GameObject* tmpl = buildTemplate();
    for (auto _ : state) {
        GameObject* copy = instantiate(tmpl);
        benchmark::DoNotOptimize(copy);
        // Each copy is destroyed off the clock, which keeps the world the same size for every
        // iteration.
        state.PauseTiming();
        destroyImmediate(copy);
        state.ResumeTiming();
    }
    world::reset();
}
BENCHMARK(BM_InstantiateTemplate100);

// Baseline: the same objects and components made directly, fields assigned by hand.
void BM_BuildSameTreeByHand(benchmark::State& state) {
    log::setEcho(false);
    world::reset();
    scenes::createScene("Bench");
    for (auto _ : state) {
        // The same function that makes the other benchmark's template, so both sides produce the
        // same tree. Its name strings and field assignments are part of the measured time.
        GameObject* tmpl = buildTemplate();
        benchmark::DoNotOptimize(tmpl);
        state.PauseTiming();
        destroyImmediate(tmpl);
        state.ResumeTiming();
    }
    world::reset();
}
BENCHMARK(BM_BuildSameTreeByHand);

}  // namespace
