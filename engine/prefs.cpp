/*
 * Holds the preferences as one JSON object in memory, filled from disk by the first access of
 * whatever kind. The getters, setters and deletions all reach it through values(), which does that
 * lazy load. save() writes the whole object back, while reload() only drops the loaded mark.
 */
#include "engine/prefs.h"

#include <nlohmann/json.hpp>

#include "engine/files.h"
#include "engine/json_file.h"
#include "engine/log.h"

namespace engine::prefs {

using nlohmann::json;

namespace {
struct State {
    bool loaded = false;
    json values = json::object();
};
State& st() {
    static State s;
    return s;
}
std::filesystem::path file() { return files::dataFolder() / "prefs.json"; }

json& values() {
    State& s = st();
    if (!s.loaded) {
        // Marked before the read, so a missing or broken file is tried once and not again on each
        // access.
        s.loaded = true;
        s.values = json::object();
        // A missing file is a first start; a bad one is reported and starts empty.
        if (auto j = json_file::read(file(), "")) {
            if (j->is_object()) s.values = std::move(*j);
            else log::error(file().string() + ": preferences must be a JSON object; starting empty");
        }
    }
    return s.values;
}
}  // namespace

int getInt(const std::string& key, int fallback) {
    auto& v = values();
    auto it = v.find(key);
    // Integers only: a stored 2.5 gives the fallback here, while getFloat takes a stored 2 as 2.0.
    return it != v.end() && it->is_number_integer() ? it->get<int>() : fallback;
}
float getFloat(const std::string& key, float fallback) {
    auto& v = values();
    auto it = v.find(key);
    return it != v.end() && it->is_number() ? it->get<float>() : fallback;
}
std::string getString(const std::string& key, const std::string& fallback) {
    auto& v = values();
    auto it = v.find(key);
    return it != v.end() && it->is_string() ? it->get<std::string>() : fallback;
}
void setInt(const std::string& key, int value) { values()[key] = value; }
void setFloat(const std::string& key, float value) { values()[key] = value; }
void setString(const std::string& key, const std::string& value) { values()[key] = value; }
bool hasKey(const std::string& key) { return values().contains(key); }
void deleteKey(const std::string& key) { values().erase(key); }
// Goes through values() so the state counts as loaded; otherwise the next access would bring the
// old file back.
void deleteAll() { values() = json::object(); }

bool save() {
    std::string err;
    if (!files::writeAtomic(file(), values().dump(1), &err)) {
        log::error("Preferences not saved: " + err);
        return false;
    }
    return true;
}

// Changes not yet saved are lost when the next access replaces the object.
void reload() { st().loaded = false; }

}  // namespace engine::prefs
