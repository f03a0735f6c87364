/*
 * Plays one clip on its object by advancing a clock, writing the pose for that time and then
 * sending the events passed on the way. While enabled the component sits in anim_loop, which calls
 * Update(); that in turn calls Sample() to apply the pose. eventsFrom follows the clock, so each
 * event window begins where the last one ended.
 */
#include "engine/anim/animation.h"

#include <cmath>

#include "engine/anim/anim_loop.h"
#include "engine/anim/animation_event.h"
#include "engine/anim/pose.h"
#include "engine/log.h"

namespace engine {

WW_REGISTER(Animation, "Engine.Animation", Component)

struct Animation::Runtime {
    anim::Binder binder;
    anim::Pose pose;
    double eventsFrom = 0;
    bool dirty = false;  // the time was set; write it at the next step
    AnimationClip* boundClip = nullptr;
};

Animation::Animation() : rt_(std::make_unique<Runtime>()) {}
Animation::~Animation() { anim_loop::remove(this); }

void Animation::visit(Visitor& v) {
    WW_FIELD(v, clip);
    WW_FIELD(v, playAutomatically);
    WW_FIELD(v, speed);
}

void Animation::onEnable() {
    anim_loop::add(this);
    // playing_ survives a disable, so a clip interrupted midway resumes at its old time instead of
    // restarting.
    if (playAutomatically && clip && !playing_) Play();
}

void Animation::onDisable() { anim_loop::remove(this); }

float Animation::length() const {
    AnimationClip* c = clip.get();
    return c ? c->duration() : 0.f;
}

void Animation::Play() {
    AnimationClip* c = clip.get();
    if (!c) {
        log::warning("Animation on '" + (gameObject() ? gameObject()->path() : name()) + "': no clip to play");
        return;
    }
    c->prepare();
    if (playing_) return;
    playing_ = true;
    time_ = 0;
    // Just below 0, so an event keyed at exactly 0 lies inside the first window.
    rt_->eventsFrom = -1e-6;
    rt_->dirty = true;
}

void Animation::Stop() {
    playing_ = false;
    time_ = 0;
    rt_->eventsFrom = 0;
}

void Animation::setTime(float seconds) {
    time_ = seconds;
    rt_->eventsFrom = seconds;  // a jump fires no events on the way
    rt_->dirty = true;
}

void Animation::Sample() {
    AnimationClip* c = clip.get();
    if (!c || !gameObject()) return;
    if (rt_->boundClip != c) rt_->binder.clear(), rt_->boundClip = c;
    rt_->pose.clear();
    anim::sampleClip(*c, anim::clipTime(time_, c->duration(), c->loop), rt_->pose);
    anim::apply(*gameObject(), rt_->binder, rt_->pose);
    rt_->dirty = false;
}

void Animation::Update(float dt) {
    AnimationClip* c = clip.get();
    if (!playing_ || !c || !gameObject() || !(dt >= 0)) return;
    double len = c->duration();
    double now = double(time_) + double(dt) * speed;
    std::vector<const AnimationClipEvent*> found;
    // Takes the end time before it is wrapped or clamped, so the window covers the whole step.
    anim::collectEvents(*c, rt_->eventsFrom, now, c->loop, found);
    bool ended = false;
    if (c->loop) {
        now = anim::clipTime(now, float(len), true);
    } else if (now >= len || now <= 0) {
        // Only the end in the direction of play stops the clip: at speed 1, length 2, time 1.95
        // and dt 0.1, now is 2.05, which ends it and is clamped to 2.
        ended = speed >= 0 ? now >= len : now <= 0;
        now = std::clamp(now, 0.0, len);
    }
    time_ = float(now);
    rt_->eventsFrom = now;
    Sample();
    if (ended) playing_ = false;
    std::vector<std::pair<std::string, AnimationEventArg>> events;
    for (auto* e : found) {
        AnimationEventArg arg;
        if (e->argumentFor(this, {}, arg)) events.push_back({e->function, arg});
    }
    // A handler may destroy this component or its object; the tokens outlive both and are checked
    // before each send.
    auto self = token();
    GameObject* go = gameObject();
    auto goToken = go->token();
    for (auto& [fn, arg] : events) {
        if (!self->object || !goToken->object) break;
        animation_events::send(*go, fn, arg);
    }
}

}  // namespace engine
