/*
 * Does the longer rotation and matrix arithmetic. Angles enter and leave in degrees, quaternions
 * carry the rotation in between, and trs() turns one into the columns of a matrix. Products of
 * quaternions and of matrices apply the right-hand operand first, which is why euler() multiplies
 * in the order it does.
 */
#include "engine/math.h"

namespace engine {

namespace {
constexpr float kDeg = 3.14159265358979323846f / 180.0f;
}

// Uses half angles, as a quaternion stores the sine and cosine of half its rotation: 90 degrees
// about y gives y and w of about 0.707.
Quat Quat::euler(Vec3 d) {
    // q = qy * qx * qz
    float cx = std::cos(d.x * kDeg * 0.5f), sx = std::sin(d.x * kDeg * 0.5f);
    float cy = std::cos(d.y * kDeg * 0.5f), sy = std::sin(d.y * kDeg * 0.5f);
    float cz = std::cos(d.z * kDeg * 0.5f), sz = std::sin(d.z * kDeg * 0.5f);
    Quat qx{sx, 0, 0, cx}, qy{0, sy, 0, cy}, qz{0, 0, sz, cz};
    return qy * qx * qz;
}

Vec3 Quat::eulerAngles() const {
    // Inverse of euler(): rotation matrix R = Ry * Rx * Rz.
    float m21 = 2 * (y * z - w * x);  // -sin(x)
    float sx = -m21;
    // Rounding can push the sine just past 1, where asin gives NaN.
    sx = sx > 1 ? 1 : (sx < -1 ? -1 : sx);
    float ax = std::asin(sx);
    float ay, az;
    if (std::fabs(sx) < 0.9999f) {
        float m20 = 2 * (x * z + w * y), m22 = 1 - 2 * (x * x + y * y);
        float m01 = 2 * (x * y - w * z), m11 = 1 - 2 * (x * x + z * z);
        float m10 = 2 * (x * y + w * z);
        ay = std::atan2(m20, m22);
        az = std::atan2(m10, m11);
        (void)m01;
    } else {
        // With x near plus or minus 90 degrees, y and z turn about the same axis and cannot be
        // told apart, so z becomes 0 and y takes the whole turn. At x = 90, y = 50 with z = 20
        // comes back as y = 30.
        float m02 = 2 * (x * z - w * y), m00 = 1 - 2 * (y * y + z * z);
        ay = std::atan2(-m02, m00);
        az = 0;
    }
    auto wrap = [](float deg) {
        while (deg < 0) deg += 360;
        while (deg >= 360) deg -= 360;
        // A tiny negative angle wraps to just under 360; it is reported as 0.
        if (deg > 359.999f) deg = 0;
        return deg;
    };
    return {wrap(ax / kDeg), wrap(ay / kDeg), wrap(az / kDeg)};
}

Quat Quat::operator*(const Quat& o) const {
    return {w * o.x + x * o.w + y * o.z - z * o.y, w * o.y - x * o.z + y * o.w + z * o.x,
            w * o.z + x * o.y - y * o.x + z * o.w, w * o.w - x * o.x - y * o.y - z * o.z};
}

Vec3 Quat::rotate(Vec3 v) const {
    Vec3 u{x, y, z};
    auto cross = [](Vec3 a, Vec3 b) { return Vec3{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; };
    Vec3 t = cross(u, v) * 2.0f;
    return v + t * w + cross(u, t);
}

Mat4 Mat4::trs(Vec3 t, Quat r, Vec3 s) {
    Mat4 o;
    Vec3 cx = r.rotate({1, 0, 0}) * s.x, cy = r.rotate({0, 1, 0}) * s.y, cz = r.rotate({0, 0, 1}) * s.z;
    o.m[0] = cx.x; o.m[1] = cx.y; o.m[2] = cx.z; o.m[3] = 0;
    o.m[4] = cy.x; o.m[5] = cy.y; o.m[6] = cy.z; o.m[7] = 0;
    o.m[8] = cz.x; o.m[9] = cz.y; o.m[10] = cz.z; o.m[11] = 0;
    o.m[12] = t.x; o.m[13] = t.y; o.m[14] = t.z; o.m[15] = 1;
    return o;
}

Mat4 Mat4::operator*(const Mat4& b) const {
    Mat4 o;
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) {
            float s = 0;
            for (int k = 0; k < 4; ++k) s += m[k * 4 + r] * b.m[c * 4 + k];
            o.m[c * 4 + r] = s;
        }
    return o;
}

Mat4 Mat4::inverse() const {
    // Affine inverse: invert the 3x3 part, then the translation.
    const float a = m[0], b = m[4], c = m[8], d = m[1], e = m[5], f = m[9], g = m[2], h = m[6], i = m[10];
    float A = e * i - f * h, B = -(d * i - f * g), C = d * h - e * g;
    float det = a * A + b * B + c * C;
    Mat4 o;
    // A matrix flattened by a zero scale has no inverse; the result then sends each point to the
    // origin.
    if (std::fabs(det) < 1e-12f) {
        for (float& v : o.m) v = 0;
        o.m[15] = 1;
        return o;
    }
    float inv = 1.0f / det;
    o.m[0] = A * inv; o.m[4] = -(b * i - c * h) * inv; o.m[8] = (b * f - c * e) * inv;
    o.m[1] = B * inv; o.m[5] = (a * i - c * g) * inv; o.m[9] = -(a * f - c * d) * inv;
    o.m[2] = C * inv; o.m[6] = -(a * h - b * g) * inv; o.m[10] = (a * e - b * d) * inv;
    o.m[3] = o.m[7] = o.m[11] = 0;
    Vec3 t{m[12], m[13], m[14]};
    // The offset is undone in the inverted frame: scale 2 and offset 10 become scale 0.5 and
    // offset -5, so 14 maps back to 2.
    Vec3 it = o.vector(t);
    o.m[12] = -it.x; o.m[13] = -it.y; o.m[14] = -it.z; o.m[15] = 1;
    return o;
}

}  // namespace engine
