#pragma once
// Draws a sprite in the world with its object's transform.
#include <memory>
#include <string>
#include <vector>

#include "engine/gameobject.h"
#include "engine/math.h"
#include "engine/render/material.h"
#include "engine/render/sprite_mask.h"
#include "engine/render/sprite.h"

struct SDL_Texture;
struct SDL_Renderer;

namespace engine {

// Axis-aligned box in world space.
struct Bounds {
    Vec3 center;
    Vec3 extents;  // half the size
    Vec3 min() const { return center - extents; }
    Vec3 max() const { return center + extents; }
    Vec3 size() const { return extents * 2; }
    bool contains(Vec3 p) const;  // x and y only: sprites are flat
};

// Component "Engine.SpriteRenderer". The picture is `sprite` at sprite pixels /
// pixelsPerUnit world units, placed by the world transform (position, rotation about z,
// scale) around the sprite's pivot, tinted by `color`.
// Order: sorting layer, then sortingOrder, then farther z first, then creation order.
// With a "_Mask" texture in its material the picture is drawn cut by the mask (see
// Material); the cut picture is kept and redone only where picture or mask changed.
class SpriteRenderer final : public Component {
    WW_TYPE(SpriteRenderer)
public:
    SpriteRenderer();
    ~SpriteRenderer() override;
    void visit(Visitor& v) override;
    bool wantsUpdate() const override { return false; }

    Ref<Sprite> sprite;
    Color color = Color::white();
    // Every sprite renderer's layer-name write stamps this one stamp: code that keeps names
    // set (layer sorting) reads them again only after some write.
    static inline ChangeStamp layerNamesChanged{};
    Tracked<std::string> sortingLayerName{"Default", &layerNamesChanged};
    int sortingOrder = 0;
    bool flipX = false;
    bool flipY = false;
    // Whether sprite masks cut the picture (see SpriteMask).
    SpriteMaskInteraction maskInteraction = SpriteMaskInteraction::None;

    int sortingLayerId() const;
    // The transformed picture's box; a renderer without a sprite gives a point at its position.
    Bounds bounds() const;
    // The picture's four corners in world space: bottom-left, bottom-right, top-right, top-left.
    void worldCorners(Vec3 out[4]) const;

    // The renderer's own material, made on first request.
    Material* material();
    // The picture cut by the material's mask, brought up to date with the changes applied
    // to picture and mask since the last call; none without sprite, texture or mask.
    Texture* maskedPicture();
    // What to draw for `renderer`: the masked picture, else the sprite's own texture.
    SDL_Texture* drawTexture(SDL_Renderer* renderer);
    // The same, cut by the acting ones of `masks` when maskInteraction is not None; null
    // when nothing of it shows. A cut may cover only `part` of the sprite (see SpriteMaskCut).
    SDL_Texture* drawTexture(SDL_Renderer* renderer, const std::vector<SpriteMask*>& masks, PixelRect* part);
    // Times the sprite-mask cut was composed.
    std::uint64_t maskRebuilds() const { return maskCut_ ? maskCut_->rebuilds() : 0; }
    // The sprite-mask cut last drawn, if any.
    Texture* maskCut() const { return maskCut_ ? maskCut_->texture() : nullptr; }

private:
    struct Masked;
    std::unique_ptr<Material> material_;
    std::unique_ptr<Masked> masked_;
    std::unique_ptr<SpriteMaskCut> maskCut_;
};

}  // namespace engine
