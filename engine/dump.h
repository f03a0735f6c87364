#pragma once
// The state dump: loaded scenes, every object tree with its components' declared fields,
// and the log.
#include <nlohmann/json_fwd.hpp>

namespace engine {
class GameObject;
nlohmann::json dumpObject(GameObject* go);
nlohmann::json dumpState();
}  // namespace engine
