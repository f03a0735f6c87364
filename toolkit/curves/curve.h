#pragma once
// A path of nodes joined by cubic Bezier segments, sampled once into a polyline whose samples
// carry their share of the whole length, then evaluated by progress (0..1) and searched for
// the point nearest to a world position. PathSaved keeps one curve as a data asset;
// PathViewer shows it for editing.
#include <string>
#include <vector>

#include "engine/asset.h"
#include "engine/gameobject.h"
#include "engine/math.h"
#include "engine/reflect.h"
#include "engine/render/line_renderer.h"

namespace Moonfern::Tools {

class Curve {
public:
    enum class NodeDataType { Hard = 0, Soft = 1, Symmetry = 2 };

    struct NodeData {
        std::string name;
        engine::Vec3 position;
        // Controls relative to position: the incoming one and the outgoing one.
        engine::Vec3 controle_p;
        engine::Vec3 controle_n;
        NodeDataType type = NodeDataType::Hard;
        // Sampled length of the segment leaving this node, and its share of the total.
        float length = 0;
        float lengthInProgress = 0;
        bool isDirty = true;
        // Index of the segment's first sample; -1 before sampling.
        int preComputedPathStart = -1;

        NodeData() = default;
        NodeData(NodeDataType type_, std::string name_, engine::Vec3 position_, engine::Vec3 controle_p_,
                 engine::Vec3 controle_n_)
            : name(std::move(name_)), position(position_), controle_p(controle_p_), controle_n(controle_n_), type(type_) {}

        void visit(engine::Visitor& v);
    };

    struct ComputedPath {
        engine::Vec3 position;
        // Distance to the next sample over the total length; 0 for the last sample.
        float lengthInProgress = 0;
        void visit(engine::Visitor& v);
    };

    std::vector<NodeData> path;
    // Carried with the data; sampling and evaluation ignore them.
    bool loop = false;
    bool clamp2dXY = false;
    bool autoCompute = true;
    // Samples per segment minus one.
    int precision = 10;
    std::vector<ComputedPath> preComputedPath;
    float length = 0;

    void visit(engine::Visitor& v);

    void ComputePath();
    // The point at `progress` of the length, in the curve's own space.
    engine::Vec3 EvalLocal(float progress);
    engine::Vec3 EvalWorld(engine::Vec3 curveAnchorPosition, engine::Quat curveAnchorOrientation, float progress);
    engine::Vec3 EvalWorld(const engine::Transform* curveAnchor, float progress);
    // Progress of the sample nearest to `position` (world space); the first one on ties.
    float ClosestNodeOnCurve(const engine::Transform* curveAnchor, engine::Vec3 position);
    float PathLength();

    void MoveNode(int nodeID, engine::Vec3 position);
    void SwitchNodeType(int nodeID, NodeDataType newType);
    // Sets one control and derives the other from it by the node's type.
    void MovedControle_Previous(int nodeID, engine::Vec3 position);
    void MovedControle_Next(int nodeID, engine::Vec3 position);

    // The other control of a node once `moved` changed: Hard keeps it, Symmetry mirrors the
    // moved one, Soft points opposite the moved one with its own length.
    static engine::Vec3 DeriveControl(NodeDataType type, engine::Vec3 moved, engine::Vec3 other);

private:
    bool ValidNode(int nodeID, const char* operation) const;
};

// Component data asset "Moonfern.Tools.PathSaved".
class PathSaved : public engine::ScriptableObject {
    WW_TYPE(PathSaved)
public:
    Curve path;
    void visit(engine::Visitor& v) override;
};

// Component "Moonfern.Tools.PathViewer": shows a saved curve while it is edited.
class PathViewer : public engine::Component {
    WW_TYPE(PathViewer)
public:
    engine::Ref<PathSaved> path;
    bool alwaysVisible = false;
    bool showPath = true;
    engine::Color pathColor{1, 1, 1, 1};
    bool showPreComputedPath = false;
    engine::Color computedPathColor{0.5f, 0.5f, 0.5f, 1};

    void visit(engine::Visitor& v) override;
    bool wantsUpdate() const override { return false; }
    // Shown from the first frame when alwaysVisible.
    void start() override;

    // Recomputes the saved curve and redraws it when shown.
    void ComputePath();
    // Draws the curve with line renderers on two children, "PathLine" (the Bezier shape,
    // sampled finely, in pathColor) and "ComputedPathLine" (the stored samples, in
    // computedPathColor); a line that is not asked for is switched off.
    void Draw();
    bool IsShown() const { return shown_; }

private:
    engine::LineRenderer* Line(const char* name, bool wanted, engine::Color color);
    bool shown_ = false;
};

}  // namespace Moonfern::Tools

WW_ENUM(Moonfern::Tools::Curve::NodeDataType, {"Hard", 0}, {"Soft", 1}, {"Symmetry", 2})
