/*
 * Loads the asset on first need, keeps it in a static reference and copies the transition template
 * it names.
 */
#include "shell/resources_loader.h"

#include "engine/content.h"
#include "engine/gameobject.h"
#include "engine/log.h"
#include "engine/reflect.h"
#include "shell/story_transition.h"

WW_REGISTER(ResourcesLoader, "ResourcesLoader", engine::ScriptableObject)

void ResourcesLoader::visit(engine::Visitor& v) { WW_FIELD(v, transitionPrefab); }

void ResourcesLoader::Init() {
    // A failed load leaves loader null, so the next call tries again.
    if (!loader) loader = engine::resources::load<ResourcesLoader>(RESOURCE_PATH);
}

Moonfern::TulioWispwood::Transition* ResourcesLoader::InstantiateNewTransition() {
    using Moonfern::TulioWispwood::Transition;
    Init();
    engine::GameObject* copy = nullptr;
    // The asset, its template and the template's root can each be absent; copy then stays null and
    // the error is logged.
    if (loader && loader->transitionPrefab && loader->transitionPrefab->root)
        copy = engine::instantiate(loader->transitionPrefab->root.get());
    // Looked up without making another copy: a template without a transition must not
    // send the lookup round again.
    if (Transition* made = copy ? Transition::Existing() : nullptr) return made;
    // A copy that brought no usable transition must not stay behind in the scene.
    if (copy) engine::destroy(copy);
    engine::log::error("Could not instantiate Prefab Transition");
    return nullptr;
}
