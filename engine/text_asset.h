#pragma once
// A text file of the resources folder (.txt) as an asset: its whole content, as written.
#include <string>

#include "engine/asset.h"

namespace engine {

class TextAsset final : public Asset {
    WW_TYPE(TextAsset)
public:
    std::string text;
};

}  // namespace engine
