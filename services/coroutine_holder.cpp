#include "services/coroutine_holder.h"

#include <algorithm>
#include <exception>
#include <string>

#include "engine/engine.h"
#include "engine/log.h"
#include "engine/scene.h"
#include "engine/time.h"

namespace Moonfern::Tools {

WW_REGISTER(CoroutineHolder, "Moonfern.Tools.CoroutineHolder", MonoSingletonBase)

namespace {
// Where the walk over the functions stands; ReleasePoolable keeps it pointing at the right one.
struct Walk {
    bool active = false;
    std::size_t index = 0;
    bool currentGone = false;  // the function being called was released
};
Walk g_walk;
// Functions released during the walk, kept until it ends: the one running may be among them,
// and the walk calls each in place instead of holding a copy (two atomic counts per call).
std::vector<PoolableFunction> g_released;

// Clears `running` however the loop ends, also when its routine is stopped with the holder.
struct RunningFlag {
    ~RunningFlag() { CoroutineHolder::running = false; }
};
}  // namespace

void CoroutineHolder::Init() { engine::scenes::dontDestroyOnLoad(gameObject()); }

engine::RoutineHandle CoroutineHolder::HoldCoroutine(engine::Routine routine) {
    CoroutineHolder* holder = Instance();
    if (!holder) return {};
    return holder->startCoroutine(std::move(routine));
}

void CoroutineHolder::HoldPoolable(const Poolable& p) {
    if (!p) return;
    // The deadlines of the functions: the loop's own wait only tells "now" from "not now".
    static const int needSource = engine::app::addFrameNeed([] { return running ? NextNeed() : engine::FrameNeed::onEvent(); });
    (void)needSource;
    if (!running) HoldCoroutine(BaseLoop());
    if (std::find(enumerators.begin(), enumerators.end(), p) != enumerators.end()) return;
    enumerators.push_back(p);
}

bool CoroutineHolder::ReleasePoolable(const Poolable& p) {
    auto it = std::find(enumerators.begin(), enumerators.end(), p);
    if (it == enumerators.end()) return false;
    const std::size_t at = std::size_t(it - enumerators.begin());
    if (g_walk.active) g_released.push_back(std::move(*it));
    enumerators.erase(it);
    if (g_walk.active) {
        if (at < g_walk.index) --g_walk.index;
        else if (at == g_walk.index) g_walk.currentGone = true;
    }
    return true;
}

bool CoroutineHolder::AnyNeedsFrame() { return NextNeed().isNow(); }

engine::FrameNeed CoroutineHolder::NextNeed() {
    engine::FrameNeed need = engine::FrameNeed::onEvent();
    for (const Poolable& p : enumerators) {
        try {
            need |= p.Need();
        } catch (...) {
            return engine::FrameNeed::now();  // the call itself reports it in the next frame
        }
        if (need.isNow()) return need;
    }
    return need;
}

float CoroutineHolder::ElapsedThisFrame(long long countdownFrame) {
    const double slept = engine::app::sleptSeconds();
    if (!(slept > 0) || countdownFrame >= engine::Time::frameCount) return engine::Time::deltaTime;
    return engine::Time::deltaTime + float(slept * engine::Time::timeScale);
}

void CoroutineHolder::CallAll() {
    g_walk = Walk{true, 0, false};
    // Functions added during the walk are appended and reached in this same frame.
    while (g_walk.index < enumerators.size()) {
        g_walk.currentGone = false;
        if (g_walk.index + 2 < enumerators.size()) enumerators[g_walk.index + 2].prefetch();
        bool keep = false;
        try {
            // Called in place: the call reads nothing of the vector's element once started
            // (the list may grow meanwhile), and a released function lives on in g_released.
            keep = enumerators[g_walk.index]();
        } catch (const std::exception& e) {
            engine::log::info(std::string("Coroutine Catcher :\n") + e.what());
        } catch (...) {
            engine::log::info("Coroutine Catcher :\nunknown exception");
        }
        if (g_walk.currentGone) continue;  // the next one has slid into its place
        if (keep) ++g_walk.index;
        else if (g_walk.index < enumerators.size()) enumerators.erase(enumerators.begin() + std::ptrdiff_t(g_walk.index));
    }
    g_walk = Walk{};
    g_released.clear();
}

engine::Routine CoroutineHolder::BaseLoop() {
    if (running) co_return;
    running = true;
    RunningFlag flag;
    while (true) {
        CallAll();
        if (abort) {
            abort = false;
            co_return;
        }
        // Nothing registered, or nothing registered with work to do: the window may sleep
        // until that changes.
        engine::NextFrameIf next{[] { return abort || AnyNeedsFrame(); }};
        co_await next;
    }
}

}  // namespace Moonfern::Tools
