/*
 * Hands web and mail addresses to the desktop and describes the machine. An address passes the
 * scheme check, is logged and listed, and reaches SDL unless the platform is headless; the list is
 * one process-wide vector that grows until it is cleared. The device functions keep no state: they
 * read system files and uname on each call and fall back from one source to the next.
 */
#include "engine/url.h"

#include <SDL.h>
#include <sys/utsname.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>

#include "engine/log.h"
#include "engine/platform/platform.h"

namespace engine::url {
namespace {
std::vector<std::string>& openedList() {
    static std::vector<std::string> list;
    return list;
}
bool startsWithNoCase(const std::string& text, const std::string& prefix) {
    if (text.size() <= prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
    return true;
}
}  // namespace

bool isOpenable(const std::string& address) {
    // Control characters are refused anywhere in the address, line breaks included. Taking bytes
    // as unsigned lets UTF-8 bytes from 0x80 up pass instead of comparing as negative.
    if (std::any_of(address.begin(), address.end(), [](unsigned char c) { return c < 0x20 || c == 0x7f; })) return false;
    return startsWithNoCase(address, "http://") || startsWithNoCase(address, "https://") ||
           startsWithNoCase(address, "mailto:");
}

bool open(const std::string& address) {
    if (!isOpenable(address)) {
        log::error("Open URL refused (only http, https and mailto addresses open): \"" + address + "\"");
        return false;
    }
    log::info("Open URL: " + address);
    // Listed before the headless return and the SDL call, so an address the system then refuses is
    // in the list too.
    openedList().push_back(address);
    if (std::string(platform::current().name()) == "headless") return true;
    if (SDL_OpenURL(address.c_str()) != 0) {
        log::error("Open URL failed for \"" + address + "\": " + SDL_GetError());
        return false;
    }
    return true;
}

const std::vector<std::string>& opened() { return openedList(); }
void clearOpened() { openedList().clear(); }

}  // namespace engine::url

namespace engine::device {
namespace {
std::string readFirstLine(const char* path) {
    std::ifstream in(path);
    std::string line;
    if (!in || !std::getline(in, line)) return "";
    while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back()))) line.pop_back();
    return line;
}
// Strips one matching outer pair; the size test leaves a lone quote as it is. Backslash escapes
// inside are kept.
std::string unquote(std::string v) {
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) v = v.substr(1, v.size() - 2);
    return v;
}
}  // namespace

std::string osReleaseName(const std::string& text) {
    std::istringstream in(text);
    std::string line, pretty, name, version;
    while (std::getline(in, line)) {
        // Splits at the first '=', so a value may contain more of them.
        auto eq = line.find('=');
        if (eq == std::string::npos) continue;
        std::string key = line.substr(0, eq);
        std::string value = unquote(line.substr(eq + 1));
        if (key == "PRETTY_NAME") pretty = value;
        else if (key == "NAME") name = value;
        else if (key == "VERSION") version = value;
    }
    if (!pretty.empty()) return pretty;
    if (name.empty()) return version;
    return version.empty() ? name : name + " " + version;
}

std::string model() {
    std::string vendor = readFirstLine("/sys/devices/virtual/dmi/id/sys_vendor");
    std::string product = readFirstLine("/sys/devices/virtual/dmi/id/product_name");
    // The space is added only when both parts exist.
    std::string both = vendor.empty() ? product : (product.empty() ? vendor : vendor + " " + product);
    if (!both.empty()) return both;
    utsname u{};
    if (uname(&u) == 0 && u.machine[0]) return u.machine;
    return "Unknown";
}

std::string systemDescription() {
    std::ifstream in("/etc/os-release");
    std::stringstream text;
    if (in) text << in.rdbuf();
    std::string name = osReleaseName(text.str());
    utsname u{};
    std::string kernel;
    if (uname(&u) == 0) kernel = std::string(u.sysname) + " " + u.release + " " + u.machine;
    if (name.empty()) return kernel.empty() ? "Unknown" : kernel;
    return kernel.empty() ? name : name + " (" + kernel + ")";
}

}  // namespace engine::device
