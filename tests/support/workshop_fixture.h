#pragma once
// The board the workshop mini-game tests share: services reset, the shared generator
// seeded, a headless screen, a "Main Camera", a "Player" host with a workshop player that
// does not launch by itself and the touch manager; plus the log, pointer, drag and sprite
// helpers those tests use.
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "engine/asset.h"
#include "engine/log.h"
#include "engine/render/camera.h"
#include "engine/render/sprite.h"
#include "services/random.h"
#include "support/fresh_state.h"
#include "support/loop_fixture.h"
#include "toolkit/actions/interaction.h"
#include "toolkit/touch/touch_event_manager.h"
#include "workshop/workshop_asset.h"
#include "workshop/workshop_player.h"

namespace ww::test {

// Every line logged so far, one an indented line, for failure messages.
inline std::string LogText() {
    std::string s;
    for (const auto& l : engine::log::lines()) s += "\n  " + l.text;
    return s;
}

// Whether some logged line holds `part`.
inline bool Logged(const std::string& part) {
    for (const auto& l : engine::log::lines())
        if (l.text.find(part) != std::string::npos) return true;
    return false;
}

// A pointer event at the screen point of `world` as the main camera sees it.
inline Moonfern::Tools::PointerData PointerAt(engine::Vec3 world, Moonfern::Tools::PointerData::TypeEvent type,
                                              int finger = 0) {
    engine::Vec3 s = engine::Camera::main()->worldToScreenPoint(world);
    return Moonfern::Tools::PointerData({s.x, s.y}, type, finger);
}

// Press on `item` where it stands, `drags` drags at `to` and a release there, as the
// touch manager hands them over.
inline void DragAndDrop(Moonfern::Tools::TouchEventManager* touch, Moonfern::Tools::ITouchable* item, engine::Vec3 from,
                        engine::Vec3 to, int drags = 40) {
    using Moonfern::Tools::PointerData;
    PointerData press = PointerAt(from, PointerData::TypeEvent::Press);
    touch->RegisterTouch(item, press);
    for (int i = 0; i < drags; ++i) {
        PointerData d = PointerAt(to, PointerData::TypeEvent::Drag);
        touch->OnDrag.Dispatch(d);
    }
    PointerData release = PointerAt(to, PointerData::TypeEvent::Release);
    touch->OnRelease.Dispatch(release);
}

// The same from where `item` stands.
template <class Item>
void DragAndDrop(Moonfern::Tools::TouchEventManager* touch, Item* item, engine::Vec3 to, int drags = 40) {
    DragAndDrop(touch, item, item->transform()->position(), to, drags);
}

// A named sprite with no texture.
inline engine::Sprite* NamedSprite(const std::string& name) {
    auto s = std::make_unique<engine::Sprite>();
    s->setName(name);
    return static_cast<engine::Sprite*>(engine::resources::add(std::move(s)));
}

// A named sprite on its own w x h texture, pivot in the middle, `ppu` pixels a unit.
inline engine::Sprite* SizedSprite(const std::string& name, int w, int h, float ppu = 100) {
    auto* tex = static_cast<engine::Texture*>(engine::resources::add(std::make_unique<engine::Texture>(w, h)));
    auto s = engine::Sprite::create(tex, {0, 0, w, h}, {float(w) / 2, float(h) / 2}, ppu);
    s->setName(name);
    return static_cast<engine::Sprite*>(engine::resources::add(std::move(s)));
}

// A workshop asset named `name` that holds `record`.
inline Moonfern::Wispwood::Workshop::Workshop_Asset* MakeWorkshopAsset(
    std::shared_ptr<Moonfern::Wispwood::Workshop::Workshop_Data> record, const std::string& name) {
    auto a = std::make_unique<Moonfern::Wispwood::Workshop::Workshop_Asset>();
    a->setName(name);
    a->data = std::move(record);
    return static_cast<Moonfern::Wispwood::Workshop::Workshop_Asset*>(engine::resources::add(std::move(a)));
}

// For each (selector, what): a controller entry named `what`, and the selector set to play
// it on that controller; a null selector only adds the entry.
inline void AddEntries(Moonfern::Tools::InteractionController* controller,
                       std::initializer_list<std::pair<Moonfern::Tools::Selector*, const char*>> selectors) {
    using Moonfern::Tools::Selector;
    for (auto& [selector, what] : selectors) {
        controller->resources.emplace_back();
        controller->resources.back().name.value = what;
        if (!selector) continue;
        selector->controller = controller;
        selector->selectedValues.push_back({what, Selector::PlayType::Play});
    }
}

// How a board test sets its scene up.
struct BoardOptions {
    std::optional<std::uint64_t> seed = 1;  // of the shared generator; none leaves it as it is
    bool screen = true;                     // a headless 1280 x 800 screen
    engine::Vec3 camera = {0, 0, -10};      // where the main camera stands
    float orthographicSize = 4;             // with 800 pixels high: 100 pixels a unit
    bool touch = true;                      // take the touch manager
    bool touchBeforePlayer = false;         // take it before the player host is made
    bool player = true;                     // a "Player" host with a workshop player
};

class WorkshopBoardFixture : public LoopFixture {
protected:
    // Called at the top of a test's SetUp; check HasFatalFailure() after it.
    void SetUpScene(const BoardOptions& o = {}) {
        LoopFixture::SetUp();
        if (HasFatalFailure()) return;
        ResetServices();
        if (o.seed) Moonfern::Tools::Random::Shared().Seed(*o.seed);
        if (o.screen) {
            openScreen();
            if (HasFatalFailure()) return;
        }
        auto* cam = engine::GameObject::create("Main Camera");
        cam->transform()->localPosition = o.camera;
        camera = cam->addComponent<engine::Camera>();
        camera->orthographicSize = o.orthographicSize;
        if (o.touch && o.touchBeforePlayer) TakeTouch();
        if (HasFatalFailure()) return;
        if (o.player) {
            auto* host = engine::GameObject::create("Player");
            player = host->addComponent<Moonfern::Wispwood::Workshop::Workshop_Player>();
            player->autoLaunch = false;
        }
        if (o.touch && !o.touchBeforePlayer) TakeTouch();
    }
    void SetUp() override { SetUpScene(); }
    void TearDown() override {
        LoopFixture::TearDown();
        ResetServices();
    }

    // A pointer event at `world` as the main camera sees it.
    Moonfern::Tools::PointerData At(engine::Vec3 world, Moonfern::Tools::PointerData::TypeEvent type, int finger = 0) const {
        return PointerAt(world, type, finger);
    }
    // Press on `item`, `drags` drags at `to` and a release there, through the touch manager.
    template <class Item>
    void DragAndDrop(Item* item, engine::Vec3 to, int drags = 40) {
        ww::test::DragAndDrop(touch, item, to, drags);
    }

    // A new child of `parent` named `name`.
    static engine::GameObject* Child(engine::GameObject* parent, const std::string& name) {
        auto* go = new engine::GameObject(name);
        parent->attachChild(std::unique_ptr<engine::GameObject>(go));
        return go;
    }

    engine::Camera* camera = nullptr;
    Moonfern::Wispwood::Workshop::Workshop_Player* player = nullptr;
    Moonfern::Tools::TouchEventManager* touch = nullptr;

private:
    void TakeTouch() {
        touch = Moonfern::Tools::TouchEventManager::Instance();
        ASSERT_TRUE(touch);
    }
};

}  // namespace ww::test
