/*
 * Turns a sprite into a surface that is rubbed away or painted in, by keeping a half-resolution
 * grid of mask colours beside it. The first frame reads the picture's alpha, counts the visible
 * cells and hands the mask texture to the sprite's material. After that each press or drag goes
 * from screen to scene to mask cell, stamps a disc there, uploads the changed block and compares
 * the share of finished cells with the threshold. The cell array is the state that everything
 * shares: the texture is a copy of it, and the counters stay right only because a finished cell is
 * never counted twice.
 */
#include "story/touch_scratch.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "engine/log.h"
#include "engine/render/camera.h"
#include "story/win_script.h"

using namespace engine;
using engine::ui::PointerEventData;

WW_REGISTER(TouchScratch, "TouchScratch", DragScript)

namespace {
constexpr float kPi = 3.14159265358979f;

float squaredDistance(const Color& a, const Color& b) {
    const float r = a.r - b.r, g = a.g - b.g, bl = a.b - b.b, al = a.a - b.a;
    return r * r + g * g + bl * bl + al * al;
}
}  // namespace

void TouchScratch::visit(Visitor& v) {
    DragScript::visit(v);
    // Both precisions are replaced by half the picture's size in FirstFrame once the picture
    // proves readable, so values loaded here do not set the size of the mask.
    WW_FIELD(v, textPrecisionX);
    WW_FIELD(v, textPrecisionY);
    WW_FIELD(v, radius);
    WW_FIELD(v, threshold);
    WW_FIELD(v, transparent);
    WW_FIELD(v, fullTransparent);
    WW_FIELD(v, full);
    WW_FIELD(v, reverse);
}

// ---------------------------------------------------------------- first frame

void TouchScratch::FirstFrame() {
    DragScript::FirstFrame();
    sr = getComponent<SpriteRenderer>();
    Sprite* sprite = sr ? sr->sprite.get() : nullptr;
    Texture* picture = sprite ? sprite->texture() : nullptr;
    if (!picture) {
        log::error("TouchScratch : " + gameObject()->name() + " has no picture to scratch");
        return;
    }
    const PixelRect rect = sprite->rect();
    // Without readable pixels there is nothing to build the mask from: the surface stays
    // inert rather than counting cells it cannot see.
    if (!picture->GetPixel(rect.x, rect.y)) {
        log::error("ERROR : Texture for " + type().fullName + " must be Read/Write ! ");
        return;
    }
    const int w = rect.w, h = rect.h;
    // An odd size is only logged. A width of 5 gives 2 cells of 2 pixels, and the fifth column
    // belongs to no cell.
    if (w % 2 != 0 || h % 2 != 0) log::error("Texture not multiple of 2");

    mat = sr->material();
    textPrecisionX = w / 2;
    textPrecisionY = h / 2;
    // A picture under 2 pixels on a side has no cell: nothing to scratch.
    if (textPrecisionX <= 0 || textPrecisionY <= 0) return;
    tex = std::make_unique<Texture>(textPrecisionX, textPrecisionY);
    tex->setName(gameObject()->name() + " mask");
    // GetUncovered overwrites this fill cell by cell. It stands only when that method turns its
    // input down, and total is then 0, so WinTest cannot pass.
    cache.assign(std::size_t(textPrecisionX) * std::size_t(textPrecisionY), reverse ? transparent : full);

    const Vec3 scale = transform()->lossyScale();
    const float ppu = sprite->pixelsPerUnit > 0 ? sprite->pixelsPerUnit : 100;
    const Vec2 pivot = sprite->pivotPixels();
    // Distance from the picture's lower left corner to its pivot in scene units, added later to
    // make positions count from that corner.
    scaleImg = {pivot.x * scale.x / ppu, pivot.y * scale.y / ppu};

    std::vector<Color> pixels = picture->GetPixels();
    if (!(rect == picture->bounds())) {
        // Only the sprite's part of a shared texture is scratched.
        std::vector<Color> part;
        part.reserve(std::size_t(w) * std::size_t(h));
        for (int y = rect.y; y < rect.y + h; ++y) {
            // Rows lie a whole texture width apart, not a sprite width: for a sprite at (8, 2) in
            // a texture 64 wide, the first row starts at 2 * 64 + 8 = 136. GetUncovered steps by
            // w, so the cut has to come before it.
            const auto from = pixels.begin() + std::ptrdiff_t(y) * picture->width() + rect.x;
            part.insert(part.end(), from, from + w);
        }
        pixels.swap(part);
    }
    GetUncovered(pixels, w, h);
    tex->SetPixels(cache);
    tex->Apply();
    mat->SetTexture(kMaskTexture, tex.get());

    if (w < h) {
        radX = radius;
        radY = int(float(w) / float(h) * float(radius));
    } else {
        radX = int(float(h) / float(w) * float(radius));
        radY = radius;
    }
}

