#include "story/tools_line.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/log.h"

using engine::Vec2;
using engine::Vec3;

// --- ScaledDownEquation ---

void ScaledDownEquation::SetLine(Vec2 p1, Vec2 p2) {
    seg1 = p1;
    seg2 = p2;
    v = seg2 - seg1;
    n = Vec2{v.y, -v.x};
    a = v.x != 0 ? v.y / v.x : 0;
    b = seg1.y - seg1.x * a;
}

float ScaledDownEquation::Size() const { return (seg2 - seg1).length(); }

Vec2 ScaledDownEquation::Shortest_Intersection(Vec2 point, bool isSegment) const {
    Vec2 foot;
    const float vv = v.x * v.x + v.y * v.y;
    if (vv == 0) {
        // Both ends at one place: read as a vertical line through it.
        foot = Vec2{seg1.x, point.y};
    } else if (v.x == 0) {
        foot = Vec2{seg1.x, point.y};  // vertical
    } else if (v.y == 0) {
        foot = Vec2{point.x, b};       // horizontal (n.x = 0)
    } else {
        // The same foot as where the perpendicular of slope n.y / n.x through `point` meets
        // y = a x + b, but found by projection: with a steep segment the slope-intercept
        // form subtracts two large numbers and loses the foot (see tools_line_test).
        const float t = ((point.x - seg1.x) * v.x + (point.y - seg1.y) * v.y) / vv;
        foot = Vec2{seg1.x + v.x * t, seg1.y + v.y * t};
    }
    if (isSegment) {
        foot.x = std::clamp(foot.x, std::min(seg1.x, seg2.x), std::max(seg1.x, seg2.x));
        foot.y = std::clamp(foot.y, std::min(seg1.y, seg2.y), std::max(seg1.y, seg2.y));
    }
    return foot;
}

float ScaledDownEquation::Shortest_Distance(Vec2 point, bool isSegment) const {
    return (point - Shortest_Intersection(point, isSegment)).length();
}

// --- Tools::Line ---

