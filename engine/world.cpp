/*
 * Holds the process-wide component lists and the two queues of deferred destruction. addComponent
 * fills the lists; removeComponent only blanks an entry, so a loop walking by index keeps its
 * place, and flushDestroyed closes the gaps once both queues have run dry. Code that walks the
 * lists must therefore skip null entries. The object searches go through the loaded scenes
 * instead.
 */
#include "engine/world.h"

#include <algorithm>

#include "engine/routine.h"

namespace engine::world {

namespace {
// The lists live until the process ends: objects of scenes still loaded at exit leave them
// while the other statics are being destroyed, whatever the order of destruction.
std::vector<Component*>& comps() {
    static auto* v = new std::vector<Component*>();
    return *v;
}
std::vector<Component*>& upd() {
    static auto* v = new std::vector<Component*>();
    return *v;
}
std::vector<Component*>& starts() {
    static auto* v = new std::vector<Component*>();
    return *v;
}
std::vector<Ref<GameObject>>& goQueue() {
    static auto* v = new std::vector<Ref<GameObject>>();
    return *v;
}
std::vector<Ref<Component>>& compQueue() {
    static auto* v = new std::vector<Ref<Component>>();
    return *v;
}
// Set when a removal blanked an entry, so a flush without removals skips the compaction.
bool g_holes = false;
}  // namespace

std::vector<Component*>& components() { return comps(); }
std::vector<Component*>& updatables() { return upd(); }
std::vector<Component*>& toStart() { return starts(); }

void addComponent(Component* c) {
    comps().push_back(c);
    starts().push_back(c);
    // wantsUpdate is asked once, here; a component that changes its answer later does not change
    // lists.
    if (c->wantsUpdate()) upd().push_back(c);
}

namespace {
bool clearFrom(std::vector<Component*>& v, Component* c) {
    // Recent components are removed most often; search from the back.
    for (auto it = v.rbegin(); it != v.rend(); ++it)
        if (*it == c) {
            *it = nullptr;
            return true;
        }
    return false;
}
}  // namespace

void removeComponent(Component* c) {
    // The main list decides: a component not found there was removed before, and nothing else is
    // touched.
    if (clearFrom(comps(), c)) {
        clearFrom(upd(), c);
        clearFrom(starts(), c);
        g_holes = true;
    }
}

void queueDestroy(GameObject* go) { goQueue().push_back(Ref<GameObject>(go)); }
void queueDestroy(Component* c) { compQueue().push_back(Ref<Component>(c)); }

void flushDestroyed() {
    // Destroy hooks may queue more; loop until quiet.
    while (!goQueue().empty() || !compQueue().empty()) {
        // The queue is emptied into a local first, so a destroy hook can queue more without
        // disturbing this loop; the outer loop picks those up.
        auto cs = std::move(compQueue());
        compQueue().clear();
        for (auto& r : cs)
            if (Component* c = r.get()) {
                GameObject* owner = c->gameObject();
                c->runDestroy();
                if (owner) owner->removeComponentNow(c);
            }
        auto gs = std::move(goQueue());
        goQueue().clear();
        for (auto& r : gs)
            if (GameObject* g = r.get()) destroyImmediate(g);
    }
    if (g_holes) {
        for (auto* v : {&comps(), &upd(), &starts()}) v->erase(std::remove(v->begin(), v->end(), nullptr), v->end());
        g_holes = false;
    }
}

namespace {
void walk(GameObject* go, const std::function<void(GameObject*)>& fn, bool includeInactive) {
    // An inactive object cuts off its whole subtree, not just itself.
    if (!includeInactive && !go->activeInHierarchy()) return;
    fn(go);
    for (std::size_t i = 0; i < go->childCount(); ++i) walk(go->child(i), fn, includeInactive);
}
}  // namespace

void forEachObject(const std::function<void(GameObject*)>& fn, bool includeInactive) {
    std::vector<Scene*> list = scenes::loaded();
    if (Scene* d = scenes::dontDestroyScene(); d && d->rootCount()) list.push_back(d);
    for (Scene* s : list) {
        if (!s->isLoaded()) continue;
        for (GameObject* root : s->rootObjects()) walk(root, fn, includeInactive);
    }
}

GameObject* findObject(const std::string& name) {
    GameObject* found = nullptr;
    forEachObject([&](GameObject* go) {
        // The walk cannot stop early, so later matches are passed over and the first active one in
        // walk order wins.
        if (!found && go->name() == name) found = go;
    }, false);
    return found;
}

void reset() {
    // Scenes go first: whatever their teardown removes or queues still meets intact lists, which
    // are emptied below.
    scenes::reset();
    routines::stopEverything();
    goQueue().clear();
    compQueue().clear();
    comps().clear();
    upd().clear();
    starts().clear();
    g_holes = false;
}

}  // namespace engine::world
