/*
 * Binds the drag of DragScript to a curve. FirstFrame puts the object at `start` and builds the
 * curve; OnDrag then projects the finger onto it, which gives both the point to move to and
 * `ratioPos`. Picking up, putting down and the glide back stay with the base class.
 */
#include "story/drag_line.h"

#include <cmath>

#include "engine/render/camera.h"
#include "story/win_script.h"

using namespace engine;
using engine::ui::PointerEventData;

WW_REGISTER(DragLine, "DragLine", DragScript)

void DragLine::visit(Visitor& v) {
    DragScript::visit(v);
    WW_FIELD(v, start);
    WW_FIELD(v, end);
    WW_FIELD(v, points);
    WW_FIELD(v, samples);
    WW_FIELD(v, minP);
    WW_FIELD(v, maxP);
    WW_FIELD(v, useMargin);
    WW_FIELD(v, margin);
}

void DragLine::FirstFrame() {
    DragScript::FirstFrame();
    Transform* t = transform();
    t->setPosition(Vec3{start.x, start.y, t->position().z});
    // The base took initPos, and placed the strings, before the object was moved to `start`; both
    // are redone here.
    initPos = t->position();
    if (isTrail && !lines.empty()) UpdateIdleLines();
    line.Init(Vec3{start.x, start.y, 0}, Vec3{end.x, end.y, 0}, points, samples);
}

void DragLine::OnDrag(PointerEventData& eventData) {
    // The description compares no pointer id here; another finger then pulled the object
    // along the curve from under the first.
    if (!interractable || !IsDragPointer(eventData)) return;
    Camera* cam = Camera::main();
    if (!cam) return;
    const Vec2 screen = CurrentPointerPosition(eventData);
    const Vec3 w = cam->screenToWorldPoint(Vec3{screen.x, screen.y, 0});
    p = Vec2{w.x, w.y};
    // Also sets ratioPos, so it must come before the sound below, whose pitch reads it.
    const Vec3 c = line.ClosestPoint(Vec3{p.x, p.y, 0}, ratioPos);
    it = Vec2{c.x, c.y};
    PlaySoundType(TypeEvent::Draging, false);
    PlayParticleType(TypeEvent::Draging);
    Transform* t = transform();
    const Vec3 here = t->position();
    const float d = std::hypot(it.x - here.x, it.y - here.y);
    // The distance runs from the object to the curve point, not to the finger: with a margin of
    // 0.75, a point 0.5 away is taken and one 1.2 away is not.
    if (!useMargin || d < margin || samples == 0) {
        t->setPosition(Vec3{it.x, it.y, here.z});
        t->localPosition = {t->localPosition.x, t->localPosition.y, initPos.z};
    }
    if (isTrail) UpdateDragLines();
    if (target) target->Draging(this);
}

void DragLine::PlaySoundType(TypeEvent type, bool) { Interractable::PlaySoundType(type, false); }

void DragLine::BeforeSoundStarts(TypeEvent type, engine::AudioSource& s) {
    // With the defaults 1 and 3, a ratio of 0.5 gives a pitch of 2.
    if (type == TypeEvent::Draging) s.pitch = minP + (maxP - minP) * ratioPos;
}
