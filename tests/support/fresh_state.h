#pragma once
// Process-wide state that one test leaves behind for the next, put back to a clean start.
#include <nlohmann/json.hpp>

#include "engine/log.h"
#include "engine/physics/physics.h"
#include "engine/settings.h"
#include "engine/world.h"
#include "services/auto_load.h"
#include "services/coroutine_holder.h"
#include "services/environment.h"
#include "services/mono_singleton.h"
#include "services/scriptable_override.h"

namespace ww::test {

// A quiet, empty log and no objects or scenes left from an earlier test.
inline void QuietEmptyWorld() {
    engine::log::setEcho(false);
    engine::log::clear();
    engine::world::reset();
}

// An earlier test's shutdown counts as the application quitting, which stops singletons
// from being made; this is a new run, with only the root environment.
inline void FreshSingletons() {
    Moonfern::Tools::MonoSingletonBase::quit = false;
    Moonfern::Tools::ManagedEnvironment::Instance().Init();
}

// The shared services: routine holder, overrides, auto-loaded data and the environments.
inline void ResetServices() {
    using namespace Moonfern::Tools;
    CoroutineHolder::enumerators.clear();
    CoroutineHolder::abort = false;
    CoroutineHolder::running = false;
    ScriptableOverrideBase::Scriptables().clear();
    AutoLoad::defaultData.reset();
    ManagedEnvironment::SetTransitionSourceLookup(nullptr);
    FreshSingletons();
}

// Physics layer names and the collision matrix back to the built-in ones.
inline void DefaultPhysicsLayers() {
    engine::settings::set("physicsLayers", nullptr);
    engine::settings::set("collisionMatrix", nullptr);
    engine::physics::resetLayers();
}

}  // namespace ww::test
