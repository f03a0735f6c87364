#pragma once
// Physics layers, the layer collision matrix, world rays and the camera's press ray.
//
// Every scene object sits on one physics layer, 0 to 31 (0 unless set). Layer names come
// from the content setting "physicsLayers" (an array of names, index = layer number); the
// pairs of layers that do not collide come from the setting "collisionMatrix" (an array of
// [a, b] pairs, each side a layer name or number). IgnoreLayerCollision changes the matrix
// at run time, until the content's settings change or resetLayers() is called.
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "engine/math.h"

namespace engine {

class Camera;
class GameObject;

namespace physics {

constexpr int kLayerCount = 32;
constexpr int kAllLayers = -1;  // every bit of a layer mask
constexpr float kInfinity = std::numeric_limits<float>::infinity();

// A ray in the world: where it starts and where it goes (any length; queries normalise it).
struct Ray3 {
    Vec3 origin;
    Vec3 direction;
    Vec3 getPoint(float distance) const;
};

// False (logged) for a layer outside 0..31 or no object; the object keeps its layer then.
bool setLayer(GameObject* object, int layer);
int layerOf(const GameObject* object);

// Layer number of a name from "physicsLayers" ("Default" is layer 0 without that setting),
// or -1 when no layer has that name.
int nameToLayer(const std::string& name);
// The layer's name, or "" for an unnamed or invalid layer.
std::string layerToName(int layer);
// Mask of the named layers; unknown names add nothing.
int getMask(const std::vector<std::string>& names);
inline int maskOf(int layer) { return layer >= 0 && layer < kLayerCount ? int(std::uint32_t(1) << layer) : 0; }

// Whether colliders on layers a and b ignore each other (trigger pairs, simulation).
void IgnoreLayerCollision(int a, int b, bool ignore = true);
bool GetIgnoreLayerCollision(int a, int b);
inline bool layersCollide(int a, int b) { return !GetIgnoreLayerCollision(a, b); }

// Forgets every object's layer and the run-time matrix changes; names and the matrix are
// read again from the content settings.
void resetLayers();

// The press ray through a screen point (pixels from the bottom-left): it starts on the
// camera's plane at that point and looks along the camera's forward direction (+z). No
// camera gives a ray with no direction, which no query hits.
Ray3 screenPointToRay(const Camera* camera, Vec3 screen);
Ray3 screenPointToRay(Vec3 screen);  // the main camera

namespace detail {
// Changes whenever an object's layer changes, so colliders can keep theirs cached.
std::uint32_t layerGeneration();
// Re-reads the layer settings when the content's values changed since the last look.
void refreshLayerSettings();
// Bit b set: `layer` ignores layer b. Reads the tables as they are, without refreshing.
std::uint32_t ignoredBy(int layer);
}  // namespace detail

}  // namespace physics
}  // namespace engine
