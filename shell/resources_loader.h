#pragma once
// The data asset that names the templates the story side copies at run time: for now the
// story transition, made when no scene brings one.
#include "engine/asset.h"

namespace Moonfern::TulioWispwood {
class Transition;
}

class ResourcesLoader : public engine::ScriptableObject {
    WW_TYPE(ResourcesLoader)
public:
    static constexpr const char* RESOURCE_PATH = "ResourcesBank";

    void visit(engine::Visitor& v) override;

    // Loads the asset from the resources if it is not loaded yet.
    static void Init();
    // A copy of the transition template, or none (logged) when it cannot be made.
    static Moonfern::TulioWispwood::Transition* InstantiateNewTransition();

    engine::Ref<engine::Prefab> transitionPrefab;
    static inline engine::Ref<ResourcesLoader> loader;
};
