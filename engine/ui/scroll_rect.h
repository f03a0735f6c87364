#pragma once
// A scroll view: content dragged inside a viewport, with inertia and elastic edges.
#include "engine/reflect.h"
#include "engine/ui/event_data.h"
#include "engine/ui/ui_event.h"

namespace engine::ui {

// Component "Engine.UI.ScrollRect". Dragging (left button or a finger) moves `content` with
// the pointer on the enabled axes. The viewport is `viewport`, or the scroll view's own
// rectangle. Content smaller than the viewport sits where its pivot puts it. At the edges:
//   Unrestricted: no limit; Elastic: the content can be pulled past an edge with growing
//   resistance and springs back within about `elasticity` seconds; Clamped: it stops there.
// After a drag, with inertia, the content goes on at the release velocity (canvas units of
// the content's parent per second), which is multiplied by decelerationRate every second and
// stops below 1. Time is real time. Positions and velocity are in the content's parent space.
class ScrollRect : public Component,
                   public IInitializePotentialDragHandler,
                   public IBeginDragHandler,
                   public IDragHandler,
                   public IEndDragHandler,
                   public IScrollHandler {
    WW_TYPE(ScrollRect)
public:
    enum class MovementType { Unrestricted, Elastic, Clamped };

    void visit(Visitor& v) override;
    void onEnable() override;
    void onDisable() override;
    void lateUpdate() override;
    // Frames while it is dragged, glides or springs back.
    FrameNeed frameNeed() const override { return moving_ || dragging_ ? FrameNeed::now() : FrameNeed::onEvent(); }

    Ref<RectTransform> content;
    Ref<RectTransform> viewport;
    bool horizontal = true;
    bool vertical = true;
    MovementType movementType = MovementType::Elastic;
    float elasticity = 0.1f;
    bool inertia = true;
    float decelerationRate = 0.135f;
    // UI units the content moves for one step of the mouse wheel.
    float scrollSensitivity = 60;
    // Raised with the normalised position whenever the content or viewport moved; content
    // calls get it with "argument": "Dynamic" (a Vector).
    UiEvent<Vec2> onValueChanged;

    // 0: the content's left (bottom) edge at the viewport's, 1: its right (top) edge at the
    // viewport's. Content no larger than the viewport reads 0 or 1.
    float horizontalNormalizedPosition();
    void setHorizontalNormalizedPosition(float value);
    float verticalNormalizedPosition();
    void setVerticalNormalizedPosition(float value);
    Vec2 normalizedPosition() { return {horizontalNormalizedPosition(), verticalNormalizedPosition()}; }

    Vec2 velocity() const { return velocity_; }
    void setVelocity(Vec2 v) { velocity_ = v; }
    // Ends the inertia and the spring back at once.
    void StopMovement();
    bool isDragging() const { return dragging_; }

    void OnInitializePotentialDrag(PointerEventData& eventData) override;
    void OnBeginDrag(PointerEventData& eventData) override;
    void OnDrag(PointerEventData& eventData) override;
    void OnEndDrag(PointerEventData& eventData) override;
    void OnScroll(PointerEventData& eventData) override;

private:
    struct Bounds {
        float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        float w() const { return x1 - x0; }
        float h() const { return y1 - y0; }
        bool operator==(const Bounds&) const = default;
    };
    // Viewport and content in the content's parent space; false when they are not on a canvas.
    bool updateBounds();
    Vec2 calculateOffset(Vec2 delta) const;
    void setContentAnchoredPosition(Vec2 p);
    bool toParentSpace(Vec2 screen, Vec2& out) const;
    void setNormalized(float value, int axis);
    float normalized(int axis);

    Bounds view_, content_;
    Vec2 velocity_;
    bool dragging_ = false;
    bool moving_ = true;  // the last pass moved the content or still had to
    Vec2 pointerStart_, contentStart_;
    Vec2 prevPosition_;
    Bounds prevView_, prevContent_;
    bool hasPrev_ = false;
};

}  // namespace engine::ui

WW_ENUM(engine::ui::ScrollRect::MovementType, {"Unrestricted", 0}, {"Elastic", 1}, {"Clamped", 2})
