#pragma once
// What the frame loop walks: every live component, the deferred destructions, and
// searches across the loaded scenes.
#include <functional>
#include <vector>

#include "engine/gameobject.h"
#include "engine/scene.h"

namespace engine::world {

// Live components in creation order (entries become null when removed).
std::vector<Component*>& components();
// The ones among them that take per-frame calls (wantsUpdate), for the frame loop.
std::vector<Component*>& updatables();
// Components whose first-frame hook has not run yet (every kind, updating or not).
std::vector<Component*>& toStart();
void addComponent(Component* c);
void removeComponent(Component* c);

void queueDestroy(GameObject* go);
void queueDestroy(Component* c);
void flushDestroyed();

// Walks every object of the loaded scenes (the surviving scene included), parents first.
void forEachObject(const std::function<void(GameObject*)>& fn, bool includeInactive = true);

template <class T>
T* findObjectOfType(bool includeInactive = false) {
    T* found = nullptr;
    forEachObject([&](GameObject* go) {
        if (found || (!includeInactive && !go->activeInHierarchy())) return;
        if (T* t = go->getComponent<T>()) found = t;
    }, includeInactive);
    return found;
}
template <class T>
std::vector<T*> findObjectsOfType(bool includeInactive = false) {
    std::vector<T*> out;
    forEachObject([&](GameObject* go) {
        if (!includeInactive && !go->activeInHierarchy()) return;
        for (T* t : go->getComponents<T>()) out.push_back(t);
    }, includeInactive);
    return out;
}
GameObject* findObject(const std::string& name);

// Every object and routine goes; used at shutdown and between tests.
void reset();

}  // namespace engine::world
