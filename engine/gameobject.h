#pragma once
// Scene objects, their transforms and components.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/frame_need.h"
#include "engine/math.h"
#include "engine/object.h"
#include "engine/routine.h"
#include "engine/tracked.h"

namespace engine {

class Component;
class Transform;
class RectTransform;
class Scene;

class GameObject final : public Object {
    WW_TYPE(GameObject)
public:
    explicit GameObject(std::string name = "GameObject");
    ~GameObject() override;

    // Creates an object at the root of the active scene (or of `scene`), live at once.
    static GameObject* create(std::string name, Scene* scene = nullptr);
    // Creates an object under `parent`, live when the parent is.
    static GameObject* create(std::string name, GameObject* parent);

    // --- hierarchy ---
    GameObject* parent() const { return parent_; }
    std::size_t childCount() const { return children_.size(); }
    GameObject* child(std::size_t i) const { return i < children_.size() ? children_[i].get() : nullptr; }
    std::vector<GameObject*> children() const;
    // Moves the object under `newParent` (null: scene root). With worldPositionStays the
    // world placement is kept, else the local values are.
    void setParent(GameObject* newParent, bool worldPositionStays = true);
    int siblingIndex() const;
    void setSiblingIndex(int index);
    void setAsFirstSibling() { setSiblingIndex(0); }
    void setAsLastSibling() { setSiblingIndex(int(siblingCount()) - 1); }
    // Direct child by name, or a descendant by slash path ("A/B/C").
    GameObject* findChild(std::string_view name) const;
    GameObject* find(std::string_view path) const;
    GameObject* root();
    // Names from the root to here joined with "/".
    std::string path() const;

    // --- activity ---
    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    void setActive(bool active);

    Scene* scene() const;

    // --- components ---
    Transform* transform() const { return transform_; }
    RectTransform* rectTransform() const;
    Component* addComponent(const TypeInfo& type);
    template <class T> T* addComponent() { return static_cast<T*>(addComponentObject(std::make_unique<T>())); }
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

