#pragma once
// Files and folders: the persistent data folder and whole-file reads and writes.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace engine::files {

namespace fs = std::filesystem;

// Persistent data folder: --data-dir, else $XDG_DATA_HOME/wispwood, else ~/.local/share/wispwood.
const fs::path& dataFolder();
void setDataFolder(const fs::path& folder);

// Whole content of a file, or nullopt when it cannot be read (missing, not a file, I/O error).
std::optional<std::vector<std::uint8_t>> readBytes(const fs::path& file);
std::optional<std::string> readText(const fs::path& file);

// Writes the whole file through a temporary sibling, flushed, then renamed over the target,
// so a crash leaves either the old or the new content. Returns false (with `error` set) on failure.
bool writeAtomic(const fs::path& file, const void* data, std::size_t size, std::string* error = nullptr);
bool writeAtomic(const fs::path& file, const std::string& text, std::string* error = nullptr);

// True when `inner` (after normalising) lies inside `outer`.
bool isInside(const fs::path& inner, const fs::path& outer);

}  // namespace engine::files
