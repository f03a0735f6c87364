#include "engine/ui/event_system.h"

#include <algorithm>

#include "engine/ui/graphic.h"
#include "engine/ui/layout.h"

namespace engine::ui {

WW_REGISTER(EventSystem, "Engine.UI.EventSystem", Component)

namespace {
// Enabled event systems, the latest enabled last.
std::vector<Ref<EventSystem>>& enabledList() {
    static std::vector<Ref<EventSystem>> v;
    return v;
}
void drop(EventSystem* e) {
    auto& v = enabledList();
    v.erase(std::remove_if(v.begin(), v.end(), [e](const Ref<EventSystem>& r) { return !r || r.get() == e; }), v.end());
}
}  // namespace

void EventSystem::onEnable() {
    drop(this);
    enabledList().push_back(Ref<EventSystem>(this));
}

void EventSystem::onDisable() { drop(this); }

EventSystem* EventSystem::current() {
    auto& v = enabledList();
    while (!v.empty() && (!v.back() || !v.back()->isActiveAndEnabled())) v.pop_back();
    return v.empty() ? nullptr : v.back().get();
}

std::vector<RaycastResult> raycastAll(Vec2 p) {
    std::vector<RaycastResult> hits;
    forEachNode([&](const UiNode& n) {
        if (!n.blocksRaycasts) return;
        for (Graphic* g : n.object->getComponents<Graphic>())
            if (g->enabled() && g->hit(n, p)) hits.push_back({n.object, g, n.interactable});
    });
    std::reverse(hits.begin(), hits.end());  // drawn last is on top
    return hits;
}

bool EventSystem::isPointerOverUI(Vec2 p) const { return !raycastAll(p).empty(); }

}  // namespace engine::ui
