#pragma once
// Board layouts sized from the main camera, eased moves and sprite strips shared by the
// mini-games. Layouts are arrays of positions in scene units, placed by the caller.
#include <memory>
#include <vector>

#include "engine/math.h"
#include "engine/routine.h"

namespace engine {
class GameObject;
class Sprite;
class Transform;
}  // namespace engine

namespace Moonfern::Wispwood::Workshop {

class Utils {
public:
    // An axis-aligned rectangle. Empty() has its minimum at the largest float and its
    // maximum at the lowest, so the first point added defines it.
    struct Bounds {
        float xMin, yMin, xMax, yMax;
        static Bounds Empty();
        bool IsEmpty() const { return xMin > xMax || yMin > yMax; }
        void Encapsulate(engine::Vec3 p);
        void Encapsulate(const Bounds& b);
        // (x, y, 0); the origin for an empty one.
        engine::Vec3 Center() const;
    };

    // The main camera's view: 2 x orthographic size high; wide 4/3 of that whatever the
    // screen's shape. 0 (with a warning) without a main camera.
    static float AreaSize(bool isHorizontal);
    static engine::Vec3 CameraMiddle();
    static engine::Vec3 CameraTopMiddle();
    static engine::Vec3 CameraBottomMiddle();

    static std::vector<engine::Vec3> DisplayLine(int objectQt, float padding);
    static std::vector<engine::Vec3> DisplayColumn(int objectQt, float padding);
    // Rows of objects of the given widths flowing within areaHorizontalSize, each row
    // lineSize below the previous and centred on the first; positions in input order.
    static std::vector<engine::Vec3> DisplayGrid(const std::vector<float>& objectsSize, float lineSize, float padding,
                                                 float areaHorizontalSize);
    // The rows of that flow, each holding its objects' sizes; none for no objects.
    static std::vector<std::vector<float>> ComputeLineQuantity(const std::vector<float>& objectsSize, float padding,
                                                               float areaHorizontalSize);

    static engine::Vec3 Median(const std::vector<engine::Vec3>& positions);
    static std::vector<engine::Vec3>& Offset(std::vector<engine::Vec3>& positions, engine::Vec3 offset);
    static std::vector<engine::Vec3>& AlignPosition(std::vector<engine::Vec3>& positions, engine::Vec3 centerOn);
    // Scene bounds of the sprite renderers of parent and its descendants; Empty() if none.
    static Bounds ChildBounds(const engine::GameObject* parent);

    // elementsQuantity strips of the sprite side by side (or stacked), on the same texture.
    // The last strip keeps only the pixels left in the sprite; strips with no pixel left are
    // not made, so the list can be shorter. Empty for no sprite or no strips asked for.
    static std::vector<std::unique_ptr<engine::Sprite>> CutImage_2(const engine::Sprite* spriteToCut, int elementsQuantity,
                                                                   bool isHorizontal);

    // One step of an eased move after `time` seconds of it; true when it is complete. A move
    // of no length, or with no positive speed, lands on destination at once.
    static bool GoToPosition(engine::Vec3 from, engine::Transform* transform, engine::Vec3 destination, float speed,
                             float time);
    // Moves transform to destination at speed (units per second) with an ease-out, ending
    // exactly on destination; ends early if the transform goes away.
    static engine::Routine MoveToPositionSpecific(engine::Transform* transform, engine::Vec3 destination, float speed);
    // Moves transform a fraction speed (clamped to [0, 1]) of the way; true when that step
    // was 0.001 units or less.
    static bool StickCloseToPosition(engine::Transform* transform, engine::Vec3 destination, float speed);

    // Whether a shuffled slot order may be kept: any order except the solved one (0 ... n-1)
    // and its reverse, when another order exists (three slots or more).
    static bool IsNumberMixed(const std::vector<int>& list);
};

}  // namespace Moonfern::Wispwood::Workshop
