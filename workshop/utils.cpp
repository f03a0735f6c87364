/*
 * Board geometry for the mini-games, with no state kept between calls. The layout functions lay
 * positions out from the origin, and the caller then moves them with Offset or AlignPosition.
 * Centring goes through Bounds: Median boxes a list of positions and takes the middle of that box,
 * and DisplayGrid uses it to line its rows up. The timed moves share one easing curve;
 * GoToPosition leaves the clock to its caller, while MoveToPositionSpecific runs its own across
 * frames.
 */
#include "workshop/utils.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/gameobject.h"
#include "engine/log.h"
#include "engine/render/camera.h"
#include "engine/render/sprite.h"
#include "engine/render/sprite_renderer.h"
#include "engine/time.h"
#include "toolkit/tween/tween.h"

namespace Moonfern::Wispwood::Workshop {

using engine::Vec3;

namespace {
// The horizontal extent of a board is always 4/3 of the vertical one.
constexpr float HORIZONTAL_RATIO = 1.3333334f;

float distance(Vec3 a, Vec3 b) { return (b - a).length(); }

engine::Camera* mainCamera(const char* what) {
    engine::Camera* c = engine::Camera::main();
    if (!c) engine::log::warning(std::string("Utils.") + what + ": no main camera");
    return c;
}

// Walks the whole subtree depth first; an object with no sprite renderer adds nothing itself, but
// its children are still visited.
void collect(const engine::GameObject* go, Utils::Bounds& b) {
    for (auto& c : go->components())
        if (auto* r = dynamic_cast<const engine::SpriteRenderer*>(c.get())) {
            engine::Bounds rb = r->bounds();
            b.Encapsulate(rb.min());
            b.Encapsulate(rb.max());
        }
    for (std::size_t i = 0; i < go->childCount(); ++i) collect(go->child(i), b);
}
}  // namespace

Utils::Bounds Utils::Bounds::Empty() {
    constexpr float hi = std::numeric_limits<float>::max(), lo = std::numeric_limits<float>::lowest();
    return {hi, hi, lo, lo};
}

void Utils::Bounds::Encapsulate(Vec3 p) {
    xMin = std::min(xMin, p.x);
    yMin = std::min(yMin, p.y);
    xMax = std::max(xMax, p.x);
    yMax = std::max(yMax, p.y);
}

void Utils::Bounds::Encapsulate(const Bounds& b) {
    // An empty box holds inverted float extremes; adding its corners would stretch this one over
    // the whole float range.
    if (b.IsEmpty()) return;
    Encapsulate(Vec3{b.xMin, b.yMin});
    Encapsulate(Vec3{b.xMax, b.yMax});
}

Vec3 Utils::Bounds::Center() const {
    if (IsEmpty()) return {};
    // Each side is halved before the sum, so two edges near the float limit cannot overflow to
    // infinity.
    return {xMin * 0.5f + xMax * 0.5f, yMin * 0.5f + yMax * 0.5f, 0};
}

float Utils::AreaSize(bool isHorizontal) {
    engine::Camera* c = mainCamera("AreaSize");
    if (!c) return 0;
    // orthographicSize is half the view's height: a size of 3 gives 6 units vertically and about 8
    // horizontally.
    float vertical = 2 * c->orthographicSize;
    return isHorizontal ? vertical * HORIZONTAL_RATIO : vertical;
}

Vec3 Utils::CameraMiddle() {
    engine::Camera* c = mainCamera("CameraMiddle");
    if (!c) return {};
    Vec3 p = c->transform()->position();
    return {p.x, p.y, 0};
}

Vec3 Utils::CameraTopMiddle() {
    // Asks for the camera directly because CameraMiddle already warns when there is none; the
    // result is then the origin.
    engine::Camera* c = engine::Camera::main();
    return CameraMiddle() + Vec3{0, c ? c->orthographicSize : 0, 0};
}

Vec3 Utils::CameraBottomMiddle() {
    engine::Camera* c = engine::Camera::main();
    return CameraMiddle() - Vec3{0, c ? c->orthographicSize : 0, 0};
}

std::vector<Vec3> Utils::DisplayLine(int objectQt, float padding) {
    std::vector<Vec3> out;
    // Here padding is the step from one position to the next, not a gap between edges: 3 objects
    // with padding 2 stand at 0, 2 and 4.
    for (int k = 0; k < objectQt; ++k) out.push_back({float(k) * padding, 0, 0});
    return out;
}

std::vector<Vec3> Utils::DisplayColumn(int objectQt, float padding) {
    std::vector<Vec3> out;
    for (int k = 0; k < objectQt; ++k) out.push_back({0, float(k) * padding, 0});
    return out;
}

std::vector<std::vector<float>> Utils::ComputeLineQuantity(const std::vector<float>& objectsSize, float padding,
                                                           float areaHorizontalSize) {
    std::vector<std::vector<float>> rows;
    if (objectsSize.empty()) return rows;
    rows.push_back({objectsSize[0]});
    float width = objectsSize[0];
    for (std::size_t i = 1; i < objectsSize.size(); ++i) {
        // With sizes 2, 2, 2, padding 1 and an area of 5, the second object makes exactly 5 and
        // stays; the third would make 8 and opens a new row. An object wider than the area still
        // gets a row, since a row's first object is not tested.
        float next = width + padding + objectsSize[i];
        if (next > areaHorizontalSize) {
            rows.push_back({objectsSize[i]});
            width = objectsSize[i];
        } else {
            rows.back().push_back(objectsSize[i]);
            width = next;
        }
    }
    return rows;
}

std::vector<Vec3> Utils::DisplayGrid(const std::vector<float>& objectsSize, float lineSize, float padding,
                                     float areaHorizontalSize) {
    std::vector<Vec3> out;
    float firstRowCenterX = 0;
    const auto rows = ComputeLineQuantity(objectsSize, padding, areaHorizontalSize);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        std::vector<Vec3> row;
        float x = 0;
        for (std::size_t k = 0; k < rows[i].size(); ++k) {
            // Centre to centre: half the previous object, the gap, half this one. Sizes 2 and 4
            // with padding 1 are 1 + 1 + 2 = 4 apart.
            if (k > 0) x += rows[i][k - 1] * 0.5f + padding + rows[i][k] * 0.5f;
            row.push_back({x, 0, 0});
        }
        // The first row stays where it was built, its first object at x 0, and its middle becomes
        // the axis for the others. If it holds x 0 and 4, a lone object in the second row lands at
        // x 2, y -lineSize.
        if (i == 0) firstRowCenterX = Median(row).x;
        else AlignPosition(row, {firstRowCenterX, -float(i) * lineSize, 0});
        out.insert(out.end(), row.begin(), row.end());
    }
    return out;
}

