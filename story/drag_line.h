#pragma once
// A drag held on a curve (Tools::Line from `start` through the control `points` to `end`):
// the object follows the point of the curve nearest the finger, and its Draging sound
// starts at a pitch that follows the position along the curve (minP at the start, maxP
// at the end). With useMargin, a finger that jumps farther than `margin` from the object
// does not move it.
#include <vector>

#include "story/drag_script.h"
#include "story/tools_line.h"

class DragLine : public DragScript {
    WW_TYPE(DragLine)
public:
    void visit(engine::Visitor& v) override;

    void OnDrag(engine::ui::PointerEventData& eventData) override;
    // As the base, but `cut` is ignored (a sound only starts when none is playing), and a
    // Draging sound starts at the pitch of the position along the curve.
    void PlaySoundType(TypeEvent type, bool cut) override;

    engine::Vec2 start;
    engine::Vec2 end;
    std::vector<engine::Vec3> points;
    int samples = 0;
    Tools::Line line;
    float minP = 1;
    float maxP = 3;
    engine::Vec2 p;
    engine::Vec2 it;
    bool useMargin = false;
    float margin = 0.75f;
    float ratioPos = 0;

protected:
    void FirstFrame() override;
    void BeforeSoundStarts(TypeEvent type, engine::AudioSource& s) override;
};
