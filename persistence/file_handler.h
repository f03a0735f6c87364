#pragma once
// Whole-file reads and writes for tools and scripts. Failures are logged; reads of a missing
// or unreadable file give an empty result.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace Moonfern::Tools {

class FileHandler {
public:
    FileHandler() = delete;

    // The file's bytes; empty when it is missing or cannot be read.
    static std::vector<std::uint8_t> ReadBytes(const std::filesystem::path& file);
    // Replaces the file (written in full and flushed before it takes the old one's place).
    static bool WriteFile(const std::filesystem::path& file, const std::vector<std::uint8_t>& bytes);
    // The file as UTF-8 text without a leading byte order mark; "" when missing.
    static std::string ReadFile(const std::filesystem::path& file);
    // Replaces the file with `text`, or adds `text` at its end when `append` is true.
    static bool WriteFile(const std::filesystem::path& file, const std::string& text, bool append);
};

}  // namespace Moonfern::Tools
