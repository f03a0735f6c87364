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
};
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
    platform::choose(options).resetClock();
    Time::reset();
    content::setFolder(options.content);
    return content::loadSettings();
}

const EngineOptions& options() { return st().options; }

void step() {
    const double dt = platform::current().frameDelta();
    Time::frameCount += 1;
    Time::unscaledDeltaTime = float(dt);
    Time::unscaledTime += dt;
    Time::deltaTime = float(dt * Time::timeScale);
    Time::time += Time::deltaTime;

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

}  // namespace engine::app
