#pragma once
// An empty world with one scene and the built-in physics layers; one fixed step per
// headless frame.
#include <gtest/gtest.h>

#include "engine/physics/physics2d.h"
#include "engine/scene.h"
#include "engine/time.h"
#include "engine/world.h"
#include "support/fresh_state.h"

namespace ww::test {

class PhysicsFixture : public ::testing::Test {
protected:
    virtual const char* sceneName() const { return "Physics"; }

    void SetUp() override {
        QuietEmptyWorld();
        engine::Time::reset();
        engine::Time::fixedDeltaTime = 1.0f / 60;
        engine::scenes::createScene(sceneName());
        DefaultPhysicsLayers();
        engine::physics2d::setAutoSyncTransforms(true);
    }
    void TearDown() override {
        engine::world::reset();
        engine::Time::reset();
        DefaultPhysicsLayers();
        engine::physics2d::setAutoSyncTransforms(true);
    }
};

}  // namespace ww::test
