#pragma once
// Named textures handed to whatever draws a sprite. The sprite renderer knows one of
// them: with a mask texture (kMaskTexture) the picture's alpha is multiplied by the
// mask's alpha at the same relative place, so a mask cell of alpha 0 cuts the picture
// away there and one of alpha 1 shows it.
#include <string>
#include <utility>
#include <vector>

#include "engine/asset.h"
#include "engine/render/texture.h"

namespace engine {

inline constexpr const char* kMaskTexture = "_Mask";

class Material final : public Asset {
    WW_TYPE(Material)
public:
    // Sets (or, with null, removes) the texture called `name`. The material only looks at
    // it: the texture stays its owner's and reads as none once gone.
    void SetTexture(const std::string& name, Texture* texture);
    // None when there is no live texture of that name.
    Texture* GetTexture(const std::string& name) const;
    bool HasTexture(const std::string& name) const { return GetTexture(name) != nullptr; }

private:
    std::vector<std::pair<std::string, Ref<Texture>>> textures_;
};

}  // namespace engine
