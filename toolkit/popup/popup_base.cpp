/*
 * Shows and hides modal panels and keeps touch dispatch paused while at least one is up. The
 * pop-ups share the static set _display: the first one in resets and pauses touch, and the last
 * one out resumes it, whether it is hidden or destroyed. Quit buttons and the back action go
 * through ManualHide, which starts the DelayedHide routine, and that ends in Hide.
 */
#include "toolkit/popup/popup_base.h"

#include "engine/log.h"
#include "engine/reflect.h"
#include "engine/render/renderer.h"
#include "engine/ui/canvas.h"
#include "engine/ui/selectable.h"
#include "toolkit/touch/touch_event_manager.h"

namespace Moonfern::Tools {

WW_REGISTER(PopUpBase, "Moonfern.Tools.PopUpBase", MonoSingletonBase)

namespace PopUpBackStack {
// A function-local static is built on first use, so it can be filled at any point during start-up.
// It is empty until then, so callers test it before calling.
AddFn& Add() {
    static AddFn fn;
    return fn;
}
std::function<void(engine::Component*)>& Remove() {
    static std::function<void(engine::Component*)> fn;
    return fn;
}
}  // namespace PopUpBackStack

void PopUpBase::visit(engine::Visitor& v) {
    WW_FIELD(v, panel);
    WW_FIELD(v, delayQuit);
    WW_FIELD(v, buttonsQuit);
    WW_FIELD(v, onQuit);
}

void PopUpBase::Init() {
    if (_initialised) return;
    // Without a panel _initialised stays false, so a later Display() tries again and returns if
    // there is still none.
    if (!panel) {
        engine::log::error("PopUpBase: " + gameObject()->name() + " has no panel; the pop-up cannot be shown.");
        return;
    }
    _initialised = true;
    gameObject()->setName(gameObject()->name() + "<" + type().name + ">");
    // The default offset of 10 gives 32757; the parental gate's 0 gives 32767, so it draws above
    // pop-ups that keep the default.
    if (auto* canvas = getComponent<engine::ui::Canvas>()) canvas->sortingOrder = 32767 - OffsetCanvas();
    if (auto* scaler = getComponent<engine::ui::CanvasScaler>()) {
        const int w = engine::render::screenWidth(), h = engine::render::screenHeight();
        // 1920x1080 gives 1 (match the height), 1080x1920 gives 0 (match the width); a zero height
        // counts as landscape.
        const bool landscape = h <= 0 || w >= h;
        scaler->matchWidthOrHeight = landscape ? 1.f : 0.f;
    }
    Hide();
    if (auto& add = PopUpBackStack::Add()) {
        _register = add(panel.get(), [this] { ManualHide(); });
        if (_register && panel->activeInHierarchy())
            if (auto& remove = PopUpBackStack::Remove()) remove(_register.get());
    }
    for (auto& b : buttonsQuit)
        if (b) b->onClick.addListener([this] { ManualHide(); });
}

void PopUpBase::Deinit() {
    if (_deinit) return;
    _deinit = true;
    engine::GameObject* root = gameObject() ? gameObject()->root() : nullptr;
    if (root && !root->destroyPending()) engine::destroy(root);
}

void PopUpBase::onDestroy() {
    // A shown pop-up that goes away must not leave touch dispatch paused.
    if (_display.erase(this) && _display.empty())
        if (auto* touch = TouchEventManager::Instance()) touch->Resume();
    MonoSingleton<PopUpBase>::onDestroy();
}

void PopUpBase::Display() {
    if (!_initialised) Init();
    if (!_initialised) return;
    if (_display.empty())
        if (auto* touch = TouchEventManager::Instance()) {
            touch->ResetAll();
            touch->Pause();
        }
    _display.insert(this);
    panel->setActive(true);
}

void PopUpBase::Hide() {
    if (panel) panel->setActive(false);
    // Only the last shown pop-up resumes dispatch: hiding one that was never shown (as
    // initialisation does) must not resume a dispatcher someone else paused.
    if (_display.erase(this) && _display.empty())
        if (auto* touch = TouchEventManager::Instance()) touch->Resume();
}

engine::Routine PopUpBase::DelayedHide() {
    for (Selector& s : onQuit) s.Fire();
    // Leaving the back stack before the wait keeps the back key from reaching this pop-up during
    // the quit delay.
    if (_register)
        if (auto& remove = PopUpBackStack::Remove()) remove(_register.get());
    co_await engine::WaitSeconds{delayQuit};
    Hide();
}

void PopUpBase::ManualHide() { startCoroutine(DelayedHide()); }

}  // namespace Moonfern::Tools