// The middle of the extremes, not the statistical median: x values 0, 1 and 5 give 2.5. The z of
// the positions is ignored, and an empty list gives the origin.
Vec3 Utils::Median(const std::vector<Vec3>& positions) {
    Bounds b = Bounds::Empty();
    for (const Vec3& p : positions) b.Encapsulate(p);
    return b.Center();
}

std::vector<Vec3>& Utils::Offset(std::vector<Vec3>& positions, Vec3 offset) {
    for (Vec3& p : positions) p = p + offset;
    return positions;
}

std::vector<Vec3>& Utils::AlignPosition(std::vector<Vec3>& positions, Vec3 centerOn) {
    return Offset(positions, centerOn - Median(positions));
}

Utils::Bounds Utils::ChildBounds(const engine::GameObject* parent) {
    Bounds b = Bounds::Empty();
    if (parent) collect(parent, b);
    return b;
}

std::vector<std::unique_ptr<engine::Sprite>> Utils::CutImage_2(const engine::Sprite* spriteToCut, int elementsQuantity,
                                                               bool isHorizontal) {
    std::vector<std::unique_ptr<engine::Sprite>> out;
    if (!spriteToCut || elementsQuantity <= 0) return out;
    engine::Texture* texture = spriteToCut->texture();
    if (!texture) {
        engine::log::warning("Utils.CutImage_2: the sprite has no texture");
        return out;
    }
    const engine::PixelRect rect = spriteToCut->rect();
    const int length = isHorizontal ? rect.w : rect.h;
    // Halves go to the even neighbour (the default rounding mode).
    const int strip = std::max(1, int(std::nearbyint(double(length) / double(elementsQuantity))));
    for (int k = 0; k < elementsQuantity; ++k) {
        const int start = k * strip;
        const int size = std::min(strip, length - start);
        // Rounding up can use the pixels early: 3 pixels in 5 strips gives a strip of 1, so the
        // fourth would start at 3 with nothing left and the list ends at three.
        if (size <= 0) break;
        engine::PixelRect part = rect;
        if (isHorizontal) {
            // The offset is added to the sprite's own rectangle, so a sprite covering only part of
            // its texture is cut within that part.
            part.x += start;
            part.w = size;
        } else {
            part.y += start;
            part.h = size;
        }
        auto s = engine::Sprite::create(texture, part, {float(part.w) * 0.5f, float(part.h) * 0.5f},
                                        spriteToCut->pixelsPerUnit);
        if (s) out.push_back(std::move(s));
    }
    return out;
}

