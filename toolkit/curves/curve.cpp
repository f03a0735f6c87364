/*
 * Samples a chain of Bezier segments and turns a progress from 0 to 1 into a point at that share
 * of the sampled length. Curve::ComputePath fills the sample cache and the length shares;
 * evaluation, nearest-point search and length read that cache and build it only when it is empty.
 * Editing a node marks it dirty but leaves the cache alone, so ComputePath must run again before
 * results show the change. PathViewer draws the curve and its samples as two child line renderers,
 * placed by its transform.
 */
#include "toolkit/curves/curve.h"

#include <algorithm>
#include <limits>

#include "engine/log.h"
#include "toolkit/tween/tween.h"

namespace Moonfern::Tools {

WW_REGISTER(PathSaved, "Moonfern.Tools.PathSaved", engine::ScriptableObject)
WW_REGISTER(PathViewer, "Moonfern.Tools.PathViewer", engine::Component)

namespace {
float Distance(engine::Vec3 a, engine::Vec3 b) { return (b - a).length(); }
// Enough for comparing distances, and it spares the square root.
float SquaredDistance(engine::Vec3 a, engine::Vec3 b) {
    const engine::Vec3 d = b - a;
    return d.x * d.x + d.y * d.y + d.z * d.z;
}
}  // namespace

void Curve::NodeData::visit(engine::Visitor& v) {
    WW_FIELD(v, name);
    WW_FIELD(v, position);
    WW_FIELD(v, controle_p);
    WW_FIELD(v, controle_n);
    WW_FIELD(v, type);
    WW_FIELD(v, length);
    WW_FIELD(v, lengthInProgress);
    WW_FIELD(v, isDirty);
    WW_FIELD(v, preComputedPathStart);
}

void Curve::ComputedPath::visit(engine::Visitor& v) {
    WW_FIELD(v, position);
    WW_FIELD(v, lengthInProgress);
}

// The computed samples are visited along with the nodes, so a curve loaded with samples evaluates
// from them without computing again.
void Curve::visit(engine::Visitor& v) {
    WW_FIELD(v, path);
    WW_FIELD(v, loop);
    WW_FIELD(v, clamp2dXY);
    WW_FIELD(v, autoCompute);
    WW_FIELD(v, precision);
    WW_FIELD(v, preComputedPath);
    WW_FIELD(v, length);
}

// Works in two passes: the first stores raw distances in samples and nodes, the second scales them
// into shares of the total. Distances of 1 and 3 give a length of 4, a factor of 0.25 and shares
// of 0.25 and 0.75. Fewer than two nodes leave no samples and a length of 0.
void Curve::ComputePath() {
    preComputedPath.clear();
    length = 0;
    for (std::size_t i = 0; i + 1 < path.size(); ++i) {
        NodeData& node = path[i];
        const NodeData& next = path[i + 1];
        node.length = 0;
        // A segment stores precision + 1 samples, both ends included, so with precision 10 the
        // second segment starts at index 11.
        node.preComputedPathStart = static_cast<int>(preComputedPath.size());
        for (int j = 0; j <= precision; ++j) {
            // Precision 0 keeps one sample per segment, at its start, instead of dividing by 0.
            const float t = precision > 0 ? static_cast<float>(j) / static_cast<float>(precision) : 0.f;
            // Controls are kept as offsets from their nodes, so the node positions are added to
            // get points.
            const engine::Vec3 point = Utils::Tween::Bezier_Quadratic(node.position, next.position, node.position + node.controle_n,
                                                                     next.position + next.controle_p, t);
            if (!preComputedPath.empty()) {
                const float d = Distance(preComputedPath.back().position, point);
                // A sample holds the distance to the one after it, known only now; the very last
                // sample keeps 0.
                preComputedPath.back().lengthInProgress = d;
                // The first sample of a segment closes the previous one.
                if (j == 0 && i > 0) path[i - 1].length += d;
                else node.length += d;
            }
            preComputedPath.push_back({point, 0});
        }
    }
    for (std::size_t i = 0; i + 1 < path.size(); ++i) length += path[i].length;
    // A curve whose points all coincide has no length to share out: its shares stay 0.
    const float share = length > 0 ? 1.f / length : 0.f;
    for (NodeData& node : path) {
        node.lengthInProgress = node.length * share;
        node.isDirty = false;
    }
    for (ComputedPath& sample : preComputedPath) sample.lengthInProgress *= share;
}

// Walks whole segments first, then the samples from the segment found, with sum carrying the share
// already passed. With node shares 0.25 and 0.75, progress 0.5 skips the first segment and starts
// at the second one's first sample with sum at 0.25.
engine::Vec3 Curve::EvalLocal(float progress) {
    if (preComputedPath.empty()) ComputePath();
    if (preComputedPath.empty()) return path.empty() ? engine::Vec3{} : path.front().position;
    // A lone sample has no pair to blend, and the size() - 2 further down would wrap around.
    if (preComputedPath.size() == 1) return preComputedPath.front().position;
    progress = std::clamp(progress, 0.f, 1.f);

    float sum = 0;
    std::size_t node = 0;
    // The last node starts no segment, so the walk stops one before it, even if rounding leaves
    // the shares summing to slightly less than progress.
    const std::size_t lastSegment = path.size() >= 2 ? path.size() - 2 : 0;
    while (node < lastSegment && progress > sum + path[node].lengthInProgress) sum += path[node++].lengthInProgress;

    const std::size_t lastPair = preComputedPath.size() - 2;
    std::size_t s = static_cast<std::size_t>(std::max(0, path[node].preComputedPathStart));
    // Keeps s + 1 a valid index for the blend at the end.
    s = std::min(s, lastPair);
    while (s < lastPair && progress > sum + preComputedPath[s].lengthInProgress) sum += preComputedPath[s++].lengthInProgress;

    const float span = preComputedPath[s].lengthInProgress;
    // A sample with no length after it: past it or on it, nothing to divide.
    const float f = span > 0 ? std::clamp((progress - sum) / span, 0.f, 1.f) : (progress > sum ? 1.f : 0.f);
    const engine::Vec3 a = preComputedPath[s].position;
    const engine::Vec3 b = preComputedPath[s + 1].position;
    return a + (b - a) * f;
}

// Rotates first, because the local point is an offset from the anchor; adding the position first
// would swing the anchor's own place around the origin.
engine::Vec3 Curve::EvalWorld(engine::Vec3 curveAnchorPosition, engine::Quat curveAnchorOrientation, float progress) {
    return curveAnchorOrientation.rotate(EvalLocal(progress)) + curveAnchorPosition;
}

engine::Vec3 Curve::EvalWorld(const engine::Transform* curveAnchor, float progress) {
    if (!curveAnchor) return EvalLocal(progress);
    return EvalWorld(curveAnchor->position(), curveAnchor->rotation(), progress);
}

float Curve::ClosestNodeOnCurve(const engine::Transform* curveAnchor, engine::Vec3 position) {
    if (preComputedPath.empty()) ComputePath();
    if (preComputedPath.empty()) return 0;
    // Every sample into the world: the anchor's scale (uneven too) changes which is nearest.
    const engine::Mat4 toWorld = curveAnchor ? curveAnchor->localToWorld() : engine::Mat4{};
    float best = std::numeric_limits<float>::infinity();
    float progress = 0;
    float running = 0;
    for (const ComputedPath& sample : preComputedPath) {
        const float d = SquaredDistance(toWorld.point(sample.position), position);
        // Strictly smaller, so the earliest of equally near samples wins.
        if (d < best) {
            best = d;
            progress = running;
        }
        running += sample.lengthInProgress;
    }
    return progress;
}

float Curve::PathLength() {
    if (preComputedPath.empty()) ComputePath();
    return length;
}

// The sign is tested before the cast, which would turn a negative id into a huge index.
bool Curve::ValidNode(int nodeID, const char* operation) const {
    if (nodeID >= 0 && static_cast<std::size_t>(nodeID) < path.size()) return true;
    engine::log::warning(std::string("Curve.") + operation + ": no node " + std::to_string(nodeID));
    return false;
}

void Curve::MoveNode(int nodeID, engine::Vec3 position) {
    if (!ValidNode(nodeID, "MoveNode")) return;
    path[nodeID].position = position;
    path[nodeID].isDirty = true;
}

void Curve::SwitchNodeType(int nodeID, NodeDataType newType) {
    if (!ValidNode(nodeID, "SwitchNodeType")) return;
    path[nodeID].type = newType;
    path[nodeID].isDirty = true;
}

// Gives the opposite control after one was moved. Soft keeps the other control's length but points
// it away from the moved one: moved (2, 0, 0) and other (0, 3, 0) give a factor of -1.5 and the
// result (-3, 0, 0).
engine::Vec3 Curve::DeriveControl(NodeDataType type, engine::Vec3 moved, engine::Vec3 other) {
    switch (type) {
        case NodeDataType::Hard: return other;
        case NodeDataType::Symmetry: return moved * -1.f;
        case NodeDataType::Soft: {
            const float movedLength = moved.length();
            // A control this short has no usable direction, and dividing by its length could blow
            // up.
            if (movedLength < 0.00001f) return {};
            return moved * (-other.length() / movedLength);
        }
    }
    return other;
}

// The position is stored unchanged and later added to the node's own, so it must be an offset from
// the node, not a point on the curve.
void Curve::MovedControle_Previous(int nodeID, engine::Vec3 position) {
    if (!ValidNode(nodeID, "MovedControle_Previous")) return;
    NodeData& node = path[nodeID];
    node.controle_p = position;
    node.controle_n = DeriveControl(node.type, node.controle_p, node.controle_n);
    node.isDirty = true;
}

void Curve::MovedControle_Next(int nodeID, engine::Vec3 position) {
    if (!ValidNode(nodeID, "MovedControle_Next")) return;
    NodeData& node = path[nodeID];
    node.controle_n = position;
    node.controle_p = DeriveControl(node.type, node.controle_n, node.controle_p);
    node.isDirty = true;
}

// --- assets and viewer ---

void PathSaved::visit(engine::Visitor& v) { WW_FIELD(v, path); }

void PathViewer::visit(engine::Visitor& v) {
    WW_FIELD(v, path);
    WW_FIELD(v, alwaysVisible);
    WW_FIELD(v, showPath);
    WW_FIELD(v, pathColor);
    WW_FIELD(v, showPreComputedPath);
    WW_FIELD(v, computedPathColor);
}

void PathViewer::start() {
    if (alwaysVisible) Draw();
}

void PathViewer::ComputePath() {
    PathSaved* saved = path.get();
    if (!saved) return;
    saved->path.ComputePath();
    // Refreshes lines already drawn, but computing alone does not make an undrawn path appear.
    if (shown_) Draw();
}

// Finds the child by name, so repeated draws reuse one object per line. An unwanted line is
// deactivated rather than destroyed, and the null result makes Draw skip its points.
engine::LineRenderer* PathViewer::Line(const char* name, bool wanted, engine::Color color) {
    engine::GameObject* child = gameObject()->findChild(name);
    if (!wanted) {
        if (child) child->setActive(false);
        return nullptr;
    }
    if (!child) child = engine::GameObject::create(name, gameObject());
    child->setActive(true);
    auto* line = child->getComponent<engine::LineRenderer>();
    if (!line) line = child->addComponent<engine::LineRenderer>();
    // Draw passes points already turned and moved by the anchor; the child's transform must not be
    // applied on top.
    line->useWorldSpace = true;
    line->startColor = color;
    line->endColor = color;
    return line;
}

// Points are fixed when this runs, so after the transform moves the lines stay behind until the
// next call.
void PathViewer::Draw() {
    PathSaved* saved = path.get();
    if (!saved) return;
    Curve& curve = saved->path;
    shown_ = true;
    const engine::Transform* anchor = transform();
    const engine::Vec3 at = anchor->position();
    const engine::Quat turn = anchor->rotation();
    if (engine::LineRenderer* line = Line("PathLine", showPath, pathColor)) {
        std::vector<engine::Vec3> points;
        constexpr int STEPS = 32;
        for (std::size_t i = 0; i + 1 < curve.path.size(); ++i) {
            const Curve::NodeData& a = curve.path[i];
            const Curve::NodeData& b = curve.path[i + 1];
            // Later segments skip j = 0, which would repeat the end of the segment before: three
            // nodes give 33 + 32 = 65 points.
            for (int j = i == 0 ? 0 : 1; j <= STEPS; ++j) {
                const engine::Vec3 p = Utils::Tween::Bezier_Quadratic(a.position, b.position, a.position + a.controle_n,
                                                                     b.position + b.controle_p, float(j) / STEPS);
                points.push_back(turn.rotate(p) + at);
            }
        }
        line->SetPositions(std::move(points));
    }
    if (engine::LineRenderer* line = Line("ComputedPathLine", showPreComputedPath, computedPathColor)) {
        if (curve.preComputedPath.empty()) curve.ComputePath();
        std::vector<engine::Vec3> points;
        for (const Curve::ComputedPath& s : curve.preComputedPath) points.push_back(turn.rotate(s.position) + at);
        line->SetPositions(std::move(points));
    }
}

}  // namespace Moonfern::Tools
