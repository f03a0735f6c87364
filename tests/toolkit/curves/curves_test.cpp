// Curve sampling, evaluation by progress, the closest point, control editing; shortest hop
// paths; the two priority queues.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/asset.h"
#include "engine/gameobject.h"
#include "engine/render/line_renderer.h"
#include "engine/world.h"
#include "toolkit/curves/curve.h"
#include "toolkit/curves/djikstra.h"
#include "toolkit/curves/priority_queue.h"
#include "support/loop_fixture.h"

namespace curvestest {

using Moonfern::Tools::Curve;
using Moonfern::Utils::Djikstra;
using engine::Vec3;
using Type = Curve::NodeDataType;

// Straight segments whose controls sit at their thirds, so that the samples are even.
Curve Line(std::vector<Vec3> points, int precision = 10) {
    Curve c;
    c.precision = precision;
    for (std::size_t i = 0; i < points.size(); ++i) {
        // Controls are offsets from their node, not positions. Between x = 0 and x = 10 the first
        // node gets +10/3 ahead and the second -10/3 back, which reduces the cubic to x = 10t. The
        // first node has no predecessor, so it gets a zero offset instead of an index below 0.
        const Vec3 back = i > 0 ? (points[i - 1] - points[i]) * (1.f / 3) : Vec3{};
        // The last node has no successor and gets a zero offset for the same reason.
        const Vec3 ahead = i + 1 < points.size() ? (points[i + 1] - points[i]) * (1.f / 3) : Vec3{};
        c.path.emplace_back(Type::Hard, "n" + std::to_string(i), points[i], back, ahead);
    }
    return c;
}

void ExpectNear(Vec3 a, Vec3 b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

TEST(CurveSampling, AStraightSegmentGivesEvenSamplesSharingTheLength) {
    Curve c = Line({{0, 0, 0}, {10, 0, 0}});
    c.ComputePath();
    // Precision counts steps, not samples: 10 steps have 11 ends, and both ends of the segment are
    // included.
    ASSERT_EQ(c.preComputedPath.size(), 11u);
    for (int j = 0; j <= 10; ++j) ExpectNear(c.preComputedPath[j].position, {float(j), 0, 0});
    EXPECT_NEAR(c.length, 10, 1e-4);
    EXPECT_NEAR(c.path[0].length, 10, 1e-4);
    // A node's lengthInProgress is its segment's share of the whole length; a lone segment owns
    // all of it.
    EXPECT_NEAR(c.path[0].lengthInProgress, 1, 1e-5);
    EXPECT_EQ(c.path[0].preComputedPathStart, 0);
    // A sample's share covers the step to the next sample: 1 unit out of 10 is 0.1.
    for (int j = 0; j < 10; ++j) EXPECT_NEAR(c.preComputedPath[j].lengthInProgress, 0.1, 1e-5);
    // The last sample has no step after it, so its share is 0 and the shares still add up to 1.
    EXPECT_EQ(c.preComputedPath.back().lengthInProgress, 0);
    EXPECT_FALSE(c.path[0].isDirty);
}

// Zero controls keep the samples on the line, bunched towards the ends as the cubic runs.
TEST(CurveSampling, ZeroControlsSampleTheStraightLine) {
    Curve c;
    c.path.emplace_back(Type::Hard, "a", Vec3{0, 0, 0}, Vec3{}, Vec3{});
    c.path.emplace_back(Type::Hard, "b", Vec3{10, 0, 0}, Vec3{}, Vec3{});
    c.ComputePath();
    ASSERT_EQ(c.preComputedPath.size(), 11u);
    for (int j = 0; j <= 10; ++j) {
        const float t = j / 10.f;
        // With both controls on their nodes the cubic becomes 3t² - 2t³. At t = 0.1 that puts x at
        // 0.28 instead of 1, while t = 0.5 still gives 5.
        ExpectNear(c.preComputedPath[j].position, {10 * (3 * t * t - 2 * t * t * t), 0, 0});
    }
    EXPECT_NEAR(c.length, 10, 1e-4);
    // The first step covers 0.28 of the 10 units and the one after the middle 1.48, so the shares
    // are 0.028 and 0.148.
    EXPECT_LT(c.preComputedPath[0].lengthInProgress, c.preComputedPath[5].lengthInProgress);
    ExpectNear(c.EvalLocal(0.5f), {5, 0, 0});
    // Progress goes by length and not by the cubic's t: a quarter of the way is x = 2.5, whereas t
    // = 0.25 would give 1.5625.
    ExpectNear(c.EvalLocal(0.25f), {2.5f, 0, 0});
    ExpectNear(c.EvalLocal(1), {10, 0, 0});
}

TEST(CurveSampling, SegmentsStartWhereTheSamplesSoFarEnd) {
    Curve c = Line({{0, 0, 0}, {3, 0, 0}, {3, 1, 0}}, 4);
    c.ComputePath();
    // Each segment stores both of its ends, so precision 4 gives 5 samples for each of the two
    // segments, and the joint at (3, 0, 0) is stored twice, at indices 4 and 5.
    ASSERT_EQ(c.preComputedPath.size(), 10u);
    EXPECT_EQ(c.path[0].preComputedPathStart, 0);
    EXPECT_EQ(c.path[1].preComputedPathStart, 5);
    EXPECT_EQ(c.path[2].preComputedPathStart, -1) << "the last node starts no segment";
    EXPECT_NEAR(c.path[0].length, 3, 1e-4);
    EXPECT_NEAR(c.path[1].length, 1, 1e-4);
    EXPECT_NEAR(c.PathLength(), 4, 1e-4);
    // The first segment is 3 of the 4 units long.
    EXPECT_NEAR(c.path[0].lengthInProgress, 0.75, 1e-5);
    EXPECT_EQ(c.preComputedPath[4].lengthInProgress, 0) << "the joint's two samples coincide";
}

TEST(CurveSampling, ControlsBendTheSegmentAsACubicBezier) {
    Curve c;
    c.precision = 2;
    c.path.emplace_back(Type::Hard, "a", Vec3{0, 0, 0}, Vec3{}, Vec3{0, 4, 0});
    // The offset (0, 4) from (4, 0) puts this control at (4, 4), level with the other one at (0,
    // 4).
    c.path.emplace_back(Type::Hard, "b", Vec3{4, 0, 0}, Vec3{0, 4, 0}, Vec3{});
    c.ComputePath();
    // Precision 2 samples t = 0, 0.5 and 1, so index 1 is exactly the middle.
    ASSERT_EQ(c.preComputedPath.size(), 3u);
    // Midpoint of the cubic with controls (0,4) and (4,4): 0.375*(0,4) + 0.375*(4,4) + 0.125*(4,0).
    ExpectNear(c.preComputedPath[1].position, {2, 3, 0});
}

// Precision 0 and curves without length must not turn into NaN.
TEST(CurveSampling, DegenerateCurvesStayFinite) {
    struct Case {
        const char* label;
        Curve curve;
        // Expected count, precision + 1 for each segment: precision 0 gives one sample for each of
        // the two segments, and -1 gives none. Fewer than two nodes make no segment at all.
        std::size_t samples;
    };
    std::vector<Case> cases = {
        {"precision 0", Line({{0, 0, 0}, {2, 0, 0}, {2, 2, 0}}, 0), 2},
        {"negative precision", Line({{0, 0, 0}, {2, 0, 0}}, -1), 0},
        {"all nodes in one place", Line({{1, 1, 0}, {1, 1, 0}}), 11},
        {"one node", Line({{5, 5, 0}}), 0},
        {"no node", Line({}), 0},
    };
    for (Case& k : cases) {
        SCOPED_TRACE(k.label);
        k.curve.ComputePath();
        EXPECT_EQ(k.curve.preComputedPath.size(), k.samples);
        EXPECT_TRUE(std::isfinite(k.curve.length));
        for (auto& n : k.curve.path) EXPECT_TRUE(std::isfinite(n.lengthInProgress));
        // With all nodes in one place the total length is 0, so a plain division for the shares
        // would be 0 / 0.
        for (auto& s : k.curve.preComputedPath) EXPECT_TRUE(std::isfinite(s.lengthInProgress));
        // Evaluation must also return a finite point when there are no samples to read from.
        for (float p : {0.f, 0.3f, 0.5f, 1.f}) {
            Vec3 v = k.curve.EvalLocal(p);
            EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z)) << p;
        }
    }
}