namespace Tools {

std::vector<std::vector<std::int64_t>> Line::pT;
int Line::instances = 0;

Line::Line() { ++instances; }

Line::Line(const Line& other)
    : start(other.start),
      end(other.end),
      control(other.control),
      samples(other.samples),
      destinations(other.destinations),
      test1(other.test1),
      test2(other.test2),
      size(other.size),
      init(other.init),
      lastPoint(other.lastPoint),
      lastDistance(other.lastDistance),
      lengthTo_(other.lengthTo_) {
    ++instances;
}

Line::~Line() {
    if (--instances <= 0) {
        instances = 0;
        pT.clear();
        pT.shrink_to_fit();
    }
}

const std::vector<std::int64_t>& Line::Row(int degree) {
    if (pT.empty()) pT.push_back({1});
    while (int(pT.size()) <= degree) {
        const auto& prev = pT.back();
        std::vector<std::int64_t> row(prev.size() + 1, 1);
        for (std::size_t i = 1; i < prev.size(); ++i) row[i] = prev[i - 1] + prev[i];
        pT.push_back(std::move(row));
    }
    return pT[std::size_t(degree)];
}

void Line::Init(Vec3 s, Vec3 e, const std::vector<Vec3>& c, int count) {
    start = s;
    end = e;
    control = c;
    if (int(control.size()) > kMaxDegree - 1) {
        engine::log::warning("Tools.Line : " + std::to_string(control.size()) + " control points, only the first " +
                             std::to_string(kMaxDegree - 1) + " are used");
        control.resize(std::size_t(kMaxDegree - 1));
    }
    samples = std::max(count, 0);
    test1 = ScaledDownEquation(Vec2{start.x, start.y}, Vec2{end.x, end.y});
    test2 = ScaledDownEquation(Vec2{start.x, start.y}, Vec2{end.x, end.y});
    init = true;
    Sample();
}

void Line::Samples(int value) {
    samples = std::max(value, 0);
    if (init) Sample();
}

void Line::Sample() {
    // Keeps samples + 2 within an int and the polyline within memory.
    constexpr int kMaxSamples = 1 << 22;
    if (samples > kMaxSamples) {
        engine::log::warning("Tools.Line : " + std::to_string(samples) + " samples, " + std::to_string(kMaxSamples) +
                             " are used");
        samples = kMaxSamples;
    }
    const int L = int(control.size()) + 1;
    std::vector<Vec3> P;
    P.reserve(std::size_t(L) + 1);
    P.push_back(start);
    for (int i = 1; i < L; ++i) P.push_back(control[std::size_t(i - 1)]);
    P.push_back(end);
    const auto& C = Row(L);

    destinations.assign(std::size_t(samples) + 2, Vec3{});
    destinations.front() = start;
    destinations.back() = end;
    std::vector<double> tPow(std::size_t(L) + 1), uPow(std::size_t(L) + 1);
    for (int k = 1; k <= samples; ++k) {
        const double t = double(k) / double(samples + 1);
        const double u = 1.0 - t;
        tPow[0] = uPow[0] = 1;
        for (int i = 1; i <= L; ++i) {
            tPow[std::size_t(i)] = tPow[std::size_t(i - 1)] * t;
            uPow[std::size_t(i)] = uPow[std::size_t(i - 1)] * u;
        }
        double x = 0, y = 0, z = 0;
        for (int i = 0; i <= L; ++i) {
            const double w = double(C[std::size_t(i)]) * uPow[std::size_t(L - i)] * tPow[std::size_t(i)];
            x += w * P[std::size_t(i)].x;
            y += w * P[std::size_t(i)].y;
            z += w * P[std::size_t(i)].z;
        }
        destinations[std::size_t(k)] = Vec3{float(x), float(y), float(z)};
    }

    lengthTo_.assign(destinations.size(), 0);
    double total = 0;
    for (std::size_t k = 1; k < destinations.size(); ++k) {
        total += (destinations[k] - destinations[k - 1]).length();
        lengthTo_[k] = float(total);
    }
    size = float(total);
    lastPoint = 0;
    lastDistance = 0;
}

namespace {
float sq(Vec3 a, Vec3 b) {
    const Vec3 d = a - b;
    return d.x * d.x + d.y * d.y + d.z * d.z;
}
Vec2 flat(Vec3 p) { return Vec2{p.x, p.y}; }
}  // namespace

Vec3 Line::ClosestPoint(Vec3 pt) {
    if (!init) return Vec3{};
    const Vec2 q = flat(pt);
    if (samples == 0 || destinations.size() < 3) {
        test1.SetLine(flat(start), flat(end));
        const Vec2 foot = test1.Shortest_Intersection(q, true);
        lastPoint = 0;
        // Not in the description's samples-0 branch: without it the ratio along a straight
        // line kept the value of the last sampling (0), so the pitch never followed it.
        lastDistance = (destinations[0] - Vec3{foot.x, foot.y, 0}).length();
        return Vec3{foot.x, foot.y, 0};
    }
    // a. Close in from both ends, dropping the farther one (on a tie the start side).
    // Squared distances order the points as the distances do; each step measures one.
    const int last = int(destinations.size()) - 1;
    int i = 0, j = last;
    float di = sq(pt, destinations[0]), dj = sq(pt, destinations[std::size_t(last)]);
    while (j - i >= 2) {
        if (di < dj) {
            --j;
            dj = sq(pt, destinations[std::size_t(j)]);
        } else {
            ++i;
            di = sq(pt, destinations[std::size_t(i)]);
        }
    }
    // b. The two segments on either side of the nearer of the two.
    int a0, a1, b0, b1;
    if (dj > di) {
        a0 = std::max(i - 1, 0);
        a1 = i;
        b0 = i;
        b1 = j;
    } else {
        a0 = i;
        a1 = j;
        b0 = j;
        b1 = std::min(j + 1, last);
    }
    test1.SetLine(flat(destinations[std::size_t(a0)]), flat(destinations[std::size_t(a1)]));
    test2.SetLine(flat(destinations[std::size_t(b0)]), flat(destinations[std::size_t(b1)]));
    // c. The nearer segment; on a tie the second.
    const float da = test1.Shortest_Distance(q, true);
    const float db = test2.Shortest_Distance(q, true);
    Vec2 foot;
    if (db <= da) {
        lastPoint = b0;
        foot = test2.Shortest_Intersection(q, true);
    } else {
        lastPoint = a0;
        foot = test1.Shortest_Intersection(q, true);
    }
    // d. How far along that segment the foot lies.
    const Vec3 result{foot.x, foot.y, 0};
    lastDistance = (destinations[std::size_t(lastPoint)] - result).length();
    return result;
}

Vec3 Line::ClosestPoint(Vec3 pt, float& ratio) {
    const Vec3 r = ClosestPoint(pt);
    ratio = 0;
    // A curve of no length (start on end) has no position along it: 0, not 0 / 0.
    if (!init || !(size > 0)) return r;
    ratio = engine::clamp01((lengthTo_[std::size_t(lastPoint)] + lastDistance) / size);
    return r;
}

Vec3 Line::PointAt(float ratio) const {
    if (!init || destinations.empty()) return Vec3{};
    if (!(ratio >= 0)) ratio = 0;  // NaN too
    const float target = std::min(ratio, 1.f) * size;
    float sum = 0;
    for (std::size_t k = 0; k + 1 < destinations.size(); ++k) {
        const Vec3 d = destinations[k + 1] - destinations[k];
        const float len = d.length();
        if (sum + len >= target) {
            // A segment of no length gives its start, not a division by zero.
            if (!(len > 0)) return destinations[k];
            return destinations[k] + d * ((target - sum) / len);
        }
        sum += len;
    }
    return destinations.back();
}

}  // namespace Tools
