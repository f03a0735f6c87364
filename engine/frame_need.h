#pragma once
// When the frame loop next has to run a frame: now, after some real seconds, or only when a
// device event comes. The window loop sleeps in between; a headless run never does.
#include <algorithm>
#include <limits>

namespace engine {

struct FrameNeed {
    // Real seconds from now, between two frames; 0: the next frame, infinity: nothing but
    // an event.
    double in = std::numeric_limits<double>::infinity();

    static FrameNeed now() { return {0.0}; }
    static FrameNeed after(double seconds) { return {std::max(0.0, seconds)}; }
    static FrameNeed onEvent() { return {}; }
    // A wait on scaled time: a stopped clock never ends it.
    static FrameNeed afterScaled(double seconds, double timeScale) {
        return timeScale > 0 ? after(seconds / timeScale) : onEvent();
    }

    bool isNow() const { return in <= 0; }
    bool onEventOnly() const { return in == std::numeric_limits<double>::infinity(); }
    // The earlier of the two.
    FrameNeed operator|(FrameNeed o) const { return {std::min(in, o.in)}; }
    FrameNeed& operator|=(FrameNeed o) { return *this = *this | o; }
    bool operator==(const FrameNeed&) const = default;
};

}  // namespace engine
