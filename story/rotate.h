#pragma once
// The idle wobble: a decaying swing about the resting z angle that starts again, on the
// other side, once a swing has lasted `frequency` seconds.
#include "engine/math.h"
#include "engine/reflect.h"

class Rotate {
public:
    struct RotateData {
        bool switchAxes = true;
        float frequency = 4;
        float bounciness = 2;
        float amplitude = 180;  // degrees
        float time = 0;         // seconds into the current swing
        engine::Vec3 initScale{0, 0, 0};     // the resting Euler angles
        engine::Vec3 currentState{0, 0, 0};  // the last angles computed
        void visit(engine::Visitor& v);
    };

    // The next wobble angles; advances `d.time` by the frame time.
    static engine::Vec3 GetRotate(RotateData& d);

    Rotate() = delete;
};

using RotateData = Rotate::RotateData;
