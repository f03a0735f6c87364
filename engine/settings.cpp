/*
 * Keeps one process-wide JSON object that load and set write to and the typed getters read; a key
 * that is absent or holds another type gives the caller's fallback.
 */
#include "engine/settings.h"

#include <nlohmann/json.hpp>

#include "engine/files.h"
#include "engine/json_file.h"
#include "engine/log.h"

namespace engine::settings {

namespace {
nlohmann::json& store() {
    static nlohmann::json s = nlohmann::json::object();
    return s;
}
}  // namespace

bool load(const std::filesystem::path& file) {
    auto j = json_file::read(file, "");
    if (!j) return false;
    if (!j->is_object()) {
        log::error(file.string() + ": settings must be a JSON object");
        return false;
    }
    // Merges at the top level only: a later load replaces the keys its file has, nested objects as
    // a whole, and leaves other keys, including those from set, in place.
    for (auto& [k, v] : j->items()) store()[k] = v;
    return true;
}

void set(const std::string& key, nlohmann::json value) { store()[key] = std::move(value); }
const nlohmann::json& all() { return store(); }

std::string getString(const std::string& key, const std::string& fallback) {
    auto it = store().find(key);
    return it != store().end() && it->is_string() ? it->get<std::string>() : fallback;
}
double getNumber(const std::string& key, double fallback) {
    auto it = store().find(key);
    return it != store().end() && it->is_number() ? it->get<double>() : fallback;
}
bool getBool(const std::string& key, bool fallback) {
    auto it = store().find(key);
    return it != store().end() && it->is_boolean() ? it->get<bool>() : fallback;
}

}  // namespace engine::settings
