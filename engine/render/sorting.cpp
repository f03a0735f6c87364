/*
 * Keeps the draw order of sprite groups as a cached list of unique names and translates between a
 * layer's name, position and id. Every public function goes through table(), which compares the
 * current setting with the copy it was built from, so a changed setting takes effect at the next
 * call. Positions follow the list, while ids depend on the name alone.
 */
#include "engine/render/sorting.h"

#include <algorithm>
#include <cstdint>
#include <set>

#include <nlohmann/json.hpp>

#include "engine/log.h"
#include "engine/settings.h"

namespace engine::render {

namespace {
struct Table {
    nlohmann::json source;  // the setting the names were read from
    bool built = false;
    std::vector<std::string> names;
};

// Rebuilt only when the setting changes, since draws ask for every sprite.
const std::vector<std::string>& table() {
    static Table t;
    static const nlohmann::json none;
    auto it = settings::all().find("sortingLayers");
    const nlohmann::json& src = it != settings::all().end() ? *it : none;
    // A missing setting equals the initial null source, so without `built` the first call would
    // return an empty list that lacks "Default".
    if (t.built && t.source == src) return t.names;
    t.built = true;
    t.source = src;
    t.names.clear();
    if (src.is_array()) {
        for (const auto& n : src)
            if (n.is_string() && std::find(t.names.begin(), t.names.end(), n.get<std::string>()) == t.names.end())
                t.names.push_back(n.get<std::string>());
            else if (!n.is_string())
                log::error("settings: sortingLayers: every layer must be a name");
    } else if (!src.is_null()) {
        log::error("settings: sortingLayers must be an array of names");
    }
    if (std::find(t.names.begin(), t.names.end(), "Default") == t.names.end()) t.names.insert(t.names.begin(), "Default");
    return t.names;
}

int hashId(const std::string& name) {
    if (name == "Default") return 0;
    std::uint32_t h = 2166136261u;
    for (unsigned char c : name) h = (h ^ c) * 16777619u;
    // Clearing the top bit keeps ids non-negative, so -1 stays free for "not a layer"; a hash of 0
    // becomes 1 because 0 belongs to "Default".
    int id = int(h & 0x7fffffff);
    return id == 0 ? 1 : id;
}
}  // namespace

std::vector<std::string> sortingLayers() { return table(); }

int sortingLayerIndex(const std::string& name) {
    const auto& t = table();
    auto it = std::find(t.begin(), t.end(), name);
    if (it != t.end()) return int(it - t.begin());
    static std::set<std::string> warned;
    if (warned.insert(name).second) log::warning("Unknown sorting layer '" + name + "', drawn as Default");
    // With layers Back, Default, Front an unknown name gives 1; table() guarantees that this
    // search succeeds.
    return int(std::find(t.begin(), t.end(), "Default") - t.begin());
}

int sortingLayerId(const std::string& name) {
    const auto& t = table();
    if (std::find(t.begin(), t.end(), name) == t.end()) return -1;
    return hashId(name);
}

std::string sortingLayerName(int id) {
    for (const auto& n : table())
        if (hashId(n) == id) return n;
    return "";
}

}  // namespace engine::render
