/*
 * Holds a clip's data fields and answers questions about them: how long it plays, whether it
 * changes anything over time, which sprite a track shows and whether the content is well formed.
 * Nothing here advances time; the caller of spriteAt() passes it in.
 */
#include "engine/anim/animation_clip.h"

#include <algorithm>

#include "engine/log.h"
#include "engine/render/sprite.h"

namespace engine {

WW_REGISTER(AnimationClip, "Engine.AnimationClip", ScriptableObject)

void ClipCurve::visit(Visitor& v) {
    WW_FIELD(v, path);
    WW_FIELD(v, property);
    WW_FIELD(v, curve);
}

void SpriteKey::visit(Visitor& v) {
    WW_FIELD(v, time);
    WW_FIELD(v, sprite);
}

void SpriteTrack::visit(Visitor& v) {
    WW_FIELD(v, path);
    WW_FIELD(v, target);
    WW_FIELD(v, keys);
}

void AnimationClipEvent::visit(Visitor& v) {
    WW_FIELD(v, time);
    visitOperation(v);
}

void AnimationClip::visit(Visitor& v) {
    WW_FIELD(v, length);
    WW_FIELD(v, loop);
    WW_FIELD(v, curves);
    WW_FIELD(v, sprites);
    WW_FIELD(v, events);
}

// Equal key values are not enough: a non-zero tangent also counts as movement, since the curve can
// swing between its keys. A clip with no content is still.
bool AnimationClip::isStill() const {
    if (!events.empty()) return false;
    for (auto& c : curves)
        for (auto& k : c.curve.keys)
            if (k.value != c.curve.keys.front().value || k.inTangent != 0 || k.outTangent != 0) return false;
    for (auto& s : sprites)
        for (auto& k : s.keys)
            if (k.sprite.get() != s.keys.front().sprite.get()) return false;
    return true;
}

float AnimationClip::duration() const {
    if (length > 0) return length;
    float end = 0;
    // Curve keys are taken to be in time order, so only the last is read; sprite keys and events
    // are scanned in full.
    for (auto& c : curves)
        if (!c.curve.keys.empty()) end = std::max(end, c.curve.keys.back().time);
    for (auto& s : sprites)
        for (auto& k : s.keys) end = std::max(end, k.time);
    for (auto& e : events) end = std::max(end, e.time);
    // A one-frame pose still takes a frame, so normalised times stay finite.
    return end > 0 ? end : 1.f / 60.f;
}

// The latest key at or before time wins: with keys at 0, 0.5 and 1, time 0.7 gives the 0.5 key.
// Before the first key the first is shown, on equal times the later entry wins, and an empty track
// gives null.
Sprite* AnimationClip::spriteAt(const SpriteTrack& track, float time) {
    const SpriteKey* best = nullptr;
    for (auto& k : track.keys) {
        if (!best) best = &k;
        if (k.time <= time && k.time >= best->time) best = &k;
    }
    return best ? best->sprite.get() : nullptr;
}

void AnimationClip::prepare() const {
    if (prepared_) return;
    // Set before the checks, so a faulty clip is reported once and not on every Play(). Problems
    // are only logged.
    prepared_ = true;
    std::string file = (resourcePath.empty() ? name() : resourcePath) + ".json";
    auto bad = [&](const std::string& path, const std::string& what) { log::error(file + ": /fields" + path + ": " + what); };
    if (length < 0) bad("/length", "a clip cannot be shorter than 0 seconds");
    for (std::size_t i = 0; i < curves.size(); ++i)
        if (curves[i].curve.keys.empty()) bad("/curves/" + std::to_string(i) + "/curve", "a curve needs at least one key");
    for (std::size_t i = 0; i < sprites.size(); ++i)
        if (sprites[i].keys.empty()) bad("/sprites/" + std::to_string(i) + "/keys", "a sprite track needs at least one key");
    for (std::size_t i = 0; i < events.size(); ++i) {
        if (events[i].function.empty()) bad("/events/" + std::to_string(i) + "/function", "an event needs a function name");
        if (events[i].argument == CallArgument::Dynamic)
            bad("/events/" + std::to_string(i) + "/argument", "a clip event carries no value to hand over");
        // With length 0 there is no upper bound to break, because duration() stretches to the last
        // event.
        if (events[i].time < 0 || (length > 0 && events[i].time > length))
            bad("/events/" + std::to_string(i) + "/time", "the event lies outside the clip (0 to " + std::to_string(duration()) + " s)");
    }
}

}  // namespace engine
