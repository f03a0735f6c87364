#include "engine/physics/physics2d.h"

#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "engine/engine.h"
#include "engine/time.h"

namespace engine {
namespace physics2d::detail {

// One ancestor's local placement as it was when the body was last matched to it.
struct Link {
    const Transform* t;
    Vec3 lp;
    Quat lr;
    Vec3 ls;
};

struct Body {
    b2Body* body = nullptr;
    int index = -1;           // place in the registry, -1 while not enabled
    std::vector<Link> chain;  // the object first, then its parents
    std::vector<float> key;   // the shape's values the fixtures were made from
    Mat4 matrix;              // world matrix the body stands for
    float z = 0;
    b2BodyType type = b2_kinematicBody;
    bool drives = false;      // a dynamic body that moves its object
    float angle = 0;          // body angle the object was last matched to
    Ref<Rigidbody2D> rb;
    std::uint32_t rbGeneration = 0;
    int layer = 0;
    std::uint32_t layerGeneration = 0;
    std::uint32_t stamp = 0;  // last query that took this collider
    std::uint64_t syncedAt = 0;  // change clock when the body was last matched to its object
};

struct Access {
    static Body& body(Collider2D* c) { return *c->body_; }
    static std::uint64_t shapeChangedAt(const Collider2D* c) { return c->shapeChanged_.at; }
    static std::uint64_t changedAt(const Rigidbody2D* rb) { return rb->changed_.at; }
};

}  // namespace physics2d::detail

namespace physics2d {
namespace {

using detail::Access;
using detail::Body;
using detail::Link;

constexpr float kPi = 3.14159265358979323846f;

Collider2D* colliderOf(b2Fixture* f) { return reinterpret_cast<Collider2D*>(f->GetUserData().pointer); }

int layerOf(Body& b, Collider2D* c) {
    std::uint32_t g = physics::detail::layerGeneration();
    if (b.layerGeneration != g) {
        b.layer = physics::layerOf(c->gameObject());
        b.layerGeneration = g;
    }
    return b.layer;
}

bool inMask(Body& b, Collider2D* c, int mask) { return std::uint32_t(mask) & (1u << layerOf(b, c)); }

bool layersCollide(Body& a, Collider2D* ca, Body& b, Collider2D* cb) {
    return !(physics::detail::ignoredBy(layerOf(a, ca)) & (1u << layerOf(b, cb)));
}

class LayerFilter : public b2ContactFilter {
public:
    bool ShouldCollide(b2Fixture* fa, b2Fixture* fb) override {
        // Triggers never push; their pairs are worked out apart from the simulation.
        if (fa->IsSensor() || fb->IsSensor()) return false;
        Collider2D* a = colliderOf(fa);
        Collider2D* b = colliderOf(fb);
        if (a->gameObject() == b->gameObject()) return false;
        Body& ba = Access::body(a);
        Body& bb = Access::body(b);
        if (ba.rb && ba.rb == bb.rb) return false;
        return layersCollide(ba, a, bb, b);
    }
};

struct Pair {
    std::uint64_t a = 0, b = 0;  // instance ids, a < b
    Ref<Collider2D> ca, cb;
    Ref<GameObject> ga, gb;
};

struct State {
    b2World world{b2Vec2(0, -9.81f)};
    LayerFilter filter;
    std::vector<Collider2D*> registry;
    std::vector<Pair> pairs;  // sorted by (a, b)
    int hook = 0;
    std::uint32_t rbGeneration = 1;
    std::uint32_t stamp = 0;
    bool autoSync = true;
    // Change clock and rigidbody generation when every body was last brought up to date.
    std::uint64_t syncedAt = 0;
    std::uint32_t syncedRbGeneration = 0;
    // Colliders came or went: every body is matched again at the next sync, not only those
    // under the moved transforms.
    bool fullSync = true;
    // What the last fixed step saw: a step with the same has nothing new to tell.
    std::uint64_t steppedAt = ~std::uint64_t(0);
    std::uint32_t steppedRbGeneration = 0;
    std::uint32_t steppedLayerGeneration = 0;
    std::vector<Transform*> moved;
    std::vector<Collider2D*> found;
    std::vector<float> key;
    std::vector<Collider2D::Piece> pieces;
    // Counts every change to the bodies' shapes or places (made, moved, rebuilt, dropped,
    // stepped): a press index built at one count stands while the count does.
    std::uint64_t bodyEdits = 0;
    struct PressGrid {
        struct Entry {
            b2AABB box;  // the fixture's own box, not the tree's fattened one
            b2Fixture* fixture;
        };
        std::uint64_t builtAt = ~std::uint64_t{0};
        std::uint64_t treeAt = ~std::uint64_t{0};  // count at the last press answered by the tree
        std::uint64_t failedAt = ~std::uint64_t{0};  // count at which the layout suited no grid
        float x0 = 0, y0 = 0, inv = 1;
        int nx = 0, ny = 0;
        std::vector<std::uint32_t> start;  // per cell, its first entry; one more at the end
        std::vector<Entry> entries;
    } grid;
    State() { world.SetContactFilter(&filter); }
};

State& st() {
    static State* s = new State();  // never freed: colliders may go after static teardown
    return *s;
}

void fixedStep();

void ensureHook() {
    State& s = st();
    // An engine shutdown drops every hook without telling: start afresh whenever the first
    // collider comes, so exactly one is there.
    if (s.hook) app::removeHook(s.hook);
    s.hook = app::addHook(Phase::FixedStep, [] { fixedStep(); });
    // Dynamic bodies still moving need their steps (Box2D puts the still ones to sleep).
    // Without them the world is not stepped, so the other bodies never sleep: a step is due
    // only when something it reads changed since the last one (placements, shapes, bodies,
    // layers), since that is all that can change the trigger pairs.
    static const int needSource = app::addFrameNeed([] {
        State& s = st();
        for (const b2Body* b = s.world.GetBodyList(); b; b = b->GetNext())
            if (b->GetType() == b2_dynamicBody && b->IsAwake() && b->IsEnabled()) return FrameNeed::now();
        if (s.hook && app::hasHook(s.hook) && (s.steppedAt != changeClock() || s.steppedRbGeneration != s.rbGeneration || s.fullSync ||
                       s.steppedLayerGeneration != physics::detail::layerGeneration()))
            return FrameNeed::now();
        return FrameNeed::onEvent();
    });
    (void)needSource;
}

// ------------------------------------------------------------------ keeping bodies placed

bool chainMatches(const std::vector<Link>& chain, const GameObject* go) {
    std::size_t i = 0;
    for (const GameObject* g = go; g; g = g->parent(), ++i) {
        if (i >= chain.size()) return false;
        const Transform* t = g->transform();
        const Link& l = chain[i];
        if (l.t != t || !(l.lp == t->localPosition) || !(l.lr == t->localRotation) || !(l.ls == t->localScale))
            return false;
    }
    return i == chain.size();
}

void takeChain(std::vector<Link>& chain, const GameObject* go) {
    chain.clear();
    for (const GameObject* g = go; g; g = g->parent()) {
        const Transform* t = g->transform();
        chain.push_back({t, t->localPosition, t->localRotation, t->localScale});
    }
}

bool sameLinear(const Mat4& a, const Mat4& b) {
    static constexpr int kCells[] = {0, 1, 2, 4, 5, 6, 8, 9, 10};
    for (int i : kCells)
        if (a.m[i] != b.m[i]) return false;
    return true;
}

Rigidbody2D* findRigidbody(const GameObject* go) {
    for (const GameObject* g = go; g; g = g->parent())
        for (Rigidbody2D* rb : g->getComponents<Rigidbody2D>())
            if (rb->enabled()) return rb;
    return nullptr;
}

Collider2D* firstEnabledCollider(const GameObject* go) {
    for (Collider2D* c : go->getComponents<Collider2D>())
        if (c->enabled()) return c;
    return nullptr;
}

void dropBody(Body& b) {
    ++st().bodyEdits;
    if (b.body) st().world.DestroyBody(b.body);
    b.body = nullptr;
    b.chain.clear();
    b.key.clear();
    b.drives = false;
}

float cross(Vec2 a, Vec2 b) { return a.x * b.y - a.y * b.x; }

// Box2D merges points closer than half its slop and cannot take a flat hull: such pieces
// would come back as a made-up box, so they are left out.
bool usablePolygon(const std::vector<Vec2>& p) {
    if (p.size() < 3 || p.size() > std::size_t(b2_maxPolygonVertices)) return false;
    float area = 0, longest = 0;
    for (std::size_t i = 0; i < p.size(); ++i) {
        for (std::size_t j = i + 1; j < p.size(); ++j)
            if ((p[i] - p[j]).length() <= b2_linearSlop) return false;
        Vec2 e = p[(i + 1) % p.size()] - p[i];
        longest = std::max(longest, e.length());
        area += cross(p[i], p[(i + 1) % p.size()]);
    }
    return std::fabs(area) / std::max(longest, 1e-6f) > b2_linearSlop;
}

void makeFixtures(Collider2D* c, Body& b, b2Vec2 origin) {
    State& s = st();
    s.pieces.clear();
    c->worldPieces(b.matrix, s.pieces);
    for (const auto& piece : s.pieces) {
        b2FixtureDef fd;
        fd.isSensor = c->isTrigger;
        fd.density = 1;
        fd.friction = 0.4f;
        fd.userData.pointer = reinterpret_cast<std::uintptr_t>(c);
        if (piece.circle) {
            if (!(piece.radius > 0)) continue;
            b2CircleShape sh;
            sh.m_p.Set(piece.center.x - origin.x, piece.center.y - origin.y);
            sh.m_radius = piece.radius;
            fd.shape = &sh;
            b.body->CreateFixture(&fd);
        } else {
            if (!usablePolygon(piece.points)) continue;
            b2Vec2 pts[b2_maxPolygonVertices];
            for (std::size_t i = 0; i < piece.points.size(); ++i)
                pts[i].Set(piece.points[i].x - origin.x, piece.points[i].y - origin.y);
            b2PolygonShape sh;
            sh.Set(pts, int32(piece.points.size()));
            fd.shape = &sh;
            b.body->CreateFixture(&fd);
        }
    }
}

// Nothing the body was made from changed since it was last matched: no placement in its
// object's chain, no shape value, no rigidbody value, no rigidbody coming or going.
bool upToDate(Collider2D* c, const Body& b) {
    if (!b.body || b.rbGeneration != st().rbGeneration || Access::shapeChangedAt(c) > b.syncedAt) return false;
    if (const Rigidbody2D* rb = b.rb.get(); rb && Access::changedAt(rb) > b.syncedAt) return false;
    return !c->transform()->changedSince(b.syncedAt);
}

void rebuild(Collider2D* c, Body& b) {
    State& s = st();
    ++s.bodyEdits;
    GameObject* go = c->gameObject();
    bool chainSame = b.body && chainMatches(b.chain, go);
    if (!chainSame || b.rbGeneration != s.rbGeneration) {
        b.rb = findRigidbody(go);
        b.rbGeneration = s.rbGeneration;
    }
    Rigidbody2D* rb = b.rb.get();
    if (rb && !rb->simulated) {
        dropBody(b);
        return;
    }
    b2BodyType type = b2_kinematicBody;
    bool drives = false;
    if (rb && rb->bodyType == RigidbodyType2D::Static) type = b2_staticBody;
    if (rb && rb->bodyType == RigidbodyType2D::Dynamic && rb->gameObject() == go && firstEnabledCollider(go) == c) {
        type = b2_dynamicBody;
        drives = true;
    }
    s.key.clear();
    c->shapeKey(s.key);
    bool keySame = s.key == b.key;
    if (chainSame && keySame && type == b.type && drives == b.drives) {
        if (drives) b.body->SetGravityScale(rb->gravityScale);
        return;
    }
    Mat4 m = go->transform()->localToWorld();
    takeChain(b.chain, go);
    b2Vec2 pos(m.m[12], m.m[13]);
    b.z = m.m[14];
    if (b.body && keySame && type == b.type && sameLinear(m, b.matrix)) {
        // Only moved: the fixtures stay as they are.
        b.body->SetTransform(pos, b.body->GetAngle());
        b.matrix = m;
        b.drives = drives;
        return;
    }
    if (!b.body) {
        b2BodyDef def;
        def.type = type;
        def.position = pos;
        def.userData.pointer = reinterpret_cast<std::uintptr_t>(c);
        b.body = s.world.CreateBody(&def);
    } else {
        if (type != b.type) b.body->SetType(type);
        b.body->SetTransform(pos, 0);
        while (b2Fixture* f = b.body->GetFixtureList()) b.body->DestroyFixture(f);
    }
    b.type = type;
    b.drives = drives;
    b.angle = 0;
    b.matrix = m;
    b.key = s.key;
    makeFixtures(c, b, pos);
    if (drives) b.body->SetGravityScale(rb->gravityScale);
}

void sync(Collider2D* c) {
    Body& b = Access::body(c);
    if (b.index < 0 || upToDate(c, b)) return;
    rebuild(c, b);
    b.syncedAt = changeClock();
}

void syncAll() {
    State& s = st();
    // Nothing tracked changed anywhere since the last full sync: every body still stands.
    if (s.syncedAt == changeClock() && s.syncedRbGeneration == s.rbGeneration && !s.fullSync) return;
    // Only the colliders under transforms that changed (or whose shapes did) can be out of
    // date, unless colliders or rigidbodies came or went.
    Transform::takeJournal(s.moved);
    // A sync never adds or removes colliders, so the lists can be walked as they are.
    if (s.fullSync || s.syncedRbGeneration != s.rbGeneration) {
        for (Collider2D* c : s.registry) sync(c);
    } else {
        for (Transform* t : s.moved) {
            if (!t || !t->gameObject()) continue;
            s.found.clear();
            t->gameObject()->getComponentsInChildren<Collider2D>(s.found, true);
            for (Collider2D* c : s.found) sync(c);
        }
    }
    s.fullSync = false;
    s.syncedAt = changeClock();
    s.syncedRbGeneration = s.rbGeneration;
}

void syncForQuery() {
    if (st().autoSync) syncAll();
}

// Dynamic bodies moved by the step move their objects.
void writeBack() {
    for (Collider2D* c : st().registry) {
        Body& b = Access::body(c);
        if (!b.body || !b.drives) continue;
        Transform* t = c->transform();
        b2Vec2 p = b.body->GetPosition();
        float a = b.body->GetAngle();
        Vec3 wp = t->position();
        if (p.x != wp.x || p.y != wp.y) t->setPosition({p.x, p.y, wp.z});
        if (a != b.angle) {
            t->setRotation(Quat::euler({0, 0, (a - b.angle) * 180 / kPi}) * t->rotation());
            b.angle = a;
        }
        // The body already stands where the object now is: no rebuild at the next sync.
        takeChain(b.chain, c->gameObject());
        b.matrix = t->localToWorld();
        b.z = b.matrix.m[14];
        b.syncedAt = changeClock();
    }
}

// ------------------------------------------------------------------ geometry helpers

// The fixtures whose boxes overlap `box`. Straight on the broad phase's tree (what
// b2World::QueryAABB wraps), so the walk and the callback inline into each query; the
// shape's own box is tested before anything is read from the fixture.
template <class F>
void queryAABB(const b2AABB& box, F&& fn) {
    const b2BroadPhase& bp = st().world.GetContactManager().m_broadPhase;
    struct Cb {
        const b2BroadPhase* bp;
        const b2AABB* box;
        F* fn;
        bool QueryCallback(int32 id) {
            auto* proxy = static_cast<b2FixtureProxy*>(bp->GetUserData(id));
            if (b2TestOverlap(proxy->aabb, *box)) (*fn)(proxy->fixture);
            return true;
        }
    } cb{&bp, &box, &fn};
    bp.Query(&cb, box);
}

b2AABB pointBox(b2Vec2 p) {
    b2AABB box;
    box.lowerBound = p;
    box.upperBound = p;
    return box;
}

// A grid of the fixtures' own boxes for point queries, made once the bodies stood still
// between two presses: a press then reads one cell instead of walking the tree. False when
// the layout does not suit one (nothing in the world, boxes out of range, too many cells).
bool buildPressGrid(State& s) {
    auto& g = s.grid;
    g.entries.clear();
    g.start.clear();
    g.nx = g.ny = 0;
    float lx = INFINITY, ly = INFINITY, hx = -INFINITY, hy = -INFINITY, sizes = 0;
    std::size_t count = 0;
    for (Collider2D* c : s.registry) {
        Body& b = Access::body(c);
        if (!b.body) continue;
        for (b2Fixture* f = b.body->GetFixtureList(); f; f = f->GetNext()) {
            const b2AABB& a = f->GetAABB(0);
            if (!std::isfinite(a.lowerBound.x) || !std::isfinite(a.lowerBound.y) || !std::isfinite(a.upperBound.x) ||
                !std::isfinite(a.upperBound.y))
                return false;
            lx = std::min(lx, a.lowerBound.x), ly = std::min(ly, a.lowerBound.y);
            hx = std::max(hx, a.upperBound.x), hy = std::max(hy, a.upperBound.y);
            sizes += std::max(a.upperBound.x - a.lowerBound.x, a.upperBound.y - a.lowerBound.y);
            ++count;
        }
    }
    if (count == 0) return false;
    // Cells about the size of a typical box, at most four per fixture.
    float cell = std::max(sizes / float(count), 1e-3f);
    const float w = hx - lx, h = hy - ly;
    while ((double(w) / cell + 1) * (double(h) / cell + 1) > 4.0 * double(count) + 16) cell *= 2;
    g.x0 = lx, g.y0 = ly, g.inv = 1 / cell;
    g.nx = int(w * g.inv) + 1, g.ny = int(h * g.inv) + 1;
    auto cellOf = [&](float v, float v0, int n) { return std::clamp(int((v - v0) * g.inv), 0, n - 1); };
    // Two passes: count per cell, then place.
    g.start.assign(std::size_t(g.nx) * std::size_t(g.ny) + 1, 0);
    std::size_t total = 0;
    for (int pass = 0; pass < 2; ++pass) {
        for (Collider2D* c : s.registry) {
            Body& b = Access::body(c);
            if (!b.body) continue;
            for (b2Fixture* f = b.body->GetFixtureList(); f; f = f->GetNext()) {
                const b2AABB& a = f->GetAABB(0);
                int x1 = cellOf(a.lowerBound.x, g.x0, g.nx), x2 = cellOf(a.upperBound.x, g.x0, g.nx);
                int y1 = cellOf(a.lowerBound.y, g.y0, g.ny), y2 = cellOf(a.upperBound.y, g.y0, g.ny);
                for (int y = y1; y <= y2; ++y)
                    for (int x = x1; x <= x2; ++x) {
                        std::size_t k = std::size_t(y) * std::size_t(g.nx) + std::size_t(x);
                        if (pass == 0) ++g.start[k + 1], ++total;
                        else g.entries[g.start[k]++] = {a, f};
                    }
            }
        }
        if (pass == 0) {
            if (total > 16 * count + 1024) return false;  // boxes spanning most of the cells
            for (std::size_t k = 1; k < g.start.size(); ++k) g.start[k] += g.start[k - 1];
            g.entries.resize(total);
        }
    }
    // The placing pass moved each start to its cell's end: shift back.
    for (std::size_t k = g.start.size() - 1; k > 0; --k) g.start[k] = g.start[k - 1];
    g.start[0] = 0;
    return true;
}

// Calls fn for every fixture whose own box holds `p` (in no set order).
template <class F>
void fixturesAtPoint(b2Vec2 p, F& fn) {
    State& s = st();
    auto& g = s.grid;
    if (g.builtAt != s.bodyEdits) {
        if (g.treeAt != s.bodyEdits || g.failedAt == s.bodyEdits) {
            // The first press since a change: the tree answers, as most presses of a moving
            // world will.
            g.treeAt = s.bodyEdits;
            queryAABB(pointBox(p), std::move(fn));
            return;
        }
        g.builtAt = buildPressGrid(s) ? s.bodyEdits : ~std::uint64_t{0};
        if (g.builtAt != s.bodyEdits) {
            g.failedAt = s.bodyEdits;
            queryAABB(pointBox(p), std::move(fn));
            return;
        }
    }
    const float fx = (p.x - g.x0) * g.inv, fy = (p.y - g.y0) * g.inv;
    if (!(fx >= 0 && fy >= 0 && fx < float(g.nx) && fy < float(g.ny))) {
        // Outside the grid: only a box touching its far edge can still hold the point.
        if (!(fx >= 0 && fy >= 0 && fx <= float(g.nx) && fy <= float(g.ny))) return;
    }
    const std::size_t k = std::size_t(std::min(int(fy), g.ny - 1)) * std::size_t(g.nx) + std::size_t(std::min(int(fx), g.nx - 1));
    for (std::uint32_t i = g.start[k], e = g.start[k + 1]; i < e; ++i) {
        const auto& en = g.entries[i];
        if (p.x >= en.box.lowerBound.x && p.x <= en.box.upperBound.x && p.y >= en.box.lowerBound.y &&
            p.y <= en.box.upperBound.y)
            fn(en.fixture);
    }
}

bool fixturesOverlap(b2Fixture* f, b2Fixture* g) {
    return b2TestOverlap(f->GetShape(), 0, g->GetShape(), 0, f->GetBody()->GetTransform(), g->GetBody()->GetTransform());
}

bool bodiesOverlap(Body& a, Body& b) {
    for (b2Fixture* f = a.body->GetFixtureList(); f; f = f->GetNext())
        for (b2Fixture* g = b.body->GetFixtureList(); g; g = g->GetNext())
            if (b2TestOverlap(f->GetAABB(0), g->GetAABB(0)) && fixturesOverlap(f, g)) return true;
    return false;
}

// Whether the fixture's shape holds `p`: the shapes' own point tests, written out for the
// two kinds colliders make so a press pays no virtual call into the library per candidate.
inline bool fixtureHolds(const b2Fixture* f, b2Vec2 p) {
    const b2Shape* shape = f->GetShape();
    const b2Transform& xf = f->GetBody()->GetTransform();
    switch (f->GetType()) {
        case b2Shape::e_circle: {
            auto* c = static_cast<const b2CircleShape*>(shape);
            b2Vec2 d = p - (xf.p + b2Mul(xf.q, c->m_p));
            return b2Dot(d, d) <= c->m_radius * c->m_radius;
        }
        case b2Shape::e_polygon: {
            auto* g = static_cast<const b2PolygonShape*>(shape);
            b2Vec2 local = b2MulT(xf.q, p - xf.p);
            for (int32 i = 0; i < g->m_count; ++i)
                if (b2Dot(g->m_normals[i], local - g->m_vertices[i]) > 0.0f) return false;
            return true;
        }
        default: return f->TestPoint(p);
    }
}

bool containsPoint(Body& b, b2Vec2 p) {
    for (b2Fixture* f = b.body->GetFixtureList(); f; f = f->GetNext())
        if (fixtureHolds(f, p)) return true;
    return false;
}

bool earlierCreated(const Collider2D* a, const Collider2D* b) { return a->instanceId() < b->instanceId(); }

void sortHits(std::vector<RaycastHit>& hits) {
    if (hits.size() < 2) return;
    std::sort(hits.begin(), hits.end(), [](const RaycastHit& a, const RaycastHit& b) {
        if (a.distance != b.distance) return a.distance < b.distance;
        return earlierCreated(a.collider, b.collider);
    });
}

// ------------------------------------------------------------------ trigger pairs

void computePairs(std::vector<Pair>& out) {
    State& s = st();
    out.clear();
    for (Collider2D* c : s.registry) {
        Body& b = Access::body(c);
        if (!b.body || !c->isTrigger) continue;
        for (b2Fixture* f = b.body->GetFixtureList(); f; f = f->GetNext()) {
            queryAABB(f->GetAABB(0), [&](b2Fixture* g) {
                Collider2D* o = colliderOf(g);
                if (o == c || o->gameObject() == c->gameObject()) return;
                if (o->isTrigger && earlierCreated(o, c)) return;  // found from that side
                Body& ob = Access::body(o);
                if (!layersCollide(b, c, ob, o) || !fixturesOverlap(f, g)) return;
                bool first = earlierCreated(c, o);
                Collider2D* lo = first ? c : o;
                Collider2D* hi = first ? o : c;
                out.push_back({lo->instanceId(), hi->instanceId(), lo, hi, lo->gameObject(), hi->gameObject()});
            });
        }
    }
    std::sort(out.begin(), out.end(), [](const Pair& x, const Pair& y) { return x.a != y.a ? x.a < y.a : x.b < y.b; });
    out.erase(std::unique(out.begin(), out.end(), [](const Pair& x, const Pair& y) { return x.a == y.a && x.b == y.b; }),
              out.end());
}

enum class Kind { Exit, Enter, Stay };

void tell(Kind kind, const Ref<GameObject>& self, Collider2D* other) {
    GameObject* go = self.get();
    if (!go) return;
    // Listeners may add or remove components: call a copy of the list, skipping the gone.
    std::vector<Ref<Component>> comps;
    for (auto& c : go->components())
        if (dynamic_cast<ITriggerListener2D*>(c.get())) comps.emplace_back(c.get());
    for (auto& r : comps) {
        auto* l = dynamic_cast<ITriggerListener2D*>(r.get());
        if (!l) continue;
        switch (kind) {
            case Kind::Exit: l->onTriggerExit2D(other); break;
            case Kind::Enter: l->onTriggerEnter2D(other); break;
            case Kind::Stay: l->onTriggerStay2D(other); break;
        }
    }
}

void tellBoth(Kind kind, const Pair& p) {
    tell(kind, p.ga, p.cb.get());
    tell(kind, p.gb, p.ca.get());
}

void fixedStep() {
    State& s = st();
    physics::detail::refreshLayerSettings();
    syncAll();
    bool dynamic = false;
    for (Collider2D* c : s.registry)
        if (Access::body(c).drives) dynamic = true;
    if (dynamic) {
        s.world.Step(Time::fixedDeltaTime, 8, 3);
        ++s.bodyEdits;
        writeBack();
    }
    std::vector<Pair> next;
    computePairs(next);
    std::vector<Pair> exits, enters, stays;
    auto less = [](const Pair& x, const Pair& y) { return x.a != y.a ? x.a < y.a : x.b < y.b; };
    std::set_difference(s.pairs.begin(), s.pairs.end(), next.begin(), next.end(), std::back_inserter(exits), less);
    std::set_difference(next.begin(), next.end(), s.pairs.begin(), s.pairs.end(), std::back_inserter(enters), less);
    std::set_intersection(next.begin(), next.end(), s.pairs.begin(), s.pairs.end(), std::back_inserter(stays), less);
    s.pairs = std::move(next);
    // Taken before the listeners run: what they change is for the next step to see.
    s.steppedAt = changeClock();
    s.steppedRbGeneration = s.rbGeneration;
    s.steppedLayerGeneration = physics::detail::layerGeneration();
    // Everything is known before anyone hears of it, so listeners may change the world.
    for (auto& p : exits) tellBoth(Kind::Exit, p);
    for (auto& p : enters) tellBoth(Kind::Enter, p);
    for (auto& p : stays) tellBoth(Kind::Stay, p);
    if (s.registry.empty() && s.pairs.empty() && s.hook) {
        app::removeHook(s.hook);
        s.hook = 0;
    }
}

// Which collider of an object drives its dynamic body depends on which of them are in the
// world: the others on that object are matched again at the next sync.
void touchSiblings(Collider2D* c) {
    if (!c->gameObject()) return;
    for (Collider2D* o : c->gameObject()->getComponents<Collider2D>())
        if (o != c) Access::body(o).syncedAt = 0;
    st().fullSync = true;
}

void registerCollider(Collider2D* c) {
    State& s = st();
    Body& b = Access::body(c);
    if (b.index >= 0) return;
    touchSiblings(c);
    if (s.registry.empty()) ensureHook();
    b.index = int(s.registry.size());
    s.registry.push_back(c);
    ++s.bodyEdits;
    sync(c);
}

// `siblings` off while the collider is being destroyed with its object, whose other
// components may already be gone.
void unregisterCollider(Collider2D* c, bool siblings = true) {
    State& s = st();
    Body& b = Access::body(c);
    if (b.index < 0) return;
    if (siblings) touchSiblings(c);
    else st().fullSync = true;
    dropBody(b);
    std::size_t i = std::size_t(b.index);
    s.registry[i] = s.registry.back();
    Access::body(s.registry[i]).index = int(i);
    s.registry.pop_back();
    b.index = -1;
    ++s.bodyEdits;
}

// Far enough along any direction from `o` to leave every collider behind.
float reachFrom(b2Vec2 o) {
    float reach = 0;
    for (Collider2D* c : st().registry) {
        Body& b = Access::body(c);
        if (!b.body) continue;
        for (b2Fixture* f = b.body->GetFixtureList(); f; f = f->GetNext()) {
            const b2AABB& a = f->GetAABB(0);
            float dx = std::max(std::fabs(a.lowerBound.x - o.x), std::fabs(a.upperBound.x - o.x));
            float dy = std::max(std::fabs(a.lowerBound.y - o.y), std::fabs(a.upperBound.y - o.y));
            reach = std::max(reach, std::sqrt(dx * dx + dy * dy));
        }
    }
    return reach + 1;
}

}  // namespace

// ------------------------------------------------------------------ queries

std::vector<Collider2D*> OverlapPointAll(Vec2 point, int layerMask, float minDepth, float maxDepth) {
    syncForQuery();
    State& s = st();
    std::uint32_t stamp = ++s.stamp;
    std::vector<Collider2D*> out;
    b2Vec2 p(point.x, point.y);
    auto each = [&](b2Fixture* f) {
        if (!fixtureHolds(f, p)) return;
        Collider2D* c = colliderOf(f);
        Body& b = Access::body(c);
        if (b.stamp == stamp || b.z < minDepth || b.z > maxDepth || !inMask(b, c, layerMask)) return;
        b.stamp = stamp;
        out.push_back(c);
    };
    fixturesAtPoint(p, each);
    std::sort(out.begin(), out.end(), [](Collider2D* a, Collider2D* b) {
        float za = Access::body(a).z, zb = Access::body(b).z;
        return za != zb ? za < zb : earlierCreated(a, b);
    });
    return out;
}

Collider2D* OverlapPoint(Vec2 point, int layerMask, float minDepth, float maxDepth) {
    auto all = OverlapPointAll(point, layerMask, minDepth, maxDepth);
    return all.empty() ? nullptr : all.front();
}

std::vector<Collider2D*> OverlapCollider(Collider2D* collider, int layerMask) {
    std::vector<Collider2D*> out;
    if (!collider) return out;
    syncForQuery();
    Body& b = Access::body(collider);
    if (!b.body) return out;
    std::uint32_t stamp = ++st().stamp;
    for (b2Fixture* f = b.body->GetFixtureList(); f; f = f->GetNext()) {
        queryAABB(f->GetAABB(0), [&](b2Fixture* g) {
            Collider2D* o = colliderOf(g);
            Body& ob = Access::body(o);
            if (o == collider || ob.stamp == stamp || !inMask(ob, o, layerMask) || !fixturesOverlap(f, g)) return;
            ob.stamp = stamp;
            out.push_back(o);
        });
    }
    std::sort(out.begin(), out.end(), earlierCreated);
    return out;
}

std::vector<RaycastHit> RaycastAll(const physics::Ray3& ray, float maxDistance, int layerMask, bool hitTriggers) {
    std::vector<RaycastHit> out;
    RaycastAll(ray, out, maxDistance, layerMask, hitTriggers);
    return out;
}

void RaycastAll(const physics::Ray3& ray, std::vector<RaycastHit>& out, float maxDistance, int layerMask, bool hitTriggers) {
    out.clear();
    float len = ray.direction.length();
    if (len == 0 || !(maxDistance >= 0)) return;
    Vec3 d = ray.direction * (1 / len), o = ray.origin;
    if (std::fabs(d.z) < 1e-6f) return;  // never meets a collider's plane
    syncForQuery();
    State& s = st();
    Vec3 normal{0, 0, d.z > 0 ? -1.0f : 1.0f};
    auto take = [&](Collider2D* c, Body& b, float t, Vec2 p) {
        out.push_back({{p.x, p.y, b.z}, normal, t, c, c->isTrigger});
    };
    auto usable = [&](Collider2D* c, Body& b, float& t) {
        if (c->isTrigger && !hitTriggers) return false;
        t = (b.z - o.z) / d.z;
        return t >= 0 && t <= maxDistance && inMask(b, c, layerMask);
    };
    if (d.x == 0 && d.y == 0) {
        // Straight along z, the ray meets every plane at the same point: one tree query.
        std::uint32_t stamp = ++s.stamp;
        b2Vec2 p(o.x, o.y);
        auto each = [&](b2Fixture* f) {
            if (!fixtureHolds(f, p)) return;
            Collider2D* c = colliderOf(f);
            Body& b = Access::body(c);
            float t;
            if (b.stamp == stamp || !usable(c, b, t)) return;
            b.stamp = stamp;
            take(c, b, t, {p.x, p.y});
        };
        fixturesAtPoint(p, each);
    } else {
        for (Collider2D* c : s.registry) {
            Body& b = Access::body(c);
            float t;
            if (!b.body || !usable(c, b, t)) continue;
            Vec3 q = o + d * t;
            if (containsPoint(b, {q.x, q.y})) take(c, b, t, {q.x, q.y});
        }
    }
    sortHits(out);
}

std::vector<RaycastHit> RaycastAll2D(Vec2 origin, Vec2 direction, float distance, int layerMask, bool hitTriggers) {
    std::vector<RaycastHit> out;
    if (!(distance >= 0)) return out;
    syncForQuery();
    State& s = st();
    float len = direction.length();
    Vec2 d = len > 0 ? direction * (1 / len) : Vec2{0, 0};
    b2Vec2 p(origin.x, origin.y);
    std::uint32_t stamp = ++s.stamp;
    auto usable = [&](Collider2D* c, Body& b) { return (hitTriggers || !c->isTrigger) && inMask(b, c, layerMask); };
    // Colliders under the origin: the ray starts inside them, so it never crosses their edge.
    queryAABB(pointBox(p), [&](b2Fixture* f) {
        if (!fixtureHolds(f, p)) return;
        Collider2D* c = colliderOf(f);
        Body& b = Access::body(c);
        if (b.stamp == stamp || !usable(c, b)) return;
        b.stamp = stamp;
        out.push_back({{p.x, p.y, b.z}, {-d.x, -d.y, 0}, 0, c, c->isTrigger});
    });
    if (len > 0 && distance > 0) {
        float reach = std::isinf(distance) ? reachFrom(p) : distance;
        struct Cb : b2RayCastCallback {
            std::vector<RaycastHit>* out;
            std::uint32_t stamp;
            float reach;
            decltype(usable)* ok;
            float ReportFixture(b2Fixture* f, const b2Vec2& point, const b2Vec2& n, float fraction) override {
                Collider2D* c = colliderOf(f);
                Body& b = Access::body(c);
                if (b.stamp == stamp || !(*ok)(c, b)) return -1;
                out->push_back({{point.x, point.y, b.z}, {n.x, n.y, 0}, fraction * reach, c, c->isTrigger});
                return 1;
            }
        } cb;
        cb.out = &out;
        cb.stamp = stamp;
        cb.reach = reach;
        cb.ok = &usable;
        b2Vec2 end(p.x + d.x * reach, p.y + d.y * reach);
        s.world.RayCast(&cb, p, end);
        // A collider cut into pieces reports each piece crossed; keep its nearest.
        std::sort(out.begin(), out.end(), [](const RaycastHit& a, const RaycastHit& b) {
            return a.collider != b.collider ? a.collider < b.collider : a.distance < b.distance;
        });
        out.erase(std::unique(out.begin(), out.end(),
                              [](const RaycastHit& a, const RaycastHit& b) { return a.collider == b.collider; }),
                  out.end());
    }
    sortHits(out);
    return out;
}

RaycastHit Raycast2D(Vec2 origin, Vec2 direction, float distance, int layerMask, bool hitTriggers) {
    auto all = RaycastAll2D(origin, direction, distance, layerMask, hitTriggers);
    return all.empty() ? RaycastHit{} : all.front();
}

void SyncTransforms() { syncAll(); }
void setAutoSyncTransforms(bool on) { st().autoSync = on; }
bool autoSyncTransforms() { return st().autoSync; }

void setGravity(Vec2 g) { st().world.SetGravity(b2Vec2(g.x, g.y)); }
Vec2 gravity() {
    b2Vec2 g = st().world.GetGravity();
    return {g.x, g.y};
}

std::size_t colliderCount() { return st().registry.size(); }

// A shape or rigidbody value changed: the next sync looks at the object's colliders.
namespace detail {
void shapeChanged(ChangeStamp& stamp) {
    if (Transform* t = static_cast<OwnedStamp<Collider2D>&>(stamp).owner->transform()) t->journalChange();
}
void bodyValuesChanged(ChangeStamp& stamp) {
    if (Transform* t = static_cast<OwnedStamp<Rigidbody2D>&>(stamp).owner->transform()) t->journalChange();
}
}  // namespace detail

}  // namespace physics2d

// ------------------------------------------------------------------ Collider2D, world side

using physics2d::detail::Access;
using physics2d::detail::Body;

Collider2D::Collider2D() : body_(std::make_unique<Body>()) {}

Collider2D::~Collider2D() { physics2d::unregisterCollider(this, false); }

void Collider2D::onEnable() { physics2d::registerCollider(this); }
void Collider2D::onDisable() { physics2d::unregisterCollider(this); }

bool Collider2D::isActive() {
    if (physics2d::st().autoSync) physics2d::sync(this);
    return body_->body != nullptr;
}

float Collider2D::z() const { return transform() ? transform()->position().z : 0; }

Rect Collider2D::bounds() {
    if (!isActive()) return {};
    b2AABB box;
    bool any = false;
    const b2Transform& xf = body_->body->GetTransform();
    auto add = [&](b2Vec2 lo, b2Vec2 hi) {
        if (!any) {
            box.lowerBound = lo;
            box.upperBound = hi;
            any = true;
        } else {
            box.lowerBound = b2Min(box.lowerBound, lo);
            box.upperBound = b2Max(box.upperBound, hi);
        }
    };
    // The shapes' own boxes carry Box2D's skin around polygons; the outline is wanted here.
    for (b2Fixture* f = body_->body->GetFixtureList(); f; f = f->GetNext()) {
        const b2Shape* sh = f->GetShape();
        if (sh->GetType() == b2Shape::e_circle) {
            auto* c = static_cast<const b2CircleShape*>(sh);
            b2Vec2 p = b2Mul(xf, c->m_p), r(c->m_radius, c->m_radius);
            add(p - r, p + r);
        } else if (sh->GetType() == b2Shape::e_polygon) {
            auto* poly = static_cast<const b2PolygonShape*>(sh);
            for (int i = 0; i < poly->m_count; ++i) {
                b2Vec2 p = b2Mul(xf, poly->m_vertices[i]);
                add(p, p);
            }
        }
    }
    if (!any) return {};
    return {box.lowerBound.x, box.lowerBound.y, box.upperBound.x - box.lowerBound.x, box.upperBound.y - box.lowerBound.y};
}

bool Collider2D::OverlapPoint(Vec2 point) {
    return isActive() && physics2d::containsPoint(*body_, {point.x, point.y});
}

bool Collider2D::IsTouching(Collider2D* other) {
    if (!other || other == this || !isActive() || !other->isActive()) return false;
    Body& o = Access::body(other);
    return physics2d::layersCollide(*body_, this, o, other) && physics2d::bodiesOverlap(*body_, o);
}

std::vector<Collider2D*> Collider2D::Overlap(int layerMask) { return physics2d::OverlapCollider(this, layerMask); }

Rigidbody2D* Collider2D::attachedRigidbody() { return physics2d::findRigidbody(gameObject()); }

// A rigidbody coming or going changes which bodies its colliders are.
void Rigidbody2D::onEnable() { ++physics2d::st().rbGeneration; }
void Rigidbody2D::onDisable() { ++physics2d::st().rbGeneration; }

}  // namespace engine