bool Utils::GoToPosition(Vec3 from, engine::Transform* transform, Vec3 destination, float speed, float time) {
    if (!transform) return true;
    const float duration = speed > 0 ? distance(from, destination) / speed : 0;
    // Leaves before the division by duration below; it covers both a zero distance and a speed of
    // 0 or less.
    if (!(duration > 0)) {
        transform->setPosition(destination);
        return true;
    }
    // The position is worked out afresh from the start point, so the caller must pass the same
    // from and the total time elapsed at each step. Going 6 units at speed 3 takes 2 seconds, and
    // time 1 gives t = 0.5.
    const float t = time / duration;
    const float a = engine::clamp01(Moonfern::Utils::Tween::EasyOut(t));
    transform->setPosition(from + (destination - from) * a);
    return t >= 1;
}

engine::Routine Utils::MoveToPositionSpecific(engine::Transform* transform, Vec3 destination, float speed) {
    // The routine outlives the call, so the transform is held through a Ref and tested again after
    // each wait; a raw pointer could dangle by then.
    engine::Ref<engine::Transform> target(transform);
    if (!target) co_return;
    const Vec3 from = target->position();
    const float duration = speed > 0 ? distance(from, destination) / speed : 0;
    if (duration > 0) {
        float t = 0;
        while (t <= 1) {
            t += float(engine::Time::deltaTime) / duration;
            target->setPosition(from + (destination - from) * engine::clamp01(Moonfern::Utils::Tween::EasyOut(t)));
            co_await engine::NextFrame{};
            if (!target) co_return;
        }
    }
    // Reached after the loop or directly when there is no duration; it removes any rounding left
    // by the easing.
    target->setPosition(destination);
}

bool Utils::StickCloseToPosition(engine::Transform* transform, Vec3 destination, float speed) {
    if (!transform) return true;
    // A fraction above 1 would overshoot the destination and a negative one would move away from
    // it.
    const float s = std::clamp(speed, 0.f, 1.f);
    const Vec3 current = transform->position();
    const Vec3 step = (destination - current) * s;
    transform->setPosition(current + step);
    return step.length() <= 0.001f;
}

bool Utils::IsNumberMixed(const std::vector<int>& list) {
    const std::size_t n = list.size();
    // With fewer than three slots each order is the solved one or its reverse, so refusing them
    // would leave a caller that reshuffles until true looping forever.
    if (n < 3) return true;
    bool ascending = true, descending = true;
    for (std::size_t i = 0; i < n; ++i) {
        // Both flags compare values with slot indices: {2, 1, 0} keeps descending true and is
        // refused, while {0, 2, 1} breaks both and is accepted.
        ascending = ascending && list[i] == int(i);
        descending = descending && list[i] == int(n - 1 - i);
    }
    return !ascending && !descending;
}

}  // namespace Moonfern::Wispwood::Workshop
