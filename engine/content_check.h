#pragma once
// Whole-pack checks for content authors: every scene, template, animation and data asset
// loaded without playing, and the list of what content can name (types, fields, defaults).
#include <filesystem>
#include <string>
#include <vector>

namespace engine::content {

// Sets the content folder to `pack`, reads its settings, builds every scene (the build list
// and every file under scenes/) without making it live, and loads every file under
// resources/, resolving every reference, picture and sound on the way. Returns every error
// line written meanwhile, in order ("file: /json/path (Object/Path): what"). Runs no hook,
// no routine and no frame, and needs no window.
std::vector<std::string> checkPack(const std::filesystem::path& pack);

// Every registered component and data asset type (concrete ones, by full name), with each
// declared field, its type and its default, as Markdown. Nested records and list items are
// shown as "record.field" and "list[]".
std::string componentList();

}  // namespace engine::content