TEST(CurveEval, ProgressMapsOntoTheLength) {
    Curve c = Line({{0, 0, 0}, {3, 0, 0}, {3, 1, 0}}, 4);
    struct Case {
        float progress;
        Vec3 point;
    };
    // The whole length is 4. Progress 0.5 is 2 units along the first segment, 0.75 lands on the
    // joint, and 0.875 is 3.5 units, half way up the second segment. Values below 0 or above 1
    // stick to the ends.
    for (const Case& k : std::vector<Case>{{0, {0, 0, 0}},
                                           {0.5f, {2, 0, 0}},
                                           {0.75f, {3, 0, 0}},
                                           {0.875f, {3, 0.5f, 0}},
                                           {1, {3, 1, 0}},
                                           {-2, {0, 0, 0}},
                                           {4, {3, 1, 0}}}) {
        SCOPED_TRACE(k.progress);
        ExpectNear(c.EvalLocal(k.progress), k.point);
    }
    // The test never calls ComputePath; the 10 samples, 5 for each segment, come from the first
    // evaluation.
    EXPECT_EQ(c.preComputedPath.size(), 10u) << "sampled on first use";
}

TEST(CurveEval, MidpointOfAStraightLineAndItsEnd) {
    Curve c = Line({{-4, 2, 0}, {6, 2, 0}});
    // The line is 10 long and starts at -4, so half of it ends at x = 1.
    ExpectNear(c.EvalLocal(0.5f), {1, 2, 0});
    ExpectNear(c.EvalLocal(1), {6, 2, 0});
}

