/*
 * Turns manifest text into plain data and works out which file each address is cached under.
 * Parsing is all or nothing: one member of the wrong type rejects the whole text with a message.
 * The plan is computed from the manifest and a row count alone, so the downloader can rebuild it
 * at any time and get the same file names. Comparing that plan with a folder gives the files still
 * to fetch.
 */
#include "promotion/ads_manifest.h"

#include <algorithm>
#include <cctype>
#include <nlohmann/json.hpp>

namespace Moonfern::Ads {

namespace {

std::string lower(std::string s) {
    // The cast is needed because tolower is undefined for negative values, which a plain char can
    // hold for non-ASCII bytes.
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// A text member, or "" when absent; a member of another type is a shape error.
bool textOf(const nlohmann::json& object, const char* key, std::string& out, const std::string& where, std::string* error) {
    auto it = object.find(key);
    // Absent and null are treated alike: the output keeps its value and the call succeeds.
    if (it == object.end() || it->is_null()) return true;
    if (!it->is_string()) {
        if (error) *error = where + "\"" + key + "\" is not a text";
        return false;
    }
    out = it->get<std::string>();
    return true;
}

// The path of an address: after the scheme and the host, before any query or fragment.
std::string pathOf(const std::string& address) {
    // The query goes first, because it may itself contain slashes or dots that would be mistaken
    // for part of the path.
    std::string s = address.substr(0, address.find_first_of("?#"));
    const auto scheme = s.find("://");
    if (scheme == std::string::npos) return s;
    const auto slash = s.find('/', scheme + 3);
    // With no slash after the host the path is empty; otherwise the dot in a host name would be
    // read as the start of a file extension.
    return slash == std::string::npos ? std::string() : s.substr(slash);
}

}  // namespace

std::optional<AdsManifest> ParseManifest(const std::string& text, std::string* error) {
    // Parsing with exceptions off reports bad text as a discarded value. That value carries no
    // reason, so the text is parsed a second time with exceptions on, only when the caller wants a
    // message.
    nlohmann::json doc = nlohmann::json::parse(text, nullptr, false);
    if (doc.is_discarded()) {
        if (error) {
            try {
                const auto again = nlohmann::json::parse(text);
                (void)again;
            } catch (const nlohmann::json::exception& e) {
                *error = e.what();
            }
        }
        return std::nullopt;
    }
    if (!doc.is_object()) {
        if (error) *error = "the manifest is not an object";
        return std::nullopt;
    }
    AdsManifest m;
    if (!textOf(doc, "stamp", m.stamp, "", error)) return std::nullopt;
    if (auto it = doc.find("buttons"); it != doc.end() && !it->is_null()) {
        if (!it->is_array()) {
            if (error) *error = "\"buttons\" is not an array";
            return std::nullopt;
        }
        for (std::size_t i = 0; i < it->size(); ++i) {
            const auto& b = (*it)[i];
            const std::string where = "\"buttons\"[" + std::to_string(i) + "].";
            if (!b.is_object()) {
                if (error) *error = "\"buttons\"[" + std::to_string(i) + "] is not an object";
                return std::nullopt;
            }
            AdsButton button;
            // Evaluation stops at the first bad member, so the message names that one, for example
            // "buttons"[2]."image" is not a text.
            if (!textOf(b, "image", button.image, where, error) || !textOf(b, "googleLink", button.googleLink, where, error) ||
                !textOf(b, "appleLink", button.appleLink, where, error) ||
                !textOf(b, "amazonLink", button.amazonLink, where, error))
                return std::nullopt;
            // A button without an image is kept as well, because its position is the row that ties
            // it to an application and a video.
            m.buttons.push_back(std::move(button));
        }
    }
    if (auto it = doc.find("videos"); it != doc.end() && !it->is_null()) {
        if (!it->is_array()) {
            if (error) *error = "\"videos\" is not an array";
            return std::nullopt;
        }
        for (std::size_t i = 0; i < it->size(); ++i) {
            if (!(*it)[i].is_string()) {
                if (error) *error = "\"videos\"[" + std::to_string(i) + "] is not a text";
                return std::nullopt;
            }
            m.videos.push_back((*it)[i].get<std::string>());
        }
    }
    return m;
}

// Reads the extension from the last path segment only, in lower case: "pic.JPG?v=2" gives ".jpg",
// while "v1.2/photo" has none. Pictures with any other ending get ".png"; a video other than
// ".mp4" gets an empty text, which makes CachePlan leave it out.
std::string AssetExtension(const std::string& address, AssetKind kind) {
    const std::string path = pathOf(address);
    const std::string segment = path.substr(path.find_last_of('/') == std::string::npos ? 0 : path.find_last_of('/') + 1);
    const auto dot = segment.find_last_of('.');
    const std::string ext = dot == std::string::npos ? std::string() : lower(segment.substr(dot));
    if (kind == AssetKind::Video) return ext == ".mp4" ? ext : std::string();
    return ext == ".jpg" || ext == ".jpeg" ? ext : std::string(".png");
}

bool IsWebAddress(const std::string& address) {
    // Eight characters are enough to hold the longer of the two schemes, and lowering them makes
    // the test ignore case.
    const std::string l = lower(address.substr(0, 8));
    std::size_t start = 0;
    if (l.rfind("http://", 0) == 0) start = 7;
    else if (l.rfind("https://", 0) == 0) start = 8;
    else return false;
    // A bare scheme, or one followed directly by another slash, has no host and is refused.
    return start < address.size() && address[start] != '/';
}

std::vector<CacheEntry> CachePlan(const AdsManifest& manifest, std::size_t rows) {
    std::vector<CacheEntry> plan;
    if (!manifest.stamp.empty())
        plan.push_back({std::filesystem::path("Stamp") / ("stamp" + AssetExtension(manifest.stamp, AssetKind::Picture)),
                        manifest.stamp, AssetKind::Picture, -1});
    // Entries beyond the known application rows are not planned, so they are neither fetched nor
    // counted.
    const std::size_t buttons = std::min(manifest.buttons.size(), rows);
    for (std::size_t i = 0; i < buttons; ++i) {
        const std::string& a = manifest.buttons[i].image;
        // Skipping does not renumber: images at rows 0 and 2 give "button_image_0" and
        // "button_image_2", and the index still finds the right button.
        if (a.empty()) continue;
        plan.push_back({std::filesystem::path("Buttons") /
                            ("button_image_" + std::to_string(i) + AssetExtension(a, AssetKind::Picture)),
                        a, AssetKind::Picture, int(i)});
    }
    const std::size_t videos = std::min(manifest.videos.size(), rows);
    for (std::size_t i = 0; i < videos; ++i) {
        const std::string& a = manifest.videos[i];
        const std::string ext = AssetExtension(a, AssetKind::Video);
        if (a.empty() || ext.empty()) continue;
        plan.push_back({std::filesystem::path("Videos") / ("video" + std::to_string(i) + ext), a, AssetKind::Video, int(i)});
    }
    return plan;
}

std::vector<CacheEntry> MissingFiles(const std::vector<CacheEntry>& plan, const std::filesystem::path& folder) {
    std::vector<CacheEntry> missing;
    std::error_code ec;
    for (const CacheEntry& e : plan)
        if (!std::filesystem::is_regular_file(folder / e.file, ec)) missing.push_back(e);
    return missing;
}

}  // namespace Moonfern::Ads
