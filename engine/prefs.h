#pragma once
// Key-value preferences kept in "prefs.json" under the persistent data folder. Changes
// stay in memory until save(); the file is replaced atomically.
#include <string>

namespace engine::prefs {

int getInt(const std::string& key, int fallback = 0);
float getFloat(const std::string& key, float fallback = 0);
std::string getString(const std::string& key, const std::string& fallback = "");
void setInt(const std::string& key, int value);
void setFloat(const std::string& key, float value);
void setString(const std::string& key, const std::string& value);
bool hasKey(const std::string& key);
void deleteKey(const std::string& key);
void deleteAll();
bool save();
// Forgets what is in memory; the next read loads the file of the current data folder.
void reload();

}  // namespace engine::prefs
