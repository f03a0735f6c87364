#pragma once
// The real loop, headless, on the toolkit fixture content, with the shared services (routine
// holder, environments, data-asset families, the shared generator) fresh for every test.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/audio/audio.h"
#include "engine/gameobject.h"
#include "engine/log.h"
#include "engine/scene.h"
#include "engine/time.h"
#include "persistence/game_states.h"
#include "persistence/guid.h"
#include "services/auto_load.h"
#include "services/coroutine_holder.h"
#include "services/environment.h"
#include "services/mono_singleton.h"
#include "services/random.h"
#include "services/scriptable_override.h"
#include "support/fresh_state.h"
#include "support/loop_fixture.h"
#include "toolkit/animation/selector.h"
#include "toolkit/audio/pooled_audio_manager.h"
#include "toolkit/emitters/global_sound_emmiter.h"

namespace toolkittest {

using namespace Moonfern::Tools;

class ToolkitTest : public LoopFixture {
protected:
    std::string contentName() const override { return "toolkit"; }

    void SetUp() override {
        LoopFixture::SetUp();
        if (HasFatalFailure()) return;
        ResetServices();
        engine::scenes::createScene("Test");
        Random::Shared().Seed(20261223);
        engine::log::clear();
    }
    void TearDown() override {
        LoopFixture::TearDown();
        ResetServices();
    }

    static void ResetServices() {
        GUIDData::defaultData.reset();
        GameStatesDatabase::defaultData.reset();
        ww::test::ResetServices();
        Selector::GlobalControllers() = nullptr;
    }

    static engine::GameObject* Make(const std::string& name, engine::GameObject* parent = nullptr) {
        return parent ? engine::GameObject::create(name, parent) : engine::GameObject::create(name);
    }

    // Lines of the log containing `part`.
    static int LogLinesWith(const std::string& part) {
        int n = 0;
        for (auto& l : engine::log::lines())
            if (l.text.find(part) != std::string::npos) ++n;
        return n;
    }
};

// For tests that play sounds: no default source template is left from an earlier test, and
// the log of what was played starts empty.
class ToolkitAudioTest : public ToolkitTest {
protected:
    void SetUp() override {
        ToolkitTest::SetUp();
        if (HasFatalFailure()) return;
        PooledAudioManager::defaultSource.reset();
        GlobalSoundEmmiter::defaultSource.reset();
        engine::audio::clearPlayLog();
    }
};

}  // namespace toolkittest
