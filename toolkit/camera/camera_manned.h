#pragma once
// A camera rig the child moves by dragging: it pans around or orbits one of its targets,
// inside the limits of that target's Delimitor. It can also take its input from another
// input giver and passes its own values on to its receivers.
#include <vector>

#include "engine/reflect.h"
#include "engine/render/camera.h"
#include "persistence/guid.h"
#include "toolkit/camera/delimitor.h"
#include "toolkit/controllers/input.h"
#include "toolkit/state_able.h"

namespace Moonfern::Tools {

class CameraManned : public StateAble, public InputGiver, public InputReceiver {
    WW_TYPE(CameraManned)
public:
    struct Tuple {
        engine::Ref<engine::Transform> target;
        engine::Ref<Delimitor> delimitor;
        void visit(engine::Visitor& v);
    };
    enum class InputType { Pointer = 0, Data = 1 };
    enum class BoundType { Translation = 0, Rotation = 1 };
    enum class LimitType { Transform = 0, Viewport = 1 };

    void visit(engine::Visitor& v) override;
    void start() override;
    void lateUpdate() override;
    // Frames while the camera still closes in on where it is wanted.
    engine::FrameNeed frameNeed() const override {
        return !_pause && !targets.empty() && _moving ? engine::FrameNeed::now() : engine::FrameNeed::onEvent();
    }
    void onDestroy() override;
    void OnStateEnable(const std::string& oldState) override;

    // The last rig that started.
    static CameraManned* MainCamera();
    static void MainCamera(CameraManned* rig);

    engine::Ref<engine::Camera> mainCamera;
    int selectedIndex = 0;
    std::vector<Tuple> targets;
    float distance = 5;
    float sensibility = 1;
    BoundType boundBy = BoundType::Translation;
    LimitType limitBy = LimitType::Transform;
    InputType inputType = InputType::Pointer;
    GUIDSelect targetToReceiveFrom;
    GUIDSelect inputGiverType;
    bool useTranslation = true;
    float speedTranslation = 20;
    bool speedDistanceTranslation = false;
    bool reverseAxisTranslation = false;
    bool useRotation = true;
    float speedRotation = 20;
    bool speedDistanceRotation = true;
    bool reverseAxisRotation = false;
    engine::Vec2 rotationValues{0, 0};     // yaw (x), pitch (y), degrees
    engine::Vec2 translationValues{0, 0};  // pan offset from the target
    engine::Vec3 lastInput{};
    int lastSelected = 0;
    bool reset = false;
    engine::Vec3 inputAxis{};
    std::vector<InputReceiver*> receivers;
    bool controlled = false;

    bool Pause() const { return _pause; }
    void Pause(bool p) { _pause = p; }

    void ResetCamera() { reset = true; }
    void InputDistance(float newDistance) { distance = newDistance; }
    void Focus(engine::Transform* target);

    // As an input giver.
    const GUIDSelect& GiverType() const override { return inputGiverType; }
    const std::vector<InputReceiver*>& Receivers() const override { return receivers; }
    void Register(InputReceiver* receiver) override;
    void Unregister(InputReceiver* receiver) override;
    void UpdateReceivers(engine::Vec3 input) override;
    // As an input receiver.
    const GUIDSelect& Target() const override { return targetToReceiveFrom; }
    void InputAxis(engine::Vec3 axis) override { inputAxis = axis; }

private:
    void SetValues(engine::Vec3 input);
    engine::Vec3 PointerInput();
    void ReadCurrent();
    void ListenAsReceiver(bool on);
    void StopListeningRelease();
    bool _pause = false;
    bool _moving = true;  // the last pass moved or turned the camera
    bool _receiving = false;
    bool _releaseSubscribed = false;
};

namespace Extensions {
struct Extensions_Camera {
    // Where the camera ray through the viewport point meets the plane.
    static engine::Vec3 ViewportPointToPlanePoint(const engine::Camera* c, engine::Vec2 viewportPoint,
                                                  engine::Vec3 planeNormal, engine::Vec3 planePoint);
};
}  // namespace Extensions

}  // namespace Moonfern::Tools

WW_ENUM(Moonfern::Tools::CameraManned::InputType, {"Pointer", 0}, {"Data", 1})
WW_ENUM(Moonfern::Tools::CameraManned::BoundType, {"Translation", 0}, {"Rotation", 1})
WW_ENUM(Moonfern::Tools::CameraManned::LimitType, {"Transform", 0}, {"Viewport", 1})