TEST(CurveEval, WorldPointsTurnWithTheAnchorThenMove) {
    Curve c = Line({{0, 0, 0}, {2, 0, 0}});
    const engine::Quat quarter = engine::Quat::euler({0, 0, 90});
    // The end (2, 0, 0) turned by 90 degrees about z is (0, 2, 0), and then moves to (10, 2, 0).
    // Moving first and turning afterwards would give (0, 12, 0).
    ExpectNear(c.EvalWorld(Vec3{10, 0, 0}, quarter, 1), {10, 2, 0});
    ExpectNear(c.EvalWorld(Vec3{1, 1, 0}, engine::Quat::identity(), 0.5f), {2, 1, 0});
}

class CurveWorld : public ::testing::Test {
protected:
    // The world is shared between tests, so it is emptied before and after each one; no test then
    // sees another's objects.
    void SetUp() override { engine::world::reset(); }
    void TearDown() override { engine::world::reset(); }
};

TEST_F(CurveWorld, ClosestPointIsTheProgressOfTheNearestSample) {
    Curve c = Line({{0, 0, 0}, {10, 0, 0}});
    engine::GameObject* anchor = engine::GameObject::create("Anchor");
    // In world space the curve now runs from (0, 5) to (10, 5), and the queries below are meant in
    // that space.
    anchor->transform()->setPosition({0, 5, 0});
    struct Case {
        Vec3 query;
        float progress;
    };
    // The answer snaps to a sample and does not interpolate: x = 3.2 gives 0.3 and not 0.32, and x
    // = 6.9 gives 0.7. Queries beyond an end give that end.
    for (const Case& k : std::vector<Case>{{{0, 5, 0}, 0},
                                           {{3.2f, 9, 0}, 0.3f},
                                           {{-7, 5, 0}, 0},
                                           {{25, 0, 0}, 1},
                                           {{6.9f, 4, 0}, 0.7f},
                                           {{0.5f, 5, 0}, 0}}) {  // a tie: the first sample wins
        SCOPED_TRACE(k.query.x);
        EXPECT_NEAR(c.ClosestNodeOnCurve(anchor->transform(), k.query), k.progress, 1e-4);
    }
    anchor->transform()->setRotation(engine::Quat::euler({0, 0, 90}));
    // After the quarter turn sample j lies at (0, 5 + j), so y = 13 is sample 8 of 10.
    EXPECT_NEAR(c.ClosestNodeOnCurve(anchor->transform(), {0, 13, 0}), 0.8f, 1e-4) << "samples turned into world space";
    anchor->transform()->localScale = {0.5f, 0.5f, 1};
    // At half size sample j lies at (0, 5 + j / 2), so y = 9 is again sample 8.
    EXPECT_NEAR(c.ClosestNodeOnCurve(anchor->transform(), {0, 9, 0}), 0.8f, 1e-4) << "and scaled by the anchor";
    anchor->transform()->setRotation(engine::Quat::identity());
    anchor->transform()->localScale = {2, 1, 1};
    // Stretched by 2 along x, sample j lies at x = 2j, so x = 6 is sample 3. The progress is still
    // measured on the unscaled curve.
    EXPECT_NEAR(c.ClosestNodeOnCurve(anchor->transform(), {6, 5, 0}), 0.3f, 1e-4);
}

