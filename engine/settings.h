#pragma once
// Application settings from the content pack's settings.json.
#include <filesystem>
#include <nlohmann/json_fwd.hpp>
#include <string>

namespace engine::settings {

// Reads <content>/settings.json; a missing file gives empty settings, a bad one logs an error.
bool load(const std::filesystem::path& file);
void set(const std::string& key, nlohmann::json value);
const nlohmann::json& all();

std::string getString(const std::string& key, const std::string& fallback);
double getNumber(const std::string& key, double fallback);
bool getBool(const std::string& key, bool fallback);

}  // namespace engine::settings
