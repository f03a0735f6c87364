/*
 * Draws a line of points as a ribbon of triangles. draw() first projects the points to pixels and
 * sums the length along them, then places two vertices at each point, one on either side, with
 * width and colour blended by the share of the length covered. The triangles go to the batch as
 * one piece of geometry.
 */
#include "engine/render/line_renderer.h"

#include <SDL.h>

#include <cmath>

#include "engine/reflect.h"
#include "engine/render/batch.h"

namespace engine {

WW_REGISTER(LineRenderer, "Engine.LineRenderer", Component)

void LineRenderer::visit(Visitor& v) {
    WW_FIELD(v, positions);
    WW_FIELD(v, useWorldSpace);
    WW_FIELD(v, startColor);
    WW_FIELD(v, endColor);
    WW_FIELD(v, startWidth);
    WW_FIELD(v, endWidth);
    WW_FIELD(v, sortingLayerName);
    WW_FIELD(v, sortingOrder);
}

void LineRenderer::SetPosition(int index, Vec3 p) {
    // An index outside the list is ignored; the list does not grow.
    if (index >= 0 && index < int(positions.size())) positions[std::size_t(index)] = p;
}

Vec3 LineRenderer::GetPosition(int index) const {
    if (index < 0 || index >= int(positions.size())) return {};
    return positions[std::size_t(index)];
}

void LineRenderer::draw(render::Batch& batch, SDL_Renderer* renderer, Vec3 camPos, float inv, float hw, float hh,
                        int screenH) const {
    const std::size_t n = positions.size();
    if (n < 2 || !renderer) return;
    Mat4 m = useWorldSpace || !transform() ? Mat4{} : transform()->localToWorld();
    std::vector<Vec2> pts(n);
    std::vector<float> along(n, 0);
    for (std::size_t i = 0; i < n; ++i) {
        Vec3 w = useWorldSpace || !transform() ? positions[i] : m.point(positions[i]);
        pts[i] = {(w.x - camPos.x) * inv + hw, (w.y - camPos.y) * inv + hh};
        // Lengths are in pixels, after projection.
        if (i) along[i] = along[i - 1] + std::hypot(pts[i].x - pts[i - 1].x, pts[i].y - pts[i - 1].y);
    }
    const float total = along[n - 1];
    std::vector<SDL_Vertex> verts;
    verts.reserve(n * 2);
    for (std::size_t i = 0; i < n; ++i) {
        // Direction through the point: the mean of the segments on either side.
        Vec2 a = pts[i > 0 ? i - 1 : i], b = pts[i + 1 < n ? i + 1 : i];
        float dx = b.x - a.x, dy = b.y - a.y, len = std::hypot(dx, dy);
        // The direction turned by 90 degrees: dx 10, dy 0 gives (0, 1). Coinciding neighbours have
        // no direction, so up is used.
        Vec2 normal = len > 0 ? Vec2{-dy / len, dx / len} : Vec2{0, 1};
        // If the points all coincide, the total is 0 and the index sets the share instead; n is at
        // least 2, so n - 1 is not 0.
        float t = total > 0 ? along[i] / total : float(i) / float(n - 1);
        // Widths are in world units: 0.1 at 50 pixels per unit gives a half width of 2.5 pixels.
        float half = (startWidth + (endWidth - startWidth) * t) * 0.5f * inv;
        Color c{startColor.r + (endColor.r - startColor.r) * t, startColor.g + (endColor.g - startColor.g) * t,
                startColor.b + (endColor.b - startColor.b) * t, startColor.a + (endColor.a - startColor.a) * t};
        SDL_Color sc = render::toSdl(c);
        for (float side : {1.f, -1.f}) {
            SDL_Vertex v{};
            v.position = {pts[i].x + normal.x * half * side, float(screenH) - (pts[i].y + normal.y * half * side)};
            v.color = sc;
            verts.push_back(v);
        }
    }
    // The strip as triangles: two per segment.
    std::vector<int> indices;
    indices.reserve((n - 1) * 6);
    for (int i = 0; i + 1 < int(n); ++i) {
        int k = i * 2;
        // Point i owns vertices 2i and 2i + 1, so the first segment is 0,1,2 and 1,3,2.
        indices.insert(indices.end(), {k, k + 1, k + 2, k + 1, k + 3, k + 2});
    }
    batch.geometry(nullptr, verts.data(), int(verts.size()), indices.data(), int(indices.size()));
}

}  // namespace engine