TEST_F(CurveWorld, ViewerDrawsTheShapeAndTheSamplesInWorldSpace) {
    auto* saved = new Moonfern::Tools::PathSaved();
    std::unique_ptr<Moonfern::Tools::PathSaved> owned(saved);
    saved->path = Line({{0, 0, 0}, {4, 0, 0}, {4, 4, 0}}, 3);
    engine::GameObject* go = engine::GameObject::create("Viewer");
    go->transform()->setPosition({1, 1, 0});
    auto* viewer = go->addComponent<Moonfern::Tools::PathViewer>();
    viewer->path = saved;
    viewer->showPreComputedPath = true;
    viewer->pathColor = {1, 0, 0, 1};
    viewer->Draw();
    auto* shape = go->findChild("PathLine")->getComponent<engine::LineRenderer>();
    auto* samples = go->findChild("ComputedPathLine")->getComponent<engine::LineRenderer>();
    ASSERT_TRUE(shape && samples);
    EXPECT_EQ(shape->positionCount(), 65);
    EXPECT_EQ(shape->startColor, (engine::Color{1, 0, 0, 1}));
    ExpectNear(shape->GetPosition(0), {1, 1, 0});
    // With 65 positions the last index is 64, which has to be the curve's end: (4, 4) shifted by
    // the viewer's (1, 1).
    ExpectNear(shape->GetPosition(64), {5, 5, 0});
    // Precision 3 gives 4 samples for each of the two segments.
    ASSERT_EQ(samples->positionCount(), 8);
    // One third of the first segment is x = 1.3333, and the viewer's position adds 1.
    ExpectNear(samples->GetPosition(1), {2.3333333f, 1, 0});
    EXPECT_EQ(samples->startColor, (engine::Color{0.5f, 0.5f, 0.5f, 1}));

    viewer->showPreComputedPath = false;
    saved->path.MoveNode(2, {4, -4, 0});
    viewer->ComputePath();
    // The samples' line is switched off, not removed, so findChild still finds it. The shape's
    // renderer fetched earlier is also still the one in use, as the next check reads its new end.
    EXPECT_FALSE(go->findChild("ComputedPathLine")->activeSelf());
    ExpectNear(shape->GetPosition(64), {5, -3, 0});  // redrawn after the curve changed
}

class CurveContent : public LoopFixture {
protected:
    std::string contentName() const override { return "emitters"; }
};

TEST_F(CurveContent, ASavedPathLoadsAsADataAsset) {
    auto* saved = engine::resources::load<Moonfern::Tools::PathSaved>("paths/Hop");
    ASSERT_NE(saved, nullptr);
    Curve& c = saved->path;
    ASSERT_EQ(c.path.size(), 2u);
    EXPECT_EQ(c.path[0].name, "start");
    EXPECT_EQ(c.path[0].type, Type::Soft);
    EXPECT_EQ(c.path[1].type, Type::Symmetry);
    EXPECT_EQ(c.precision, 4);
    EXPECT_TRUE(c.autoCompute) << "unset fields keep their defaults";
    // An arch: the cubic's middle with both controls 2 up is 1.5 up.
    ExpectNear(c.EvalLocal(0.5f), {2, 1.5f, 0}, 1e-3f);
    // Precision 4 on a single segment gives 5 samples, made by the evaluation above since nothing
    // else asked for them.
    EXPECT_EQ(c.preComputedPath.size(), 5u);
}

