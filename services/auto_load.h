#pragma once
// Data assets listing templates of shared components: asking for a component that no scene
// holds copies the first template that has one.
#include <stdexcept>
#include <typeindex>
#include <vector>

#include "engine/asset.h"
#include "engine/content.h"
#include "engine/gameobject.h"
#include "services/environment.h"
#include "services/scriptable_override.h"

namespace Moonfern::Tools {

class AutoLoad : public ScriptableOverride<AutoLoad> {
    WW_TYPE(AutoLoad)
public:
    // Templates, by resources path in content.
    std::vector<engine::Ref<engine::Prefab>> resources;

    void visit(engine::Visitor& v) override;
    void Init() override {}

    // Copies the first template holding a T, looking through every AutoLoad asset in load
    // order; null when none has one.
    template <class T>
    static T* GetItem() {
        for (AutoLoad* asset : GetDatas()) {
            for (auto& tpl : asset->resources) {
                if (!tpl || !tpl->root || !tpl->root->getComponent<T>()) continue;
                if (T* item = SideLoad<T>(tpl.get())) return item;
                break;  // only the first template holding a T in each asset
            }
        }
        return nullptr;
    }

    // Copies the template at the origin and registers its T in the current environment before
    // the copy's creation hooks run. Throws std::runtime_error when the copy has no T.
    template <class T>
    static T* SideLoad(engine::Prefab* tpl) {
        if (!tpl || !tpl->root) return nullptr;
        return SideLoad<T>(tpl->root.get(), tpl->toString());
    }
    template <class T>
    static T* SideLoad(engine::GameObject* tpl) {
        if (!tpl) return nullptr;
        return SideLoad<T>(tpl, tpl->toString());
    }

private:
    template <class T>
    static T* SideLoad(engine::GameObject* tpl, const std::string& text) {
        // An inactive template gives an inactive copy, whose hooks wait for setActive(true).
        const bool wasActive = tpl->activeSelf();
        tpl->setActive(false);
        engine::GameObject* copy = engine::instantiate(tpl, engine::Vec3{0, 0, 0}, engine::Quat::identity());
        T* item = copy ? copy->getComponent<T>() : nullptr;
        if (!item) {
            tpl->setActive(wasActive);
            if (copy) engine::destroy(copy);
            throw std::runtime_error("Failed to instantiate Object " + text);
        }
        ManagedEnvironment::Instance().Set(std::type_index(typeid(T)), static_cast<IEnvironmentObject*>(item));
        copy->setName("[SINGLETON]" + T::staticType().name);
        tpl->setActive(wasActive);
        copy->setActive(wasActive);
        return item;
    }
};

}  // namespace Moonfern::Tools
