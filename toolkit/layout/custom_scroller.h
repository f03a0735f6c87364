#pragma once
// A scroll view that tells others about its gestures and can be told to let a drag go.
#include "engine/ui/scroll_rect.h"

namespace Moonfern::Tools {

// Component "Moonfern.Tools.CustomScroller". While shouldDrag is false a drag in progress is
// ended (and the scrolling stopped) at its next move; the next end of a drag that finds it
// not dragging lets drags through again. Enter and exit are told only while dragging.
class CustomScroller : public engine::ui::ScrollRect,
                       public engine::ui::IPointerDownHandler,
                       public engine::ui::IPointerUpHandler,
                       public engine::ui::IPointerEnterHandler,
                       public engine::ui::IPointerExitHandler {
    WW_TYPE(CustomScroller)
public:
    using PointerEventData = engine::ui::PointerEventData;
    using Event = engine::ui::UiEvent<PointerEventData&>;

    Event onDrag;
    Event onDragBegin;
    Event onDragEnd;
    Event onPointerDown;
    Event onPointerUp;
    bool dragging = false;
    bool shouldDrag = true;
    Event onExit;
    Event onEnter;

    void OnBeginDrag(PointerEventData& eventData) override;
    void OnDrag(PointerEventData& eventData) override;
    void OnEndDrag(PointerEventData& eventData) override;
    void OnPointerEnter(PointerEventData& eventData) override;
    void OnPointerExit(PointerEventData& eventData) override;
    void OnPointerDown(PointerEventData& eventData) override;
    void OnPointerUp(PointerEventData& eventData) override;
};

}  // namespace Moonfern::Tools
