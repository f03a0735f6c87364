// One frame of the loop with 1,000 updating components and 10,000 waiting routines, against
// the bare work it stands for: 1,000 virtual calls and 10,000 flag checks. The arguments are
// (components, routines); the runs with one of them at zero split the frame's cost.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "engine/engine.h"
#include "engine/gameobject.h"
#include "engine/log.h"
#include "engine/routine.h"
#include "engine/scene.h"
#include "engine/time.h"
#include "engine/world.h"

namespace benchroutines {

constexpr int kComponents = 1000;
constexpr int kRoutines = 10000;

class Ticker : public engine::Component {
    WW_TYPE(Ticker)
public:
    void update() override { ++ticks; }
    long long ticks = 0;
};

engine::Routine sleeper() { co_await engine::WaitSeconds{1e12}; }

engine::Routine waiter(const bool* wake) {
    co_await engine::WaitUntil{[wake] { return *wake; }};
}

// A fresh world with the components and, by `kind`, the waiting routines.
enum class Waiting { Seconds, Until };

struct Scene {
    bool wake = false;
    std::vector<Ticker*> tickers;
    Scene(Waiting kind, int components, int routines) {
        engine::log::setEcho(false);
        engine::world::reset();
        engine::Time::reset();
        engine::scenes::createScene("Bench");
        for (int i = 0; i < components; ++i)
            tickers.push_back(engine::GameObject::create("Ticker")->addComponent<Ticker>());
        for (int i = 0; i < routines; ++i)
            engine::routines::start(kind == Waiting::Seconds ? sleeper() : waiter(&wake), nullptr);
        engine::app::step();  // the components' start() out of the way
    }
    ~Scene() { engine::world::reset(); }
};

void runFrames(benchmark::State& state, Waiting kind) {
    const int components = int(state.range(0)), routines = int(state.range(1));
    Scene scene(kind, components, routines);
    if (engine::routines::runningCount() != std::size_t(routines)) {
        state.SkipWithError("routines did not wait");
        return;
    }
    for (auto _ : state) engine::app::step();
    for (Ticker* t : scene.tickers)
        if (t->ticks < state.iterations()) {
            state.SkipWithError("updates were skipped");
            break;
        }
    state.SetItemsProcessed(state.iterations());
}

void BM_FrameWaitSeconds(benchmark::State& state) { runFrames(state, Waiting::Seconds); }
void BM_FrameWaitUntilFalse(benchmark::State& state) { runFrames(state, Waiting::Until); }

// The bare work: virtual update calls and one flag check per waiting routine.
struct Updatable {
    virtual ~Updatable() = default;
    virtual void update() = 0;
};
struct Counter final : Updatable {
    long long ticks = 0;
    void update() override { ++ticks; }
};

void BM_BareWork(benchmark::State& state) {
    std::vector<std::unique_ptr<Updatable>> objects;
    for (int i = 0; i < int(state.range(0)); ++i) objects.push_back(std::make_unique<Counter>());
    std::vector<char> flags(std::size_t(state.range(1)), 0);
    for (auto _ : state) {
        for (auto& o : objects) o->update();
        int woken = 0;
        for (char f : flags) woken += f;
        benchmark::DoNotOptimize(woken);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_BareWork)->Args({kComponents, kRoutines});
BENCHMARK(BM_FrameWaitSeconds)->Args({kComponents, kRoutines})->Args({kComponents, 0})->Args({0, kRoutines});
BENCHMARK(BM_FrameWaitUntilFalse)->Args({kComponents, kRoutines})->Args({0, kRoutines});

}  // namespace benchroutines

WW_REGISTER(benchroutines::Ticker, "Wispwood.Bench.Ticker", engine::Component)
