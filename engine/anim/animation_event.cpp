#include "engine/anim/animation_event.h"

#include <set>
#include <utility>
#include <vector>

#include "engine/gameobject.h"
#include "engine/log.h"

namespace engine::animation_events {

namespace {
struct Entry {
    const TypeInfo* type;
    std::string function;
    Handler handler;
};
std::vector<Entry>& handlers() {
    static std::vector<Entry> h;
    return h;
}
// Object path and function already reported as unanswered.
std::set<std::pair<std::string, std::string>>& reported() {
    static std::set<std::pair<std::string, std::string>> r;
    return r;
}
}  // namespace

void registerHandler(const TypeInfo& type, const std::string& function, Handler handler) {
    handlers().push_back({&type, function, std::move(handler)});
}

bool send(GameObject& target, const std::string& function, const AnimationEventArg& arg) {
    bool answered = false;
    auto token = target.token();
    // Receivers may add components; walk the ones there now, by handle.
    std::vector<Ref<Component>> list;
    for (auto& c : target.components()) list.emplace_back(c.get());
    for (auto& ref : list) {
        Component* c = ref.get();
        if (!c || c->destroyPending()) continue;
        if (auto* r = dynamic_cast<IAnimationEventReceiver*>(c))
            if (r->OnAnimationEvent(function, arg)) answered = true;
        if (!ref.get() || !token->object) break;
        for (auto& h : std::vector<Entry>(handlers())) {
            if (h.function != function || !c->type().derivesFrom(*h.type)) continue;
            h.handler(*c, arg);
            answered = true;
            if (!ref.get()) break;
        }
        if (!token->object) break;
    }
    if (!answered && token->object && reported().insert({target.path(), function}).second)
        log::warning("animation event '" + function + "' on '" + target.path() + "': no component answers it");
    return answered;
}

}  // namespace engine::animation_events
