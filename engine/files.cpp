/*
 * Reads and writes whole files and keeps the process-wide data folder. The folder lives in one
 * function-local slot, filled with the default on first use and replaced by setDataFolder. Reads
 * go through readBytes, and readText adds only the text handling on top. Both writeAtomic
 * overloads end in the same temporary-file path, and failures come back as return values with an
 * optional message.
 */
#include "engine/files.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <unistd.h>

namespace engine::files {

namespace {
fs::path defaultDataFolder() {
    // A variable that is set but empty counts as unset, so the choice falls through to the next
    // one.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return fs::path(xdg) / "wispwood";
    if (const char* home = std::getenv("HOME"); home && *home) return fs::path(home) / ".local/share/wispwood";
    return fs::current_path() / "wispwood-data";
}
fs::path& folderSlot() {
    static fs::path folder = defaultDataFolder();
    return folder;
}
}  // namespace

const fs::path& dataFolder() { return folderSlot(); }
// Made absolute at the call, so a later change of the working directory does not move the folder.
void setDataFolder(const fs::path& folder) { folderSlot() = fs::absolute(folder).lexically_normal(); }

std::optional<std::vector<std::uint8_t>> readBytes(const fs::path& file) {
    std::error_code ec;
    if (!fs::is_regular_file(file, ec)) return std::nullopt;
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::vector<std::uint8_t> out((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return std::nullopt;
    return out;
}

std::optional<std::string> readText(const fs::path& file) {
    auto bytes = readBytes(file);
    if (!bytes) return std::nullopt;
    std::string s(bytes->begin(), bytes->end());
    // Strips a UTF-8 byte order mark; the casts matter because plain char may be signed and would
    // then never equal 0xEF.
    if (s.size() >= 3 && (unsigned char)s[0] == 0xEF && (unsigned char)s[1] == 0xBB && (unsigned char)s[2] == 0xBF)
        s.erase(0, 3);
    return s;
}

bool writeAtomic(const fs::path& file, const void* data, std::size_t size, std::string* error) {
    auto fail = [&](const std::string& what) {
        if (error) *error = what + " " + file.string() + ": " + std::strerror(errno);
        return false;
    };
    std::error_code ec;
    if (file.has_parent_path()) fs::create_directories(file.parent_path(), ec);
    // Appending keeps the full name and the directory: "save.json" goes through "save.json.tmp",
    // so the rename stays within one directory.
    fs::path tmp = file;
    tmp += ".tmp";
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return fail("cannot create");
    const char* p = static_cast<const char*>(data);
    std::size_t left = size;
    // write may take fewer bytes than asked, so the loop advances by what was taken; a size of 0
    // skips it and leaves an empty file.
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            ::close(fd);
            ::unlink(tmp.c_str());
            return fail("cannot write");
        }
        p += n;
        left -= std::size_t(n);
    }
    if (::fsync(fd) != 0 || ::close(fd) != 0) {
        ::unlink(tmp.c_str());
        return fail("cannot flush");
    }
    if (::rename(tmp.c_str(), file.c_str()) != 0) {
        ::unlink(tmp.c_str());
        return fail("cannot rename into");
    }
    return true;
}

bool writeAtomic(const fs::path& file, const std::string& text, std::string* error) {
    return writeAtomic(file, text.data(), text.size(), error);
}

// Compares whole path components, so "/data/ab" is not inside "/data/a", while a folder counts as
// inside itself. The test is lexical: symbolic links are not resolved.
bool isInside(const fs::path& inner, const fs::path& outer) {
    fs::path a = fs::absolute(inner).lexically_normal();
    fs::path b = fs::absolute(outer).lexically_normal();
    auto ai = a.begin();
    for (auto bi = b.begin(); bi != b.end(); ++bi, ++ai) {
        if (bi->empty()) continue;  // trailing separator
        if (ai == a.end() || *ai != *bi) return false;
    }
    return true;
}

}  // namespace engine::files
