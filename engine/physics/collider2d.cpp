/*
 * Turns the collider components' local values into convex pieces in world coordinates, from which
 * physics2d.cpp makes Box2D fixtures. On a rebuild that code first asks shapeKey for a flat list
 * of the shape's values; when the list differs from the last one, or the body has to be made anew
 * for another reason, it calls worldPieces with the object's world matrix. A box or a circle gives
 * one piece, while a polygon is cleaned, turned counter-clockwise and, if need be, cut into
 * triangles by the helpers at the top.
 */
#include "engine/physics/collider2d.h"

#include <algorithm>
#include <cmath>

#include "engine/log.h"

namespace engine {

WW_REGISTER_ABSTRACT(Collider2D, "Engine.Collider2D", Component)
WW_REGISTER(BoxCollider2D, "Engine.BoxCollider2D", Collider2D)
WW_REGISTER(CircleCollider2D, "Engine.CircleCollider2D", Collider2D)
WW_REGISTER(PolygonCollider2D, "Engine.PolygonCollider2D", Collider2D)
WW_REGISTER(Rigidbody2D, "Engine.Rigidbody2D", Component)

namespace {

// The local point lies at z = 0 and the world z is dropped: pieces are flat, and the body keeps
// the object's z apart from them.
Vec2 toWorld(const Mat4& m, Vec2 local) { return m.point({local.x, local.y, 0}).xy(); }

// Positive when b points to the left of a, negative to the right, zero when they are parallel. The
// winding, ear and crossing tests below all rest on this sign.
float cross(Vec2 a, Vec2 b) { return a.x * b.y - a.y * b.x; }

// Shoelace sum: positive for a counter-clockwise outline, negative for a clockwise one, 0 for an
// empty one.
float signedArea(const std::vector<Vec2>& p) {
    float a = 0;
    for (std::size_t i = 0; i < p.size(); ++i) a += cross(p[i], p[(i + 1) % p.size()]);
    return a * 0.5f;
}

bool convex(const std::vector<Vec2>& p) {
    // Counter-clockwise outline: every turn to the left (straight runs allowed).
    for (std::size_t i = 0; i < p.size(); ++i) {
        Vec2 a = p[i], b = p[(i + 1) % p.size()], c = p[(i + 2) % p.size()];
        // The small tolerance keeps rounding on a straight run from counting as a right turn,
        // which would cut a convex outline up for nothing.
        if (cross(b - a, c - b) < -1e-7f) return false;
    }
    return true;
}

// Expects a, b, c counter-clockwise. A point on an edge counts as inside, so a vertex touching an
// ear's edge blocks that ear.
bool insideTriangle(Vec2 p, Vec2 a, Vec2 b, Vec2 c) {
    return cross(b - a, p - a) >= 0 && cross(c - b, p - b) >= 0 && cross(a - c, p - c) >= 0;
}

// Cuts a counter-clockwise simple outline into triangles by clipping ears. False when the
// outline crosses itself and no ear is left.
bool triangulate(std::vector<Vec2> p, std::vector<std::vector<Vec2>>& out) {
    // Each round removes one vertex, so an outline of n real corners ends as n - 2 triangles. The
    // outline is taken by value because it is eaten up here.
    while (p.size() > 3) {
        bool clipped = false;
        for (std::size_t i = 0; i < p.size(); ++i) {
            std::size_t ia = (i + p.size() - 1) % p.size(), ic = (i + 1) % p.size();
            Vec2 a = p[ia], b = p[i], c = p[ic];
            if (cross(b - a, c - b) <= 0) continue;  // a reflex or flat corner is no ear
            bool empty = true;
            for (std::size_t j = 0; j < p.size() && empty; ++j) {
                if (j == ia || j == i || j == ic) continue;
                // An outline may touch itself at a vertex; a second point equal to a corner would
                // count as inside and block a good ear.
                if (p[j] == a || p[j] == b || p[j] == c) continue;
                if (insideTriangle(p[j], a, b, c)) empty = false;
            }
            if (!empty) continue;
            out.push_back({a, b, c});
            p.erase(p.begin() + std::ptrdiff_t(i));
            clipped = true;
            // The erase shifted the indices, so the search starts again from the first vertex.
            break;
        }
        if (!clipped) {
            // Only flat corners left means the rest has no area; anything else is a crossing.
            for (std::size_t i = 0; i < p.size(); ++i) {
                Vec2 a = p[(i + p.size() - 1) % p.size()], b = p[i], c = p[(i + 1) % p.size()];
                if (std::fabs(cross(b - a, c - b)) > 1e-7f) return false;
            }
            return true;
        }
    }
    if (p.size() == 3) out.push_back(p);
    return true;
}

// True only for a proper crossing, where each segment's ends lie strictly on opposite sides of the
// other. (0,0)-(2,2) with (0,2)-(2,0) gives 4, -4, -4, 4 and crosses; segments that merely touch
// or overlap along a line give a zero and do not.
bool segmentsCross(Vec2 a, Vec2 b, Vec2 c, Vec2 d) {
    float d1 = cross(b - a, c - a), d2 = cross(b - a, d - a), d3 = cross(d - c, a - c), d4 = cross(d - c, b - c);
    return ((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0));
}

bool crossesItself(const std::vector<Vec2>& p) {
    std::size_t n = p.size();
    // Compares each edge with the later ones that share no vertex with it. With four points that
    // leaves edges 0 and 2, and 1 and 3.
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = i + 2; j < n; ++j) {
            if (i == 0 && j == n - 1) continue;  // neighbours through the closing edge
            if (segmentsCross(p[i], p[(i + 1) % n], p[j], p[(j + 1) % n])) return true;
        }
    return false;
}

// Length of the matrix's column c, which is the world scale of that local axis, parents included.
float columnLength(const Mat4& m, int c) {
    return std::sqrt(m.m[c * 4] * m.m[c * 4] + m.m[c * 4 + 1] * m.m[c * 4 + 1] + m.m[c * 4 + 2] * m.m[c * 4 + 2]);
}

}  // namespace

