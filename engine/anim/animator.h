#pragma once
// Component "Engine.Animator": plays an AnimatorController on its object. Animators step
// once per frame on scaled time, after the updates and frame routines and before lateUpdate.
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "engine/anim/animation.h"
#include "engine/anim/animation_clip.h"
#include "engine/anim/animation_event.h"
#include "engine/anim/animator_controller.h"
#include "engine/gameobject.h"
#include "engine/reflect.h"

namespace engine {

struct AnimatorStateInfo {
    int shortNameHash = 0;   // hash of "StateName"
    int fullPathHash = 0;    // hash of "LayerName.StateName"
    float length = 0;        // seconds one pass takes at the state's speed
    float normalizedTime = 0;  // passes played: the integer part counts loops; keeps growing past 1 on a state that does not loop
    float speed = 0;
    bool loop = false;
    // True when `name` is the state's short name or its full path.
    bool IsName(const std::string& name) const;
};

struct AnimatorTransitionInfo {
    float duration = 0;        // seconds
    float normalizedTime = 0;  // 0..1 through the blend
};

enum class AnimatorUpdateMode { Normal, UnscaledTime };

class Animator final : public Component {
    WW_TYPE(Animator)
public:
    Animator();
    ~Animator() override;
    void visit(Visitor& v) override;
    bool wantsUpdate() const override { return false; }
    void onEnable() override;
    void onDisable() override;
    // True while stepping it can still change something by itself: a state playing or
    // looping, a blend, or a transition that will fire without new parameters.
    bool needsFrames() const;

    Ref<AnimatorController> controller;
    float speed = 1;
    AnimatorUpdateMode updateMode = AnimatorUpdateMode::Normal;
    // Off: switching the object off and on again starts over from the default states
    // with the default parameters.
    bool keepAnimatorStateOnDisable = false;

    // Stable 32-bit hash of the text (FNV-1a).
    static int StringToHash(const std::string& text);

    // --- parameters (unknown names or wrong types are logged once and ignored) ---
    const std::vector<AnimatorControllerParameter>& parameters() const;
    int parameterCount() const { return int(parameters().size()); }
    void SetFloat(const std::string& name, float value);
    void SetFloat(int id, float value);
    void SetInteger(const std::string& name, int value);
    void SetInteger(int id, int value);
    void SetBool(const std::string& name, bool value);
    void SetBool(int id, bool value);
    void SetTrigger(const std::string& name);
    void SetTrigger(int id);
    void ResetTrigger(const std::string& name);
    void ResetTrigger(int id);
    float GetFloat(const std::string& name) const;
    float GetFloat(int id) const;
    int GetInteger(const std::string& name) const;
    int GetInteger(int id) const;
    bool GetBool(const std::string& name) const;  // a trigger reads as set or not
    bool GetBool(int id) const;

    // --- states ---
    static constexpr float kKeepTime = -std::numeric_limits<float>::infinity();
    // Switches at once to the state (short name, "Layer.State" or their hash). layer -1:
    // the first layer that has it. kKeepTime: the state's current time when it is already
    // playing, else its start. Any transition in progress ends.
    void Play(const std::string& stateName, int layer = -1, float normalizedTime = kKeepTime);
    void Play(int stateNameHash, int layer = -1, float normalizedTime = kKeepTime);
    // Starts a transition of `durationSeconds` to the state.
    void CrossFade(const std::string& stateName, float durationSeconds, int layer = -1, float normalizedTime = kKeepTime);
    void CrossFade(int stateNameHash, float durationSeconds, int layer = -1, float normalizedTime = kKeepTime);

    int layerCount() const;
    std::string GetLayerName(int layer) const;
    int GetLayerIndex(const std::string& name) const;  // -1 when none
    // Zeroed info for a layer that does not exist (or no next state when not in transition).
    AnimatorStateInfo GetCurrentAnimatorStateInfo(int layer) const;
    AnimatorStateInfo GetNextAnimatorStateInfo(int layer) const;
    bool IsInTransition(int layer) const;
    AnimatorTransitionInfo GetAnimatorTransitionInfo(int layer) const;
    bool HasState(int layer, int stateID) const;
    // Whether the controller is bound and has at least one layer with states.
    bool isInitialized() const;

    // Advances by `dt` seconds (before `speed`), takes transitions, writes the clips'
    // values and then fires the events passed. The frame loop calls it; tests may too.
    void Update(float dt);
    // Parameters back to their defaults, every layer in its default state, children
    // looked up again; applies the first frame.
    void Rebind();

    struct Runtime;

private:
    Runtime& rt() const;
    mutable std::unique_ptr<Runtime> rt_;
};

}  // namespace engine

WW_ENUM(engine::AnimatorUpdateMode, {"Normal", 0}, {"UnscaledTime", 1})