void TouchScratch::GetUncovered(const std::vector<Color>& col, int w, int h) {
    uncovered = 0;
    total = 0;
    if (textPrecisionX <= 0 || textPrecisionY <= 0 || w <= 0 || h <= 0) return;
    const int bw = w / textPrecisionX, bh = h / textPrecisionY;
    const int count = bw * bh;
    if (count <= 0 || col.size() < std::size_t(w) * std::size_t(h)) return;
    cache.resize(std::size_t(textPrecisionX) * std::size_t(textPrecisionY));
    for (int cy = 0; cy < textPrecisionY; ++cy)
        for (int cx = 0; cx < textPrecisionX; ++cx) {
            float sum = 0;
            for (int j = 0; j < bh; ++j) {
                const Color* row = col.data() + std::size_t(cx * bw) + std::size_t(w) * std::size_t(cy * bh + j);
                for (int i = 0; i < bw; ++i) sum += row[i].a;
            }
            Color& cell = cache[std::size_t(cx) + std::size_t(textPrecisionX) * std::size_t(cy)];
            // One faintly visible pixel is enough for the cell to count towards total. Empty cells
            // get `transparent`, which the brush skips in both modes, so uncovered cannot pass
            // total.
            if (sum / float(count) > 0) {
                ++total;
                cell = reverse ? fullTransparent : full;
            } else {
                cell = transparent;
            }
        }
}

// ---------------------------------------------------------------- mapping and brush

Vec2 TouchScratch::GetPixelPositionFromWorldPos(Vec3 pos) const {
    const Sprite* sprite = sr ? sr->sprite.get() : nullptr;
    if (!sprite || sprite->width() <= 0 || sprite->height() <= 0) return {-1, -1};
    const Transform* t = transform();
    const Vec3 position = t->position();
    const Vec3 scale = t->lossyScale();
    const float ppu = sprite->pixelsPerUnit > 0 ? sprite->pixelsPerUnit : 100;
    const float rw = float(sprite->width()), rh = float(sprite->height());
    // For example, 200 pixels at 100 per unit, scale 1 and a centred pivot give 100 cells over 2
    // units: a point 0.5 right of the object lands on (0.5 + 1) * 100 / 2 = 75.
    const float u = (pos.x - position.x + scaleImg.x) * float(textPrecisionX) / (rw / ppu * scale.x);
    const float v = (pos.y - position.y + scaleImg.y) * float(textPrecisionY) / (rh / ppu * scale.y);
    const Vec2 pivot = sprite->pivotPixels();
    const float k = float(textPrecisionX) / rw;
    const Vec2 p{pivot.x * k, pivot.y * k};
    // Turning by 360 minus the object's angle undoes its rotation. The turn is made around the
    // pivot, expressed in cells, because that is the point the object rotates about.
    const float theta = (360.0f - t->rotation().eulerAngles().z) * kPi / 180.0f;
    const float c = std::cos(theta), s = std::sin(theta);
    const float du = u - p.x, dv = v - p.y;
    return {p.x + (du * c - dv * s), p.y + (du * s + dv * c)};
}

