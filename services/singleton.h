#pragma once
// A plain object shared per environment: the first Instance() in an environment makes it,
// and the registry owns it from then on (freed when replaced or when its environment closes).
#include <memory>
#include <mutex>
#include <typeindex>

#include "services/environment.h"

namespace Moonfern::Tools {

template <class T>
class Singleton : public IEnvironmentObject {
public:
    void OnClose() override { Deinit(); }
    virtual void Init() {}
    virtual void Deinit() {}

    static T* Instance() {
        std::lock_guard<std::recursive_mutex> guard(Lock());
        ManagedEnvironment& registry = ManagedEnvironment::Instance();
        const std::type_index key(typeid(T));
        if (T* held = dynamic_cast<T*>(registry.Get(key))) return held;
        auto made = std::make_unique<T>();
        T* raw = made.get();
        registry.Set(key, std::unique_ptr<IEnvironmentObject>(std::move(made)));
        raw->Init();
        return raw;
    }

protected:
    // Recursive: Init() may ask for the instance again.
    static std::recursive_mutex& Lock() {
        static std::recursive_mutex lock;
        return lock;
    }
};

}  // namespace Moonfern::Tools
