#pragma once
// Inside the animation system: sampled clip values, their blending, and writing them to
// the animated objects.
#include <set>
#include <string>
#include <vector>

#include "engine/anim/animation_clip.h"
#include "engine/object.h"

namespace engine {
class GameObject;
class Sprite;
}

namespace engine::anim {

// Sprite swaps sit after the float properties in one key space.
inline constexpr int kSpriteRendererSprite = 100;
inline constexpr int kImageSprite = 101;

struct PoseValue {
    const std::string* path;
    int property;
    float value = 0;
    Sprite* sprite = nullptr;
    bool discrete() const { return property >= kSpriteRendererSprite || property == int(AnimatedProperty::Active); }
};

struct Pose {
    std::vector<PoseValue> values;
    void clear() { values.clear(); }
    PoseValue* find(const std::string& path, int property);
    void set(const PoseValue& v);  // replaces a value with the same key
};

// Clip time in seconds from a state's running time: wrapped when looping, else clamped.
double clipTime(double time, float length, bool loop);
void sampleClip(const AnimationClip& clip, double time, Pose& out);
// `from` becomes the blend towards `to` by `w`; keys that `from` lacks start at `base`.
void blend(Pose& from, const Pose& to, const Pose& base, float w);

// Finds objects below the animated one by path, remembering the answer until cleared.
class Binder {
public:
    GameObject* resolve(GameObject& root, const std::string& path);
    void clear() { cache_.clear(); }

private:
    struct Entry {
        std::string path;
        Ref<GameObject> object;
        bool found;
    };
    std::vector<Entry> cache_;
};

void apply(GameObject& root, Binder& binder, Pose& pose);
// Current values of the keys in `keys`, read from the objects.
void read(GameObject& root, Binder& binder, const Pose& keys, Pose& out);

// Events whose times fall in (from, to] of a state's running time, once per pass.
void collectEvents(const AnimationClip& clip, double from, double to, bool loop, std::vector<const AnimationClipEvent*>& out);

}  // namespace engine::anim
