#pragma once
// Families of data assets of one type, loaded once from the resources folder named after the
// type (e.g. "AutoLoad/..."), with one of them marked as the default.
#include <map>
#include <string>
#include <vector>

#include "engine/asset.h"
#include "engine/reflect.h"
#include "services/random.h"

namespace Moonfern::Tools {

class ScriptableOverrideBase : public engine::ScriptableObject {
    WW_TYPE(ScriptableOverrideBase)
public:
    // Called once per asset, in load order, when its family is first loaded.
    virtual void Init() = 0;

    // Loaded families by asset type.
    using Family = std::vector<engine::Ref<ScriptableOverrideBase>>;
    static std::map<const engine::TypeInfo*, Family>& Scriptables();
};

template <class T>
class ScriptableOverride : public ScriptableOverrideBase {
public:
    bool IsDefault = false;
    std::string GUID;
    std::string id;

    void visit(engine::Visitor& v) override {
        WW_FIELD(v, IsDefault);
        WW_FIELD(v, GUID);
        WW_FIELD(v, id);
    }

    // Gives an asset without a GUID a new one.
    void InitGUID() {
        if (GUID.empty()) GUID = NewGuid();
    }

    static inline engine::Ref<T> defaultData;

    // Every T asset under the resources path named after T, loaded and Init() once; later
    // calls give the same assets (a family whose assets were freed is loaded again).
    static std::vector<T*> GetDatas() {
        auto& all = Scriptables();
        const engine::TypeInfo* key = &T::staticType();
        auto it = all.find(key);
        bool stale = false;
        if (it != all.end())
            for (auto& r : it->second) stale |= !r;
        if (it == all.end() || stale) {
            Family family;
            std::vector<T*> loaded = engine::resources::loadAll<T>(T::staticType().name);
            for (T* t : loaded) family.emplace_back(t);
            it = all.insert_or_assign(key, std::move(family)).first;
            for (T* t : loaded) t->Init();
        }
        std::vector<T*> out;
        out.reserve(it->second.size());
        for (auto& r : it->second)
            if (r) out.push_back(static_cast<T*>(r.get()));
        return out;
    }

    // The first asset marked IsDefault (later marks are cleared); with none marked the first
    // asset becomes the default. None for an empty family.
    static T* GetDefaultData() {
        if (defaultData && !defaultData->IsDefault) defaultData.reset();
        if (!defaultData) {
            std::vector<T*> datas = GetDatas();
            for (T* d : datas) {
                if (!d->IsDefault) continue;
                if (!defaultData) defaultData = d;
                else d->IsDefault = false;
            }
            if (!defaultData && !datas.empty()) {
                defaultData = datas.front();
                datas.front()->IsDefault = true;
            }
        }
        return defaultData.get();
    }
};

}  // namespace Moonfern::Tools
