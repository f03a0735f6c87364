/*
 * Watches the distance to a list of objects and plays the enter or exit reaction when one crosses
 * the limit. isOut holds one flag per watched object, so a reaction comes on the crossing and not
 * on every frame. frameNeed makes the same comparison without changing anything and asks for a
 * frame only when a flag no longer matches.
 */
#include "story/target_enter.h"

#include <cmath>

using namespace engine;

WW_REGISTER(TargetEnter, "TargetEnter", Interractable)

void TargetEnter::visit(Visitor& v) {
    Interractable::visit(v);
    WW_FIELD(v, distances);
    WW_FIELD(v, targ);
    WW_FIELD(v, onEnter);
    WW_FIELD(v, onExit);
}

void TargetEnter::Init() {
    if (!source) {
        auto* s = getComponent<AudioSource>();
        if (!s) {
            s = gameObject()->addComponent<AudioSource>();
            s->playOnAwake = false;
            s->spatialBlend = 0;
        }
        source = s;
    }
    // Everything starts out, so a watched object already in range enters on the first frame.
    isOut.assign(targ.size(), true);
    init = true;
}

void TargetEnter::DoEnter() {
    PlayAnimation(onEnter);
    PlaySoundType(TypeEvent::OnEnter, false);
}

void TargetEnter::DoExit() {
    PlayAnimation(onExit);
    PlaySoundType(TypeEvent::OnExit, false);
}

engine::FrameNeed TargetEnter::frameNeed() const {
    if (!init || isOut.size() != targ.size()) return engine::FrameNeed::now();
    const Vec3 here = transform()->position();
    for (std::size_t i = 0; i < targ.size(); ++i) {
        const GameObject* watched = targ[i].item.get();
        if (!watched) continue;
        const Vec3 there = watched->transform()->position();
        // Keep this test in step with update: if they differed, a crossing could go unseen or
        // frames be requested without end.
        if ((std::hypot(there.x - here.x, there.y - here.y) > distances) != bool(isOut[i])) return engine::FrameNeed::now();
    }
    return engine::FrameNeed::onEvent();
}

void TargetEnter::update() {
    if (!init || isOut.size() != targ.size()) Init();
    Vec3 here = transform()->position();
    for (std::size_t i = 0; i < targ.size(); ++i) {
        GameObject* watched = targ[i].item.get();
        if (!watched) continue;
        Vec3 there = watched->transform()->position();
        // Depth is ignored. An object exactly at the limit counts as inside: with distances at 2,
        // an offset of (2, 0) is in.
        float d = std::hypot(there.x - here.x, there.y - here.y);
        if (d > distances) {
            if (!isOut[i]) {
                DoExit();
                isOut[i] = true;
            }
        } else if (isOut[i]) {
            DoEnter();
            isOut[i] = false;
        }
    }
}
