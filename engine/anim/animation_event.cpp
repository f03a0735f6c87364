/*
 * Delivers a named call with an argument to the components of an object. send() offers the call to
 * each component that implements the receiver interface, then to the handlers registered for its
 * type in one shared table. Argument kinds are checked before a handler runs, and a refused or
 * unanswered call is logged once per object, function and problem.
 */
#include "engine/anim/animation_event.h"

#include <set>
#include <tuple>
#include <utility>
#include <vector>

#include "engine/anim/animator.h"
#include "engine/gameobject.h"
#include "engine/log.h"
#include "engine/scene.h"

namespace engine::animation_events {

namespace {
struct Entry {
    // Tested with derivesFrom(), so a handler registered for a base type also serves components
    // derived from it.
    const TypeInfo* type;
    std::string function;
    Handler handler;
    CallArgument takes;
};

// The engine components' own operations, for content that has no script to call.
void addBuiltins(std::vector<Entry>& h) {
    h.push_back({&Animator::staticType(), "SetTrigger",
                 [](Component& c, const AnimationEventArg& a) { static_cast<Animator&>(c).SetTrigger(a.stringParameter); },
                 CallArgument::String});
}

// Built on first use, so a registerHandler() call made during static initialisation finds the
// built-ins already in place.
std::vector<Entry>& handlers() {
    static std::vector<Entry> h = [] {
        std::vector<Entry> b;
        addBuiltins(b);
        return b;
    }();
    return h;
}

// Object path, function and problem already reported.
bool firstReport(const GameObject& target, const std::string& function, int problem) {
    // Kept for the whole run. problem is 0 for a call nothing answered and 1 for a wrong argument
    // kind, so one does not silence the other.
    static std::set<std::tuple<std::string, std::string, int>> reported;
    return reported.insert({where(target), function, problem}).second;
}

void reportKind(const GameObject& target, const std::string& function, CallArgument takes, const AnimationEventArg& arg) {
    if (!firstReport(target, function, 1)) return;
    std::string from = arg.source ? " (from " + where(arg.source) + ")" : "";
    log::error("call '" + function + "' on " + where(target) + from + ": it takes " + argumentName(takes) +
               ", the call gives " + argumentName(arg.kind) + "; skipped");
}
}  // namespace

const char* argumentName(CallArgument kind) {
    switch (kind) {
        case CallArgument::Parameters: return "the parameters";
        case CallArgument::None: return "no argument";
        case CallArgument::Bool: return "a Bool";
        case CallArgument::Int: return "an Int";
        case CallArgument::Float: return "a Float";
        case CallArgument::String: return "a String";
        case CallArgument::Vector: return "a Vector";
        case CallArgument::Dynamic: return "the event's value";
    }
    return "?";
}

bool argumentFits(CallArgument takes, CallArgument given) {
    // A call that names no kind hands over every parameter: each operation finds its own.
    return takes == CallArgument::Parameters || given == CallArgument::Parameters || takes == given;
}

std::string where(const GameObject& go) {
    Scene* s = go.scene();
    if (!s) return "'" + go.path() + "'";
    return "'" + go.path() + "' in '" + (s->path().empty() ? s->name() : s->path()) + "'";
}

std::string where(const Object* source) {
    if (!source) return "'?'";
    if (auto* go = dynamic_cast<const GameObject*>(source)) return where(*go);
    if (auto* c = dynamic_cast<const Component*>(source); c && c->gameObject()) return where(*c->gameObject());
    return "'" + source->name() + "'";
}

void registerHandler(const TypeInfo& type, const std::string& function, Handler handler, CallArgument takes) {
    handlers().push_back({&type, function, std::move(handler), takes});
}

// Returns true if something took the call. An answer does not end the search: a receiver and
// several handlers can all act on the same call.
bool send(GameObject& target, const std::string& function, const AnimationEventArg& arg) {
    // Handled by the object itself before its components are asked, so no receiver or handler sees
    // this name.
    if (function == "SetActive") {
        if (!argumentFits(CallArgument::Bool, arg.kind)) {
            reportKind(target, function, CallArgument::Bool, arg);
            return false;
        }
        target.setActive(arg.boolParameter);
        return true;
    }
    // refused marks a call turned down for its argument kind, which reportKind() covers, so the
    // missing-answer warning at the end is held back.
    bool answered = false, refused = false;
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
        // Walks a copy, because a handler may call registerHandler() and reallocate the table.
        for (auto& h : std::vector<Entry>(handlers())) {
            if (h.function != function || !c->type().derivesFrom(*h.type)) continue;
            // A String call to an Int handler is refused; a Parameters call passes whatever the
            // handler takes.
            if (!argumentFits(h.takes, arg.kind)) {
                reportKind(target, function, h.takes, arg);
                refused = true;
                continue;
            }
            h.handler(*c, arg);
            answered = true;
            // The handler may have destroyed its component; the remaining components are still
            // asked while the object lives.
            if (!ref.get()) break;
        }
        if (!token->object) break;
    }
    if (!answered && !refused && token->object && firstReport(target, function, 0)) {
        std::string from = arg.source ? " (from " + where(arg.source) + ")" : "";
        log::warning("call '" + function + "' on " + where(target) + from + ": no component answers it");
    }
    return answered;
}

}  // namespace engine::animation_events
