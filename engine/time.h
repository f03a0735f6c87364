#pragma once
// Game time: scaled and real time, their deltas, the time scale and the fixed step.

namespace engine {

struct Time {
    static double time;              // scaled seconds since start
    static double unscaledTime;      // real seconds since start
    static float deltaTime;          // scaled delta of this frame
    static float unscaledDeltaTime;  // real delta of this frame
    static float timeScale;
    static float fixedDeltaTime;     // 0.02 by default
    static double fixedTime;         // scaled time of the last fixed step
    static long long frameCount;
    static bool inFixedStep;
    static void reset();
};

}  // namespace engine
