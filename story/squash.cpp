/*
 * Computes a decaying bounce in scale and applies it frame by frame from a coroutine. GetSquash is
 * the shared step: it reads the clock in SquashData, returns the scale and advances the clock.
 * Squash repeats the bounce until stopped, while SquashClick plays it once for a click and then
 * restores the scale it found.
 */
#include "story/squash.h"

#include <cmath>
#include <numbers>

#include "engine/time.h"

using namespace engine;

WW_REGISTER(Squash, "Squash", engine::Component)
WW_REGISTER(SquashClick, "SquashClick", Squash)

void Squash::SquashData::visit(Visitor& v) {
    // A list of bools has no element references to hand out, so it is walked here.
    const std::size_t n = v.beginList("axis", axis.size());
    // The visitor's count may differ from the current size, so the list is resized before its
    // elements are touched.
    axis.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        bool b = axis[i];
        visitField(v, nullptr, b);
        axis[i] = b;
    }
    v.endList();
    WW_FIELD(v, frequency);
    WW_FIELD(v, bounciness);
    WW_FIELD(v, variation);
    WW_FIELD(v, time);
    WW_FIELD(v, initScale);
    WW_FIELD(v, currentState);
}

void Squash::visit(Visitor& v) {
    Component::visit(v);
    WW_FIELD(v, data);
    WW_FIELD(v, stop);
}

Vec3 Squash::GetSquash(SquashData& d) {
    // The clock wraps here, which makes the bounce repeat for a caller that keeps calling.
    if (d.frequency <= d.time) d.time = 0;
    // No decay time means no bounce: exp(-0/0) would be NaN at the start of one.
    float k = 0;
    if (d.bounciness != 0)
        k = std::cos(d.frequency * std::numbers::pi_v<float> * d.time) * std::exp(-d.time / d.bounciness);
    const Vec3 s = d.initScale;
    const bool ax = d.axis.size() > 0 && d.axis[0];
    const bool ay = d.axis.size() > 1 && d.axis[1];
    Vec3 r{0, 0, 0};
    if (ax) {
        // The swing is around the resting scale, by its difference from variation. With a rest of
        // 1 and a variation of 0.8, k = 1 gives x = 1.2 and y = 1 / 1.2, about 0.83, so the area
        // stays 1.
        const float x = s.x + k * (s.x - d.variation.x);
        // A bounce through zero width would make the height infinite: keep it at rest there.
        const float y = ay && x != 0 ? s.x * s.y / x : s.y;
        r = {x, y, s.z};
    } else if (ay) {
        r = {s.x, s.y + k * (s.y - d.variation.y), s.z};
    }
    d.time += Time::deltaTime;
    d.currentState = r;
    return r;
}

void Squash::start() {
    data.initScale = transform()->localScale;
    startCoroutine(Bouncing());
}

Routine Squash::Bouncing() {
    for (;;) {
        if (!stop) transform()->localScale = GetSquash(data);
        else data.time = 0;
        co_await NextFrame{};
    }
}

bool Squash::OnAnimationEvent(const std::string& function, const AnimationEventArg&) {
    if (function == "Stop") Stop();
    else if (function == "Resume") Resume();
    else return false;
    return true;
}

void SquashClick::visit(Visitor& v) {
    Squash::visit(v);
    WW_FIELD(v, click);
}

// Squash::start is not called, as its endless bounce would write the same scale.
void SquashClick::start() { startCoroutine(Clicking()); }

Routine SquashClick::Clicking() {
    for (;;) {
        while (!click || stop) co_await NextFrame{};
        data.initScale = transform()->localScale;
        // Testing the clock before the call ends the bounce before GetSquash can wrap it to 0.
        while (data.frequency > data.time && !stop) {
            transform()->localScale = GetSquash(data);
            co_await NextFrame{};
        }
        // Cleared only now, so clicks made during a bounce merge into it. A click made while
        // stopped waits for Resume.
        click = false;
        transform()->localScale = data.initScale;
        data.time = 0;
    }
}

bool SquashClick::OnAnimationEvent(const std::string& function, const AnimationEventArg& arg) {
    if (function == "Click") {
        Click();
        return true;
    }
    return Squash::OnAnimationEvent(function, arg);
}
