#pragma once
// The curve a DragLine follows (Tools::Line): a Bézier curve through a start, an end and
// control points, sampled once into a polyline, with the closest point to a finger and
// the point at a ratio of its length. ScaledDownEquation is one 2D segment of it and its
// straight line.
#include <cstdint>
#include <vector>

#include "engine/math.h"

// A 2D segment seg1–seg2 and the line through it.
class ScaledDownEquation {
public:
    ScaledDownEquation() = default;
    ScaledDownEquation(engine::Vec2 p1, engine::Vec2 p2) { SetLine(p1, p2); }

    // Stores the ends and recomputes v, n, a and b.
    void SetLine(engine::Vec2 p1, engine::Vec2 p2);
    engine::Vec2 Normal() const { return n; }
    engine::Vec2 Vector() const { return v; }
    // Length of the segment.
    float Size() const;
    // Foot of the perpendicular from `point` on the line; with isSegment kept within the
    // segment's ends (x between the ends' x values, y between their y values).
    engine::Vec2 Shortest_Intersection(engine::Vec2 point, bool isSegment) const;
    // Distance from `point` to that foot.
    float Shortest_Distance(engine::Vec2 point, bool isSegment) const;

    engine::Vec2 seg1;
    engine::Vec2 seg2;
    engine::Vec2 n;  // normal (v.y, -v.x)
    engine::Vec2 v;  // seg2 - seg1
    float a = 0;     // slope v.y / v.x, 0 when v.x is 0
    float b = 0;     // intercept seg1.y - seg1.x * a
};

namespace Tools {

enum class Axis { X = 0, Y = 1, Z = 2 };

class Line {
public:
    // Highest Bézier degree whose binomial coefficients fit the 64-bit rows of pT
    // (C(66, 33) does, C(67, 33) does not).
    static constexpr int kMaxDegree = 66;

    Line();
    Line(const Line& other);
    Line& operator=(const Line& other) = default;
    ~Line();

    // Stores the ends, the control points and `samples` (negative taken as 0), then samples
    // the curve. More than kMaxDegree - 1 control points: the extra ones are dropped (logged).
    void Init(engine::Vec3 start, engine::Vec3 end, const std::vector<engine::Vec3>& control, int samples);

    // Closest point of the sampled curve to `pt`, in the plane (z of the result is 0); the
    // zero vector before Init.
    engine::Vec3 ClosestPoint(engine::Vec3 pt);
    // The same, and where it lies along the curve: 0 at the start, 1 at the end.
    engine::Vec3 ClosestPoint(engine::Vec3 pt, float& ratio);
    // The point at `ratio` (clamped to 0..1) of the curve's length; the zero vector before Init.
    engine::Vec3 PointAt(float ratio) const;

    int Samples() const { return samples; }
    // Clamped at 0; re-samples the curve, only after Init.
    void Samples(int value);
    const std::vector<engine::Vec3>& Points() const { return destinations; }
    float Size() const { return size; }
    bool IsInitiated() const { return init; }

    // Shared by every curve: the rows of Pascal's triangle computed so far (row k holds
    // C(k, 0..k)), emptied when the last curve goes.
    static std::vector<std::vector<std::int64_t>> pT;
    static int instances;

    engine::Vec3 start;
    engine::Vec3 end;
    std::vector<engine::Vec3> control;
    int samples = 0;
    std::vector<engine::Vec3> destinations;
    ScaledDownEquation test1;
    ScaledDownEquation test2;
    float size = 0;
    bool init = false;
    int lastPoint = 0;
    float lastDistance = 0;

private:
    void Sample();
    static const std::vector<std::int64_t>& Row(int degree);
    // Polyline length from point 0 to point k, for each k (same size as destinations).
    std::vector<float> lengthTo_;
};

}  // namespace Tools
