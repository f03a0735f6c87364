#pragma once
// One-line actions: play animator parameters from trigger records, play clips on a plain
// audio source, run a callback after a wait, and search an object's tree for components.
// The waits are returned as routines; the caller starts them on one of its components or on
// the routine holder.
#include <cctype>
#include <concepts>
#include <functional>
#include <string>
#include <vector>

#include "engine/anim/animator.h"
#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_source.h"
#include "engine/gameobject.h"
#include "engine/routine.h"
#include "services/extensions.h"
#include "toolkit/animation/data_enum.h"

namespace Moonfern::Tools {

class GameActions {
public:
    using Callback = std::function<void()>;
    using ParameterType = DataEnum_Animation::ParameterType;

    // --- animations ---
    // Each record as AnimationTrigger::Play does it; a missing array does nothing.
    static void PlayAnimations(std::vector<AnimationTrigger>* toPlay);
    static void PlayAnimations(std::vector<AnimationTrigger>& toPlay) { PlayAnimations(&toPlay); }
    static void PlayAnimations(std::vector<DataEnum_Animation>* toPlay);
    // The record's own Play: delayed and random-delayed records wait their way.
    static void PlayAnimations(DataEnum_Animation& toPlay) { toPlay.Play(); }
    // "enable", "disable", or the parameter set to `value`.
    static void PlayAnimations(engine::GameObject* gm, engine::Animator* an, const std::string& trigger, bool forceEnabled,
                               ParameterType type, float value);
    // Switches `a`'s object on and sets trigger `trigger` ("enable" and "disable" as above).
    static void PlayAnimations(engine::Animator* a, const std::string& trigger);
    // The same with the object's animator.
    static void PlayAnimations(engine::GameObject* gm, const std::string& trigger);

    // --- sounds ---
    // `random`: one clip drawn from the shared generator; otherwise each clip is set and
    // played in turn, the last one playing on. No clips or no source: nothing.
    static void PlaySound(engine::AudioSource* s, const std::vector<engine::Ref<engine::AudioClip>>* clips, bool random);
    static void PlaySound(engine::AudioSource* s, const std::vector<engine::Ref<engine::AudioClip>>* clips) {
        PlaySound(s, clips, false);
    }
    static void PlaySound(engine::AudioSource* s, engine::AudioClip* clip);

    // --- waits (end callbacks are called only when given) ---
    static engine::Routine WaitNull(Callback endCB);
    static engine::Routine WaitEndOfFrame(Callback endCB);
    static engine::Routine WaitUntil(std::function<bool()> check, Callback endCB);
    template <class T>
    static engine::Routine WaitUntil(std::function<bool()> check, std::function<void(T)> endCB, T datas) {
        co_await engine::WaitUntil{std::move(check)};
        if (endCB) endCB(datas);
    }
    // Waits `time` seconds of game time, testing each frame.
    static engine::Routine Timer(float time, Callback endCB);
    template <class T>
    static engine::Routine Timer(float time, std::function<void(T)> endCB, T datas) {
        co_await Timer(time, Callback{});
        if (endCB) endCB(datas);
    }

    // --- hierarchy: depth first, `from` before its children, children in order ---
    template <class T>
    static T* GetComponentHierarchy(engine::GameObject* from) {
        return ::Moonfern::Tools::GetComponentHierarchy<T>(from, [](T*) { return true; });
    }
    template <class T, class Fn>
        requires std::predicate<Fn&, T*>
    static T* GetComponentHierarchy(engine::GameObject* from, Fn func) {
        return ::Moonfern::Tools::GetComponentHierarchy<T>(from, func);
    }
    // Only on objects named `name` (ignoring case unless `caseSensitive`), at every level.
    template <class T>
    static T* GetComponentHierarchy(engine::GameObject* from, const std::string& name, bool caseSensitive) {
        return ::Moonfern::Tools::GetComponentHierarchy<T>(
            from, [&](T* c) { return SameName(c->gameObject()->name(), name, caseSensitive); });
    }
    template <class T>
    static std::vector<T*> GetComponentsHierarchy(engine::GameObject* from) {
        return GetComponentsHierarchy<T>(from, [](T*) { return true; });
    }
    template <class T, class Fn>
        requires std::predicate<Fn&, T*>
    static std::vector<T*> GetComponentsHierarchy(engine::GameObject* from, Fn func) {
        return ::Moonfern::Tools::GetComponentsHierarchy<T>(from, [&](T* c, int) { return bool(func(c)); });
    }
    // From objects whose name contains `contains`.
    template <class T>
    static std::vector<T*> GetComponentsHierarchy(engine::GameObject* from, const std::string& contains, bool caseSensitive) {
        return GetComponentsHierarchy<T>(
            from, [&](T* c) { return NameContains(c->gameObject()->name(), contains, caseSensitive); });
    }

    template <class T>
    static bool IsNull(const engine::Ref<T>& obj) { return Extensions_object::IsNull(obj); }
    static bool IsNull(const engine::Object* obj) { return Extensions_object::IsNull(obj); }

    static bool SameName(const std::string& a, const std::string& b, bool caseSensitive);
    static bool NameContains(const std::string& name, const std::string& part, bool caseSensitive);
};

}  // namespace Moonfern::Tools
