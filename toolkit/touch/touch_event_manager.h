#pragma once
// The one dispatcher of touch and mouse input to scene objects. Each frame it turns every
// touch and mouse button into a PointerData record; at the end of the frame a press is
// hit-tested along a ray from the main camera and handed to the listeners on the first
// object hit, while drags, stays and releases go to the listeners that subscribed when
// they were pressed.
#include <map>
#include <vector>

#include "engine/routine.h"
#include "services/mono_singleton.h"
#include "toolkit/touch/pointer_data.h"

namespace Moonfern::Tools {

class TouchEventManager : public MonoSingleton<TouchEventManager> {
    WW_TYPE(TouchEventManager)
public:
    enum class TouchRange { Dimension_2 = 1, Dimension_3 = 16, Both = 17 };
    using TypeEvent = PointerData::TypeEvent;

    void visit(engine::Visitor& v) override;
    void onEnable() override;
    void onDestroy() override;
    bool wantsUpdate() const override { return true; }

    void Launch();
    void Pause();
    void Resume();
    void Abort();
    void ResetAll();
    void ReleaseAll();
    bool IsRunning() const { return !_paused; }
    bool IsInputDown() const { return count(TypeEvent::Press) > 0; }
    bool IsInputDrag() const { return count(TypeEvent::Drag) > 0; }
    bool IsInputStay() const { return count(TypeEvent::Stay) > 0; }
    bool IsInputDragOrStay() const { return IsInputDrag() || IsInputStay(); }
    bool IsInputUp() const;
    static engine::Vec3 GetInputPosition(int pointerID);
    engine::Vec3 lastInputOnWorld() const;
    bool IsPointerOverGameObject(int pointerID);
    void RegisterTouch(ITouchable* pTouch, PointerData& data);

    PointerEvent OnRelease;
    PointerEvent OnDrag;
    bool triggerTouchable = false;
    bool multipleTouch = false;
    TouchRange range = TouchRange::Dimension_2;
    float deadZone = 20;
    bool bubbleTouch = false;
    bool backFace = false;
    bool showRayCastAsGizmo = false;
    std::map<int, engine::Vec3> backupInput;
    bool _started = false;
    bool _paused = false;
    bool _abort = false;
    std::map<TypeEvent, int> numInput;
    // Lists by type in the order types first occurred; emptied, never removed.
    std::vector<std::pair<TypeEvent, std::vector<PointerData>>> cachedDatas;

protected:
    void Deinit() override;

private:
    engine::Routine RunTouchManager();
    void Gather();
    void Dispatch();
    void RecordPositions();
    void Store(PointerData data);
    void PointerDown(PointerData& data);
    // Presses the listeners of one object; null stands for "past the top object".
    bool ProcessTouches(const std::vector<ITouchable*>* listeners, PointerData& data);
    void Subscribe(ITouchable* t);
    int count(TypeEvent t) const;
    engine::RoutineHandle _coroutine;
};

}  // namespace Moonfern::Tools

WW_ENUM(Moonfern::Tools::TouchEventManager::TouchRange, {"Dimension_2", 1}, {"Dimension_3", 16}, {"Both", 17})
