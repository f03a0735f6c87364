#pragma once
// The story's one-line actions: show, hide or trigger objects, play clips on a source,
// wait in a routine, tell a direction, search an object's tree for components, and a few
// array helpers. The waits are returned as routines; the caller starts them on one of its
// components or on the routine holder.
#include <algorithm>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "engine/anim/animator.h"
#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_source.h"
#include "engine/gameobject.h"
#include "engine/math.h"
#include "engine/object.h"
#include "engine/routine.h"
#include "engine/time.h"
#include "story/story_data.h"

// Directions as bit flags: one of north and south combined with one of west and east.
enum class Orientation {
    NONE = 0,
    NORTH = 1,
    SOUTH = 2,
    WEST = 16,
    EAST = 32,
    NORTH_WEST = 17,
    NORTH_EAST = 33,
    SOUTH_WEST = 18,
    SOUTH_EAST = 34,
};

constexpr Orientation operator|(Orientation a, Orientation b) { return Orientation(int(a) | int(b)); }
constexpr Orientation operator&(Orientation a, Orientation b) { return Orientation(int(a) & int(b)); }

WW_ENUM(Orientation, {"NONE", 0}, {"NORTH", 1}, {"SOUTH", 2}, {"WEST", 16}, {"EAST", 32}, {"NORTH_WEST", 17},
        {"NORTH_EAST", 33}, {"SOUTH_WEST", 18}, {"SOUTH_EAST", 34})

class GameActions {
public:
    using Callback = std::function<void()>;
    using Clips = std::vector<engine::Ref<engine::AudioClip>>;

    // --- animations ---
    // "disable" / "enable" (any case) hide or show `gm`; any other text shows it and sets
    // that trigger on its animator.
    static void PlayAnimations(engine::GameObject* gm, const std::string& trigger);
    // The same on the animator's object.
    static void PlayAnimations(engine::Animator* a, const std::string& trigger);
    static void PlayAnimations(const DataEnum_Animation& toPlay);
    // Every entry in order; missing entries are skipped.
    static void PlayAnimations(const std::vector<DataEnum_Animation>& toPlay);
    static void PlayAnimations(const std::vector<DataEnum_Animation*>& toPlay);

    // --- sounds ---
    static void PlaySound(engine::AudioSource* s, engine::AudioClip* clip);
    // `random`: one clip drawn from the shared generator; otherwise each clip is given and
    // played in turn, so the last one is heard.
    static void PlaySound(engine::AudioSource* s, const Clips& clips, bool random);
    static void PlaySound(engine::AudioSource* s, const Clips& clips) { PlaySound(s, clips, false); }

    // --- waits (a missing end callback is not called) ---
    static engine::Routine WaitUntil(std::function<bool()> check, Callback endCB);
    template <class T>
    static engine::Routine WaitUntil(std::function<bool()> check, std::function<void(T)> endCB, T datas) {
        engine::WaitUntil wait{std::move(check)};
        co_await wait;
        if (endCB) endCB(datas);
    }
    // Scaled seconds, counted from the routine's first step.
    static engine::Routine Timer(float time, Callback endCB);
    template <class T>
    static engine::Routine Timer(float time, std::function<void(T)> endCB, T datas) {
        const double begin = engine::Time::time;
        engine::WaitWhile wait{[begin, time] { return engine::Time::time - begin < time; }};
        co_await wait;
        if (endCB) endCB(datas);
    }

    // West or east by x, north (z smaller) or south (z greater) by z; y is not used.
    static Orientation GetOrientation(engine::Vec3 from, engine::Vec3 to);

    // --- hierarchy: `from` first, then its children depth first, in order; inactive
    // objects are searched too ---
    template <class T>
    static T* GetComponentHierarchy(engine::GameObject* from) {
        if (!from) return nullptr;
        if (T* c = from->getComponent<T>()) return c;
        for (std::size_t i = 0; i < from->childCount(); ++i)
            if (T* c = GetComponentHierarchy<T>(from->child(i))) return c;
        return nullptr;
    }
    // Only on objects named `name`. `caseSensitive` applies to `from` alone: below it names
    // are always compared ignoring case.
    template <class T>
    static T* GetComponentHierarchy(engine::GameObject* from, const std::string& name, bool caseSensitive) {
        if (!from) return nullptr;
        if (SameName(from->name(), name, caseSensitive))
            if (T* c = from->getComponent<T>()) return c;
        for (std::size_t i = 0; i < from->childCount(); ++i)
            if (T* c = GetComponentHierarchy<T>(from->child(i), name, false)) return c;
        return nullptr;
    }
    template <class T>
    static std::vector<T*> GetComponentsHierarchy(engine::GameObject* from) {
        std::vector<T*> out;
        Collect<T>(from, out, [](const std::string&) { return true; });
        return out;
    }
    // Only on objects whose name contains `contains`.
    template <class T>
    static std::vector<T*> GetComponentsHierarchy(engine::GameObject* from, const std::string& contains, bool caseSensitive) {
        std::vector<T*> out;
        Collect<T>(from, out, [&](const std::string& n) { return NameContains(n, contains, caseSensitive); });
        return out;
    }

    // --- arrays ---
    template <class T, class U>
    static int IndexOf(const std::vector<T>& array, const U& elem) {
        for (std::size_t i = 0; i < array.size(); ++i)
            if (array[i] == elem) return int(i);
        return -1;
    }
    template <class T, class U>
    static bool Contains(const std::vector<T>& array, const U& elem) {
        return IndexOf(array, elem) >= 0;
    }
    // The first element matching, or a default-made one (none for handles and pointers).
    template <class T, class Pred>
    static T Find(const std::vector<T>& array, Pred match) {
        auto it = std::find_if(array.begin(), array.end(), match);
        return it == array.end() ? T{} : *it;
    }
    template <class T>
    static bool IsNull(const engine::Ref<T>& obj) { return !obj; }
    static bool IsNull(const engine::Object* obj) { return obj == nullptr; }

    static bool SameName(const std::string& a, const std::string& b, bool caseSensitive);
    static bool NameContains(const std::string& name, const std::string& part, bool caseSensitive);
    static std::string Lower(std::string s);

private:
    static void PlayAnimations(engine::GameObject* gm, const std::string& trigger, bool forceEnabled);

    template <class T, class NameOk>
    static void Collect(engine::GameObject* from, std::vector<T*>& out, const NameOk& ok) {
        if (!from) return;
        if (ok(from->name()))
            for (T* c : from->getComponents<T>()) out.push_back(c);
        for (std::size_t i = 0; i < from->childCount(); ++i) Collect<T>(from->child(i), out, ok);
    }
};
