#include "engine/json_file.h"

#include <utility>
#include <vector>

#include "engine/files.h"
#include "engine/log.h"

namespace engine::json_file {

using nlohmann::json;

namespace {
// Deepest nesting in the text and the line where it first passes `limit`; strings skipped.
// Runs before the parse, so a hostile file never builds a value too deep to walk.
bool withinDepth(const std::string& text, int limit, std::size_t& badLine) {
    int level = 0;
    std::size_t line = 1;
    bool inString = false, escaped = false;
    for (char ch : text) {
        if (ch == '\n') ++line;
        if (inString) {
            if (escaped) escaped = false;
            else if (ch == '\\') escaped = true;
            else if (ch == '"') inString = false;
            continue;
        }
        switch (ch) {
            case '"': inString = true; break;
            case '[':
            case '{':
                if (++level > limit) {
                    badLine = line;
                    return false;
                }
                break;
            case ']':
            case '}':
                if (level > 0) --level;
                break;
            default: break;
        }
    }
    return true;
}

// Appends the value until `out` reaches `budget`; false when it had to stop early.
bool append(const json& j, std::string& out, std::size_t budget) {
    if (out.size() >= budget) return false;
    if (j.is_structured()) {
        const bool obj = j.is_object();
        out += obj ? '{' : '[';
        bool first = true;
        for (auto it = j.begin(); it != j.end(); ++it) {
            if (!first) out += ',';
            first = false;
            if (obj) out += json(it.key().substr(0, budget)).dump() + ':';
            if (!append(it.value(), out, budget)) return false;
        }
        out += obj ? '}' : ']';
        return true;
    }
    if (j.is_string()) {
        // A long text is cut before it is quoted, so its copy stays small.
        const auto& s = j.get_ref<const std::string&>();
        out += json(s.substr(0, budget - out.size() + 1)).dump();
        return true;
    }
    out += j.dump();
    return true;
}
}  // namespace

std::optional<json> parse(const std::string& text, std::string& error) {
    std::size_t line = 0;
    if (!withinDepth(text, kMaxDepth, line)) {
        error = "line " + std::to_string(line) + ": nested deeper than " + std::to_string(kMaxDepth) + " levels";
        return std::nullopt;
    }
    try {
        return json::parse(text);
    } catch (const std::exception& e) {
        // Without the library's "[json.exception.parse_error.101] " tag: it means nothing
        // to whoever wrote the file.
        error = e.what();
        if (error.rfind("[json.exception.", 0) == 0)
            if (auto close = error.find("] "); close != std::string::npos) error.erase(0, close + 2);
        return std::nullopt;
    }
}

std::optional<json> read(const std::filesystem::path& file, const std::string& unreadable, const std::string& shown) {
    const std::string name = shown.empty() ? file.string() : shown;
    auto text = files::readText(file);
    if (!text) {
        if (!unreadable.empty()) log::error(name + ": " + unreadable);
        return std::nullopt;
    }
    std::string error;
    auto j = parse(*text, error);
    if (!j) log::error(name + ": " + error);
    return j;
}

std::string excerpt(const json& value, std::size_t maxChars) {
    std::string out;
    // Each level adds at least one character, so the walk is at most maxChars deep.
    const bool whole = append(value, out, maxChars);
    if (!whole || out.size() > maxChars) {
        if (out.size() > maxChars) out.resize(maxChars);
        out += "...";
    }
    return out;
}

int depth(const json& value, int limit) {
    int deepest = 0;
    std::vector<std::pair<const json*, int>> todo{{&value, 0}};
    while (!todo.empty()) {
        auto [j, d] = todo.back();
        todo.pop_back();
        if (!j->is_structured()) continue;
        const int inner = d + 1;
        if (inner > deepest) deepest = inner;
        if (deepest > limit) return limit + 1;
        for (auto it = j->begin(); it != j->end(); ++it) todo.push_back({&*it, inner});
    }
    return deepest;
}

}  // namespace engine::json_file
