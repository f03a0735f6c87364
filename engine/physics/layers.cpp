/*
 * Keeps the physics layer of each object, the layer names and the matrix of layers that ignore
 * each other, and makes the camera's press ray. All tables sit in one shared Layers object. Names
 * and matrix are built from two content settings and checked against them by ready() before the
 * public functions use them, while object layers are read and written directly. A generation
 * counter moves when an object's layer or a run-time matrix entry changes, which tells the 2D
 * bodies to look up their cached layer again.
 */
#include <array>
#include <unordered_map>

#include <nlohmann/json.hpp>

#include "engine/gameobject.h"
#include "engine/json_file.h"
#include "engine/log.h"
#include "engine/physics/collider2d.h"
#include "engine/physics/collider3d.h"
#include "engine/physics/physics.h"
#include "engine/render/camera.h"
#include "engine/render/renderer.h"
#include "engine/settings.h"

namespace engine::physics {

namespace {

// Only objects off layer 0 have an entry in byObject; a missing id means layer 0.
struct Layers {
    // Keyed by instance id: an address can come back for a new object, an id cannot.
    std::unordered_map<std::uint64_t, int> byObject;
    // Starts above the 0 that a new body holds, so a body's first lookup always fetches its layer.
    std::uint32_t generation = 1;
    std::array<std::string, kLayerCount> names;
    std::array<std::uint32_t, kLayerCount> ignore{};  // bit b of row a: a and b ignore each other
    nlohmann::json seenLayers, seenMatrix;             // the settings the tables were built from
    // While false, the next refresh builds the tables even if the settings equal the ones seen.
    bool read = false;
};

Layers& st() {
    static Layers* s = new Layers();  // never freed: colliders may go after static teardown
    return *s;
}

bool validLayer(int l) { return l >= 0 && l < kLayerCount; }

// Writes both rows, so the matrix stays symmetric and a reader needs only one of them. Ignoring 2
// and 5 sets bit 5 in row 2 and bit 2 in row 5. Both layers must be in range, as they index the
// array and set the shift.
void setIgnore(Layers& s, int a, int b, bool ignore) {
    if (ignore) {
        s.ignore[a] |= 1u << b;
        s.ignore[b] |= 1u << a;
    } else {
        s.ignore[a] &= ~(1u << b);
        s.ignore[b] &= ~(1u << a);
    }
}

// Takes a layer number or an exact name and gives -1 for anything else. With a repeated name the
// lowest layer wins.
int layerFromJson(const Layers& s, const nlohmann::json& j) {
    if (j.is_number_integer()) {
        int l = j.get<int>();
        return validLayer(l) ? l : -1;
    }
    if (j.is_string()) {
        for (int i = 0; i < kLayerCount; ++i)
            if (!s.names[i].empty() && s.names[i] == j.get<std::string>()) return i;
    }
    return -1;
}

// Starts from empty tables, so matrix changes made at run time are lost here. Names are filled
// before the matrix because its entries may refer to them.
void build(Layers& s, const nlohmann::json& layers, const nlohmann::json& matrix) {
    s.names = {};
    s.ignore = {};
    if (layers.is_null()) {
        s.names[0] = "Default";
    } else if (!layers.is_array()) {
        log::warning("Setting \"physicsLayers\" must be an array of names");
        s.names[0] = "Default";
    } else {
        if (layers.size() > std::size_t(kLayerCount))
            log::warning("Setting \"physicsLayers\" names more than 32 layers; the rest are ignored");
        // A null entry leaves its layer unnamed without a warning: ["Default", null, "Enemies"]
        // puts Enemies on layer 2.
        for (std::size_t i = 0; i < layers.size() && i < std::size_t(kLayerCount); ++i) {
            if (layers[i].is_string()) s.names[i] = layers[i].get<std::string>();
            else if (!layers[i].is_null())
                log::warning("Setting \"physicsLayers\" entry " + std::to_string(i) + " is not a name");
        }
    }
    if (matrix.is_null()) return;
    if (!matrix.is_array()) {
        log::warning("Setting \"collisionMatrix\" must be an array of [layer, layer] pairs");
        return;
    }
    for (std::size_t i = 0; i < matrix.size(); ++i) {
        const auto& e = matrix[i];
        int a = -1, b = -1;
        if (e.is_array() && e.size() == 2) {
            a = layerFromJson(s, e[0]);
            b = layerFromJson(s, e[1]);
        }
        // A bad pair is logged and skipped; the pairs around it still count.
        if (a < 0 || b < 0) {
            log::warning("Setting \"collisionMatrix\" entry " + std::to_string(i) + " is not a pair of known layers: " +
                         json_file::excerpt(e));
            continue;
        }
        setIgnore(s, a, b, true);
    }
}

// A missing key gives a static null, so the returned reference has something lasting to point to.
const nlohmann::json& settingOrNull(const char* key) {
    static const nlohmann::json none;
    const auto& all = settings::all();
    auto it = all.find(key);
    return it == all.end() ? none : *it;
}

Layers& ready() {
    detail::refreshLayerSettings();
    return st();
}

}  // namespace

// The distance is in world units whatever the direction's length: with direction (0, 0, 2),
// distance 3 lands 3 units along z, not 6. A ray without direction stays at its origin.
Vec3 Ray3::getPoint(float distance) const {
    float len = direction.length();
    return len > 0 ? origin + direction * (distance / len) : origin;
}

namespace detail {
std::uint32_t layerGeneration() { return st().generation; }
// Asked for each candidate pair, so it skips comparing the settings; the fixed step refreshes them
// once beforehand.
std::uint32_t ignoredBy(int layer) { return validLayer(layer) ? st().ignore[layer] : 0; }

void refreshLayerSettings() {
    Layers& s = st();
    const auto& layers = settingOrNull("physicsLayers");
    const auto& matrix = settingOrNull("collisionMatrix");
    // Compares the values themselves, so settings loaded again with the same content keep the
    // run-time matrix changes.
    if (s.read && layers == s.seenLayers && matrix == s.seenMatrix) return;
    s.seenLayers = layers;
    s.seenMatrix = matrix;
    s.read = true;
    build(s, layers, matrix);
}
}  // namespace detail

bool setLayer(GameObject* object, int layer) {
    if (!object) return false;
    if (!validLayer(layer)) {
        log::error("Layer " + std::to_string(layer) + " for " + object->name() + " is outside 0..31");
        return false;
    }
    Layers& s = st();
    auto it = s.byObject.find(object->instanceId());
    int old = it == s.byObject.end() ? 0 : it->second;
    if (old == layer) return true;
    // The iterator is valid here: the old layer differs from 0, which only a found entry can give.
    if (layer == 0) s.byObject.erase(it);
    else s.byObject[object->instanceId()] = layer;
    ++s.generation;
    return true;
}

int layerOf(const GameObject* object) {
    if (!object) return 0;
    const Layers& s = st();
    auto it = s.byObject.find(object->instanceId());
    return it == s.byObject.end() ? 0 : it->second;
}

int nameToLayer(const std::string& name) {
    // Unnamed layers are stored as empty strings, so an empty name would otherwise match the first
    // of them.
    if (name.empty()) return -1;
    Layers& s = ready();
    for (int i = 0; i < kLayerCount; ++i)
        if (s.names[i] == name) return i;
    return -1;
}

std::string layerToName(int layer) { return validLayer(layer) ? ready().names[layer] : std::string(); }

// Layers 0 and 2 give 5. The bits are gathered unsigned because layer 31 uses the sign bit; the
// mask is then a negative int, which queries turn back to unsigned.
int getMask(const std::vector<std::string>& names) {
    std::uint32_t m = 0;
    for (const auto& n : names)
        if (int l = nameToLayer(n); l >= 0) m |= 1u << l;
    return int(m);
}

void IgnoreLayerCollision(int a, int b, bool ignore) {
    if (!validLayer(a) || !validLayer(b)) {
        log::error("IgnoreLayerCollision: layers " + std::to_string(a) + " and " + std::to_string(b) +
                   " must be within 0..31");
        return;
    }
    // Refreshed before the change, since a build still due would otherwise wipe it at the next
    // look.
    Layers& s = ready();
    const std::uint32_t before = s.ignore[a];
    setIgnore(s, a, b, ignore);
    // Row a alone tells whether anything changed, because setIgnore keeps both rows in step.
    if (s.ignore[a] != before) ++s.generation;  // the trigger pairs may change
}

bool GetIgnoreLayerCollision(int a, int b) {
    if (!validLayer(a) || !validLayer(b)) return false;
    return ready().ignore[a] & (1u << b);
}

// The generation moves on instead of starting over, so no body's cached layer passes for current.
// Clearing the read flag forces a build even with unchanged settings, which drops the run-time
// matrix changes.
void resetLayers() {
    Layers& s = st();
    s.byObject.clear();
    ++s.generation;
    s.read = false;
    detail::refreshLayerSettings();
}

Ray3 screenPointToRay(const Camera* camera, Vec3 screen) {
    if (!camera || !camera->transform()) return {{screen.x, screen.y, 0}, {0, 0, 0}};
    // The camera has no clipping planes of its own: its near plane is its own z. Worked out
    // here as Camera::screenToWorldPoint does, reading the play area once instead of thrice.
    render::PlayArea area = render::playArea();
    Vec3 c = camera->transform()->position();
    // World units per pixel: the view is twice orthographicSize high. Size 5 over 1000 pixels
    // gives 0.01, so a point 200 pixels right of the middle lies 2 units right of the camera. With
    // no play area height, every point falls on the camera's own position.
    float upp = area.h > 0 ? 2 * camera->orthographicSize / float(area.h) : 0;
    return {{(screen.x - float(area.w) * 0.5f) * upp + c.x, (screen.y - float(area.h) * 0.5f) * upp + c.y, c.z}, {0, 0, 1}};
}

Ray3 screenPointToRay(Vec3 screen) { return screenPointToRay(Camera::main(), screen); }

}  // namespace engine::physics
