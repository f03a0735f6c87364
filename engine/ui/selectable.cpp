/*
 * Keeps a graphic's tint in step with the pointer and with whether the control may be used. The
 * pointer handlers set two flags and call refreshState(), which starts a fade when the state
 * differs from the one shown. update() calls it as well, then advances the fade, and frameNeed()
 * asks for frames until nothing is left to change. Button adds a click that passes the same
 * interactable test.
 */
#include "engine/ui/selectable.h"

#include "engine/time.h"
#include "engine/ui/canvas.h"

namespace engine::ui {

WW_REGISTER(Selectable, "Engine.UI.Selectable", Component)
WW_REGISTER(Button, "Engine.UI.Button", Selectable)

void ColorBlock::visit(Visitor& v) {
    WW_FIELD(v, normalColor);
    WW_FIELD(v, highlightedColor);
    WW_FIELD(v, pressedColor);
    WW_FIELD(v, disabledColor);
    WW_FIELD(v, colorMultiplier);
    WW_FIELD(v, fadeDuration);
}

void Selectable::visit(Visitor& v) {
    WW_FIELD(v, interactable);
    WW_FIELD(v, transition);
    WW_FIELD(v, colors);
    WW_FIELD(v, targetGraphic);
}

bool Selectable::isInteractable() const { return interactable && groupsAllowInteraction(gameObject()); }

Selectable::SelectionState Selectable::currentSelectionState() const {
    if (!isInteractable()) return SelectionState::Disabled;
    // Needs both flags: sliding off with the button held shows Normal, and sliding back shows
    // Pressed again.
    if (isPointerDown_ && isPointerInside_) return SelectionState::Pressed;
    if (isPointerInside_) return SelectionState::Highlighted;
    return SelectionState::Normal;
}

Graphic* Selectable::target() const {
    if (Graphic* g = targetGraphic.get()) return g;
    return getComponent<Graphic>();
}

Color Selectable::stateColor(SelectionState s) const {
    Color c = s == SelectionState::Disabled      ? colors.disabledColor
              : s == SelectionState::Pressed     ? colors.pressedColor
              : s == SelectionState::Highlighted ? colors.highlightedColor
                                                 : colors.normalColor;
    float m = colors.colorMultiplier;
    return {c.r * m, c.g * m, c.b * m, c.a * m};
}

void Selectable::refreshState(bool instant) {
    Graphic* g = target();
    if (transition != Transition::ColorTint || !g) {
        // tinted_ tells that the tint came from here, so a tint set by other code is left alone.
        if (tinted_ && g) g->tint = Color::white();  // the feedback was switched off
        tinted_ = false;
        fadeLeft_ = 0;
        shown_ = currentSelectionState();
        return;
    }
    SelectionState s = currentSelectionState();
    // A fade already running towards this state goes on instead of starting over.
    if (s == shown_ && tinted_ && !instant) return;
    shown_ = s;
    tinted_ = true;
    // Starting from the tint on show avoids a jump when the state changes in mid-fade.
    fadeFrom_ = g->tint;
    fadeTo_ = stateColor(s);
    fadeTime_ = colors.fadeDuration;
    if (instant || fadeTime_ <= 0) {
        g->tint = fadeTo_;
        fadeLeft_ = 0;
    } else {
        fadeLeft_ = fadeTime_;
    }
}

void Selectable::onEnable() { refreshState(true); }

void Selectable::onDisable() {
    // Cleared so that enabling the control again does not start from an old press or hover.
    isPointerInside_ = false;
    isPointerDown_ = false;
    if (Graphic* g = target(); g && tinted_) g->tint = stateColor(SelectionState::Normal);
    shown_ = SelectionState::Normal;
    fadeLeft_ = 0;
}

FrameNeed Selectable::frameNeed() const {
    const bool tinting = transition == Transition::ColorTint && target();
    // With tinting off, a leftover tint still asks for a frame, in which update() removes it.
    const bool stale = tinting ? !tinted_ || fadeLeft_ > 0 || shown_ != currentSelectionState()
                               : tinted_ || shown_ != currentSelectionState();
    return stale ? FrameNeed::now() : FrameNeed::onEvent();
}

void Selectable::update() {
    refreshState(false);  // interactable may have changed from code or a canvas group
    if (fadeLeft_ <= 0) return;
    Graphic* g = target();
    if (!g) return;
    fadeLeft_ -= Time::unscaledDeltaTime;
    // With 0.025 of 0.1 seconds left, t is 0.75. The last step can take fadeLeft_ below 0, and the
    // clamp then lands on fadeTo_.
    float t = fadeTime_ > 0 ? clamp01(1 - fadeLeft_ / fadeTime_) : 1;
    g->tint = {lerp(fadeFrom_.r, fadeTo_.r, t), lerp(fadeFrom_.g, fadeTo_.g, t), lerp(fadeFrom_.b, fadeTo_.b, t),
               lerp(fadeFrom_.a, fadeTo_.a, t)};
}

void Selectable::OnPointerDown(PointerEventData& e) {
    if (e.button != InputButton::Left) return;
    isPointerDown_ = true;
    refreshState(false);
}

void Selectable::OnPointerUp(PointerEventData& e) {
    if (e.button != InputButton::Left) return;
    isPointerDown_ = false;
    refreshState(false);
}

void Selectable::OnPointerEnter(PointerEventData&) {
    isPointerInside_ = true;
    refreshState(false);
}

void Selectable::OnPointerExit(PointerEventData&) {
    isPointerInside_ = false;
    refreshState(false);
}

void Button::OnPointerClick(PointerEventData& e) {
    if (e.button != InputButton::Left) return;
    invokeClick();
}

void Button::visit(Visitor& v) {
    Selectable::visit(v);
    WW_FIELD(v, onClick);
}

bool Button::invokeClick() {
    // The state is tested at the click itself, as it may have changed since the press.
    if (!isActiveAndEnabled() || !isInteractable()) return false;
    onClick.invokeFrom(this);
    return true;
}

}  // namespace engine::ui
