/*
 * Keeps a map from template name to the live controllers whose object bears that name. Every
 * public operation on the map first goes through Refresh, which rebuilds it when the template list
 * has changed. Controllers enter and leave through Register and Unregister, and the lookup
 * installed into Selector turns one controller into all live copies of its template.
 */
#include "toolkit/actions/interactable_prefab.h"

#include <algorithm>
#include <set>

#include "engine/log.h"
#include "toolkit/audio/audio_banks.h"

namespace Moonfern::Tools {

WW_REGISTER(InteractablePrefab, "Moonfern.Tools.InteractablePrefab", ScriptableOverrideBase)

namespace {
// Runs during static initialisation, so the lookup is in place without any call; the comma
// expression only supplies a value for the constant.
const bool g_lookupInstalled = (InteractablePrefab::InstallGlobalLookup(), true);
}  // namespace

void InteractablePrefab::visit(engine::Visitor& v) {
    ScriptableOverride<InteractablePrefab>::visit(v);
    WW_FIELD(v, prefabs);
}

void InteractablePrefab::Init() { Rebuild(); }

void InteractablePrefab::Refresh() {
    std::vector<const engine::Prefab*> now;
    for (auto& p : prefabs) now.push_back(p.get());
    // Compared by template, not by count: a missing entry or two templates sharing a name
    // must not make every call drop the registrations.
    if (!built_ || now != builtFrom_) Rebuild();
}

// Leaves every list empty: controllers registered before a rebuild are listed again only after
// another Register.
void InteractablePrefab::Rebuild() {
    keyValuePairs.clear();
    builtFrom_.clear();
    std::set<std::string> seen;
    for (auto& p : prefabs) {
        // Recorded before the skip below, nulls included, because Refresh builds its list the same
        // way. Leaving nulls out would make the two differ on every call and force endless
        // rebuilds.
        builtFrom_.push_back(p.get());
        if (!p || !p->root) continue;
        const std::string name = TemplateName(p.get());
        if (!seen.insert(name).second)
            engine::log::warning("InteractablePrefab " + this->name() + ": two templates named " + name + " share one list");
        // Creates the empty list. The key's presence alone is what marks a name as a template name
        // for Register and GetName.
        keyValuePairs[name];
    }
    built_ = true;
}

void InteractablePrefab::Register(InteractionController* prefab) {
    Refresh();
    if (!prefab) return;
    auto it = keyValuePairs.find(prefab->gameObject()->name());
    if (it == keyValuePairs.end()) return;
    auto& list = it->second;
    // Kept free of duplicates, so a global fire reaches each copy once.
    if (std::find(list.begin(), list.end(), prefab) == list.end()) list.emplace_back(prefab);
}

void InteractablePrefab::Unregister(InteractionController* prefab) {
    Refresh();
    if (!prefab) return;
    // Searches under the object's present name, which must still be the one it registered with.
    auto it = keyValuePairs.find(prefab->gameObject()->name());
    if (it == keyValuePairs.end()) return;
    auto& list = it->second;
    list.erase(std::remove(list.begin(), list.end(), prefab), list.end());
}

std::string InteractablePrefab::GetName(InteractionController* prefab) {
    Refresh();
    if (!prefab) return {};
    const std::string& name = prefab->gameObject()->name();
    return keyValuePairs.count(name) ? name : std::string();
}

std::vector<InteractionController*> InteractablePrefab::GetTriggerInteraction(const std::string& name) {
    Refresh();
    auto it = keyValuePairs.find(name);
    if (it == keyValuePairs.end()) return {};
    auto& list = it->second;
    // References to destroyed controllers turn null; dropping them here means the result holds no
    // null pointers.
    list.erase(std::remove_if(list.begin(), list.end(), [](const engine::Ref<InteractionController>& r) { return !r; }),
               list.end());
    std::vector<InteractionController*> out;
    for (auto& r : list) out.push_back(r.get());
    return out;
}

InteractionController* InteractablePrefab::GetPrefabInteraction(const std::string& name) {
    Refresh();
    // When two templates share a name, the first in the list answers.
    for (auto& p : prefabs)
        if (p && p->root && TemplateName(p.get()) == name) return p->root->getComponent<InteractionController>();
    return nullptr;
}

std::vector<std::string> InteractablePrefab::GetNames() {
    Refresh();
    std::vector<std::string> out;
    for (auto& p : prefabs) {
        if (!p || !p->root) continue;
        std::string name = TemplateName(p.get());
        // Keeps list order and first occurrences: templates A, B, A give A, B.
        if (std::find(out.begin(), out.end(), name) == out.end()) out.push_back(std::move(name));
    }
    return out;
}

void InteractablePrefab::InstallGlobalLookup() {
    Selector::GlobalLookup& lookup = Selector::GlobalControllers();
    // A lookup already set is kept, which makes repeated calls harmless.
    if (lookup) return;
    lookup = [](Selector::ControllerBase& c) {
        std::vector<Selector::ControllerBase*> out;
        auto* own = dynamic_cast<InteractionController*>(&c);
        // Fetched on each lookup, so the default registry need not exist at install time. Other
        // controller kinds, and names that are no template, yield an empty list.
        InteractablePrefab* registry = own ? GetDefaultData() : nullptr;
        if (!registry) return out;
        const std::string name = registry->GetName(own);
        if (name.empty()) return out;
        for (InteractionController* live : registry->GetTriggerInteraction(name)) out.push_back(live);
        return out;
    };
}

}  // namespace Moonfern::Tools
