#pragma once
// Pictures from bytes and back: downloaded pictures are decoded here and kept re-encoded
// as PNG or JPEG; a picture kept in the data folder loads back as a sprite.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/render/sprite.h"
#include "engine/render/texture.h"

namespace engine::net {

// Any format the picture loader reads (PNG, JPEG, ...); null with `error` set when the
// bytes are no picture.
std::unique_ptr<Texture> decodePicture(const void* data, std::size_t size, std::string* error = nullptr);

// The whole texture as a PNG file's bytes (alpha kept) or a JPEG file's (alpha dropped;
// `quality` 1..100); nullopt with `error` set when the encoder fails.
std::optional<std::vector<std::uint8_t>> encodePng(const Texture& picture, std::string* error = nullptr);
std::optional<std::vector<std::uint8_t>> encodeJpeg(const Texture& picture, int quality = 90,
                                                    std::string* error = nullptr);

// True for a name ending in ".jpg" or ".jpeg" (any case): such files are kept as JPEG.
bool wantsJpeg(const std::string& name);
// Writes `picture` to `file` (JPEG when wantsJpeg(file name), else PNG) through a
// temporary file, so `file` is either the old or the whole new picture.
bool savePicture(const Texture& picture, const std::filesystem::path& file, std::string* error = nullptr);

// A picture file at `relative` under the persistent data folder, as a sprite owning its
// texture; null (logged with the file) when it is missing, unreadable or the path leaves
// the data folder.
std::unique_ptr<Sprite> loadDataSprite(const std::filesystem::path& relative);

}  // namespace engine::net
