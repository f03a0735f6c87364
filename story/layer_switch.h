#pragma once
// Moves every sprite of an object and its children to one sorting layer, and back again
// to the layer recorded when it first moved them.
#include <string>

#include "engine/gameobject.h"
#include "engine/reflect.h"

class LayerSwitch : public engine::Component {
    WW_TYPE(LayerSwitch)
public:
    void visit(engine::Visitor& v) override;
    bool wantsUpdate() const override { return false; }

    // Every sprite of this object and below goes to `sortingLayer`; the first one met
    // records its layer in rootLayer, unless one is recorded already.
    void SwitchToSortingLayer(const std::string& sortingLayer);
    // Every sprite back to rootLayer; clears done. Nothing when nothing was recorded.
    void ResetSortingLayer();

    std::string rootLayer;
    bool done = false;

private:
    void SetSortingLayer(engine::GameObject* obj, const std::string& sortingLayer);
};
