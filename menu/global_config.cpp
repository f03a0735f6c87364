/*
 * Finds the entry for a workshop type and keeps a copy of it, so later lookups skip the search.
 */
#include "menu/global_config.h"

#include "engine/log.h"

namespace Moonfern::Wispwood::Workshop {

WW_REGISTER(GlobalConfig, "Moonfern.Wispwood.Workshop.GlobalConfig", Moonfern::Tools::MonoSingletonBase)

void GlobalConfig::visit(engine::Visitor& v) {
    WW_FIELD(v, storyTransitionNumber);
    WW_FIELD(v, workshops);
    // Content may have changed the entries: what was remembered may no longer hold.
    infos.clear();
}

const WorkshopInfo* GlobalConfig::Info(const std::string& workshopType) const {
    for (const WorkshopInfo& w : workshops)
        if (w.type.typeValue == workshopType) return &w;
    // A second pass, so an exact text match later in the list beats a class name match earlier.
    for (const WorkshopInfo& w : workshops)
        if (const engine::TypeInfo* t = w.type.Type(); t && t->name == workshopType) return &w;
    return nullptr;
}

const WorkshopInfo* GlobalConfig::GetInfo(const WorkshopItem& w) {
    if (auto it = infos.find(w.workshopType); it != infos.end()) return &it->second;
    const WorkshopInfo* found = Info(w.workshopType);
    if (!found) {
        // A miss is not remembered, so each further call warns again.
        engine::log::warning("GlobalConfig: no entry for workshop type \"" + w.workshopType + "\" (item \"" + w.name + "\")");
        return nullptr;
    }
    // Map nodes do not move, so the pointer holds until visit clears infos.
    return &infos.emplace(w.workshopType, *found).first->second;
}

}  // namespace Moonfern::Wispwood::Workshop
