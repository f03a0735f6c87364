/*
 * Turns the engine's file calls into plain results: a failed read becomes an empty value, a failed
 * write a logged error and false. Replacing goes through writeAtomic, while appending writes
 * straight into the existing file.
 */
#include "persistence/file_handler.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <system_error>

#include "engine/files.h"
#include "engine/log.h"

namespace Moonfern::Tools {

namespace fs = std::filesystem;

std::vector<std::uint8_t> FileHandler::ReadBytes(const fs::path& file) {
    return engine::files::readBytes(file).value_or(std::vector<std::uint8_t>{});
}

bool FileHandler::WriteFile(const fs::path& file, const std::vector<std::uint8_t>& bytes) {
    std::string error;
    if (engine::files::writeAtomic(file, bytes.data(), bytes.size(), &error)) return true;
    engine::log::error(error);
    return false;
}

std::string FileHandler::ReadFile(const fs::path& file) { return engine::files::readText(file).value_or(""); }

bool FileHandler::WriteFile(const fs::path& file, const std::string& text, bool append) {
    if (!append) {
        std::string error;
        if (engine::files::writeAtomic(file, text, &error)) return true;
        engine::log::error(error);
        return false;
    }
    std::error_code ec;
    // ec is not looked at: when the folders cannot be made, opening the stream fails and that gets
    // logged.
    if (file.has_parent_path()) fs::create_directories(file.parent_path(), ec);
    std::ofstream out(file, std::ios::binary | std::ios::app);
    if (out) {
        out.write(text.data(), std::streamsize(text.size()));
        // Brings a late write error, such as a full disk, into the stream's state before the check
        // below.
        out.flush();
    }
    if (!out) {
        engine::log::error("cannot append to " + file.string() + ": " + std::strerror(errno));
        return false;
    }
    return true;
}

}  // namespace Moonfern::Tools
