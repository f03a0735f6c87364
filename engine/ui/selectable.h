#pragma once
// Controls that react to the pointer with state feedback, and the button.
#include "engine/reflect.h"
#include "engine/ui/event_data.h"
#include "engine/ui/graphic.h"
#include "engine/ui/ui_event.h"

namespace engine::ui {

// Colours a control's target graphic is tinted with in each state (times colorMultiplier),
// reached over fadeDuration seconds of real time.
struct ColorBlock {
    Color normalColor{1, 1, 1, 1};
    Color highlightedColor{0.961f, 0.961f, 0.961f, 1};
    Color pressedColor{0.784f, 0.784f, 0.784f, 1};
    Color disabledColor{0.784f, 0.784f, 0.784f, 0.502f};
    float colorMultiplier = 1;
    float fadeDuration = 0.1f;
    void visit(Visitor& v);
};

// Component "Engine.UI.Selectable". State: Disabled when not interactable (itself or a canvas
// group above); Pressed while the left button (or a finger) that pressed it is down and the
// pointer is inside; Highlighted while a pointer is inside; else Normal. With the ColorTint
// transition the target graphic (by default the first Graphic on the object) is tinted with
// the state's colour; its own `color` is left as it is.
class Selectable : public Component,
                   public IPointerDownHandler,
                   public IPointerUpHandler,
                   public IPointerEnterHandler,
                   public IPointerExitHandler {
    WW_TYPE(Selectable)
public:
    enum class Transition { None, ColorTint };
    enum class SelectionState { Normal, Highlighted, Pressed, Disabled };

    void visit(Visitor& v) override;
    void onEnable() override;
    void onDisable() override;
    void update() override;
    // Frames while a tint fades or the state shown is not the current one.
    FrameNeed frameNeed() const override;

    bool interactable = true;
    Transition transition = Transition::ColorTint;
    ColorBlock colors;
    Ref<Graphic> targetGraphic;

    // interactable, and no canvas group above says otherwise.
    bool isInteractable() const;
    SelectionState currentSelectionState() const;
    Graphic* target() const;

    void OnPointerDown(PointerEventData& eventData) override;
    void OnPointerUp(PointerEventData& eventData) override;
    void OnPointerEnter(PointerEventData& eventData) override;
    void OnPointerExit(PointerEventData& eventData) override;

protected:
    // Brings the feedback to the current state; at once when `instant`.
    void refreshState(bool instant);
    bool isPointerInside_ = false;
    bool isPointerDown_ = false;

private:
    Color stateColor(SelectionState s) const;
    SelectionState shown_ = SelectionState::Normal;
    bool tinted_ = false;
    Color fadeFrom_ = Color::white(), fadeTo_ = Color::white();
    float fadeTime_ = 0, fadeLeft_ = 0;
};

// Component "Engine.UI.Button": a click with the left button (or a finger) released over it
// raises onClick when it is active and interactable: the calls content set, then the code
// listeners (engine/ui/ui_event.h), e.g. "onClick": [{"target": "Canvas/Panel",
// "function": "SetActive", "argument": "Bool", "boolParameter": false}].
class Button : public Selectable, public IPointerClickHandler {
    WW_TYPE(Button)
public:
    void visit(Visitor& v) override;

    UiEvent<> onClick;

    void OnPointerClick(PointerEventData& eventData) override;
    // A click from code (the back key through a button): the calls and listeners run under
    // the same conditions as for a real click. True when they ran.
    bool invokeClick();
};

}  // namespace engine::ui

WW_ENUM(engine::ui::Selectable::Transition, {"None", 0}, {"ColorTint", 1})