void Collider2D::visit(Visitor& v) {
    WW_FIELD(v, isTrigger);
    WW_FIELD(v, offset);
}

// Every value that shapes the fixtures must be pushed here or in an override, since an unchanged
// key lets the body keep its old fixtures. isTrigger belongs to it because it becomes the
// fixture's sensor flag.
void Collider2D::shapeKey(std::vector<float>& key) const {
    key.push_back(isTrigger ? 1.0f : 0.0f);
    key.push_back(offset.x);
    key.push_back(offset.y);
}

// ------------------------------------------------------------------ box

void BoxCollider2D::visit(Visitor& v) {
    Collider2D::visit(v);
    WW_FIELD(v, size);
}

void BoxCollider2D::shapeKey(std::vector<float>& key) const {
    Collider2D::shapeKey(key);
    key.push_back(size.x);
    key.push_back(size.y);
}

void BoxCollider2D::worldPieces(const Mat4& m, std::vector<Piece>& out) const {
    // A negative size gives the same box as a positive one: size (-2, 1) has the half extents (1,
    // 0.5).
    Vec2 h{std::fabs(size.x) * 0.5f, std::fabs(size.y) * 0.5f};
    Piece p;
    // Corners through the whole matrix, so rotated and unevenly scaled parents shear it
    // the way they shear the picture.
    p.points = {toWorld(m, offset + Vec2{-h.x, -h.y}), toWorld(m, offset + Vec2{h.x, -h.y}),
                toWorld(m, offset + Vec2{h.x, h.y}), toWorld(m, offset + Vec2{-h.x, h.y})};
    out.push_back(std::move(p));
}

// ------------------------------------------------------------------ circle

void CircleCollider2D::visit(Visitor& v) {
    Collider2D::visit(v);
    WW_FIELD(v, radius);
}

void CircleCollider2D::shapeKey(std::vector<float>& key) const {
    Collider2D::shapeKey(key);
    key.push_back(radius);
}

void CircleCollider2D::worldPieces(const Mat4& m, std::vector<Piece>& out) const {
    Piece p;
    p.circle = true;
    p.center = toWorld(m, offset);
    // A circle piece cannot become an ellipse, so uneven scales take the larger: radius 0.5 under
    // scales 2 and 3 gives 1.5.
    p.radius = std::fabs(radius) * std::max(columnLength(m, 0), columnLength(m, 1));
    out.push_back(std::move(p));
}

// ------------------------------------------------------------------ polygon

void PolygonCollider2D::visit(Visitor& v) {
    Collider2D::visit(v);
    WW_FIELD(v, points);
}

void PolygonCollider2D::shapeKey(std::vector<float>& key) const {
    Collider2D::shapeKey(key);
    for (Vec2 p : points) {
        key.push_back(p.x);
        key.push_back(p.y);
    }
}

void PolygonCollider2D::worldPieces(const Mat4& m, std::vector<Piece>& out) const {
    std::vector<Vec2> w;
    w.reserve(points.size());
    for (Vec2 p : points) {
        Vec2 q = toWorld(m, p + offset);
        // Points that coincide in the world would make zero-length edges, whose cross products are
        // zero and hide the real turn at that corner.
        if (w.empty() || (q - w.back()).length() > 1e-6f) w.push_back(q);
    }
    while (w.size() > 1 && (w.front() - w.back()).length() <= 1e-6f) w.pop_back();
    // Remembers the points it warned about, so moving the object stays quiet while an edited
    // outline can be reported again.
    auto warn = [&](const char* what) {
        if (warnedFor_ == points) return;
        warnedFor_ = points;
        log::warning("PolygonCollider2D on " + (gameObject() ? gameObject()->name() : std::string("?")) + " " + what);
    };
    // Looked for before the area, because the lobes of a crossing outline can cancel out: (0,0),
    // (2,2), (2,0), (0,2) has a signed area of 0.
    bool crossing = crossesItself(w);
    if (crossing) warn("crosses itself: only part of it is kept");
    if (w.size() < 3 || std::fabs(signedArea(w)) < 1e-9f) {
        if (!crossing) warn("has no area: it is hit by nothing");
        return;
    }
    // An outline entered clockwise is turned here too; convex and triangulate both need it
    // counter-clockwise.
    if (signedArea(w) < 0) std::reverse(w.begin(), w.end());  // mirrored by a negative scale
    // A Box2D polygon holds at most 8 vertices by default, so a convex outline of nine corners is
    // also cut, into seven triangles.
    if (convex(w) && w.size() <= 8) {
        Piece p;
        p.points = std::move(w);
        out.push_back(std::move(p));
        return;
    }
    std::vector<std::vector<Vec2>> tris;
    if (!triangulate(w, tris)) warn("crosses itself: only part of it is kept");  // a crossing missed above
    for (auto& t : tris) {
        Piece p;
        p.points = std::move(t);
        out.push_back(std::move(p));
    }
}

// ------------------------------------------------------------------ rigidbody

void Rigidbody2D::visit(Visitor& v) {
    WW_FIELD(v, bodyType);
    WW_FIELD(v, simulated);
    WW_FIELD(v, gravityScale);
}

}  // namespace engine
