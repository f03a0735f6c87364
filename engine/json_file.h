#pragma once
// Reading JSON that comes from outside (content, preferences, scripts): one parse with a
// nesting limit, one way to report a failure, and short excerpts of values for messages.
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace engine::json_file {

// Deepest nesting of arrays and objects accepted. Hand-written content stays far below 20;
// the limit keeps every recursive walk of a value (copy, compare, dump, the field reader,
// the object tree builder) far from the stack's end.
inline constexpr int kMaxDepth = 200;

// Parses `text`; on failure returns nullopt with `error` set (a parse error, or nesting
// deeper than kMaxDepth with the line where it goes too deep).
std::optional<nlohmann::json> parse(const std::string& text, std::string& error);

// Reads and parses `file`. On failure logs "<shown>: <what>" (shown defaults to the file's
// path) and returns nullopt. A file that cannot be read logs "<shown>: <unreadable>", or
// nothing when `unreadable` is empty (an optional file).
std::optional<nlohmann::json> read(const std::filesystem::path& file, const std::string& unreadable = "cannot read",
                                   const std::string& shown = {});

// The value as JSON text, at most about `maxChars` characters, ending in "..." when cut.
// Walks only as much of the value as it shows, so a huge or deep value costs little.
std::string excerpt(const nlohmann::json& value, std::size_t maxChars = 80);

// Nesting depth of a value (a scalar is 0), counted without recursion; stops counting once
// past `limit`, returning limit + 1.
int depth(const nlohmann::json& value, int limit = kMaxDepth);

}  // namespace engine::json_file
