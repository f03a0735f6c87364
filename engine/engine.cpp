#include "engine/engine.h"

#include <algorithm>
#include <map>
#include <vector>

#include "engine/anim/animator.h"
#include "engine/asset.h"
#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_source.h"
#include "engine/physics/physics.h"
#include "engine/ui/event_system.h"
#include "engine/content.h"
#include "engine/log.h"
#include "engine/platform/platform.h"
#include "engine/routine.h"
#include "engine/scene.h"
#include "engine/time.h"
#include "engine/world.h"

namespace engine::app {

namespace {
struct Hook {
    int id;
    Phase phase;
    std::function<void()> fn;
};
struct State {
    // Until init() the loop runs on the default platform, which steps by the fixed delta.
    EngineOptions options;
    bool quit = false;
    double accumulator = 0;
    int nextHook = 1;
    std::vector<Hook> hooks;
    double slept = 0;           // real seconds slept since the last frame
    double sleptBefore = 0;     // ... and before the frame that runs
    double lastFrameStart = 0;  // platform clock at the start of the last frame
    int settle = 0;             // frames still to run before a sleep
    std::uint64_t platform = 0; // platform::installs() the clocks above are of
};
struct NeedSource {
    int id;
    std::function<FrameNeed()> fn;
};
// Outside State: sources are added once by their subsystems and outlive a shutdown.
std::vector<NeedSource>& needSources() {
    static std::vector<NeedSource> v;
    return v;
}
int g_nextNeed = 1;
constexpr int kSettleFrames = 2;
State& st() {
    static State s;
    return s;
}

void runHooks(Phase p) {
    auto copy = st().hooks;
    for (auto& h : copy)
        if (h.phase == p) h.fn();
}

template <class F>
void eachComponent(F fn) {
    auto& v = world::updatables();
    const std::size_t n = v.size();  // components made during the pass wait for the next frame
    for (std::size_t i = 0; i < n && i < v.size(); ++i) {
        Component* c = v[i];
        if (c && c->isActiveAndEnabled() && !c->destroyPending()) fn(c);
    }
}
}  // namespace

bool init(const EngineOptions& options) {
    st().options = options;
    st().quit = false;
    st().accumulator = 0;
    st().slept = st().sleptBefore = 0;
    st().settle = 0;
    platform::choose(options).resetClock();
    Time::reset();
    content::setFolder(options.content);
    return content::loadSettings();
}

const EngineOptions& options() { return st().options; }

void step() {
    platform::Platform& p = platform::current();
    double dt = p.frameDelta();
    if (st().platform != platform::installs()) {
        // A sleep on another platform's clock says nothing about this one.
        st().platform = platform::installs();
        st().slept = 0;
    }
    const double slept = st().slept;
    st().slept = 0;
    st().sleptBefore = slept;
    const double start = p.now();
    if (slept > 0) {
        // The clocks take the sleep, the deltas only the frame's own time: what was asleep
        // did not move, and what wakes must not jump.
        dt = std::clamp(start - st().lastFrameStart - slept, 0.0, dt);
    }
    st().lastFrameStart = start;
    Time::frameCount += 1;
    Time::unscaledDeltaTime = float(dt);
    Time::unscaledTime += dt;
    Time::deltaTime = float(dt * Time::timeScale);
    Time::time += Time::deltaTime;
    if (slept > 0) {
        Time::unscaledTime += slept;
        Time::time += slept * Time::timeScale;
    }

    scenes::processPending();
    runHooks(Phase::Input);

    st().accumulator += Time::deltaTime;
    while (Time::fixedDeltaTime > 0 && st().accumulator + 1e-9 >= Time::fixedDeltaTime) {
        st().accumulator -= Time::fixedDeltaTime;
        Time::fixedTime += Time::fixedDeltaTime;
        Time::inFixedStep = true;
        eachComponent([](Component* c) { c->fixedUpdate(); });
        runHooks(Phase::FixedStep);
        routines::resumeFixed();
        Time::inFixedStep = false;
    }

    {
        // First-frame hooks for every component that became active and enabled; the ones
        // still waiting (disabled, or on an inactive object) stay queued.
        auto& q = world::toStart();
        const std::size_t n = q.size();
        std::size_t kept = 0;
        for (std::size_t i = 0; i < n && i < q.size(); ++i) {
            Component* c = q[i];
            if (!c || c->started()) continue;
            if (c->isActiveAndEnabled() && !c->destroyPending()) {
                q[i] = nullptr;
                c->runStart();
            } else {
                q[kept++] = c;
            }
        }
        // Keep the waiting ones and those added during the pass, in order.
        std::vector<Component*> rest(q.begin() + std::min(n, q.size()), q.end());
        q.resize(kept);
        for (Component* c : rest)
            if (c) q.push_back(c);
    }
    eachComponent([](Component* c) {
        if (c->started()) c->update();
    });
    routines::resumeFrame();
    runHooks(Phase::AfterUpdate);
    eachComponent([](Component* c) {
        if (c->started()) c->lateUpdate();
    });
    runHooks(Phase::Render);
    routines::resumeEndOfFrame();
    runHooks(Phase::EndOfFrame);
    world::flushDestroyed();
}

FrameNeed nextFrameNeeded() {
    FrameNeed need = routines::nextWake();
    if (need.isNow() || scenes::hasPending()) return FrameNeed::now();
    for (Component* c : world::toStart())
        if (c && !c->started() && c->isActiveAndEnabled() && !c->destroyPending()) return FrameNeed::now();
    for (Component* c : world::updatables()) {
        if (!c || !c->isActiveAndEnabled() || c->destroyPending()) continue;
        need |= c->started() ? c->frameNeed() : FrameNeed::now();
        if (need.isNow()) return need;
    }
    for (auto& src : needSources()) {
        need |= src.fn();
        if (need.isNow()) return need;
    }
    return need;
}

int addFrameNeed(std::function<FrameNeed()> fn) {
    int id = g_nextNeed++;
    needSources().push_back({id, std::move(fn)});
    return id;
}
void removeFrameNeed(int id) {
    auto& v = needSources();
    v.erase(std::remove_if(v.begin(), v.end(), [id](auto& x) { return x.id == id; }), v.end());
}

double waitForNextFrame(FrameNeed extra) {
    platform::Platform& p = platform::current();
    if (!p.sleepsWhenIdle()) {
        p.waitForNextFrame();
        return 0;
    }
    if (st().platform != platform::installs()) return 0;  // no frame ran on it yet
    FrameNeed need = nextFrameNeeded() | extra;
    // A few frames more after the last busy one: what changed late in a frame (after the
    // updates that follow it, in the layout pass) is taken up before the loop sleeps.
    if (need.isNow()) st().settle = kSettleFrames;
    else if (st().settle > 0 && --st().settle >= 0) need = FrameNeed::now();
    const double deadline = p.now() + need.in;
    p.waitForNextFrame();
    if (need.isNow()) return 0;
    const double from = p.now();
    for (;;) {
        const double left = deadline - p.now();
        if (left < 0.001) break;
        if (p.waitForEvent(std::min(left, 10.0))) {
            st().settle = kSettleFrames;
            break;
        }
    }
    const double slept = p.now() - from;
    st().slept += slept;
    return slept;
}

double sleptSeconds() { return st().sleptBefore; }

void requestQuit() { st().quit = true; }
bool quitRequested() { return st().quit; }

void shutdown() {
    for (Component* c : std::vector<Component*>(world::components()))
        if (c) c->onApplicationQuit();
    world::reset();
    resources::clear();
    st().hooks.clear();
}

int addHook(Phase phase, std::function<void()> fn) {
    int id = st().nextHook++;
    st().hooks.push_back({id, phase, std::move(fn)});
    return id;
}
void removeHook(int id) {
    auto& h = st().hooks;
    h.erase(std::remove_if(h.begin(), h.end(), [id](auto& x) { return x.id == id; }), h.end());
}
bool hasHook(int id) {
    const auto& h = st().hooks;
    return std::any_of(h.begin(), h.end(), [id](auto& x) { return x.id == id; });
}

}  // namespace engine::app
