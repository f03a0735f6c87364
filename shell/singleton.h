#pragma once
// The story side's own singleton base: finds the one component of type T in the loaded
// scenes, or makes one on an object that survives scene changes.
#include <mutex>
#include <string>

#include "engine/gameobject.h"
#include "engine/log.h"
#include "engine/scene.h"
#include "engine/world.h"

template <class T>
class Singleton : public engine::Component {
public:
    static T* Instance() {
        std::lock_guard<std::recursive_mutex> guard(_lock);
        if (T* t = _instance.get()) return t;
        _instance = engine::world::findObjectOfType<T>();
        if (engine::world::findObjectsOfType<T>().size() > 1) {
            engine::log::info("Something went wrong, multiple iteration of [SINGLETON]" + T::staticType().fullName);
            return _instance.get();
        }
        if (!_instance) {
            auto* go = engine::GameObject::create("[SINGLETON]" + T::staticType().fullName);
            _instance = go->template addComponent<T>();
            engine::scenes::dontDestroyOnLoad(go);
        }
        return _instance.get();
    }
    // The instance if there is one, without searching or creating.
    static T* Existing() { return _instance.get(); }

    void onDestroy() override {
        if (_instance.get() == static_cast<T*>(this)) _instance.reset();
    }

    static inline bool appQuit = false;

protected:
    static inline engine::Ref<T> _instance;
    static inline std::recursive_mutex _lock;
};