void TouchScratch::SetPixelAtPoint(Vec2 pos) {
    const int x = int(pos.x), y = int(pos.y);
    // Clipped to the mask, not the picture: the mask is half its size.
    const int x0 = std::max(0, x - radX), x1 = std::min(textPrecisionX, x + radX + 1);
    const int y0 = std::max(0, y - radY), y1 = std::min(textPrecisionY, y + radY + 1);
    const int bw = x1 - x0, bh = y1 - y0;
    if (bw <= 0 || bh <= 0) return;
    // Near the edges the block is clipped, so the disc shrinks and sits in the clipped block.
    const int cx = bw / 2, cy = bh / 2, r = bw / 2;
    // With 100 columns, x = 5 and radX = 10, the block spans columns 0 to 15, so bw is 16 and the
    // disc has centre column 8 and radius 8.
    const int r2 = r * r;
    block_.resize(std::size_t(bw) * std::size_t(bh));
    for (int j = 0; j < bh; ++j) {
        Color* row = cache.data() + std::size_t(x0) + std::size_t(textPrecisionX) * std::size_t(y0 + j);
        for (int i = 0; i < bw; ++i) {
            Color& cell = row[i];
            const int di = i - cx, dj = j - cy;
            if (di * di + dj * dj <= r2) {
                if (!reverse) {
                    // Cells already cleared are passed over, which keeps rubbing the same place
                    // from raising the count.
                    if (squaredDistance(cell, transparent) >= 1e-10f) {
                        cell = transparent;
                        ++uncovered;
                    }
                } else if (squaredDistance(cell, fullTransparent) < 1e-10f) {
                    // By default `transparent` and `fullTransparent` both have zero alpha and
                    // differ only in red, green and blue. That difference is what keeps paint off
                    // the empty cells, so the two must not be made equal.
                    cell = full;
                    ++uncovered;
                }
            }
            // Copied for cells outside the disc too, since the upload replaces the whole
            // rectangle.
            block_[std::size_t(i) + std::size_t(bw) * std::size_t(j)] = cell;
        }
    }
    tex->SetPixels(x0, y0, bw, bh, block_.data());
    tex->Apply();
}

void TouchScratch::Scratch(Vec2 screen) {
    Camera* cam = Camera::main();
    if (!cam || !tex) return;
    const Vec3 world = cam->screenToWorldPoint(Vec3{screen.x, screen.y, 0});
    const Vec2 cell = GetPixelPositionFromWorldPos(world);
    // A picture scaled to nothing maps every point nowhere (not a number): ignored.
    if (!std::isfinite(cell.x) || !std::isfinite(cell.y)) return;
    // Tested before the cast to int, which would turn -0.5 into cell 0. The finite test above is
    // needed as well, because comparisons with not-a-number are false and would let it through
    // here.
    if (cell.x < 0 || cell.y < 0 || cell.x >= float(textPrecisionX) || cell.y >= float(textPrecisionY)) return;
    SetPixelAtPoint(cell);
    if (mat) mat->SetTexture(kMaskTexture, tex.get());
}

void TouchScratch::WinTest() {
    // No visible cell means nothing to reveal: never a win, whatever the threshold.
    if (total <= 0) return;
    // The division rounds down: 949 of 1000 cells is 94 and misses a threshold of 95. The product
    // is taken in 64 bits because 100 times a large count can exceed an int.
    const int percent = int(std::int64_t(uncovered) * 100 / total);
    // Passing is not remembered here, so later touches and drags report to target again for as
    // long as interractable stays set.
    if (percent >= threshold && target) target->IsTouched(this);
}

// ---------------------------------------------------------------- input

void TouchScratch::OnPointerDown(PointerEventData& eventData) {
    if (!interractable || !HasMask()) return;
    PlayAnimation(dragBegin);
    PlaySoundType(TypeEvent::BeginDrag, false);
    PlayParticleType(TypeEvent::BeginDrag);
    Scratch(eventData.position);
    WinTest();
}

void TouchScratch::OnDrag(PointerEventData& eventData) {
    if (!interractable || !HasMask()) return;
    PlaySoundType(TypeEvent::Draging, false);
    PlayParticleTypePointer(TypeEvent::Draging, eventData.position);
    Scratch(eventData.position);
    WinTest();
}

void TouchScratch::OnPointerUp(PointerEventData&) {
    // Unlike the press and the drag, a lift does not look at interractable, so dragging particles
    // still stop if it was cleared while the finger was down.
    if (!HasMask()) return;
    StopParticleType(TypeEvent::Draging);
    // Every lift, also after the win.
    PlayAnimation(dragFail);
    PlaySoundType(TypeEvent::FailDrag, false);
    PlayParticleType(TypeEvent::FailDrag);
}
