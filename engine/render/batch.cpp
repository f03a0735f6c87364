/*
 * Turns quads, rectangles and loose triangles into a list of draw commands and plays such lists on
 * an SDL renderer. quad() gathers vertices while the texture stays the same; flush() then sorts
 * the run into fills, copies and indexed geometry, appended to a FrameRecord. A Batch made on a
 * renderer submits and empties its own record after each flush, while one made on a FrameRecord
 * leaves the commands there to be compared or submitted later. Commands refer to the shared arrays
 * by offset and count, so the arrays and the command list must grow and be cleared together.
 */
#include "engine/render/batch.h"

#include <cmath>
#include <cstring>

#include "engine/render/renderer.h"

namespace engine::render {

SDL_Color toSdl(Color c) {
    // Clamped first, since a value outside 0..255 would wrap in Uint8. Rounds to nearest: 0.5
    // gives 127.5, stored as 128.
    auto b = [](float v) { return Uint8(std::lround(clamp01(v) * 255.0f)); };
    return {b(c.r), b(c.g), b(c.b), b(c.a)};
}

namespace {
bool sameColor(SDL_Color a, SDL_Color b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; }
bool sameRect(const SDL_Rect& a, const SDL_Rect& b) { return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h; }
bool sameFRect(const SDL_FRect& a, const SDL_FRect& b) { return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h; }
bool white(SDL_Color c) { return c.r == 255 && c.g == 255 && c.b == 255 && c.a == 255; }

// The rectangle of an upright quad (corners bottom-left, bottom-right, top-right, top-left in
// SDL's top-left coordinates), or false for any other shape.
bool uprightRect(const SDL_Vertex v[4], SDL_FRect& out) {
    // The comparisons are exact, so a slightly rotated quad fails. Corners (10,50), (30,50),
    // (30,20), (10,20) give x 10, y 20, w 20, h 30; the bottom has the larger y because SDL's y
    // runs down.
    const float x0 = v[0].position.x, x1 = v[1].position.x, yb = v[0].position.y, yt = v[3].position.y;
    if (v[1].position.y != yb || v[2].position.x != x1 || v[2].position.y != yt || v[3].position.x != x0) return false;
    if (!(x1 > x0) || !(yb > yt)) return false;  // mirrored or empty: left to the geometry path
    out = {x0, yt, x1 - x0, yb - yt};
    return true;
}

// The flips of texture coordinates that cover the whole picture, or false for a part.
bool wholePicture(const SDL_Vertex v[4], SDL_RendererFlip& flip) {
    // Only exact 0 and 1 pass: u from 1 to 0 is a horizontal flip, while u from 0.25 to 0.5 is a
    // part of the picture and returns false.
    const float u0 = v[0].tex_coord.x, u1 = v[1].tex_coord.x, vb = v[0].tex_coord.y, vt = v[3].tex_coord.y;
    if (v[3].tex_coord.x != u0 || v[2].tex_coord.x != u1 || v[1].tex_coord.y != vb || v[2].tex_coord.y != vt) return false;
    int f = SDL_FLIP_NONE;
    if (u0 == 0 && u1 == 1) {
    } else if (u0 == 1 && u1 == 0) f |= SDL_FLIP_HORIZONTAL;
    else return false;
    if (vt == 0 && vb == 1) {
    } else if (vt == 1 && vb == 0) f |= SDL_FLIP_VERTICAL;
    else return false;
    flip = SDL_RendererFlip(f);
    return true;
}
}  // namespace

// Textures are compared by pointer, so new pixels in the same texture do not make two commands
// differ.
bool DrawCommand::operator==(const DrawCommand& o) const {
    return kind == o.kind && blend == o.blend && flip == o.flip && texture == o.texture && sameColor(color, o.color) &&
           sameRect(rect, o.rect) && sameFRect(dst, o.dst) && first == o.first && count == o.count &&
           firstIndex == o.firstIndex && indexCount == o.indexCount;
}

// The vectors keep their capacity, so a record reused for the next frame seldom allocates.
void FrameRecord::clear() {
    commands.clear();
    vertices.clear();
    indices.clear();
    rects.clear();
    errorText.clear();
    outputW = outputH = 0;
}

bool FrameRecord::operator==(const FrameRecord& o) const {
    // Byte comparison of the vertices: SDL_Vertex has no padding, and a -0 against a 0 only
    // costs a frame drawn again.
    auto sameBytes = [](const auto& a, const auto& b) {
        // The sizes must match before the bytes are compared, and empty arrays skip memcmp because
        // their data() may be null.
        return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(a[0])) == 0);
    };
    return outputW == o.outputW && outputH == o.outputH && commands == o.commands && errorText == o.errorText &&
           indices == o.indices && sameBytes(vertices, o.vertices) && sameBytes(rects, o.rects);
}

int FrameRecord::drawCalls() const {
    int n = 0;
    for (const DrawCommand& c : commands) n += c.kind != DrawCommand::Kind::Viewport;
    return n;
}

