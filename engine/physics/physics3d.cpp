/*
 * Answers ray casts against the 3D colliders that are currently enabled. Enabling a collider puts
 * its pointer in one shared list and disabling or destroying it takes it out, so a cast walks that
 * list, filters by trigger flag and layer, and asks each collider left to intersect itself. The
 * cast normalizes the direction first, and the shapes rely on that to report distances in world
 * units. Shapes read their object's transform at the time of the call, so there is nothing to
 * synchronize beforehand.
 */
#include "engine/physics/physics3d.h"

#include <algorithm>
#include <cmath>

#include "engine/reflect.h"

namespace engine {

WW_REGISTER_ABSTRACT(Collider, "Engine.Collider", Component)
WW_REGISTER(BoxCollider, "Engine.BoxCollider", Collider)
WW_REGISTER(SphereCollider, "Engine.SphereCollider", Collider)

namespace {

std::vector<Collider*>& registry() {
    static auto* v = new std::vector<Collider*>();  // never freed, as colliders may outlive statics
    return *v;
}

// Constant-time removal: the last entry moves into the freed slot, so list order is not kept. With
// three entries, removing index 0 puts the one from index 2 there. The index of `c` is cleared
// last because `c` may itself be the entry moved. A second call finds -1 and does nothing.
void unregister(Collider* c) {
    auto& r = registry();
    if (c->registryIndex < 0) return;
    std::size_t i = std::size_t(c->registryIndex);
    r[i] = r.back();
    r[i]->registryIndex = int(i);
    r.pop_back();
    c->registryIndex = -1;
}

float dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
// A zero vector comes back unchanged, which RaycastAll relies on to detect a ray without
// direction.
Vec3 normalized(Vec3 v) {
    float l = v.length();
    return l > 0 ? v * (1 / l) : v;
}
float columnLength(const Mat4& m, int c) {
    return std::sqrt(m.m[c * 4] * m.m[c * 4] + m.m[c * 4 + 1] * m.m[c * 4 + 1] + m.m[c * 4 + 2] * m.m[c * 4 + 2]);
}

// World box around all eight transformed corners, since rotation can make any of them an extreme.
// The bits of `i` pick the corner: 5 gives hi.x, lo.y, hi.z.
Bounds3 boxBounds(const Mat4& m, Vec3 lo, Vec3 hi) {
    Bounds3 b{{INFINITY, INFINITY, INFINITY}, {-INFINITY, -INFINITY, -INFINITY}};
    for (int i = 0; i < 8; ++i) {
        Vec3 p = m.point({i & 1 ? hi.x : lo.x, i & 2 ? hi.y : lo.y, i & 4 ? hi.z : lo.z});
        b.min = {std::min(b.min.x, p.x), std::min(b.min.y, p.y), std::min(b.min.z, p.z)};
        b.max = {std::max(b.max.x, p.x), std::max(b.max.y, p.y), std::max(b.max.z, p.z)};
    }
    return b;
}

}  // namespace

Collider::~Collider() { unregister(this); }

void Collider::visit(Visitor& v) { WW_FIELD(v, isTrigger); }

// The index check keeps a repeated enable from listing the collider twice, which would double its
// hits.
void Collider::onEnable() {
    if (registryIndex >= 0) return;
    registryIndex = int(registry().size());
    registry().push_back(this);
}

void Collider::onDisable() { unregister(this); }

void BoxCollider::visit(Visitor& v) {
    Collider::visit(v);
    WW_FIELD(v, center);
    WW_FIELD(v, size);
}

Bounds3 BoxCollider::bounds() const {
    Vec3 h = size * 0.5f;
    return boxBounds(transform()->localToWorld(), center - h, center + h);
}

bool BoxCollider::intersect(Vec3 origin, Vec3 dir, float& distance, Vec3& normal) const {
    // In the box's own space the ray keeps its parameter, so t there is the world distance.
    Mat4 inv = transform()->worldToLocal();
    Vec3 o = inv.point(origin), d = inv.vector(dir);
    if (d.length() == 0) return false;  // a box scaled to nothing
    Vec3 h = size * 0.5f;
    float lo[3] = {center.x - h.x, center.y - h.y, center.z - h.z};
    float hi[3] = {center.x + h.x, center.y + h.y, center.z + h.z};
    float os[3] = {o.x, o.y, o.z}, ds[3] = {d.x, d.y, d.z};
    float tEnter = -INFINITY, tExit = INFINITY;
    int axis = -1;
    float side = 0;
    for (int a = 0; a < 3; ++a) {
        // Parallel to this pair of faces: dividing by zero is avoided, and the ray can only hit if
        // it already lies between them.
        if (ds[a] == 0) {
            if (os[a] < lo[a] || os[a] > hi[a]) return false;
            continue;
        }
        // For a unit box at the origin scaled by 2 in x, a world ray from x = -5 along +x has o.x
        // = -2.5 and d.x = 0.5, so t0 = 4, the distance to the world face at x = -1.
        float t0 = (lo[a] - os[a]) / ds[a], t1 = (hi[a] - os[a]) / ds[a];
        float s = -1;  // entering through the low face
        if (t0 > t1) {
            std::swap(t0, t1);
            s = 1;
        }
        if (t0 > tEnter) {
            tEnter = t0;
            axis = a;
            side = s;
        }
        tExit = std::min(tExit, t1);
        if (tEnter > tExit) return false;
    }
    // An origin exactly on the face being entered still hits, at distance 0.
    if (axis < 0 || tEnter < 0) return false;  // inside, or behind the origin
    distance = tEnter;
    // Normals go through the inverse transpose so they stay square to scaled faces.
    Vec3 n{0, 0, 0};
    (axis == 0 ? n.x : axis == 1 ? n.y : n.z) = side;
    const float* m = inv.m;
    normal = normalized({m[0] * n.x + m[1] * n.y + m[2] * n.z, m[4] * n.x + m[5] * n.y + m[6] * n.z,
                         m[8] * n.x + m[9] * n.y + m[10] * n.z});
    return true;
}

void SphereCollider::visit(Visitor& v) {
    Collider::visit(v);
    WW_FIELD(v, center);
    WW_FIELD(v, radius);
}

namespace {
void worldSphere(const SphereCollider& s, Vec3& c, float& r) {
    Mat4 m = s.transform()->localToWorld();
    c = m.point(s.center);
    // A sphere stays a sphere under uneven scale by taking the largest axis: radius 0.5 scaled by
    // (1, 2, 3) becomes 1.5.
    r = s.radius * std::max({columnLength(m, 0), columnLength(m, 1), columnLength(m, 2)});
}
}  // namespace

Bounds3 SphereCollider::bounds() const {
    Vec3 c;
    float r;
    worldSphere(*this, c, r);
    return {c - Vec3{r, r, r}, c + Vec3{r, r, r}};
}

bool SphereCollider::intersect(Vec3 origin, Vec3 dir, float& distance, Vec3& normal) const {
    Vec3 c;
    float r;
    worldSphere(*this, c, r);
    if (r <= 0) return false;
    Vec3 oc = origin - c;
    // Solves t² + 2bt + cc = 0, which holds only for a unit `dir`. Head on from 5 units away with
    // r = 1: b = -5, cc = 24, disc = 1, t = 4.
    float b = dot(oc, dir), cc = dot(oc, oc) - r * r;
    if (cc <= 0) return false;  // starts inside
    float disc = b * b - cc;
    if (disc < 0) return false;
    float t = -b - std::sqrt(disc);
    // With the origin outside, both roots share a sign, so a negative one means the sphere lies
    // behind.
    if (t < 0) return false;
    distance = t;
    normal = normalized(origin + dir * t - c);
    return true;
}

namespace physics3d {

std::vector<RaycastHit> RaycastAll(const physics::Ray3& ray, float maxDistance, int layerMask, bool hitTriggers) {
    std::vector<RaycastHit> out;
    Vec3 dir = normalized(ray.direction);
    // Written as a negation so that a NaN distance is refused along with negative ones.
    if (dir.length() == 0 || !(maxDistance >= 0)) return out;
    for (Collider* c : registry()) {
        if (c->isTrigger && !hitTriggers) continue;
        if (!(std::uint32_t(layerMask) & std::uint32_t(physics::maskOf(physics::layerOf(c->gameObject()))))) continue;
        float t;
        Vec3 n;
        if (!c->intersect(ray.origin, dir, t, n) || t > maxDistance) continue;
        out.push_back({ray.origin + dir * t, n, t, c, c->isTrigger});
    }
    // Removal shuffles the registry, so ties need the instance id to give a stable order.
    std::sort(out.begin(), out.end(), [](const RaycastHit& a, const RaycastHit& b) {
        if (a.distance != b.distance) return a.distance < b.distance;
        return a.collider->instanceId() < b.collider->instanceId();
    });
    return out;
}

RaycastHit Raycast(const physics::Ray3& ray, float maxDistance, int layerMask, bool hitTriggers) {
    auto all = RaycastAll(ray, maxDistance, layerMask, hitTriggers);
    return all.empty() ? RaycastHit{} : all.front();
}

}  // namespace physics3d
}  // namespace engine
