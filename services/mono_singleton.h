#pragma once
// A component shared per environment. Instance() gives the one registered in the current
// environment, or takes an unmanaged one from the loaded scenes, or copies one from an
// AutoLoad template, or makes a new "[SINGLETON]Name" object, in that order.
#include <mutex>
#include <string>
#include <typeindex>
#include <typeinfo>

#include "engine/gameobject.h"
#include "engine/world.h"
#include "services/auto_load.h"
#include "services/environment.h"

namespace Moonfern::Tools {

class MonoSingletonBase : public engine::Component, public IEnvironmentObject {
    WW_TYPE(MonoSingletonBase)
public:
    static constexpr const char* DEFAULT_ENV_VALUE = "NOENV";

    // The environment that registered this component; DEFAULT_ENV_VALUE while none has.
    std::string env = DEFAULT_ENV_VALUE;
    // Set once the application quits: from then on nothing new is made.
    static inline bool quit = false;

    bool IsManaged() const { return env != DEFAULT_ENV_VALUE; }
    // Whether this may be taken as the instance asked for under `asked` (a base class of
    // its own): a subclass that is a separate singleton answers no.
    virtual bool StandsInFor(const std::type_info& /*asked*/) const { return true; }
    std::string EnvironmentText() const override { return toString(); }
};

// Derived classes that override start() or onDestroy() must call these versions too.
template <class T>
class MonoSingleton : public MonoSingletonBase {
public:
    void OnClose() override { engine::destroy(static_cast<engine::Component*>(this)); }
    virtual void Init() {}
    virtual void Deinit() {}

    // On its first frame: registers itself when nothing live holds its type; a second copy
    // of an already registered type is told Deinit() and left in place. One that an
    // environment took already is left alone, even if the current environment has changed
    // since (else it would be told Deinit() or registered and Init() a second time).
    void start() override {
        if (IsManaged()) return;
        std::lock_guard<std::recursive_mutex> guard(Lock());
        ManagedEnvironment& registry = ManagedEnvironment::Instance();
        const std::type_index key(typeid(*this));
        IEnvironmentObject* held = registry.Get(key);
        if (!held) {
            registry.Set(key, static_cast<IEnvironmentObject*>(this));
            env = ManagedEnvironment::CurrentEnvironment();
            Init();
        } else if (held != static_cast<IEnvironmentObject*>(this)) {
            Deinit();
        }
    }
    void onDestroy() override { Deinit(); }
    void onApplicationQuit() override { quit = true; }

    template <class U>
    static U* GetInstance() {
        std::lock_guard<std::recursive_mutex> guard(Lock());
        ManagedEnvironment& registry = ManagedEnvironment::Instance();
        const std::type_index key(typeid(U));
        if (!registry.Get(key) && !quit) {
            U* item = nullptr;
            for (U* u : engine::world::findObjectsOfType<U>(false)) {
                if (u->IsManaged() || u->destroyPending() || u->gameObject()->destroyPending()) continue;
                if (!u->StandsInFor(typeid(U))) continue;
                item = u;
                break;
            }
            if (item) {
                registry.Set(key, static_cast<IEnvironmentObject*>(item));
            } else if (!(item = AutoLoad::GetItem<U>())) {
                engine::GameObject* go = engine::GameObject::create("[SINGLETON]" + U::staticType().name);
                item = go->template addComponent<U>();
                registry.Set(key, static_cast<IEnvironmentObject*>(item));
            }
            item->env = ManagedEnvironment::CurrentEnvironment();
            item->Init();
        }
        return dynamic_cast<U*>(registry.Get(key));
    }
    static T* Instance() { return GetInstance<T>(); }
    template <class U>
    static U* AutoLoader() { return AutoLoad::GetItem<U>(); }

protected:
    // Recursive: Init() may ask for the instance again.
    static std::recursive_mutex& Lock() {
        static std::recursive_mutex lock;
        return lock;
    }
};

}  // namespace Moonfern::Tools
