#pragma once
// Content pack files: scenes and templates as JSON, read through each class's declared
// fields. Bad content is logged with the file and JSON path and skipped, never fatal.
#include <filesystem>
#include <functional>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

#include "engine/math.h"

namespace engine {

class GameObject;
class Object;
class Scene;
class Visitor;

namespace content {

void setFolder(const std::filesystem::path& folder);
const std::filesystem::path& folder();

// Reads <content>/settings.json: application settings and the scene build list.
bool loadSettings();

// Builds the objects of a scene file (relative to the content folder) into `scene`, not yet live.
bool buildScene(Scene& scene, const std::string& relPath);
// Builds an object tree from JSON (a template or a scene's object); `file` names the source in errors.
std::unique_ptr<GameObject> buildTree(const nlohmann::json& j, const std::string& file, const std::string& jsonPath);
// Reads the declared fields of `target` from JSON; references resolve through `resolve`.
void readFields(Object& target, const nlohmann::json& fields, const std::string& file, const std::string& jsonPath);
// Declared fields as JSON: references as object paths, assets as resources paths.
nlohmann::json writeFields(Object& source);

}  // namespace content

// Deep copy of a template: references inside the template point into the copy. An inactive
// template gives an inactive copy whose creation hooks wait until it is activated.
GameObject* instantiate(const GameObject* original, GameObject* parent = nullptr);
GameObject* instantiate(const GameObject* original, Vec3 position, Quat rotation, GameObject* parent = nullptr);
// Copies the declared fields of `source` into `target`, which must be of the same type
// (references are copied as they are). `failed` hears each field whose value was refused.
void copyFields(Object& target, Object& source, const std::function<void(const char* field)>& failed = {});

// The same for one top-level field of any two things that declare fields (`walkSource` and
// `walkTarget` call their visit()): false when the source has no such field or its shape
// does not fit the target's (a record of another type may lack fields or type them otherwise).
bool copyField(const std::function<void(Visitor&)>& walkSource, const std::function<void(Visitor&)>& walkTarget,
               const std::string& field);
// The names of the top-level fields `walk` declares, in declaration order.
std::vector<std::string> fieldNames(const std::function<void(Visitor&)>& walk);

}  // namespace engine
