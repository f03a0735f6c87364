#pragma once
// The registry of interaction templates: live InteractionController copies register under
// their object's name when it is a template name, so that a selector with `useGlobal` fires
// every live copy of a template at once. The default asset of the family is the registry.
#include <map>
#include <string>
#include <vector>

#include "engine/asset.h"
#include "services/scriptable_override.h"
#include "toolkit/actions/interaction.h"

namespace Moonfern::Tools {

class InteractablePrefab : public ScriptableOverride<InteractablePrefab> {
    WW_TYPE(InteractablePrefab)
public:
    // Templates whose root carries an InteractionController.
    std::vector<engine::Ref<engine::Prefab>> prefabs;
    // Template name -> live controllers bearing that name.
    std::map<std::string, std::vector<engine::Ref<InteractionController>>> keyValuePairs;

    void visit(engine::Visitor& v) override;
    // Builds the name map afresh.
    void Init() override;

    void Register(InteractionController* prefab);
    void Unregister(InteractionController* prefab);
    // The controller's object name when it is a template name, else "".
    std::string GetName(InteractionController* prefab);
    // The live controllers registered under `name`; destroyed ones are dropped first.
    std::vector<InteractionController*> GetTriggerInteraction(const std::string& name);
    // The controller of the template named `name`, or null.
    InteractionController* GetPrefabInteraction(const std::string& name);
    std::vector<std::string> GetNames();

    // Points Selector's `useGlobal` lookup at the default registry (once).
    static void InstallGlobalLookup();

private:
    // Rebuilds the map when it was never built or the templates changed since.
    void Refresh();
    void Rebuild();

    bool built_ = false;
    std::vector<const engine::Prefab*> builtFrom_;
};

}  // namespace Moonfern::Tools
