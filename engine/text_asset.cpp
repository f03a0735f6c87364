/*
 * Registers, during static initialisation, a loader that turns a .txt file into a TextAsset.
 */
#include "engine/text_asset.h"

#include <fstream>
#include <sstream>

#include "engine/log.h"

namespace engine {

WW_REGISTER(TextAsset, "Engine.TextAsset", Asset)

namespace {
// Exists for its initialiser, which does the registering; the value itself is not read.
bool registeredLoader = [] {
    resources::registerLoader(TextAsset::staticType(), {".txt"},
                              [](const std::filesystem::path& file, const std::string& rpath) -> std::unique_ptr<Asset> {
                                  // Binary mode keeps the line endings as they are on disk.
                                  std::ifstream in(file, std::ios::binary);
                                  if (!in) {
                                      log::error(rpath + ".txt: cannot read the text file");
                                      return nullptr;
                                  }
                                  std::ostringstream s;
                                  // Inserting an empty buffer sets failbit on s, but str() ignores
                                  // the stream state.
                                  s << in.rdbuf();  // an empty file reads as an empty text
                                  auto a = std::make_unique<TextAsset>();
                                  a->text = s.str();
                                  return a;
                              });
    return true;
}();
}  // namespace

}  // namespace engine
