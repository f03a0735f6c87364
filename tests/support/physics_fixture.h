/*
 * Starts and ends each test with a cleared world, reset time and default layers, so a layer or
 * collision change made by one test can't reach the next. Auto sync of transforms is switched on
 * in both places for the same reason. Static helpers place objects and turn hit lists into
 * collider lists.
 */
#pragma once
// An empty world with one scene and the built-in physics layers; one fixed step per
// headless frame.
#include <gtest/gtest.h>

#include <vector>

#include "engine/gameobject.h"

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

    static engine::GameObject* object(const char* name, engine::Vec3 pos = {}, engine::Vec3 euler = {},
                                      engine::Vec3 scale = engine::Vec3::one(), engine::GameObject* parent = nullptr) {
        engine::GameObject* go = parent ? engine::GameObject::create(name, parent) : engine::GameObject::create(name);
        // The pose is local to the parent; without one it is also the world pose.
        go->transform()->localPosition = pos;
        go->transform()->localRotation = engine::Quat::euler(euler);
        go->transform()->localScale = scale;
        return go;
    }
    // The colliders of a list of hits, in order.
    template <class Hit>
    static auto colliders(const std::vector<Hit>& hits) {
        // The element type comes from Hit's own collider field, so one helper serves different hit
        // types. Nulls and repeats are kept, so indexes match those of hits.
        std::vector<decltype(Hit{}.collider)> out;
        for (auto& h : hits) out.push_back(h.collider);
        return out;
    }
};

}  // namespace ww::test
