#include "story/layer_switch.h"

#include "engine/render/sprite_renderer.h"

using namespace engine;

WW_REGISTER(LayerSwitch, "LayerSwitch", engine::Component)

void LayerSwitch::visit(Visitor& v) {
    WW_FIELD(v, rootLayer);
    WW_FIELD(v, done);
}

void LayerSwitch::SwitchToSortingLayer(const std::string& sortingLayer) { SetSortingLayer(gameObject(), sortingLayer); }

void LayerSwitch::ResetSortingLayer() {
    // Without a recorded layer there is nothing to go back to: setting rootLayer would
    // record the current layer and then move every sprite to the empty name (a timed
    // drag that never switched, dontChangeLayer, resets on every release).
    if (!done) return;
    const std::string layer = rootLayer;
    SetSortingLayer(gameObject(), layer);
    done = false;
}

void LayerSwitch::SetSortingLayer(GameObject* obj, const std::string& sortingLayer) {
    if (!obj) return;
    if (auto* sprite = obj->getComponent<SpriteRenderer>()) {
        if (!done) rootLayer = sprite->sortingLayerName;
        sprite->sortingLayerName = sortingLayer;
        done = true;
    }
    for (GameObject* child : obj->children()) SetSortingLayer(child, sortingLayer);
}