    template <class T> T* getComponent() const {
        for (auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get())) return t;
        return nullptr;
    }
    template <class T> std::vector<T*> getComponents() const {
        std::vector<T*> out;
        for (auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
        return out;
    }
    template <class T> T* getComponentInChildren(bool includeInactive = false) const {
        if (!includeInactive && !activeInHierarchy_) return nullptr;
        if (auto* t = getComponent<T>()) return t;
        for (auto& ch : children_)
            if (auto* t = ch->getComponentInChildren<T>(includeInactive)) return t;
        return nullptr;
    }
    template <class T> void getComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const {
        if (!includeInactive && !activeInHierarchy_) return;
        for (auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
        for (auto& ch : children_) ch->getComponentsInChildren<T>(out, includeInactive);
    }
    template <class T> std::vector<T*> getComponentsInChildren(bool includeInactive = false) const {
        std::vector<T*> out;
        getComponentsInChildren<T>(out, includeInactive);
        return out;
    }
    template <class T> T* getComponentInParent() const {
        for (const GameObject* g = this; g; g = g->parent_)
            if (auto* t = g->getComponent<T>()) return t;
        return nullptr;
    }

    bool destroyPending() const { return destroyPending_; }
    bool live() const { return live_; }

    // Engine internals (scene loading, copying, destruction).
    Component* addComponentObject(std::unique_ptr<Component> c);
    void removeComponentNow(Component* c);
    std::unique_ptr<GameObject> detachChild(GameObject* child);
    void attachChild(std::unique_ptr<GameObject> child, int index = -1);
    void setSceneRoot(Scene* s) { sceneRoot_ = s; }
    void markDestroyPending() { destroyPending_ = true; }
    void setLive(bool live) { live_ = live; }
    // Recomputes activeInHierarchy below here and runs creation, enable and disable hooks.
    void refreshActive();

private:
    std::size_t siblingCount() const;
    void setActiveSelfSilently(bool a) { activeSelf_ = a; }
    friend class Instantiator;
    friend class SceneLoader;

    GameObject* parent_ = nullptr;
    Scene* sceneRoot_ = nullptr;  // set on root objects only
    std::vector<std::unique_ptr<GameObject>> children_;
    std::vector<std::unique_ptr<Component>> components_;
    Transform* transform_ = nullptr;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = false;
    bool live_ = false;
    bool destroyPending_ = false;
};

class Component : public Object {
    WW_TYPE(Component)
public:
    Component();
    ~Component() override;

    GameObject* gameObject() const { return gameObject_; }
    Transform* transform() const;
    bool enabled() const { return enabled_; }
    void setEnabled(bool e);
    bool isActiveAndEnabled() const;
    bool awoken() const { return awoken_; }

    template <class T> T* getComponent() const { return gameObject_ ? gameObject_->getComponent<T>() : nullptr; }

    // Routines run on this component: they stop when its object is deactivated or destroyed.
    RoutineHandle startCoroutine(Routine routine);
    void stopCoroutine(const RoutineHandle& handle);
    void stopAllCoroutines();

    // Life-cycle hooks, in the usual order.
    virtual void awake() {}
    virtual void onEnable() {}
    virtual void start() {}
    // The plain hooks note that they ran, which tells a component without per-frame work.
    virtual void update() { plainHooks_ |= 1; }
    virtual void lateUpdate() { plainHooks_ |= 2; }
    virtual void fixedUpdate() { plainHooks_ |= 4; }
    virtual void onDisable() {}
    virtual void onDestroy() {}
    virtual void onApplicationQuit() {}
    // A component that only holds data opts out of the per-frame calls.
    virtual bool wantsUpdate() const { return true; }
    // When its per-frame calls next matter, so the window loop may sleep until then. By
    // default: every frame until all three plain hooks ran, never after.
    virtual FrameNeed frameNeed() const { return plainHooks_ == 7 ? FrameNeed::onEvent() : FrameNeed::now(); }

    // Engine internals.
    void attach(GameObject* owner) { gameObject_ = owner; }
    void setEnabledSilently(bool e) { enabled_ = e; }
    bool enableCalled() const { return enableCalled_; }
    bool started() const { return started_; }
    void runAwake();
    void runEnable();
    void runDisable();
    void runStart();
    void runDestroy();
    bool destroyPending() const { return destroyPending_; }
    void markDestroyPending() { destroyPending_ = true; }

private:
    GameObject* gameObject_ = nullptr;
    bool enabled_ = true;
    bool awoken_ = false;
    bool enableCalled_ = false;
    bool started_ = false;
    bool destroyed_ = false;
    bool destroyPending_ = false;
    unsigned char plainHooks_ = 0;
};

// Placement of a scene object: local position, rotation and scale under its parent.
// Writes to the three local values (and moves in the hierarchy) stamp the transform, so
// a consumer can ask whether its world placement changed since it last looked.
class Transform : public Component {
    WW_TYPE(Transform)
    OwnedStamp<Transform> changed_{this, &Transform::journal};
    int journalIndex_ = -1;  // place in the moved journal, -1 when not in it
    // Its object has a parent: kept by GameObject, so that a root's per-frame reads stay on
    // this one object.
    bool underParent_ = false;
    friend class GameObject;
    static void journal(ChangeStamp& stamp);

public:
    Transform() { stampChange(changed_); }
    ~Transform() override;
    void visit(Visitor& v) override;
    bool wantsUpdate() const override { return false; }

    Tracked<Vec3> localPosition{Vec3{0, 0, 0}, &changed_};
    Tracked<Quat> localRotation{Quat{}, &changed_};
    Tracked<Vec3> localScale{Vec3{1, 1, 1}, &changed_};

    // Clock value (engine/tracked.h) of the last change of the local values or parent.
    std::uint64_t changedAt() const { return changed_.at; }
    // The world placement may differ from when the clock read `seen`: this transform or an
    // ancestor changed since.
    bool changedSince(std::uint64_t seen) const {
        if (changed_.at > seen) return true;
        if (!underParent_) return false;
        for (const GameObject* g = gameObject() ? gameObject()->parent() : nullptr; g; g = g->parent())
            if (g->transform()->changed_.at > seen) return true;
        return false;
    }
    void markChanged() { stampChange(changed_); }
    // Its object has a parent: position() is then more than localPosition.
    bool underParent() const { return underParent_; }
    // Puts the transform in the moved journal without stamping it: what hangs on its object
    // changed in a way its consumer must look at (a collider's shape).
    void journalChange() { journal(changed_); }
    // The transforms changed (or journalled) since the last take, each once, into `out`
    // (cleared first). Their descendants' world placements changed too. One consumer takes
    // them: the 2D physics world.
    static void takeJournal(std::vector<Transform*>& out);

    Mat4 localToWorld() const;
    Mat4 worldToLocal() const { return localToWorld().inverse(); }
    // World position; inline for a root object, read every frame by whatever follows it.
    Vec3 position() const { return underParent_ ? positionUnderParent() : localPosition.get(); }
    void setPosition(Vec3 world);
    Quat rotation() const;
    void setRotation(Quat world);
    Vec3 localEulerAngles() const { return localRotation.eulerAngles(); }
    void setLocalEulerAngles(Vec3 e) { localRotation = Quat::euler(e); }
    Vec3 lossyScale() const;

    GameObject* parentObject() const;
    Transform* parent() const;

private:
    Vec3 positionUnderParent() const;
};

// UI placement: anchors and pivot in the parent rectangle, size and anchored position.
class RectTransform : public Transform {
    WW_TYPE(RectTransform)
public:
    void visit(Visitor& v) override;

    Vec2 anchorMin{0.5f, 0.5f};
    Vec2 anchorMax{0.5f, 0.5f};
    Vec2 pivot{0.5f, 0.5f};
    Vec2 sizeDelta{100, 100};
    Vec2 anchoredPosition{0, 0};

    // Rectangle in the parent's rectangle space (bottom-left origin, pixels), before scale.
    Rect rectIn(const Rect& parentRect) const;
};

// Deferred destruction at the end of the frame; comparisons through Ref read none after it.
void destroy(Object* object);
void destroy(GameObject* object);
void destroy(Component* component);
// Right now; used by the engine and tests, never from inside a hook of the same object.
void destroyImmediate(GameObject* object);

}  // namespace engine
