// The curve of DragLine (Tools::Line) and its segment class ScaledDownEquation: sampling
// with the shared Pascal's triangle, closest points and ratios, points at a ratio, and
// the degenerate cases (no samples, no length, no Init).
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/log.h"
#include "story/tools_line.h"
#include "support/case_name.h"

using engine::Vec2;
using engine::Vec3;

namespace {

// Checks the three components separately with an absolute tolerance. A mismatch doesn't stop the
// test and is reported inside this helper, so the loops below that call it name their case with
// SCOPED_TRACE.
void expectNear(Vec3 got, Vec3 want, float tol = 1e-4f) {
    EXPECT_NEAR(got.x, want.x, tol);
    EXPECT_NEAR(got.y, want.y, tol);
    EXPECT_NEAR(got.z, want.z, tol);
}

TEST(ToolsLine, WithoutControlPointsThreeSamplesGiveFiveEvenlySpacedPoints) {
    Tools::Line line;
    line.Init({0, 0, 0}, {4, 2, 0}, {}, 3);
    ASSERT_TRUE(line.IsInitiated());
    // The sample count excludes the two ends, so n samples give n + 2 points. The check is fatal
    // because the loop below indexes five points.
    ASSERT_EQ(line.Points().size(), 5u);
    // The step is 1 / (3 + 1) of the way, 4 / 4 = 1 in x and 2 / 4 = 0.5 in y, so point 3 is (3,
    // 1.5).
    for (int k = 0; k < 5; ++k) expectNear(line.Points()[k], Vec3{float(k), k / 2.f, 0});
    EXPECT_NEAR(line.Size(), std::sqrt(20.f), 1e-4);
    // No closest-point query has run yet, so both still hold their starting values.
    EXPECT_EQ(line.lastPoint, 0);
    EXPECT_FLOAT_EQ(line.lastDistance, 0.f);
}

TEST(ToolsLine, BezierPointsMatchHandComputedOnes) {
    struct Case {
        const char* name;
        std::vector<Vec3> control;
        // Point i of a curve with n samples lies at t = i / (n + 1): index 1 of 3 samples is t =
        // 1/4, index 1 of 1 sample is t = 1/2.
        int samples;
        int index;  // of the sampled point checked
        Vec3 want;
    };
    // Cubic through (0,0), (1,2), (3,2), (4,0) at t = 1/4:
    // x = 3(3/4)^2(1/4)*1 + 3(3/4)(1/4)^2*3 + (1/4)^3*4 = 0.90625, y = 0.84375 + 0.28125.
    const Case cases[] = {
        {"Quadratic", {{2, 4, 0}}, 1, 1, {2, 2, 0}},
        {"CubicQuarter", {{1, 2, 0}, {3, 2, 0}}, 3, 1, {0.90625f, 1.125f, 0}},
        {"CubicHalf", {{1, 2, 0}, {3, 2, 0}}, 3, 2, {2, 1.5f, 0}},
        // Depth of a control point is kept: z = 2 (1/2)(1/2) * 4 at the middle.
        {"QuadraticDepth", {{2, 4, 4}}, 1, 1, {2, 2, 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Tools::Line line;
        line.Init({0, 0, 0}, {4, 0, 0}, c.control, c.samples);
        ASSERT_EQ(int(line.Points().size()), c.samples + 2);
        expectNear(line.Points()[c.index], c.want);
        // The curve passes through its two ends but not, in general, through its control points.
        expectNear(line.Points().front(), {0, 0, 0});
        expectNear(line.Points().back(), {4, 0, 0});
    }
}

TEST(ToolsLine, PascalsTriangleIsSharedAndFreedWithTheLastCurve) {
    // The count is static and spans every live curve, so the test compares against a baseline
    // instead of assuming zero.
    const int before = Tools::Line::instances;
    {
        Tools::Line a;
        EXPECT_EQ(Tools::Line::instances, before + 1);
        a.Init({0, 0, 0}, {1, 0, 0}, {{0, 1, 0}, {1, 1, 0}}, 4);  // degree 3
        // Row n holds the n + 1 coefficients of degree n. Two ends and two control points make
        // degree 3, which needs rows 0 to 3.
        ASSERT_GE(Tools::Line::pT.size(), 4u);
        EXPECT_EQ(Tools::Line::pT[3], (std::vector<std::int64_t>{1, 3, 3, 1}));
        const std::size_t rows = Tools::Line::pT.size();
        {
            // If a copy went uncounted, destroying b would take the count back to the baseline and
            // free the table while a still needs it.
            Tools::Line b = a;  // copies count as curves too
            EXPECT_EQ(Tools::Line::instances, before + 2);
            b.Init({0, 0, 0}, {1, 0, 0}, std::vector<Vec3>(4, Vec3{0, 1, 0}), 2);  // degree 5
            EXPECT_GE(Tools::Line::pT.size(), 6u);
            EXPECT_EQ(Tools::Line::pT[5], (std::vector<std::int64_t>{1, 5, 10, 10, 5, 1}));
            // A curve of another degree may extend the shared table but must not shrink it, since
            // a still relies on its rows.
            EXPECT_GE(Tools::Line::pT.size(), rows);
        }
        EXPECT_EQ(Tools::Line::instances, before + 1);
        EXPECT_FALSE(Tools::Line::pT.empty());  // a is still there
    }
    EXPECT_EQ(Tools::Line::instances, before);
    // The table can be expected empty only when no curve was alive before this test.
    if (before == 0) {
        EXPECT_TRUE(Tools::Line::pT.empty());
    }
}

TEST(ToolsLine, ManyControlPointsKeepTheirCoefficientsExact) {
    // Old lines are removed so that the warning looked for below has to come from this test.
    engine::log::clear();
    Tools::Line line;
    // Degree 40: C(40, 20) does not fit an int.
    std::vector<Vec3> control(39, Vec3{1, 1, 0});
    line.Init({0, 0, 0}, {2, 0, 0}, control, 9);
    // 39 control points and two ends make degree 40, whose middle coefficient is far above the int
    // limit of 2147483647.
    EXPECT_EQ(Tools::Line::pT[40][20], 137846528820LL);
    // Symmetric control polygon: the middle sample lies on x = 1.
    EXPECT_NEAR(line.Points()[5].x, 1, 1e-4);
    // Nine samples put index 5 at t = 1/2. Each end has y = 0 and weight 0.5^40, and the remaining
    // weight goes to points with y = 1, which leaves 1 - 2 * 0.5^40.
    EXPECT_NEAR(line.Points()[5].y, 1 - 2 * std::pow(0.5, 40), 1e-5);
    // Beyond what 64 bits hold: the extra control points are dropped, with a warning.
    Tools::Line more;
    more.Init({0, 0, 0}, {2, 0, 0}, std::vector<Vec3>(80, Vec3{1, 1, 0}), 3);
    // A curve of degree n has n - 1 control points between its ends, so this is the largest count
    // the degree limit allows.
    EXPECT_EQ(int(more.control.size()), Tools::Line::kMaxDegree - 1);
    EXPECT_TRUE(engine::log::contains("control points", engine::LogLevel::Warning));
    for (auto& p : more.Points()) EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
}

struct ClosestCase {
    const char* name;
    Vec3 pt;
    Vec3 want;
    // Distance along the curve to the closest point, divided by the whole length.
    float ratio;
    // Index of the sampled point at or before the closest point, not of the nearest one: x = 7.75
    // gives 7 although point 8 is closer. Only the far end itself gives 8.
    int lastPoint;
    // Found by GoogleTest through argument-dependent lookup, so a failing case prints its name
    // instead of its raw bytes.
    friend void PrintTo(const ClosestCase& c, std::ostream* os) { *os << c.name; }
};

class ToolsLineClosest : public ::testing::TestWithParam<ClosestCase> {};

// A straight curve from (0,0) to (8,0) with 7 samples: points one unit apart.
TEST_P(ToolsLineClosest, OnAStraightCurve) {
    const auto& c = GetParam();
    Tools::Line line;
    line.Init({0, 0, 0}, {8, 0, 0}, {}, 7);
    // Starts at a value no query should return, so an output left unwritten also fails in the
    // cases that expect 0.
    float ratio = -1;
    Vec3 got = line.ClosestPoint(c.pt, ratio);
    expectNear(got, c.want);
    EXPECT_NEAR(ratio, c.ratio, 1e-5);
    EXPECT_EQ(line.lastPoint, c.lastPoint);
    // The overload without a ratio must give the same point, even though the query before it has
    // already moved lastPoint.
    expectNear(line.ClosestPoint(c.pt), c.want);
}

// The points lie off the line, so the foot differs from the query. OnAPoint also has a depth of 7,
// which must not affect the result, and two cases fall beyond an end and are clamped to it.
INSTANTIATE_TEST_SUITE_P(Cases, ToolsLineClosest,
                         ::testing::Values(ClosestCase{"Above", {2.5f, 3, 0}, {2.5f, 0, 0}, 2.5f / 8, 2},
                                           ClosestCase{"OnAPoint", {5, -1, 7}, {5, 0, 0}, 5.f / 8, 5},
                                           ClosestCase{"BeforeTheStart", {-3, -1, 0}, {0, 0, 0}, 0, 0},
                                           ClosestCase{"PastTheEnd", {10, 1, 0}, {8, 0, 0}, 1, 8},
                                           ClosestCase{"NearTheEnd", {7.75f, 0.1f, 0}, {7.75f, 0, 0}, 7.75f / 8, 7}),
                         ww::test::CaseName);

TEST(ToolsLine, ClosestPointOnACurveFindsTheNearestSegment) {
    Tools::Line line;
    // 99 samples give 101 points at t = k / 100, so index 30 below is t = 0.3.
    line.Init({0, 0, 0}, {4, 0, 0}, {{1, 2, 0}, {3, 2, 0}}, 99);
    const auto& pts = line.Points();
    // A point just outside the arch, off the sample at t = 0.3.
    const Vec3 on = pts[30];
    const Vec3 pt{on.x, on.y + 0.3f, 0};
    float ratio = 0;
    Vec3 got = line.ClosestPoint(pt, ratio);
    // By brute force over every segment.
    float best = 1e9f;
    // Writing k + 1 < size() avoids size() - 1, which would wrap around for an empty unsigned
    // size.
    for (std::size_t k = 0; k + 1 < pts.size(); ++k) {
        ScaledDownEquation seg({pts[k].x, pts[k].y}, {pts[k + 1].x, pts[k + 1].y});
        best = std::min(best, seg.Shortest_Distance({pt.x, pt.y}, true));
    }
    EXPECT_NEAR(std::hypot(got.x - pt.x, got.y - pt.y), best, 1e-4);
    EXPECT_FLOAT_EQ(got.z, 0.f);
    // The ratio measures length, not t, so it need not equal 0.3 and is only bracketed.
    EXPECT_GT(ratio, 0.2f);
    EXPECT_LT(ratio, 0.45f);
    // The ratio and the point at that ratio agree.
    expectNear(line.PointAt(ratio), got, 1e-3f);
}

TEST(ToolsLine, WithoutSamplesTheFootOnTheStraightLineAndItsRatio) {
    Tools::Line line;
    line.Init({0, 0, 0}, {4, 0, 0}, {{2, 9, 0}}, 0);  // control points do not matter then
    ASSERT_EQ(line.Points().size(), 2u);
    float ratio = 0;
    // The foot is 1 unit along a curve of length 4, hence the ratio of 1 / 4 below.
    expectNear(line.ClosestPoint({1, 5, 0}, ratio), {1, 0, 0});
    EXPECT_EQ(line.lastPoint, 0);
    // Was 0 whatever the point: the pitch of a DragLine without samples never moved.
    EXPECT_NEAR(ratio, 0.25f, 1e-5);
    // The foot on the endless line would be x = 9. It is held to the end, and the ratio stops at 1
    // with it.
    expectNear(line.ClosestPoint({9, 5, 0}, ratio), {4, 0, 0});
    EXPECT_NEAR(ratio, 1, 1e-5);
}

TEST(ToolsLine, CurveOfNoLengthAnswersItsPointWithRatioZero) {
    // Covers both the bare pair of ends and a sampled curve whose five points coincide.
    for (int samples : {0, 3}) {
        SCOPED_TRACE(samples);
        Tools::Line line;
        line.Init({2, 1, 0}, {2, 1, 0}, {}, samples);
        EXPECT_FLOAT_EQ(line.Size(), 0.f);
        float ratio = -1;
        expectNear(line.ClosestPoint({5, 5, 0}, ratio), {2, 1, 0});
        EXPECT_FLOAT_EQ(ratio, 0.f);  // not 0 / 0
        expectNear(line.PointAt(0.5f), {2, 1, 0});
    }
}

TEST(ToolsLine, BeforeInitEverythingIsZero) {
    Tools::Line line;
    EXPECT_FALSE(line.IsInitiated());
    float ratio = -1;
    // Compared exactly: with no points to search, the answer is the zero vector and the ratio is
    // still written.
    EXPECT_EQ(line.ClosestPoint({3, 3, 3}, ratio), (Vec3{0, 0, 0}));
    EXPECT_FLOAT_EQ(ratio, 0.f);
    EXPECT_EQ(line.PointAt(0.5f), (Vec3{0, 0, 0}));
    line.Samples(5);  // kept, not sampled
    EXPECT_EQ(line.Samples(), 5);
    EXPECT_TRUE(line.Points().empty());
}

TEST(ToolsLine, PointAtWalksTheLength) {
    Tools::Line line;
    line.Init({0, 0, 0}, {8, 0, 0}, {}, 3);
    struct Case {
        float ratio;
        Vec3 want;
    };
    // The points are 2 units apart, so ratio 0.3 is 2.4 units along, a fifth of the way into the
    // second segment. Ratios outside 0 to 1 go to the nearer end. NaN fails every ordered
    // comparison, so it needs an answer of its own, the start.
    for (const Case& c : {Case{0.3f, {2.4f, 0, 0}}, Case{0, {0, 0, 0}}, Case{1, {8, 0, 0}}, Case{-1, {0, 0, 0}},
                          Case{2, {8, 0, 0}}, Case{std::nanf(""), {0, 0, 0}}}) {
        SCOPED_TRACE(c.ratio);
        expectNear(line.PointAt(c.ratio), c.want);
    }
}

TEST(ToolsLine, SamplesSetterClampsAndResamples) {
    Tools::Line line;
    line.Init({0, 0, 0}, {8, 0, 0}, {}, -4);
    EXPECT_EQ(line.Samples(), 0);
    EXPECT_EQ(line.Points().size(), 2u);
    // Changing the count samples again between the ends given to Init. With 9 samples, index 5 is
    // halfway: 8 * 5 / 10 = 4.
    line.Samples(9);
    EXPECT_EQ(line.Points().size(), 11u);
    expectNear(line.Points()[5], {4, 0, 0});
    line.Samples(-1);
    EXPECT_EQ(line.Samples(), 0);
    EXPECT_EQ(line.Points().size(), 2u);
    EXPECT_FLOAT_EQ(line.Size(), 8.f);
}

TEST(ToolsLine, AxisValues) {
    EXPECT_EQ(int(Tools::Axis::X), 0);
    EXPECT_EQ(int(Tools::Axis::Y), 1);
    EXPECT_EQ(int(Tools::Axis::Z), 2);
}

// ---------------------------------------------------------------- ScaledDownEquation

TEST(ScaledDownEquation, FieldsOfTheSegment) {
    ScaledDownEquation e({1, 2}, {3, 6});
    EXPECT_EQ(e.Vector(), (Vec2{2, 4}));
    // The vector turned a quarter clockwise, (y, -x). Its dot product with (2, 4) is 8 - 8 = 0.
    EXPECT_EQ(e.Normal(), (Vec2{4, -2}));
    EXPECT_FLOAT_EQ(e.a, 2.f);
    // The line y = a x + b through (1, 2) with slope 4 / 2 = 2 has b = 2 - 2 * 1 = 0.
    EXPECT_FLOAT_EQ(e.b, 0.f);
    EXPECT_NEAR(e.Size(), std::sqrt(20.f), 1e-5);
    e.SetLine({0, 5}, {0, 9});  // vertical: a and b are 0
    EXPECT_FLOAT_EQ(e.a, 0.f);
    // With a at 0, b equals the first point's y.
    EXPECT_FLOAT_EQ(e.b, 5.f);
}

TEST(ScaledDownEquation, FootOfThePerpendicular) {
    struct Case {
        const char* name;
        Vec2 p1, p2, point;
        // True holds the foot between p1 and p2, false lets it run along the endless line. For (5,
        // 3) against (0, 0) to (2, 2), t = (5 * 2 + 3 * 2) / 8 = 2, so the segment answers (2, 2)
        // and the line (4, 4).
        bool isSegment;
        Vec2 want;
    };
    const Case cases[] = {
        {"Slanted", {0, 0}, {2, 2}, {0, 2}, true, {1, 1}},
        {"SlantedPastTheEnd", {0, 0}, {2, 2}, {5, 3}, true, {2, 2}},
        {"SlantedLine", {0, 0}, {2, 2}, {5, 3}, false, {4, 4}},
        {"Vertical", {1, 0}, {1, 4}, {3, 2}, true, {1, 2}},
        {"VerticalBelow", {1, 0}, {1, 4}, {3, -2}, true, {1, 0}},
        {"VerticalLine", {1, 0}, {1, 4}, {3, -2}, false, {1, -2}},
        {"Horizontal", {0, 1}, {4, 1}, {2, 7}, true, {2, 1}},
        {"HorizontalPast", {0, 1}, {4, 1}, {-2, 7}, true, {0, 1}},
        {"Point", {2, 2}, {2, 2}, {5, 6}, true, {2, 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScaledDownEquation e(c.p1, c.p2);
        Vec2 got = e.Shortest_Intersection(c.point, c.isSegment);
        EXPECT_NEAR(got.x, c.want.x, 1e-4);
        EXPECT_NEAR(got.y, c.want.y, 1e-4);
        // Measured to the expected foot, not the returned one, so an error in the foot can't hide
        // one in the distance. The Point case gives (3, 4), length 5, where the squared segment
        // length is 0.
        EXPECT_NEAR(e.Shortest_Distance(c.point, c.isSegment), (c.point - c.want).length(), 1e-4);
    }
}

TEST(ScaledDownEquation, SteepSegmentKeepsItsFoot) {
    // Almost vertical and far from the origin: y = a x + b with a ~ 1e6 and b ~ -1e9 lost
    // tens of units of y in float.
    const Vec2 p1{1000, 0}, p2{1000.001f, 1000};
    ScaledDownEquation e(p1, p2);
    const Vec2 pt{990, 500};
    // Widened to double before subtracting. The reference starts from the x that float actually
    // stored for p2, so rounding of 1000.001 affects both sides alike.
    const double vx = double(p2.x) - p1.x, vy = double(p2.y) - p1.y;
    const double t = ((pt.x - p1.x) * vx + (pt.y - p1.y) * vy) / (vx * vx + vy * vy);
    Vec2 got = e.Shortest_Intersection(pt, true);
    EXPECT_NEAR(got.x, p1.x + vx * t, 1e-3);
    EXPECT_NEAR(got.y, p1.y + vy * t, 1e-2);
}

}  // namespace