TEST(CurveEdit, MovingOneControlDerivesTheOtherByNodeType) {
    struct Case {
        Type type;
        Vec3 moved;
        Vec3 other;
        Vec3 expected;
    };
    // Hard leaves the other control alone, and Symmetry mirrors the moved one. Soft turns the
    // other to the opposite direction but keeps its length: (3, 4) has direction (0.6, 0.8), and a
    // length of 10 gives (-6, -8). A moved control of almost no length has no usable direction, so
    // the other becomes zero.
    const std::vector<Case> cases = {
        {Type::Hard, {1, 2, 0}, {5, 5, 0}, {5, 5, 0}},
        {Type::Symmetry, {1, 2, 0}, {5, 5, 0}, {-1, -2, 0}},
        {Type::Soft, {3, 4, 0}, {0, 10, 0}, {-6, -8, 0}},
        {Type::Soft, {0.000001f, 0, 0}, {0, 10, 0}, {0, 0, 0}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(static_cast<int>(k.type));
        Curve c = Line({{0, 0, 0}, {1, 0, 0}});
        c.SwitchNodeType(0, k.type);
        // Replaces the offset that Line set, because the Soft cases depend on the length this
        // control had before the move.
        c.path[0].controle_n = k.other;
        c.MovedControle_Previous(0, k.moved);
        ExpectNear(c.path[0].controle_p, k.moved);
        ExpectNear(c.path[0].controle_n, k.expected);
        // The first half left this control at k.moved. It is put back to k.other so that moving
        // the next control is checked from the same start, with the roles swapped.
        c.path[0].controle_p = k.other;
        c.MovedControle_Next(0, k.moved);
        ExpectNear(c.path[0].controle_n, k.moved);
        ExpectNear(c.path[0].controle_p, k.expected);
    }
}

TEST(CurveEdit, MovingANodeMarksItAndUnknownNodesAreSkipped) {
    Curve c = Line({{0, 0, 0}, {1, 0, 0}});
    c.ComputePath();
    c.MoveNode(1, {4, 0, 0});
    EXPECT_EQ(c.path[1].position, (Vec3{4, 0, 0}));
    EXPECT_TRUE(c.path[1].isDirty);
    // Index 7 and index -1 lie outside the two nodes; such calls must neither write anything nor
    // add a node.
    c.MoveNode(7, {9, 9, 9});
    c.MovedControle_Next(-1, {1, 1, 1});
    EXPECT_EQ(c.path.size(), 2u);
    c.ComputePath();
    // The curve had already been sampled at length 1, so a length of 4 shows that the moved node
    // was sampled again.
    EXPECT_NEAR(c.PathLength(), 4, 1e-4);
}

// --- shortest paths ---

TEST(DjikstraPaths, FewestHopsFromEndBackToStart) {
    // Identifiers 100.. ; a square 100-101-102-103 with a shortcut 100-102 and a tail 104.
    Djikstra g;
    // AddNode takes the node's identifier and those of its links, and returns an id counted from 0
    // in order of arrival. Searches and paths use these ids: 100 becomes 0 and 104 becomes 4.
    EXPECT_EQ(g.AddNode(100, {101, 103, 102}), 0);
    EXPECT_EQ(g.AddNode(101, {100, 102}), 1);
    EXPECT_EQ(g.AddNode(102, {101, 103, 100, 104}), 2);
    EXPECT_EQ(g.AddNode(103, {100, 102}), 3);
    EXPECT_EQ(g.AddNode(104, {102}), 4);
    struct Case {
        int from, to;
        std::vector<int> path;
    };
    // Paths are listed from the end back to the start. From 1 to 3 there are two routes of two
    // hops, through 0 and through 2; node 101 names 100 first, so the one through 0 wins.
    for (const Case& k : std::vector<Case>{{0, 4, {4, 2, 0}},
                                           {1, 3, {3, 0, 1}},  // ties go to the first link found
                                           {4, 1, {1, 2, 4}},
                                           {2, 2, {2}},
                                           {3, 4, {4, 2, 3}}}) {
        SCOPED_TRACE(std::to_string(k.from) + "->" + std::to_string(k.to));
        EXPECT_EQ(g.ShortestPath(k.from, k.to), k.path);
    }
}

TEST(DjikstraPaths, LinksNamedBeforeTheirNodeResolveWhenItArrives) {
    Djikstra g;
    g.AddNode(7, {8});  // 8 is not there yet
    g.AddNode(8, {9});  // resolves 7's entry; 9 comes later
    g.AddNode(9, {});
    EXPECT_EQ(g.ShortestPath(0, 2), (std::vector<int>{2, 1, 0}));
    // Node 9 has no links, so nothing can be reached from it and only the requested end comes
    // back.
    EXPECT_EQ(g.ShortestPath(2, 0), (std::vector<int>{0})) << "links go one way";
}

TEST(DjikstraPaths, UnknownLinksAreSkippedAndUnreachableEndsComeAlone) {
    Djikstra g;
    // 1 and 3 name nodes that never arrive; 3 and 1 are also valid ids of this graph.
    g.AddNode(50, {1, 51});
    // The ids here are 0 for 50, 1 for 51, 2 for 52 and 3 for 53. If the unresolved identifier 3
    // were read as an id, this node would wrongly lead to 53.
    g.AddNode(51, {50, 3});
    g.AddNode(52, {1});
    g.AddNode(53, {});
    EXPECT_EQ(g.ShortestPath(0, 1), (std::vector<int>{1, 0}));
    EXPECT_EQ(g.ShortestPath(0, 3), (std::vector<int>{3})) << "no hop through the unknown link 3";
    EXPECT_EQ(g.ShortestPath(2, 1), (std::vector<int>{1})) << "no hop through the unknown link 1";
    // INT_MAX marks a node that the latest search did not reach; that search started at id 2,
    // which has no resolved link.
    EXPECT_EQ(g.Nodes()[3].distanceValue, INT_MAX);
    // An id outside the graph gives an empty path, which tells it apart from an unreachable end
    // that comes back alone.
    EXPECT_TRUE(g.ShortestPath(0, 9).empty());
    EXPECT_TRUE(g.ShortestPath(-1, 0).empty());
}

TEST(DjikstraPaths, NodesAddedAfterASearchKeepTheirOwnIds) {
    Djikstra g;
    g.AddNode(1, {2});
    g.AddNode(2, {1, 3});
    EXPECT_EQ(g.ShortestPath(0, 1).size(), 2u);
    // The earlier search must not disturb the numbering: the third node still gets id 2, and the
    // link to it that node 2 named beforehand resolves now.
    EXPECT_EQ(g.AddNode(3, {2}), 2);
    EXPECT_EQ(g.ShortestPath(0, 2), (std::vector<int>{2, 1, 0}));
}

TEST(DjikstraPaths, ClosestNeighbourByTheLastSearch) {
    Djikstra g;
    g.AddNode(0, {1, 2});
    g.AddNode(1, {0, 3});
    g.AddNode(2, {0});
    g.AddNode(3, {1});
    // Run for its side effect: it leaves each node's distance from id 3, which ClosesetNode then
    // reads to compare the neighbours of the node it is given.
    g.ShortestPath(3, 0);
    EXPECT_EQ(g.ClosesetNode(0), 1) << "1 is one hop from 3, 2 is three";
    g.ShortestPath(2, 3);
    // The new search replaced the distances: node 2 is now the start, at distance 0, and node 1 is
    // two hops away.
    EXPECT_EQ(g.ClosesetNode(0), 2);
    EXPECT_EQ(g.ClosesetNode(8), -1);
}

// --- priority queues ---

struct Job : Moonfern::Tools::IPrioritizable<Job> {
    int rank;
    explicit Job(int r) : rank(r) {}
    // A negative result puts this job ahead, so the lower rank leaves first: 1 against 3 gives -2.
    // The difference fits an int for the small ranks used here.
    int Prioritize(const Job& other) const override { return rank - other.rank; }
};

TEST(PriorityQueues, SharedQueueKeepsOrderAndEqualsInArrivalOrder) {
    auto a = std::make_shared<Job>(3), b = std::make_shared<Job>(1), c = std::make_shared<Job>(3), d = std::make_shared<Job>(2);
    Moonfern::Tools::PriorityQueue<std::shared_ptr<Job>> q({a, b, nullptr, c});
    q.Push(d);
    // Three jobs from the list and one pushed; the null entry is not taken in.
    EXPECT_EQ(q.Count(), 4);
    EXPECT_EQ(q.Peek(), b);
    EXPECT_TRUE(q.Remove(d));
    // The job is already out of the queue, so a second removal finds nothing and says so.
    EXPECT_FALSE(q.Remove(d));
    EXPECT_EQ(q.Pop(), b);
    // a and c share rank 3, and a entered first.
    EXPECT_EQ(q.Pop(), a);
    EXPECT_EQ(q.Pop(), c);
    // Popping an empty queue returns null instead of failing.
    EXPECT_EQ(q.Pop(), nullptr);
}

// Uses the global IPrioritizable, a different interface from the template that Job derives from.
// Here the larger number goes first, while for Job it is the smaller one.
struct Story : IPrioritizable {
    int p;
    explicit Story(int v) : p(v) {}
    int Priority() const override { return p; }
    // True only if the other is strictly higher: 1 against 5 yields, 5 against 5 does not. An
    // equal newcomer therefore does not overtake an earlier entry.
    bool Compare(const IPrioritizable* other) const override { return other->Priority() > p; }
};

TEST(PriorityQueues, StoryQueuePopsTheBestFirstOnTies) {
    ::PriorityQueue q;
    auto low = std::make_shared<Story>(1), high = std::make_shared<Story>(5), high2 = std::make_shared<Story>(5);
    q.Push(low);
    q.Push(high);
    q.Push(high2);
    EXPECT_EQ(q.Pop(), high);
    EXPECT_EQ(q.Pop(), high2);
    EXPECT_EQ(q.Pop(), low);
    EXPECT_EQ(q.Pop(), nullptr);
    // The pop on the empty queue must not push the count below 0.
    EXPECT_EQ(q.Count(), 0);
}

}  // namespace curvestest