void FrameRecord::submit(SDL_Renderer* r, const std::function<void(SDL_Renderer*, const std::string&, int, int)>& errorScreen) const {
    if (!r) return;
    using K = DrawCommand::Kind;
    // The Fills case relies on this mode being the resting state: it returns to it after each
    // change.
    SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_BLEND);
    for (const DrawCommand& c : commands) switch (c.kind) {
        case K::Viewport: SDL_RenderSetViewport(r, c.rect.w > 0 ? &c.rect : nullptr); break;
        case K::Clear:
            SDL_SetRenderDrawColor(r, c.color.r, c.color.g, c.color.b, c.color.a);
            SDL_RenderClear(r);
            break;
        case K::Fills:
            SDL_SetRenderDrawBlendMode(r, c.blend);
            SDL_SetRenderDrawColor(r, c.color.r, c.color.g, c.color.b, c.color.a);
            SDL_RenderFillRectsF(r, rects.data() + c.first, c.count);
            // Untextured geometry blends with the renderer's mode: put it back.
            if (c.blend != SDL_BLENDMODE_BLEND) SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_BLEND);
            break;
        case K::Geometry:
            // The vertex pointer is moved on by `first`, so the indices count from the command's
            // own first vertex, not from the start of the shared array.
            SDL_RenderGeometry(r, c.texture, vertices.data() + c.first, c.count, indices.data() + c.firstIndex, c.indexCount);
            break;
        case K::Copy: {
            // The blend mode belongs to the texture and would leak into later draws of it, so it
            // is set for this copy only and put back to BLEND below.
            if (c.blend != SDL_BLENDMODE_BLEND) SDL_SetTextureBlendMode(c.texture, c.blend);
            int tw = 0, th = 0;
            SDL_QueryTexture(c.texture, nullptr, nullptr, &tw, &th);
            // A 64x64 picture at (10, 20) with size 64x64 matches this integer rectangle and takes
            // the plain copy. At x 10.5 the cast gives 10, the comparison fails and the float copy
            // is used.
            const SDL_Rect whole{int(c.dst.x), int(c.dst.y), tw, th};
            if (c.flip != SDL_FLIP_NONE) SDL_RenderCopyExF(r, c.texture, nullptr, &c.dst, 0, nullptr, c.flip);
            else if (float(whole.x) == c.dst.x && float(whole.y) == c.dst.y && float(tw) == c.dst.w && float(th) == c.dst.h)
                SDL_RenderCopy(r, c.texture, nullptr, &whole);  // the picture at its own size
            else SDL_RenderCopyF(r, c.texture, nullptr, &c.dst);
            if (c.blend != SDL_BLENDMODE_BLEND) SDL_SetTextureBlendMode(c.texture, SDL_BLENDMODE_BLEND);
            break;
        }
        case K::ErrorScreen:
            if (errorScreen) errorScreen(r, errorText, c.rect.w, c.rect.h);
            break;
    }
}

void Batch::quad(SDL_Texture* texture, const Vec2 pos[4], const Vec2 uv[4], Color color) {
    SDL_Color c = toSdl(color);
    // Dropped before the texture is looked at, so an invisible quad does not break the current
    // run.
    if (c.a == 0) return;
    if (texture != texture_ && !vertices_.empty()) flush();
    texture_ = texture;
    // Flips y to SDL's top-left origin: with a height of 600, y 100 becomes 500.
    for (int i = 0; i < 4; ++i) vertices_.push_back({{pos[i].x, height_ - pos[i].y}, c, {uv[i].x, uv[i].y}});
}

void Batch::rect(SDL_Texture* texture, const Rect& r, Color color, bool flipX, bool flipY) {
    Vec2 pos[4] = {{r.x, r.y}, {r.x + r.w, r.y}, {r.x + r.w, r.y + r.h}, {r.x, r.y + r.h}};
    // Flipping swaps the ends of the range: flipX gives u0 = 1 and u1 = 0. Unflipped, v is 0 at
    // the top and 1 at the bottom.
    float u0 = flipX ? 1.f : 0.f, u1 = 1 - u0;
    float vTop = flipY ? 1.f : 0.f, vBottom = 1 - vTop;
    Vec2 uv[4] = {{u0, vBottom}, {u1, vBottom}, {u1, vTop}, {u0, vTop}};
    quad(texture, pos, uv, color);
}

void Batch::geometry(SDL_Texture* texture, const SDL_Vertex* v, int n, const int* idx, int ni) {
    // Waiting quads were drawn earlier and must go out first, even when there are no triangles to
    // add.
    flush();
    if (n <= 0 || ni <= 0) return;
    emitGeometry(texture, v, n, idx, ni, false);
    done();
}

