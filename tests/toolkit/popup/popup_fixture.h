#pragma once
// Pop-ups built in code the way content builds them: a root with a canvas carrying the
// pop-up component, a panel under it, and (for the gate) keypad and slot templates.
#include <fstream>
#include <initializer_list>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/input/input.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "shell/back_button.h"
#include "support/loop_fixture.h"
#include "toolkit/parental/parental_check_manager.h"
#include "toolkit/popup/popup_base.h"
#include "toolkit/touch/touch_event_manager.h"

class PopUpFixture : public LoopFixture {
protected:
    void SetUp() override {
        LoopFixture::SetUp();
        Moonfern::Tools::PopUpBase::_display.clear();
        engine::scenes::createScene("T");
        engine::EngineOptions o;
        o.headless = true;
        engine::input::init(o);
    }
    void TearDown() override {
        engine::input::shutdown();
        LoopFixture::TearDown();
        Moonfern::Tools::PopUpBase::_display.clear();
    }

    static engine::GameObject* uiObject(const std::string& name, engine::GameObject* parent) {
        auto* go = engine::GameObject::create(name, parent);
        go->addComponent<engine::RectTransform>();
        return go;
    }
    static engine::ui::Button* button(const std::string& name, engine::GameObject* parent) {
        return uiObject(name, parent)->addComponent<engine::ui::Button>();
    }

    // A pop-up of class T with a panel and one quit button ("Quit").
    template <class T>
    T* makePopUp(const std::string& name) {
        auto* root = engine::GameObject::create(name);
        root->addComponent<engine::RectTransform>();
        root->addComponent<engine::ui::Canvas>();
        root->addComponent<engine::ui::CanvasScaler>();
        auto* popup = root->addComponent<T>();
        auto* panel = uiObject("Panel", root);
        popup->panel = panel;
        popup->buttonsQuit.push_back(button("Quit", panel));
        return popup;
    }

    // The gate with a slot template (a marker image and a digit text) and a key template.
    Moonfern::Tools::ParentalCheckManager* makeGate() {
        auto* gate = makePopUp<Moonfern::Tools::ParentalCheckManager>("Gate");
        engine::GameObject* panel = gate->panel.get();
        auto* answers = uiObject("Answers", panel);
        auto* slot = uiObject("Slot", answers);
        slot->addComponent<engine::ui::Image>();  // the slot's own frame, not its marker
        uiObject("Marker", slot)->addComponent<engine::ui::Image>();
        uiObject("Number", slot)->addComponent<engine::ui::Text>();
        auto* keys = uiObject("Keys", panel);
        auto* key = button("Key", keys);
        uiObject("Label", key->gameObject())->addComponent<engine::ui::Text>();
        auto* erase = uiObject("Erase", panel);
        button("Button", erase);
        gate->rootAnswers = answers;
        gate->rootButtons = keys;
        gate->buttonErase = erase;
        return gate;
    }

    static engine::ui::Button* key(Moonfern::Tools::ParentalCheckManager* gate, int digit) {
        return gate->rootButtons->find(std::to_string(digit))->getComponent<engine::ui::Button>();
    }
    static void type(Moonfern::Tools::ParentalCheckManager* gate, const std::string& digits) {
        for (char c : digits) key(gate, c - '0')->onClick.invoke();
    }
    static void erase(Moonfern::Tools::ParentalCheckManager* gate) {
        gate->buttonErase->getComponentInChildren<engine::ui::Button>(true)->onClick.invoke();
    }

    // Presses escape once at each of the given times (seconds from now).
    void pressEscapeAt(std::initializer_list<double> times) {
        nlohmann::json events = nlohmann::json::array();
        for (double t : times) events.push_back({{"t", engine::Time::time + t}, {"key", "escape"}});
        auto file = dataDir_ / "keys.json";
        std::ofstream(file) << events.dump();
        ASSERT_TRUE(engine::input::loadScript(file));
    }

    static bool touchRunning() { return Moonfern::Tools::TouchEventManager::Instance()->IsRunning(); }
};
