#pragma once
// A line through points, drawn with the sprites as one triangle strip.
#include <string>
#include <vector>

#include "engine/gameobject.h"
#include "engine/math.h"

struct SDL_Renderer;

namespace engine {

namespace render {
class Batch;
}

// Component "Engine.LineRenderer". `positions` are world points with useWorldSpace, else
// points of the object's transform. Width and colour go from start to end along the line's
// length. Sorted like a SpriteRenderer (layer, sortingOrder, farther z first).
class LineRenderer final : public Component {
    WW_TYPE(LineRenderer)
public:
    void visit(Visitor& v) override;
    bool wantsUpdate() const override { return false; }

    std::vector<Vec3> positions;
    bool useWorldSpace = true;
    Color startColor = Color::white();
    Color endColor = Color::white();
    float startWidth = 0.1f;
    float endWidth = 0.1f;
    std::string sortingLayerName = "Default";
    int sortingOrder = 0;

    int positionCount() const { return int(positions.size()); }
    void SetPosition(int index, Vec3 p);
    Vec3 GetPosition(int index) const;
    void SetPositions(std::vector<Vec3> points) { positions = std::move(points); }

    // Draws after flushing what the batch holds, so the order with sprites is kept.
    void draw(render::Batch& batch, SDL_Renderer* renderer, Vec3 camPos, float inv, float hw, float hh, int screenH) const;
};

}  // namespace engine
