#pragma once
// The tap interactables of a story. A TouchScript plays its touch reactions on every touch,
// may bounce or wobble once, and reports the touch to its win condition. A TouchSwitch
// cycles through pictures and is in its winning state only on the first one.
#include <vector>

#include "engine/gameobject.h"
#include "engine/routine.h"
#include "engine/ui/event_data.h"
#include "story/interractable.h"
#include "story/rotate.h"
#include "story/squash.h"
#include "story/win_script.h"

class TouchScript : public Interractable, public engine::ui::IPointerDownHandler {
    WW_TYPE(TouchScript)
public:
    TouchScript() = default;

    void visit(engine::Visitor& v) override;
    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;
    bool wantsUpdate() const override { return false; }
    void OnPointerDown(engine::ui::PointerEventData& eventData) override;
    void WinCallback() override;

    bool squashing = false;
    SquashData data;
    bool squashOnce = false;
    bool so = false;
    SquashData sd;
    engine::Ref<engine::Transform> st;
    bool rotateOnce = false;
    bool ro = false;
    RotateData rd;
    engine::Ref<engine::Transform> rt;
    std::vector<EventsObjects> touchFail;
    std::vector<EventsObjects> touchWin;
    engine::EndOfFrame wfeof;

protected:
    void Squash_Rotate();
    engine::Transform* SquashTarget() const;
    engine::Transform* RotateTarget() const;

private:
    engine::Routine Squashing();
    engine::Routine Rotating();
    engine::RoutineHandle _squashing;
    engine::RoutineHandle _rotating;
    // The editor-set variations, as fractions of the resting scale.
    engine::Vec2 _dataFraction{0, 0};
    engine::Vec2 _sdFraction{0, 0};
    bool _fractionsTaken = false;
    bool _scaleRestTaken = false;
    bool _angleRestTaken = false;
};

class TouchSwitch : public TouchScript, public ITouchSwitch {
    WW_TYPE(TouchSwitch)
public:
    void visit(engine::Visitor& v) override;
    void onEnable() override;
    void OnPointerDown(engine::ui::PointerEventData& eventData) override;
    bool InWinningState() const override { return readyToWin; }
    bool IsReady() const { return readyToWin; }

    bool readyToWin = false;
    std::vector<engine::Ref<engine::GameObject>> states;
    int actualState = -1;

private:
    void Show(int index, bool shown);
};
