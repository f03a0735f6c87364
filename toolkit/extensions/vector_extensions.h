/*
 * Stateless static helpers that compare vectors and numbers within a tolerance, measure and turn
 * angles, pick random vectors and pull out or replace components. Arguments come by value, so the
 * caller's vector stays as it was and the result must be stored.
 */
#pragma once
// Small vector and number helpers of the toolkit.
#include "engine/math.h"

namespace Moonfern::Tools::Extensions {

class Extensions_Vector2 {
public:
    static bool Approximate(engine::Vec2 v1, engine::Vec2 v2, float epsilon);
    // Counter-clockwise by `angle` degrees.
    static engine::Vec2 Rotate(engine::Vec2 v, float angle);
    static float LocalAngle(engine::Vec2 v);     // degrees
    static float LocalAngleRad(engine::Vec2 v);  // radians
    static engine::Vec2 RandomRange(engine::Vec2 v1, engine::Vec2 v2);
};

class Extensions_Vector3 {
public:
    static bool Approximate(engine::Vec3 v1, engine::Vec3 v2, float epsilon);
    static engine::Vec3 RandomRange(engine::Vec3 v1, engine::Vec3 v2);
    static engine::Vec2 xy(engine::Vec3 v) { return {v.x, v.y}; }
    static engine::Vec2 xz(engine::Vec3 v) { return {v.x, v.z}; }
    // Keeps v.z: (1, 2, 3) with x = 8 and y = 9 gives (8, 9, 3).
    static engine::Vec3 xy(engine::Vec3 v, float x, float y) { return {x, y, v.z}; }
    static engine::Vec3 xz(engine::Vec3 v, float x, float z) { return {x, v.y, z}; }
    static engine::Vec3 xyz(engine::Vec3, float x, float y, float z) { return {x, y, z}; }
};

class Extensions_Float {
public:
    static bool NearlyEquals(float value1, float value2, float diff);
};

}  // namespace Moonfern::Tools::Extensions
