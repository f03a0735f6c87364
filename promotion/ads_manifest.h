#pragma once
// The promotion manifest and its cache: what the server's "manifest.json" lists, which file
// under "AdsContent" each address is kept in, and which of those files are missing.
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace Moonfern::Ads {

struct AdsButton {
    std::string image;
    std::string googleLink, appleLink, amazonLink;
};

struct AdsManifest {
    std::string stamp;
    std::vector<AdsButton> buttons;
    std::vector<std::string> videos;
};

// Bad JSON or a wrong shape gives nullopt with `error` saying where. Missing keys are empty.
std::optional<AdsManifest> ParseManifest(const std::string& text, std::string* error = nullptr);

enum class AssetKind { Picture, Video };

// The file extension kept for `address`, taken from its last path segment only (query and
// fragment ignored, lower-cased): ".png", ".jpg" or ".jpeg" for a picture, else ".png" since
// pictures are re-encoded; ".mp4" for a video, else "" (the video is not kept).
std::string AssetExtension(const std::string& address, AssetKind kind);

// True for an http or https address with a host (scheme in any case).
bool IsWebAddress(const std::string& address);

// One file of the cache: where it goes under the cache folder and where it comes from.
struct CacheEntry {
    std::filesystem::path file;  // relative to the cache folder
    std::string address;
    AssetKind kind = AssetKind::Picture;
    int index = -1;  // button or video index; -1 for the stamp
};

// The files `manifest` asks for: the stamp, then the button pictures, then the videos.
// Buttons and videos past `rows` (the rows of the application table) are left out, and so
// are videos without a video extension and entries without an address.
std::vector<CacheEntry> CachePlan(const AdsManifest& manifest, std::size_t rows);

// The entries of `plan` that have no file under `folder` yet.
std::vector<CacheEntry> MissingFiles(const std::vector<CacheEntry>& plan, const std::filesystem::path& folder);

}  // namespace Moonfern::Ads
