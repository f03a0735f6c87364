/*
 * Moves a camera rig after the child's input, keeping a yaw and pitch and a pan offset that each
 * lateUpdate pass turns into a wanted pose. A pass reads the pointer or the received axis, adds it
 * through SetValues, limits the result with the target's Delimitor, and eases the transform
 * towards it. The limited values are stored back and sent to the receivers, so the next pass and
 * the listeners start from what was allowed. The rig is both an input giver and an input receiver,
 * and registers for each role separately.
 */
#include "toolkit/camera/camera_manned.h"

#include <algorithm>
#include <cmath>

#include "engine/render/renderer.h"
#include "engine/time.h"
#include "toolkit/touch/touch_event_manager.h"

namespace Moonfern::Tools {

WW_REGISTER(CameraManned, "Moonfern.Tools.CameraManned", StateAble)

using engine::Quat;
using engine::Vec2;
using engine::Vec3;

namespace {
// A handle rather than a plain pointer, so MainCamera() does not hand out a destroyed rig.
engine::Ref<CameraManned> g_main;

float dot(Quat a, Quat b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }

// Turns along the shorter arc: q and -q are the same rotation, so b is negated when the dot
// product is negative. At 60 degrees between a and b and t = 0.5, both weights are 0.5 / 0.866 =
// 0.577.
Quat slerp(Quat a, Quat b, float t) {
    t = std::clamp(t, 0.f, 1.f);
    float d = dot(a, b);
    if (d < 0) {
        b = {-b.x, -b.y, -b.z, -b.w};
        d = -d;
    }
    float wa = 1 - t, wb = t;
    // For nearly equal rotations sin(th) approaches 0 and the division would fail, so the plain
    // linear weights stay; the normalising below makes up for their error.
    if (d < 0.9995f) {
        const float th = std::acos(d), s = std::sin(th);
        wa = std::sin((1 - t) * th) / s;
        wb = std::sin(t * th) / s;
    }
    Quat q{a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb, a.w * wa + b.w * wb};
    const float n = std::sqrt(dot(q, q));
    return n > 0 ? Quat{q.x / n, q.y / n, q.z / n, q.w / n} : b;
}
}  // namespace

void CameraManned::Tuple::visit(engine::Visitor& v) {
    WW_FIELD(v, target);
    WW_FIELD(v, delimitor);
}

void CameraManned::visit(engine::Visitor& v) {
    StateAble::visit(v);
    WW_FIELD(v, mainCamera);
    WW_FIELD(v, selectedIndex);
    WW_FIELD(v, targets);
    WW_FIELD(v, distance);
    WW_FIELD(v, sensibility);
    WW_FIELD(v, boundBy);
    WW_FIELD(v, limitBy);
    WW_FIELD(v, inputType);
    WW_FIELD(v, targetToReceiveFrom);
    WW_FIELD(v, inputGiverType);
    WW_FIELD(v, useTranslation);
    WW_FIELD(v, speedTranslation);
    WW_FIELD(v, speedDistanceTranslation);
    WW_FIELD(v, reverseAxisTranslation);
    WW_FIELD(v, useRotation);
    WW_FIELD(v, speedRotation);
    WW_FIELD(v, speedDistanceRotation);
    WW_FIELD(v, reverseAxisRotation);
}

CameraManned* CameraManned::MainCamera() { return g_main.get(); }
void CameraManned::MainCamera(CameraManned* rig) { g_main = engine::Ref<CameraManned>(rig); }

void CameraManned::start() {
    if (!mainCamera) mainCamera = engine::Ref<engine::Camera>(engine::Camera::main());
    MainCamera(this);
    // Without this the first lateUpdate would take a starting index other than 0 for a change of
    // target and clear the pan offset.
    lastSelected = selectedIndex;
    StateAble::start();
    InputExtensions::Initialize(static_cast<InputGiver*>(this));
}

void CameraManned::onDestroy() {
    // The release handler captures this rig, so it has to be gone before the rig is.
    StopListeningRelease();
    ListenAsReceiver(false);
    InputExtensions::Remove(static_cast<InputGiver*>(this));
    StateAble::onDestroy();
}

// Takes yaw and pitch from the present pose, so the rig goes on from where it looks instead of
// jumping. Setting lastInput to the pointer's position makes the next difference start from zero.
void CameraManned::ReadCurrent() {
    const Vec3 e = transform()->rotation().eulerAngles();
    rotationValues = {Delimitor::ClampAngle(e.y), Delimitor::ClampAngle(e.x)};
    lastInput = TouchEventManager::GetInputPosition(0);
}

void CameraManned::OnStateEnable(const std::string& oldState) {
    StateAble::OnStateEnable(oldState);
    ReadCurrent();
    translationValues = transform()->position().xy();
}

void CameraManned::Focus(engine::Transform* target) {
    if (!target || boundBy != BoundType::Translation) return;
    // Shifts the offset by the way still to go: a settled rig at x = 2 with offset 2, asked to
    // focus x = 5, gets offset 2 + 3 = 5, and lateUpdate then eases it there.
    translationValues = translationValues + (target->position() - transform()->position()).xy();
    lastInput = TouchEventManager::GetInputPosition(0);
}

void CameraManned::Register(InputReceiver* r) {
    // Listening to a giver of its own name must not feed the rig its own values back.
    if (r == static_cast<InputReceiver*>(this)) return;
    if (r && std::find(receivers.begin(), receivers.end(), r) == receivers.end()) receivers.push_back(r);
}

void CameraManned::Unregister(InputReceiver* r) { std::erase(receivers, r); }

void CameraManned::UpdateReceivers(Vec3 input) {
    // Loops over a copy, because a receiver may register or unregister during the call and change
    // the list.
    for (InputReceiver* r : std::vector<InputReceiver*>(receivers)) r->InputAxis(input);
}

void CameraManned::ListenAsReceiver(bool on) {
    // lateUpdate calls this on each pass; the flag lets only a real change of role through to
    // InputExtensions.
    if (on == _receiving) return;
    _receiving = on;
    if (on)
        InputExtensions::Initialize(static_cast<InputReceiver*>(this));
    else
        InputExtensions::Remove(static_cast<InputReceiver*>(this));
}

void CameraManned::StopListeningRelease() {
    if (!_releaseSubscribed) return;
    _releaseSubscribed = false;
    if (auto* m = TouchEventManager::Instance()) m->OnRelease.Remove(this);
}

Vec3 CameraManned::PointerInput() {
    auto* m = TouchEventManager::Instance();
    // Once the drag is taken over it goes on until the release handler clears controlled, even in
    // frames where no drag is reported.
    if (!m || !(m->IsInputDrag() || controlled)) return {};
    const Vec3 now = TouchEventManager::GetInputPosition(0);
    if (!controlled) {
        controlled = true;
        // The first frame of a drag yields no movement, whatever distance the pointer covered
        // before.
        lastInput = now;
        // The drag belongs to the camera now: pressed pieces let go.
        m->ReleaseAll();
        // Subscribed after ReleaseAll, so that releases raised by that call cannot end the drag
        // that has just begun.
        _releaseSubscribed = true;
        m->OnRelease.Add(this, [this](PointerData&) {
            controlled = false;
            StopListeningRelease();
        }, this);
    }
    const Vec3 input = lastInput - now;
    lastInput = now;
    return input;
}

void CameraManned::SetValues(Vec3 input) {
    const float dt = static_cast<float>(engine::Time::deltaTime);
    if (boundBy == BoundType::Rotation) {
        // With sensibility 1, distance 5 and a frame of 0.02 s, k is 0.1. A pointer moved right by
        // 10 gives input.x = -10, which turns the yaw by -1 degree.
        const float k = sensibility * (speedDistanceRotation ? distance : 1.f) * dt * (reverseAxisRotation ? -1.f : 1.f);
        rotationValues.x += input.x * k;
        rotationValues.y -= input.y * k;
    } else {
        const float k = sensibility * (speedDistanceTranslation ? distance : 1.f) * dt * (reverseAxisTranslation ? -1.f : 1.f);
        translationValues = translationValues - input.xy() * k;
    }
}

void CameraManned::lateUpdate() {
    if (_pause || targets.empty()) return;
    selectedIndex = std::clamp(selectedIndex, 0, static_cast<int>(targets.size()) - 1);
    if (selectedIndex != lastSelected) {
        // A new target keeps the present view direction but starts with no pan offset, since the
        // old offset was measured from the old target.
        ReadCurrent();
        translationValues = {0, 0};
        lastSelected = selectedIndex;
    }
    engine::Transform* target = targets[selectedIndex].target.get();
    if (!target) {
        // Tells frameNeed that nothing is closing in, so no further frames are asked for while the
        // target is gone.
        _moving = false;
        return;
    }
    Delimitor* delimitor = targets[selectedIndex].delimitor.get();
    const float dt = static_cast<float>(engine::Time::deltaTime);

    if (reset) {
        rotationValues = {0, 0};
        translationValues = {0, 0};
    }

    Vec3 input{};
    if (inputType == InputType::Data) {
        ListenAsReceiver(true);
        input = inputAxis;
    } else {
        ListenAsReceiver(false);
        input = PointerInput();
    }
    SetValues(input);

    Vec3 wanted = transform()->position();
    bool turning = false;
    if (useRotation) {
        Quat rot = Quat::euler({rotationValues.y, rotationValues.x, 0});
        if (delimitor) {
            rot = delimitor->Limit(rot);
            const Vec3 e = rot.eulerAngles();
            // The limited angles are kept, or dragging past a limit would pile up an excess that
            // had to be dragged back before the camera turned again.
            rotationValues = {Delimitor::ClampAngle(e.y), Delimitor::ClampAngle(e.x)};
        }
        if (boundBy == BoundType::Rotation) {
            // Orbits from the full wanted rotation, not the eased one; the position gets its own
            // easing below.
            wanted = target->position() + rot.rotate({0, 0, -distance});
            UpdateReceivers({rotationValues.x, rotationValues.y, 0});
        }
        const Quat was = transform()->rotation();
        transform()->setRotation(slerp(was, rot, speedRotation * dt));
        const Quat now = transform()->rotation();
        turning = std::fabs(now.x - was.x) + std::fabs(now.y - was.y) + std::fabs(now.z - was.z) + std::fabs(now.w - was.w) > 1e-6f;
    }
    if (boundBy == BoundType::Translation) {
        if (useTranslation) {
            if (delimitor) {
                if (limitBy == LimitType::Transform) {
                    translationValues = delimitor->Limit(translationValues);
                } else if (engine::Camera* cam = mainCamera.get()) {
                    using Ext = Extensions::Extensions_Camera;
                    // The opposite corners of the view, cast onto the target's z plane, give the
                    // size of what the camera sees there. With offset (3, 1) and a view of 8 by 4
                    // the rectangle starts at (-1, -1); if the limit moves it to x = -2, the
                    // offset becomes 2.
                    const Vec3 p0 = Ext::ViewportPointToPlanePoint(cam, {0, 0}, {0, 0, 1}, target->position());
                    const Vec3 p1 = Ext::ViewportPointToPlanePoint(cam, {1, 1}, {0, 0, 1}, target->position());
                    const float w = std::fabs(p1.x - p0.x), h = std::fabs(p1.y - p0.y);
                    engine::Rect seen{translationValues.x - w * 0.5f, translationValues.y - h * 0.5f, w, h};
                    seen = delimitor->Limit(seen);
                    translationValues = {seen.x + w * 0.5f, seen.y + h * 0.5f};
                }
            }
            UpdateReceivers({translationValues.x, translationValues.y, 0});
            wanted = target->position() + Vec3{translationValues.x, translationValues.y, -distance};
        } else {
            wanted = target->position() + Vec3{0, 0, -distance};
        }
    }
    // At speed 20 a frame of 0.02 s covers 0.4 of the gap. From 0.05 s on the factor is held at 1,
    // so a slow frame lands on the goal instead of overshooting.
    const float f = std::clamp(speedTranslation * dt, 0.f, 1.f);
    const Vec3 pos = transform()->position();
    transform()->setPosition(pos + (wanted - pos) * f);
    _moving = turning || (wanted - pos).length() > 1e-4f;
}

namespace Extensions {
Vec3 Extensions_Camera::ViewportPointToPlanePoint(const engine::Camera* c, Vec2 vp, Vec3 n, Vec3 planePoint) {
    const Vec3 origin = c->screenToWorldPoint({vp.x * engine::render::screenWidth(), vp.y * engine::render::screenHeight(), 0});
    // The engine's cameras look along +z whatever their rotation.
    const Vec3 dir{0, 0, 1};
    const float along = dir.x * n.x + dir.y * n.y + dir.z * n.z;
    if (along == 0) return origin;  // the ray runs inside the plane's direction: no crossing
    const Vec3 d = planePoint - origin;
    // From an origin at z = -10 to a plane at z = 0 with normal (0, 0, 1), t is 10 / 1. A plane
    // behind the origin gives a negative t and still a point.
    const float t = (d.x * n.x + d.y * n.y + d.z * n.z) / along;
    return origin + dir * t;
}
}  // namespace Extensions

}  // namespace Moonfern::Tools
