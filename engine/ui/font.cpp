/*
 * Registers the font asset type and, during static initialisation, a loader for .ttf and .otf
 * files that only records the path, so loading neither opens nor checks the file.
 */
#include "engine/ui/font.h"

#include "engine/log.h"

namespace engine {

WW_REGISTER(Font, "Engine.Font", Asset)

namespace {
bool registeredLoader = [] {
    resources::registerLoader(Font::staticType(), {".ttf", ".otf"},
                              [](const std::filesystem::path& file, const std::string&) -> std::unique_ptr<Asset> {
                                  auto f = std::make_unique<Font>();
                                  f->file = file;
                                  return f;
                              });
    return true;
}();
}  // namespace

}  // namespace engine
