#pragma once
// Sorting layers: the order in which groups of sprites draw, from the content setting
// "sortingLayers" (an array of names, first drawn first). "Default" is always a layer;
// when the setting does not name it, it comes first.
#include <string>
#include <vector>

namespace engine::render {

// Layer names in draw order.
std::vector<std::string> sortingLayers();
// Position of the layer in the draw order; an unknown name counts as "Default" (warned once).
int sortingLayerIndex(const std::string& name);
// Stable id of a layer that does not change when the table is reordered: 0 for "Default",
// else a hash of the name; -1 when the name is not a layer.
int sortingLayerId(const std::string& name);
// Name of the layer with that id, or "" when there is none.
std::string sortingLayerName(int id);

}  // namespace engine::render
