/*
 * Keeps named environments, each a list of objects found by type, and one current environment that
 * Set writes to and Get reads unless given a name. Replacing an object closes the old one, and
 * closing an environment closes its live objects before it is removed. A transition subscribes to
 * a source, waits for PreLoading, then switches to the destination and closes the environment it
 * left. Objects may call back into the registry from OnClose, so lookups are repeated after such
 * calls.
 */
#include "services/environment.h"

#include <cxxabi.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "engine/log.h"

namespace Moonfern::Tools {

namespace {
// Built on first use, so a lookup can be set even while other statics are being initialised.
std::function<ITransitionEventSource*()>& transitionLookup() {
    static std::function<ITransitionEventSource*()> f;
    return f;
}

// Null for an object that is no engine object; live() then has only the pointer to go by.
std::shared_ptr<engine::LifeToken> tokenOf(const void* object, const engine::Object* asObject) {
    return object && asObject ? asObject->token() : nullptr;
}
}  // namespace

// typeid on the dereferenced object gives its most derived type, not the interface.
std::string IEnvironmentObject::EnvironmentText() const { return TypeText(std::type_index(typeid(*this))); }

std::string TypeText(std::type_index type) {
    int status = 0;
    char* text = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    // A name that cannot be demangled is shown raw. The demangled text comes from malloc, hence
    // the free below, which accepts null.
    std::string out = status == 0 && text ? text : type.name();
    std::free(text);
    return out;
}

const char* TransitionStateName(TransitionState s) {
    switch (s) {
        case TransitionState::PreClosing: return "PreClosing";
        case TransitionState::Closing: return "Closing";
        case TransitionState::Closed: return "Closed";
        case TransitionState::PreLoading: return "PreLoading";
        case TransitionState::Loading: return "Loading";
        case TransitionState::Loaded: return "Loaded";
        case TransitionState::PreOpening: return "PreOpening";
        case TransitionState::Opening: return "Opening";
        case TransitionState::Open: return "Open";
    }
    return "?";
}

// A raw pointer does not show that its engine object was destroyed, but the token's cleared
// `object` does. Entries should be read through here before the pointer is used.
IEnvironmentObject* ManagedEnvironment::Entry::live() const {
    if (!object) return nullptr;
    if (token && !token->object) return nullptr;
    return object;
}

// The lock covers creation only, not later calls on the registry. It is recursive and `instance`
// is set before Init(), so a nested call from the same thread gets this object instead of
// deadlocking or making a second one.
ManagedEnvironment& ManagedEnvironment::Instance() {
    static std::recursive_mutex lock;
    static ManagedEnvironment* instance = nullptr;  // lives for the whole run
    std::lock_guard<std::recursive_mutex> guard(lock);
    if (!instance) {
        instance = new ManagedEnvironment();
        instance->current_ = ROOT_NAME;
        instance->Init();
    }
    return *instance;
}

std::string ManagedEnvironment::CurrentEnvironment() { return Instance().current_; }

void ManagedEnvironment::Init() {
    // Freed only after the new state is in place: destructors may look at the registry.
    auto old = std::move(envs_);
    envs_.clear();
    closing_.clear();
    transitionEnv_.clear();
    transitionSource_ = nullptr;
    transitionSourceToken_.reset();
    transitionSubscription_ = 0;
    // No environments exist at this point, so the root gets its plain name without a suffix;
    // CloseEnvironment recognises it by that name.
    SwitchEnvironment(CreateNewEnvironment(ROOT_NAME));
    old.clear();
}

// The pointer is good only until environments are added or removed; look it up again after any
// call that may do so.
ManagedEnvironment::Environment* ManagedEnvironment::find(const std::string& name) {
    for (auto& e : envs_)
        if (e.name == name) return &e;
    return nullptr;
}
const ManagedEnvironment::Environment* ManagedEnvironment::find(const std::string& name) const {
    for (auto& e : envs_)
        if (e.name == name) return &e;
    return nullptr;
}

IEnvironmentObject* ManagedEnvironment::Get(std::type_index type) const { return Get(type, current_); }

// Types must match exactly: an object registered under a derived type is not found by its base. An
// entry whose object is gone gives null.
IEnvironmentObject* ManagedEnvironment::Get(std::type_index type, const std::string& envName) const {
    const Environment* env = find(envName);
    if (!env) return nullptr;
    for (auto& e : env->entries)
        if (e.type == type) return e.live();
    return nullptr;
}

// The registry does not own this object; the overload taking a unique_ptr does.
void ManagedEnvironment::Set(std::type_index type, IEnvironmentObject* object) {
    Entry e{type, object, tokenOf(object, dynamic_cast<engine::Object*>(object)), nullptr};
    put(std::move(e));
}

void ManagedEnvironment::Set(std::type_index type, std::unique_ptr<IEnvironmentObject> object) {
    IEnvironmentObject* raw = object.get();
    Entry e{type, raw, tokenOf(raw, dynamic_cast<engine::Object*>(raw)), std::shared_ptr<IEnvironmentObject>(std::move(object))};
    put(std::move(e));
}

// Closes the present object and leaves an empty entry in its place.
void ManagedEnvironment::Set(std::type_index type, std::nullptr_t) { put(Entry{type, nullptr, nullptr, nullptr}); }

void ManagedEnvironment::put(Entry entry) {
    // Copied because OnClose may switch environments; the new entry still goes where the call
    // began.
    const std::string envName = current_;
    Environment* env = find(envName);
    if (!env) return;
    Entry* slot = nullptr;
    for (auto& e : env->entries)
        if (e.type == entry.type) slot = &e;
    if (!slot) {
        env->entries.push_back(std::move(entry));
        return;
    }
    IEnvironmentObject* old = slot->live();
    if (old && old == entry.object) return;  // already there: closing it would lose it
    std::shared_ptr<IEnvironmentObject> keepOld = slot->owned;  // freed after the swap, not during OnClose
    if (old) {
        old->OnClose();
        // OnClose may have changed the registry: look the slot up again.
        env = find(envName);
        // OnClose got the whole environment closed, so the new entry is dropped, along with its
        // object if owned.
        if (!env) return;
        slot = nullptr;
        for (auto& e : env->entries)
            if (e.type == entry.type) slot = &e;
        if (!slot) {
            env->entries.push_back(std::move(entry));
            return;
        }
    }
    *slot = std::move(entry);
}

// Returns the name really used. Asking for "Level" three times gives "Level", "Level_001" and
// "Level_002", so callers must switch to the result and not to the name they passed.
std::string ManagedEnvironment::CreateNewEnvironment(const std::string& envName) {
    std::string name = envName;
    for (int i = 1; find(name); ++i) {
        char suffix[16];
        std::snprintf(suffix, sizeof suffix, "_%03d", i);
        name = envName + suffix;
    }
    envs_.push_back(Environment{name, {}});
    return name;
}

bool ManagedEnvironment::SwitchEnvironment(const std::string& envName) {
    if (!find(envName)) return false;
    // Logged before the change, so the dump still shows the environment being left as active.
    engine::log::info("On Switch from : " + current_ + " to " + envName + "\n" + ToString());
    current_ = envName;
    return true;
}

bool ManagedEnvironment::CloseEnvironment(const std::string& envName, const std::string& toEnv) {
    // The root can't be closed, and `closing_` stops an OnClose from closing the same environment
    // again.
    if (envName == ROOT_NAME || closing_.count(envName)) return false;
    Environment* env = find(envName);
    if (!env) return false;
    closing_.insert(envName);
    // A copy: OnClose may register or replace objects. The copy also keeps owned objects
    // alive until the walk is over.
    const std::vector<Entry> snapshot = env->entries;
    for (const Entry& e : snapshot) {
        IEnvironmentObject* o = e.live();
        if (!o) continue;
        // Replaced or removed during the walk: it was closed then.
        if (Get(e.type, envName) != o) continue;
        o->OnClose();
    }
    // Moved out so that its objects are freed on return, when the registry no longer lists it and
    // the current environment is valid again.
    std::vector<Environment> removed;
    for (auto it = envs_.begin(); it != envs_.end(); ++it)
        if (it->name == envName) {
            removed.push_back(std::move(*it));
            envs_.erase(it);
            break;
        }
    closing_.erase(envName);
    // `toEnv` matters only when the current environment was closed. If it is unknown, or is the
    // one just removed, the root takes over.
    if (current_ == envName && !SwitchEnvironment(toEnv)) SwitchEnvironment(ROOT_NAME);
    engine::log::info("On Close : " + envName + "\n" + ToString());
    return true;
}

bool ManagedEnvironment::HasEnvironment(const std::string& envName) const { return find(envName) != nullptr; }

std::vector<std::string> ManagedEnvironment::EnvironmentNames() const {
    std::vector<std::string> v;
    for (auto& e : envs_) v.push_back(e.name);
    return v;
}

void ManagedEnvironment::SetTransitionSourceLookup(std::function<ITransitionEventSource*()> lookup) {
    transitionLookup() = std::move(lookup);
}

bool ManagedEnvironment::EnvironmentTransition(const std::string& envDestination, std::function<void()> loadFunction) {
    ITransitionEventSource* source = nullptr;
    // A lookup that was set has the last word: when it gives null, the current environment is not
    // searched instead.
    if (transitionLookup()) source = transitionLookup()();
    else source = dynamic_cast<ITransitionEventSource*>(Get(std::type_index(typeid(ITransitionEventSource))));
    if (!source) {
        engine::log::error("Environment transition to " + envDestination + " needs a transition source");
        return false;
    }
    if (transitionSource_) {
        // The earlier request never reached PreLoading (aborted, or its load failed): drop it,
        // or no later switch could ever happen.
        engine::log::info("Environment transition to " + envDestination + " replaces the one to " + transitionEnv_ +
                          " still waiting");
        dropTransitionSubscription();
    }
    transitionEnv_ = envDestination;
    transitionSource_ = source;
    transitionSourceToken_ = tokenOf(source, dynamic_cast<engine::Object*>(source));
    // Subscribed before the load starts, so a PreLoading raised from inside `loadFunction` is not
    // missed.
    transitionSubscription_ = source->Subscribe([this](TransitionState s) { onTransitionState(s); });
    if (loadFunction) loadFunction();
    return true;
}

void ManagedEnvironment::onTransitionState(TransitionState state) {
    if (state != TransitionState::PreLoading || !transitionSource_) return;
    const std::string left = current_;
    // An existing environment of that name is used again; a new one is made only when there is
    // none.
    if (!SwitchEnvironment(transitionEnv_)) SwitchEnvironment(CreateNewEnvironment(transitionEnv_));
    transitionEnv_ = left;
    // Has to come before the close, which may end the source itself if it was registered in the
    // environment left.
    dropTransitionSubscription();
    // Has no effect when the root was left.
    CloseEnvironment(left, ROOT_NAME);
}

// The fields are cleared before Unsubscribe, so a call back in from there finds no transition
// waiting. A source whose token shows it destroyed is not touched.
void ManagedEnvironment::dropTransitionSubscription() {
    ITransitionEventSource* source = transitionSource_;
    auto token = std::move(transitionSourceToken_);
    const int id = transitionSubscription_;
    transitionSource_ = nullptr;
    transitionSubscription_ = 0;
    if (source && (!token || token->object)) source->Unsubscribe(id);
}

std::string ManagedEnvironment::ToString() const {
    std::string s = "Active Environment : " + current_ + "\n\n";
    for (auto& env : envs_) {
        s += "Environment : " + env.name + ",";
        for (auto& e : env.entries) {
            IEnvironmentObject* o = e.live();
            s += "\n\t- " + TypeText(e.type) + " = " + (o ? o->EnvironmentText() : std::string("null"));
        }
        s += "\n\n";
    }
    return s;
}

}  // namespace Moonfern::Tools
