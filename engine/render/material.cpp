/*
 * Finds textures by name with a linear search; SetTexture replaces an entry that exists instead of
 * adding a second one.
 */
#include "engine/render/material.h"

#include <algorithm>

#include "engine/reflect.h"

namespace engine {

WW_REGISTER(Material, "Engine.Material", Asset)

void Material::SetTexture(const std::string& name, Texture* texture) {
    auto it = std::find_if(textures_.begin(), textures_.end(), [&](const auto& e) { return e.first == name; });
    // Null removes the entry, so GetTexture then answers as for a name never set.
    if (!texture) {
        if (it != textures_.end()) textures_.erase(it);
        return;
    }
    if (it != textures_.end()) it->second = texture;
    else textures_.emplace_back(name, texture);
}

Texture* Material::GetTexture(const std::string& name) const {
    for (const auto& [n, t] : textures_)
        if (n == name) return t.get();
    return nullptr;
}

}  // namespace engine
