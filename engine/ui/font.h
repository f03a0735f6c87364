#pragma once
// A font file of the resources folder (.ttf, .otf), referenced by UI texts like a picture.
// It is opened at each size when a text is drawn or measured.
#include <filesystem>

#include "engine/asset.h"

namespace engine {

class Font final : public Asset {
    WW_TYPE(Font)
public:
    std::filesystem::path file;
};

}  // namespace engine
