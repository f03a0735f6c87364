/*
 * Holds geometry and colour as plain values whose operators return new values and leave their
 * operands unchanged. A quaternion rotates vectors, and a matrix built by trs() from position,
 * rotation and scale maps points or directions. Quaternions are not normalised here, so callers
 * must supply unit ones where rotate(), inverse() and trs() rely on them.
 */
#pragma once
// Small value types: vectors, quaternions, colours, rectangles, 4x4 matrices.
#include <cmath>

namespace engine {

struct Vec2 {
    float x = 0, y = 0;
    constexpr Vec2() = default;
    constexpr Vec2(float x_, float y_) : x(x_), y(y_) {}
    constexpr Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
    constexpr Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
    constexpr Vec2 operator*(float s) const { return {x * s, y * s}; }
    constexpr bool operator==(const Vec2&) const = default;
    float length() const { return std::sqrt(x * x + y * y); }
};

struct Vec3 {
    float x = 0, y = 0, z = 0;
    constexpr Vec3() = default;
    constexpr Vec3(float x_, float y_, float z_ = 0) : x(x_), y(y_), z(z_) {}
    // Not explicit, so a Vec2 can be passed where a Vec3 is expected; z becomes 0.
    constexpr Vec3(Vec2 v) : x(v.x), y(v.y), z(0) {}
    constexpr Vec3 operator+(Vec3 o) const { return {x + o.x, y + o.y, z + o.z}; }
    constexpr Vec3 operator-(Vec3 o) const { return {x - o.x, y - o.y, z - o.z}; }
    constexpr Vec3 operator*(float s) const { return {x * s, y * s, z * s}; }
    constexpr Vec3 scaled(Vec3 o) const { return {x * o.x, y * o.y, z * o.z}; }
    constexpr bool operator==(const Vec3&) const = default;
    constexpr Vec2 xy() const { return {x, y}; }
    float length() const { return std::sqrt(x * x + y * y + z * z); }
    static constexpr Vec3 one() { return {1, 1, 1}; }
};

struct Quat {
    float x = 0, y = 0, z = 0, w = 1;
    static Quat identity() { return {}; }
    // Euler angles in degrees, applied z, then x, then y (the usual game-engine order).
    static Quat euler(Vec3 degrees);
    Vec3 eulerAngles() const;
    Quat operator*(const Quat& o) const;
    Vec3 rotate(Vec3 v) const;
    // This is the conjugate, which equals the inverse only for a quaternion of length 1.
    Quat inverse() const { return {-x, -y, -z, w}; }
    bool operator==(const Quat&) const = default;
};

struct Color {
    float r = 1, g = 1, b = 1, a = 1;
    constexpr bool operator==(const Color&) const = default;
    static constexpr Color white() { return {1, 1, 1, 1}; }
    static constexpr Color black() { return {0, 0, 0, 1}; }
    static constexpr Color clear() { return {0, 0, 0, 0}; }
};

struct Rect {
    float x = 0, y = 0, w = 0, h = 0;  // x, y: bottom-left corner
    // All four edges count as inside, so a point on a shared border is in both rectangles; a
    // negative width or height contains nothing.
    bool contains(Vec2 p) const { return p.x >= x && p.x <= x + w && p.y >= y && p.y <= y + h; }
    bool operator==(const Rect&) const = default;
};

// Column-major affine 4x4 matrix, only as much as transforms need.
struct Mat4 {
    // Row r, column c is m[c * 4 + r], and the translation sits in m[12] to m[14]. The default is
    // the identity.
    float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    static Mat4 trs(Vec3 t, Quat r, Vec3 s);
    Mat4 operator*(const Mat4& o) const;
    // Inline: curve and hit-test loops map thousands of points a frame.
    Vec3 point(Vec3 p) const {
        return {m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12], m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13],
                m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14]};
    }
    // For directions and offsets: the translation is left out, so moving the frame does not change
    // them.
    Vec3 vector(Vec3 v) const {
        return {m[0] * v.x + m[4] * v.y + m[8] * v.z, m[1] * v.x + m[5] * v.y + m[9] * v.z,
                m[2] * v.x + m[6] * v.y + m[10] * v.z};
    }
    Mat4 inverse() const;
};

// NaN fails both comparisons and is returned unchanged.
inline float clamp01(float v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }
// t is not clamped, so values outside 0..1 extrapolate: lerp(10, 20, 1.5f) gives 25.
inline float lerp(float a, float b, float t) { return a + (b - a) * t; }

}  // namespace engine
