/*
 * Keeps the ownership tree of scene objects and drives their components' life-cycle hooks. A
 * parent owns its children and a scene owns its roots, so moving an object means taking its owning
 * pointer out of one list and putting it in another. Activity flows down the tree through
 * refreshActive, which runs awake, enable and disable hooks as the computed state flips.
 * Transforms hold local values and derive world values by walking up the parents, while their
 * changes collect in a shared journal. Destruction is either queued with the world or done at
 * once, hooks first and memory after.
 */
#include "engine/gameobject.h"

#include <algorithm>

#include "engine/log.h"
#include "engine/reflect.h"
#include "engine/scene.h"
#include "engine/world.h"

namespace engine {

WW_REGISTER(GameObject, "Engine.GameObject", detail::NoBase)
WW_REGISTER_ABSTRACT(Component, "Engine.Component", detail::NoBase)
WW_REGISTER(Transform, "Engine.Transform", Component)
WW_REGISTER(RectTransform, "Engine.RectTransform", Transform)

const TypeInfo& detail::gameObjectType() { return GameObject::staticType(); }

// ---------------------------------------------------------------- GameObject

GameObject::GameObject(std::string name) {
    // Every object starts with a transform in slot 0 of components_; addComponentObject relies on
    // that slot when it swaps in another transform.
    setName(std::move(name));
    auto t = std::make_unique<Transform>();
    transform_ = t.get();
    t->attach(this);
    components_.push_back(std::move(t));
}

GameObject::~GameObject() {
    // Children first, then components; hooks have run already (destroyImmediate).
    children_.clear();
    components_.clear();
}

GameObject* GameObject::create(std::string name, Scene* scene) {
    if (!scene) scene = scenes::activeScene();
    if (!scene) scene = scenes::createScene("Untitled");
    auto go = std::make_unique<GameObject>(std::move(name));
    GameObject* raw = go.get();
    raw->sceneRoot_ = scene;
    raw->live_ = true;
    // The object joins the scene before refreshActive, so hooks run from there can already find
    // their scene and siblings.
    scene->roots().push_back(std::move(go));
    raw->refreshActive();
    return raw;
}

GameObject* GameObject::create(std::string name, GameObject* parent) {
    // The cast picks the scene overload, which falls back to the active scene or creates one.
    if (!parent) return create(std::move(name), static_cast<Scene*>(nullptr));
    auto go = std::make_unique<GameObject>(std::move(name));
    GameObject* raw = go.get();
    parent->attachChild(std::move(go));
    return raw;
}

std::vector<GameObject*> GameObject::children() const {
    std::vector<GameObject*> v;
    v.reserve(children_.size());
    for (auto& c : children_) v.push_back(c.get());
    return v;
}

std::unique_ptr<GameObject> GameObject::detachChild(GameObject* child) {
    for (auto it = children_.begin(); it != children_.end(); ++it)
        if (it->get() == child) {
            // Ownership moves out before the erase, which would otherwise delete the child. The
            // child keeps its active state, and its sceneRoot_ stays null until the caller places
            // it somewhere.
            auto owned = std::move(*it);
            children_.erase(it);
            owned->parent_ = nullptr;
            owned->transform_->underParent_ = false;
            owned->transform_->markChanged();
            return owned;
        }
    return nullptr;
}

void GameObject::attachChild(std::unique_ptr<GameObject> child, int index) {
    GameObject* raw = child.get();
    raw->parent_ = this;
    // Only roots store a scene; scene() walks up to the root, so moving a subtree needs no update
    // in its descendants.
    raw->sceneRoot_ = nullptr;
    raw->transform_->underParent_ = true;
    raw->transform_->markChanged();
    if (index < 0 || index > int(children_.size())) children_.push_back(std::move(child));
    else children_.insert(children_.begin() + index, std::move(child));
    // The whole subtree takes the new parent's live flag before refreshActive, which reads that
    // flag on each object to decide whether hooks may run.
    std::function<void(GameObject*)> setLiveAll = [&](GameObject* g) {
        g->live_ = live_;
        for (auto& c : g->children_) setLiveAll(c.get());
    };
    setLiveAll(raw);
    if (live_) raw->refreshActive();
}

namespace {
// Removes the object from its parent's or scene's list and hands over ownership. Null means
// neither holds it, so someone else owns it and the caller cannot move it.
std::unique_ptr<GameObject> takeFromOwner(GameObject* go) {
    if (go->parent()) return go->parent()->detachChild(go);
    Scene* s = go->scene();
    if (!s) return nullptr;
    auto& roots = s->roots();
    for (auto it = roots.begin(); it != roots.end(); ++it)
        if (it->get() == go) {
            auto owned = std::move(*it);
            roots.erase(it);
            return owned;
        }
    return nullptr;
}
}  // namespace

void GameObject::setParent(GameObject* newParent, bool worldPositionStays) {
    if (newParent == parent_) return;
    // Walks up from the new parent: meeting this object there would close a cycle, cutting the
    // subtree off from its scene and making each upward walk endless.
    for (GameObject* p = newParent; p; p = p->parent_)
        if (p == this) {
            log::error("Cannot parent " + name() + " under its own descendant");
            return;
        }
    // World values and the scene come from the parent chain, so they must be read before the
    // object is detached.
    Vec3 worldPos = transform_->position();
    Quat worldRot = transform_->rotation();
    Vec3 worldScale = transform_->lossyScale();
    Scene* oldScene = scene();
    auto owned = takeFromOwner(this);
    if (!owned) return;
    if (newParent) {
        newParent->attachChild(std::move(owned));
    } else {
        Scene* s = oldScene ? oldScene : scenes::activeScene();
        sceneRoot_ = s;
        s->roots().push_back(std::move(owned));
        refreshActive();
    }
    if (worldPositionStays) {
        transform_->setPosition(worldPos);
        transform_->setRotation(worldRot);
        Vec3 ps = newParent ? newParent->transform()->lossyScale() : Vec3{1, 1, 1};
        auto safeDiv = [](float a, float b) { return b != 0 ? a / b : a; };
        // Divides per axis: a world scale of 2 under a parent scaled 4 gives a local scale of 0.5.
        // A parent axis of 0 has no inverse, so the world value is stored as it is. Parent
        // rotation is not taken into account.
        transform_->localScale = {safeDiv(worldScale.x, ps.x), safeDiv(worldScale.y, ps.y), safeDiv(worldScale.z, ps.z)};
    }
}

std::size_t GameObject::siblingCount() const {
    if (parent_) return parent_->children_.size();
    Scene* s = scene();
    // An object outside any scene counts as its own single sibling, so setAsLastSibling asks for
    // index 0.
    return s ? s->roots().size() : 1;
}

int GameObject::siblingIndex() const {
    if (parent_) {
        for (std::size_t i = 0; i < parent_->children_.size(); ++i)
            if (parent_->children_[i].get() == this) return int(i);
        return 0;
    }
    if (Scene* s = scene())
        for (std::size_t i = 0; i < s->roots().size(); ++i)
            if (s->roots()[i].get() == this) return int(i);
    return 0;
}

void GameObject::setSiblingIndex(int index) {
    auto move = [&](auto& vec) {
        int cur = -1;
        for (std::size_t i = 0; i < vec.size(); ++i)
            if (vec[i].get() == this) cur = int(i);
        if (cur < 0) return;
        // The index is the final position, since the object is taken out before it is put back: in
        // A, B, C, moving A to 2 leaves B, C and inserts at the end, giving B, C, A.
        index = std::clamp(index, 0, int(vec.size()) - 1);
        auto owned = std::move(vec[cur]);
        vec.erase(vec.begin() + cur);
        vec.insert(vec.begin() + index, std::move(owned));
    };
    if (parent_) move(parent_->children_);
    else if (Scene* s = scene()) move(s->roots());
}

GameObject* GameObject::findChild(std::string_view n) const {
    for (auto& c : children_)
        if (c->name() == n) return c.get();
    return nullptr;
}

GameObject* GameObject::find(std::string_view path) const {
    // Descends one name per part. Empty parts are skipped, so "A//B" and "/A/B/" both work as
    // "A/B", and an empty path returns this object. With duplicate names the first child is
    // followed, without trying the others.
    const GameObject* cur = this;
    while (!path.empty()) {
        auto slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        if (!part.empty()) {
            cur = cur->findChild(part);
            if (!cur) return nullptr;
        }
        if (slash == std::string_view::npos) break;
        path.remove_prefix(slash + 1);
    }
    return const_cast<GameObject*>(cur);
}

GameObject* GameObject::root() {
    GameObject* g = this;
    while (g->parent_) g = g->parent_;
    return g;
}

std::string GameObject::path() const {
    std::string p = name();
    for (const GameObject* g = parent_; g; g = g->parent_) p = g->name() + "/" + p;
    return p;
}

Scene* GameObject::scene() const {
    const GameObject* g = this;
    while (g->parent_) g = g->parent_;
    return g->sceneRoot_;
}

void GameObject::setActive(bool active) {
    if (activeSelf_ == active) return;
    activeSelf_ = active;
    refreshActive();
}

void GameObject::refreshActive() {
    // An object is active when it is live, switched on, not waiting for destruction and under an
    // active parent; a root has no parent to ask.
    bool should = live_ && activeSelf_ && !destroyPending_ && (parent_ ? parent_->activeInHierarchy_ : true);
    if (should != activeInHierarchy_) {
        activeInHierarchy_ = should;
        if (should) {
            // Indexed loops, with the size read each time, because a hook may add components and
            // reallocate the vector.
            for (std::size_t i = 0; i < components_.size(); ++i) {
                Component* c = components_[i].get();
                if (!c->awoken()) c->runAwake();
                // awake may have deactivated the object, so the state is read again. enableCalled
                // keeps onEnable from running twice when a hook has already enabled the component.
                if (activeInHierarchy_ && c->enabled() && !c->enableCalled()) c->runEnable();
            }
        } else {
            for (std::size_t i = 0; i < components_.size(); ++i) {
                Component* c = components_[i].get();
                // Routines stop even on a component that is disabled; onDisable runs only where
                // onEnable was called before, which keeps the two paired.
                routines::stopAllOf(c);
                if (c->enableCalled()) c->runDisable();
            }
        }
    }
    // Children are visited even when this object's state did not change, since one just attached
    // or made live may still need its hooks.
    for (std::size_t i = 0; i < children_.size(); ++i) children_[i]->refreshActive();
}

RectTransform* GameObject::rectTransform() const { return dynamic_cast<RectTransform*>(transform_); }

Component* GameObject::addComponent(const TypeInfo& type) {
    if (!type.create || !type.isComponent) {
        log::error("Cannot add component of type " + type.fullName);
        return nullptr;
    }
    auto obj = type.create();
    // The isComponent check above is what makes this downcast valid.
    std::unique_ptr<Component> c(static_cast<Component*>(obj.release()));
    return addComponentObject(std::move(c));
}

Component* GameObject::addComponentObject(std::unique_ptr<Component> c) {
    Component* raw = c.get();
    raw->attach(this);
    if (auto* t = dynamic_cast<Transform*>(raw)) {
        // One transform per object: a rect transform takes the plain one's place.
        t->localPosition = transform_->localPosition;
        t->localRotation = transform_->localRotation;
        t->localScale = transform_->localScale;
        t->underParent_ = parent_ != nullptr;
        components_[0] = std::move(c);
        transform_ = t;
        return raw;
    }
    components_.push_back(std::move(c));
    // On an inactive object the hooks wait: refreshActive runs them when the object becomes
    // active.
    if (activeInHierarchy_) {
        raw->runAwake();
        if (activeInHierarchy_ && raw->enabled() && !raw->enableCalled()) raw->runEnable();
    }
    return raw;
}

void GameObject::removeComponentNow(Component* c) {
    for (auto it = components_.begin(); it != components_.end(); ++it)
        if (it->get() == c) {
            components_.erase(it);
            return;
        }
}

// ---------------------------------------------------------------- Component

Component::Component() = default;
Component::~Component() { world::removeComponent(this); }

Transform* Component::transform() const { return gameObject_ ? gameObject_->transform() : nullptr; }

bool Component::isActiveAndEnabled() const { return enabled_ && gameObject_ && gameObject_->activeInHierarchy(); }

void Component::setEnabled(bool e) {
    if (enabled_ == e) return;
    enabled_ = e;
    // On an inactive object only the flag changes, and refreshActive honours it on activation.
    if (!gameObject_ || !gameObject_->activeInHierarchy()) return;
    if (e && !enableCalled_) runEnable();
    else if (!e && enableCalled_) runDisable();
}

void Component::runAwake() {
    if (awoken_) return;
    // Set before the hook, so a nested call from inside awake returns at once; the world knows the
    // component before its awake runs.
    awoken_ = true;
    world::addComponent(this);
    awake();
}
void Component::runEnable() {
    enableCalled_ = true;
    onEnable();
}
void Component::runDisable() {
    enableCalled_ = false;
    onDisable();
}
void Component::runStart() {
    started_ = true;
    start();
}
// Runs the closing hooks once, however often it is called. A component that never awoke gets no
// onDestroy.
void Component::runDestroy() {
    if (destroyed_) return;
    destroyed_ = true;
    routines::stopAllOf(this);
    if (enableCalled_) runDisable();
    if (awoken_) onDestroy();
    // onDisable and onDestroy may have started new routines while the object was still active, so
    // they are stopped again.
    routines::stopAllOf(this);
    world::removeComponent(this);
}

RoutineHandle Component::startCoroutine(Routine routine) {
    if (!gameObject_ || !gameObject_->activeInHierarchy()) {
        log::warning("Routine not started: " + (gameObject_ ? gameObject_->name() : std::string("?")) + " is inactive");
        return {};
    }
    return routines::start(std::move(routine), this, type().name);
}
void Component::stopCoroutine(const RoutineHandle& h) { routines::stop(h); }
void Component::stopAllCoroutines() { routines::stopAllOf(this); }

// ---------------------------------------------------------------- Transform

void Transform::visit(Visitor& v) {
    visitField(v, "localPosition", localPosition);
    Vec3 e = localRotation.eulerAngles();
    Vec3 before = e;
    visitField(v, "localEulerAngles", e);
    // Angles are written back only when the visitor changed them. A plain read would otherwise
    // stamp the transform as moved and could alter the rotation through the conversion to angles
    // and back.
    if (!(e == before)) localRotation = Quat::euler(e);
    visitField(v, "localScale", localScale);
}

GameObject* Transform::parentObject() const { return gameObject() ? gameObject()->parent() : nullptr; }
namespace {
std::vector<Transform*>& movedJournal() {
    static auto* j = new std::vector<Transform*>();  // never freed: transforms may go after static teardown
    return *j;
}
}  // namespace

void Transform::journal(ChangeStamp& stamp) {
    Transform* t = static_cast<OwnedStamp<Transform>&>(stamp).owner;
    // Already listed: each transform appears once per take, however many of its values were
    // written.
    if (t->journalIndex_ >= 0) return;
    auto& j = movedJournal();
    t->journalIndex_ = int(j.size());
    j.push_back(t);
}

Transform::~Transform() {
    // The slot is nulled rather than erased, because erasing would shift the entries behind it and
    // make their stored indexes wrong.
    if (journalIndex_ >= 0) movedJournal()[std::size_t(journalIndex_)] = nullptr;
}

// Swapping hands over the list and leaves the caller's emptied buffer to collect the next changes.
// Entries may be null for destroyed transforms. Once the indexes are reset, a destructor no longer
// clears its entry in `out`, so the caller must use the list before destroying transforms.
void Transform::takeJournal(std::vector<Transform*>& out) {
    out.clear();
    std::swap(out, movedJournal());
    for (Transform* t : out)
        if (t) t->journalIndex_ = -1;
}

Transform* Transform::parent() const {
    GameObject* p = parentObject();
    return p ? p->transform() : nullptr;
}

Mat4 Transform::localToWorld() const {
    Mat4 m = Mat4::trs(localPosition, localRotation, localScale);
    // Each ancestor multiplies from the left, so a point passes through the local placement first
    // and the root's last.
    for (Transform* p = parent(); p; p = p->parent()) m = Mat4::trs(p->localPosition, p->localRotation, p->localScale) * m;
    return m;
}

Vec3 Transform::positionUnderParent() const {
    Transform* p = parent();
    return p ? p->localToWorld().point(localPosition) : localPosition.get();
}

void Transform::setPosition(Vec3 world) {
    Transform* p = parent();
    // The target is brought into the parent's space; this object's own rotation and scale play no
    // part in its position.
    localPosition = p ? p->worldToLocal().point(world) : world;
}

Quat Transform::rotation() const {
    Quat q = localRotation;
    for (Transform* p = parent(); p; p = p->parent()) q = p->localRotation * q;
    return q;
}

void Transform::setRotation(Quat world) {
    Transform* p = parent();
    localRotation = p ? p->rotation().inverse() * world : world;
}

// Multiplies scales per axis up the chain and ignores rotations, so under a rotated parent with
// uneven scale it only approximates the true world scale.
Vec3 Transform::lossyScale() const {
    Vec3 s = localScale;
    for (Transform* p = parent(); p; p = p->parent()) s = s.scaled(p->localScale);
    return s;
}

void RectTransform::visit(Visitor& v) {
    Transform::visit(v);
    WW_FIELD(v, anchorMin);
    WW_FIELD(v, anchorMax);
    WW_FIELD(v, pivot);
    WW_FIELD(v, sizeDelta);
    WW_FIELD(v, anchoredPosition);
}

// Size is the anchor span plus sizeDelta. In a 200 by 100 parent at the origin, the default values
// give a span of 0, a size of 100 by 100 and a pivot at (100, 50), so the rectangle starts at (50,
// 0). With x anchors 0 and 1 and sizeDelta.x of -20, the width becomes 200 - 20 = 180.
Rect RectTransform::rectIn(const Rect& pr) const {
    float x0 = pr.x + pr.w * anchorMin.x, x1 = pr.x + pr.w * anchorMax.x;
    float y0 = pr.y + pr.h * anchorMin.y, y1 = pr.y + pr.h * anchorMax.y;
    float w = (x1 - x0) + sizeDelta.x, h = (y1 - y0) + sizeDelta.y;
    // The pivot sits at the anchor reference point plus the anchored position.
    float px = x0 + (x1 - x0) * pivot.x + anchoredPosition.x;
    float py = y0 + (y1 - y0) * pivot.y + anchoredPosition.y;
    return {px - w * pivot.x, py - h * pivot.y, w, h};
}

// ---------------------------------------------------------------- destruction

void destroy(GameObject* go) {
    // The mark keeps an object from being queued twice. No hook runs here, but refreshActive
    // treats a marked object as inactive from its next pass on.
    if (!go || go->destroyPending()) return;
    go->markDestroyPending();
    world::queueDestroy(go);
}

void destroy(Component* c) {
    if (!c) return;
    // Each object needs its transform for as long as it lives, so the request is refused.
    if (auto* t = dynamic_cast<Transform*>(c)) {
        log::error("A transform cannot be destroyed on its own: " + t->gameObject()->name());
        return;
    }
    if (c->destroyPending()) return;
    c->markDestroyPending();
    world::queueDestroy(c);
}

void destroy(Object* o) {
    if (auto* g = dynamic_cast<GameObject*>(o)) destroy(g);
    else if (auto* c = dynamic_cast<Component*>(o)) destroy(c);
}

namespace {
void runDestroyHooks(GameObject* go) {
    // An object's own components get their hooks before its children's, while the whole subtree is
    // still in memory. Sizes are read again on each turn because hooks may add components or
    // children.
    for (std::size_t i = 0; i < go->components().size(); ++i) go->components()[i]->runDestroy();
    for (std::size_t i = 0; i < go->childCount(); ++i) runDestroyHooks(go->child(i));
}
}  // namespace

void destroyImmediate(GameObject* go) {
    if (!go) return;
    // A hook may itself get the object destroyed; the reference then reads empty and the pointer
    // must not be used again.
    Ref<GameObject> keep(go);
    runDestroyHooks(go);
    if (!keep) return;
    auto owned = takeFromOwner(go);
    // Frees the subtree; when takeFromOwner found no owner this does nothing.
    owned.reset();
}

}  // namespace engine
