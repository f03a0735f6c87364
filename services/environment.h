#pragma once
// Shared services per environment: every environment maps a type to the one object that
// serves it there. Switching environment swaps the whole set at once; closing one tells
// each of its objects through OnClose().
//
// Keys are std::type_index, so plain classes (Singleton<T>) and engine objects share one
// registry. Ownership is explicit per entry:
//   - Set(type, std::unique_ptr<...>) hands the object to the registry, which frees it when
//     the entry is replaced, its environment closes or Init() runs again;
//   - Set(type, raw pointer) only points at it: an engine object (component, asset) is
//     watched through its life token and reads as none once freed; anything else stays
//     owned by the caller.
// Meant for the main thread; only the creation of the instance is locked.
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <typeindex>
#include <typeinfo>
#include <vector>

#include "engine/object.h"

namespace Moonfern::Tools {

class IEnvironmentObject {
public:
    virtual ~IEnvironmentObject() = default;
    // The environment that held this object is closing, or a new object takes its place.
    virtual void OnClose() = 0;
    // Text shown for this object in ManagedEnvironment::ToString(); by default its C++ type.
    virtual std::string EnvironmentText() const;
};

// Readable C++ name of a type ("Moonfern::Tools::CoroutineHolder").
std::string TypeText(std::type_index type);

// Phases of the shared screen transition. The numbers are the ones content uses; in time
// order they run PreClosing, Closing, Closed, PreLoading, Loading, Loaded, PreOpening,
// Opening, Open.
enum class TransitionState {
    Closed = 0,
    Closing = 1,
    Loaded = 2,
    Open = 3,
    Opening = 4,
    PreOpening = 5,
    PreClosing = 6,
    PreLoading = 7,
    Loading = 8
};
const char* TransitionStateName(TransitionState state);

// Whatever runs screen transitions. EnvironmentTransition() finds it through
// ManagedEnvironment::SetTransitionSourceLookup(), by default as the object registered under
// typeid(ITransitionEventSource) in the current environment (which must then also be an
// IEnvironmentObject). A source must allow Unsubscribe() from inside its own callback.
class ITransitionEventSource {
public:
    using Callback = std::function<void(TransitionState)>;
    virtual ~ITransitionEventSource() = default;
    // Returns an id for Unsubscribe.
    virtual int Subscribe(Callback callback) = 0;
    virtual void Unsubscribe(int id) = 0;
};

class ManagedEnvironment {
public:
    static constexpr const char* ROOT_NAME = "Root Environment";

    // The process-wide registry, made on first use with the root environment current.
    static ManagedEnvironment& Instance();
    static std::string CurrentEnvironment();

    // Forgets every environment (objects it owns are freed without OnClose) and starts over
    // with an empty root environment.
    void Init();

    // The live object registered under `type` in the current (or named) environment, or null.
    IEnvironmentObject* Get(std::type_index type) const;
    IEnvironmentObject* Get(std::type_index type, const std::string& envName) const;
    template <class T> T* Get() const { return dynamic_cast<T*>(Get(std::type_index(typeid(T)))); }

    // Registers in the current environment. When `type` already holds a live object other
    // than the new one, that object gets OnClose() first.
    void Set(std::type_index type, IEnvironmentObject* object);
    void Set(std::type_index type, std::unique_ptr<IEnvironmentObject> object);
    void Set(std::type_index type, std::nullptr_t);

    // Adds an empty environment under the first free name among envName, envName_001,
    // envName_002, ... and returns that name; the current one stays.
    std::string CreateNewEnvironment(const std::string& envName);
    // False for an unknown name.
    bool SwitchEnvironment(const std::string& envName);
    // OnClose() on every object of the environment, then removes it; if it was current, moves
    // to `toEnv` (to the root when `toEnv` is unknown). False for the root, an unknown name,
    // or one already closing.
    bool CloseEnvironment(const std::string& envName, const std::string& toEnv = ROOT_NAME);
    bool HasEnvironment(const std::string& envName) const;
    std::vector<std::string> EnvironmentNames() const;

    // Runs `loadFunction` (which starts a screen transition) and, when the transition reaches
    // PreLoading, moves to `envDestination` (made if missing) and closes the environment left.
    // False, without calling `loadFunction`, when there is no transition source. A request
    // still waiting for its PreLoading is replaced by the new one.
    bool EnvironmentTransition(const std::string& envDestination, std::function<void()> loadFunction);
    // How EnvironmentTransition finds the source; an empty function restores the default.
    static void SetTransitionSourceLookup(std::function<ITransitionEventSource*()> lookup);

    std::string ToString() const;

private:
    ManagedEnvironment() = default;

    struct Entry {
        std::type_index type;
        IEnvironmentObject* object = nullptr;
        std::shared_ptr<engine::LifeToken> token;   // engine objects: reads none once freed
        std::shared_ptr<IEnvironmentObject> owned;  // held by the registry
        IEnvironmentObject* live() const;
    };
    struct Environment {
        std::string name;
        std::vector<Entry> entries;  // registration order
    };

    Environment* find(const std::string& name);
    const Environment* find(const std::string& name) const;
    void put(Entry entry);
    void onTransitionState(TransitionState state);
    void dropTransitionSubscription();

    std::vector<Environment> envs_;  // creation order
    std::string current_;
    std::set<std::string> closing_;
    std::string transitionEnv_;
    ITransitionEventSource* transitionSource_ = nullptr;
    std::shared_ptr<engine::LifeToken> transitionSourceToken_;
    int transitionSubscription_ = 0;
};

}  // namespace Moonfern::Tools

#include "engine/reflect.h"
WW_ENUM(Moonfern::Tools::TransitionState, {"Closed", 0}, {"Closing", 1}, {"Loaded", 2}, {"Open", 3}, {"Opening", 4},
        {"PreOpening", 5}, {"PreClosing", 6}, {"PreLoading", 7}, {"Loading", 8})
