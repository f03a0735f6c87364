#pragma once
// A horizontal carousel of UI items: the focused item is shown enlarged, a swipe moves the
// focus by one or more items (by one for a quick flick) and the items glide into place.
// Content wires the three drag notifications to the scroller's area; a caller fills it.
#include <functional>
#include <vector>

#include "engine/anim/animation_event.h"
#include "engine/gameobject.h"
#include "engine/reflect.h"

class Scroller : public engine::Component, public engine::IAnimationEventReceiver {
    WW_TYPE(Scroller)
public:
    using OnItemAction = std::function<void(int index, float focusScale)>;
    using OnMove = std::function<void()>;

    void visit(engine::Visitor& v) override;
    void start() override;
    void update() override;
    // Frames while a glide runs.
    engine::FrameNeed frameNeed() const override {
        return initialized && !lockScroller && actualTime <= 1 ? engine::FrameNeed::now() : engine::FrameNeed::onEvent();
    }
    // The drag notifications and FocusItem, for the content's event triggers.
    bool OnAnimationEvent(const std::string& function, const engine::AnimationEventArg& arg) override;

    OnItemAction onFocusGain;
    OnItemAction onFocusLoss;
    OnMove onDragBegin;
    OnMove onDragEnd;
    int maxItemUpdate = 0;
    engine::Vec2 offset{0, 0};
    float sensibility = 0;
    float speed = 1;
    float focusScaleFactor = 1;
    std::vector<engine::Ref<engine::Component>> items;
    float ratioSW = 1;
    int focus = 0;
    int oldFocus = 0;
    engine::Vec2 pointMouseDown{};
    engine::Vec2 lastPointMouseDown{};
    float referenceDistance = 0;
    engine::Vec2 deltaV{};
    float startTime = 0;
    float actualTime = 2;

    bool LockScroller() const { return lockScroller; }
    void LockScroller(bool locked) { lockScroller = locked; }

    void Init(const std::vector<engine::Component*>& list, int startPos);
    void SetItemsList(const std::vector<engine::Component*>& list, int newFocus);
    void FocusItem(int index);
    int GetFocusedItem() const { return initialized ? focus : -1; }
    void OnDragBegin();
    void OnDraging();
    void OnDragEnd();

private:
    void UpdateRatio();
    void Layout();
    // Moves the focus for the drag just ended; returns the drag length in items.
    float NewFocus();
    engine::Vec2 Pointer() const;
    void TakeItems(const std::vector<engine::Component*>& list);
    bool lockScroller = false;
    bool initialized = false;
};
