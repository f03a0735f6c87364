#pragma once
// Sprite masks: a picture that limits where sprite renderers show. The mask is never drawn;
// renderers whose maskInteraction is not None show only inside (or only outside) the
// pixels of the acting masks' pictures whose alpha is above the mask's cutoff.
// The SDL renderer has no stencil, so the cut is done on the CPU into a texture in the
// sprite's own pixel space, kept until the sprite, the acting masks, a mask's picture or a
// mask's placement relative to the sprite changes: a piece dragged with its mask keeps it.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/gameobject.h"
#include "engine/math.h"
#include "engine/reflect.h"
#include "engine/render/sprite.h"

struct SDL_Texture;
struct SDL_Renderer;

namespace engine {

class SpriteRenderer;

enum class SpriteMaskInteraction { None = 0, VisibleInsideMask = 1, VisibleOutsideMask = 2 };

// Component "Engine.SpriteMask". The picture `sprite` is placed like a sprite renderer's
// (pivot, pixelsPerUnit, the object's world transform).
class SpriteMask final : public Component {
    WW_TYPE(SpriteMask)
public:
    void visit(Visitor& v) override;
    bool wantsUpdate() const override { return false; }

    Ref<Sprite> sprite;
    float alphaCutoff = 0.2f;  // a mask pixel counts when its alpha is above this
    std::string sortingLayerName = "Default";
    int sortingOrder = 0;
    // With a custom range the mask acts only on renderers whose sorting position
    // (layer index, order) lies in back < position <= front.
    bool isCustomRangeActive = false;
    std::string frontSortingLayerName = "Default";
    int frontSortingOrder = 0;
    std::string backSortingLayerName = "Default";
    int backSortingOrder = 0;

    // Whether the mask acts on a renderer drawn at sorting layer index `layer`, order `order`
    // (active and enabled, and in its range when it has one).
    bool actsOn(int layer, int order) const;
    // Whether the mask's picture covers the world point (x, y).
    bool covers(Vec3 world) const;
};

namespace render {
// Every active, enabled mask of the world, in object order.
std::vector<SpriteMask*> activeMasks();
}  // namespace render

// The masked picture of one sprite renderer (owned by it).
class SpriteMaskCut {
public:
    SpriteMaskCut();
    ~SpriteMaskCut();
    // What `r` draws given the masks of the frame: the cut picture, `plain` when nothing is
    // cut, or null when nothing shows. The picture cut is the sprite's texture
    // rectangle, or the renderer's own material-masked picture when it has one. A cut
    // picture may cover only `part` of the sprite's pixels (from its bottom-left, before
    // flips); `part` is left empty when the whole sprite is drawn.
    SDL_Texture* draw(SpriteRenderer& r, const std::vector<SpriteMask*>& masks, SDL_Renderer* target,
                      PixelRect* part = nullptr);
    // Times the cut picture was composed (for tests and measurements).
    std::uint64_t rebuilds() const { return rebuilds_; }
    // The cut picture of the last draw, if there was one.
    Texture* texture() const;

private:
    struct State;
    std::unique_ptr<State> st_;
    std::uint64_t rebuilds_ = 0;
};

}  // namespace engine

WW_ENUM(engine::SpriteMaskInteraction, {"None", 0}, {"VisibleInsideMask", 1}, {"VisibleOutsideMask", 2})
