#pragma once
// A data asset shared per environment: loaded from the resources path named after its type
// (Load() runs), or made fresh when there is no such asset (Create() runs); then Init().
// Closing ends it either way, so no state carries into the next environment: a loaded asset
// is freed from the resources cache (the next environment loads the file again); a fresh one
// is owned by the registry and freed with its entry.
#include <memory>
#include <mutex>
#include <typeindex>

#include "engine/asset.h"
#include "services/environment.h"

namespace Moonfern::Tools {

template <class T>
class ScriptableSingleton : public engine::ScriptableObject, public IEnvironmentObject {
public:
    void OnClose() override {
        Deinit();
        // Last: frees this when the resources hold it (a fresh one goes with its entry).
        engine::resources::unload(this);
    }
    virtual void Init() {}
    virtual void Load() {}
    virtual void Create() {}
    virtual void Deinit() {}
    std::string EnvironmentText() const override { return toString(); }

    static T* Instance() {
        std::lock_guard<std::recursive_mutex> guard(Lock());
        ManagedEnvironment& registry = ManagedEnvironment::Instance();
        const std::type_index key(typeid(T));
        if (T* held = dynamic_cast<T*>(registry.Get(key))) return held;
        T* item = engine::resources::load<T>(T::staticType().name);
        if (item) {
            registry.Set(key, static_cast<IEnvironmentObject*>(item));
            item->Load();
        } else {
            auto made = std::make_unique<T>();
            item = made.get();
            item->setName(T::staticType().name);
            registry.Set(key, std::unique_ptr<IEnvironmentObject>(std::move(made)));
            item->Create();
        }
        item->Init();
        return item;
    }

protected:
    static std::recursive_mutex& Lock() {
        static std::recursive_mutex lock;
        return lock;
    }
};

}  // namespace Moonfern::Tools