void Batch::emitGeometry(SDL_Texture* texture, const SDL_Vertex* v, int n, const int* idx, int ni, bool merge) {
    FrameRecord& rec = *record_;
    DrawCommand* last = rec.commands.empty() ? nullptr : &rec.commands.back();
    // Merging needs the last command to be geometry with the same texture whose vertices and
    // indices end exactly at the ends of the arrays; otherwise its counts would cover foreign
    // data.
    if (!(merge && last && last->kind == DrawCommand::Kind::Geometry && last->texture == texture &&
          last->first + last->count == int(rec.vertices.size()) && last->firstIndex + last->indexCount == int(rec.indices.size()))) {
        DrawCommand c;
        c.kind = DrawCommand::Kind::Geometry;
        c.texture = texture;
        c.first = int(rec.vertices.size());
        c.firstIndex = int(rec.indices.size());
        rec.commands.push_back(c);
        // Taken again after push_back, which may have moved the commands.
        last = &rec.commands.back();
        ++calls_;
    }
    // Shifts the new indices past the vertices the command already has: a second quad has base 4,
    // so 0,1,3,1,2,3 is stored as 4,5,7,5,6,7.
    const int base = last->count;
    rec.vertices.insert(rec.vertices.end(), v, v + n);
    for (int i = 0; i < ni; ++i) rec.indices.push_back(base + idx[i]);
    last->count += n;
    last->indexCount += ni;
}

void Batch::emitFill(const SDL_FRect& r, SDL_Color c) {
    FrameRecord& rec = *record_;
    // An opaque colour blends to itself: filled without blending, which is far cheaper.
    const SDL_BlendMode blend = c.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND;
    DrawCommand* last = rec.commands.empty() ? nullptr : &rec.commands.back();
    // Fills in a row with one colour share a command, which grows by a rectangle each time. A
    // command has a single colour, so a different one starts a new command.
    if (!(last && last->kind == DrawCommand::Kind::Fills && sameColor(last->color, c) && last->blend == blend &&
          last->first + last->count == int(rec.rects.size()))) {
        DrawCommand cmd;
        cmd.kind = DrawCommand::Kind::Fills;
        cmd.color = c;
        cmd.blend = blend;
        cmd.first = int(rec.rects.size());
        rec.commands.push_back(cmd);
        last = &rec.commands.back();
        ++calls_;
    }
    rec.rects.push_back(r);
    ++last->count;
}

void Batch::emitCopy(SDL_Texture* texture, const SDL_FRect& dst, SDL_RendererFlip flip, SDL_BlendMode blend) {
    DrawCommand c;
    c.kind = DrawCommand::Kind::Copy;
    c.texture = texture;
    c.dst = dst;
    c.flip = flip;
    c.blend = blend;
    record_->commands.push_back(c);
    ++calls_;
}

void Batch::flush() {
    if (vertices_.empty()) return;
    // Splits a quad into the triangles bottom-left, bottom-right, top-left and bottom-right,
    // top-right, top-left.
    static const int kQuad[6] = {0, 1, 3, 1, 2, 3};
    const int n = int(vertices_.size());
    if (!detail::fastPaths()) {
        // One call for the whole run, as the plain path always did.
        std::vector<int> idx;
        // Four vertices need six indices, so 8 vertices give 12.
        idx.reserve(std::size_t(n / 4 * 6));
        for (int q = 0; q < n; q += 4)
            for (int i : kQuad) idx.push_back(q + i);
        emitGeometry(texture_, vertices_.data(), n, idx.data(), int(idx.size()), false);
    } else {
        const bool opaque = texture_ && detail::textureOpaque(texture_);
        // Starts false, so the first geometry of this flush never extends a command recorded
        // before it.
        bool runOpen = false;  // the last command is this run's geometry
        for (int q = 0; q < n; q += 4) {
            const SDL_Vertex* v = &vertices_[std::size_t(q)];
            SDL_FRect r;
            SDL_RendererFlip flip = SDL_FLIP_NONE;
            // Fills take one colour for the whole rectangle, so a quad with a gradient has to stay
            // geometry.
            const bool uniform = sameColor(v[0].color, v[1].color) && sameColor(v[0].color, v[2].color) &&
                                 sameColor(v[0].color, v[3].color);
            if (uniform && uprightRect(v, r)) {
                if (!texture_) {
                    emitFill(r, v[0].color);
                    runOpen = false;
                    continue;
                }
                // Only opaque pictures at whole pixels: the software renderer's geometry path
                // blends see-through pixels, and lands pictures at a fraction of a pixel,
                // differently from a copy at times.
                if (opaque && white(v[0].color) && wholePicture(v, flip) && r.x == std::floor(r.x) && r.y == std::floor(r.y)) {
                    // A Copy command is given no colour, so a tinted quad would lose its tint
                    // here; hence the test for white.
                    emitCopy(texture_, r, flip, SDL_BLENDMODE_NONE);
                    runOpen = false;
                    continue;
                }
            }
            emitGeometry(texture_, v, 4, kQuad, 6, runOpen);
            runOpen = true;
        }
    }
    vertices_.clear();
    texture_ = nullptr;
    done();
}

void Batch::done() {
    // When recording, renderer_ is null and the commands stay in the caller's record. When drawing
    // at once, own_ is emptied after submission so that nothing is drawn twice; calls_ keeps
    // counting.
    if (renderer_ && !own_.commands.empty()) {
        own_.submit(renderer_);
        own_.clear();
    }
}

}  // namespace engine::render
