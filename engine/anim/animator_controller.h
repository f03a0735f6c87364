#pragma once
// A state machine asset: parameters, and per layer states playing clips joined by
// transitions. Data asset "Engine.AnimatorController".
#include <string>
#include <vector>

#include "engine/anim/animation_clip.h"
#include "engine/asset.h"
#include "engine/reflect.h"

namespace engine {

enum class AnimatorControllerParameterType { Float = 1, Int = 3, Bool = 4, Trigger = 9 };

struct AnimatorControllerParameter {
    std::string name;
    AnimatorControllerParameterType type = AnimatorControllerParameterType::Float;
    float defaultFloat = 0;
    int defaultInt = 0;
    bool defaultBool = false;
    int nameHash = 0;  // filled from the name, not read from content
    void visit(Visitor& v);
};

// If / IfNot test a bool or a trigger; Greater / Less a float or int; Equals / NotEqual an int (or float).
enum class AnimatorConditionMode { If = 1, IfNot = 2, Greater = 3, Less = 4, Equals = 6, NotEqual = 7 };

struct AnimatorCondition {
    AnimatorConditionMode mode = AnimatorConditionMode::If;
    std::string parameter;
    float threshold = 0;
    void visit(Visitor& v);
    int parameterIndex = -1;  // resolved by prepare()
};

struct AnimatorStateTransition {
    std::string destination;  // state name in the same layer
    std::vector<AnimatorCondition> conditions;
    bool hasExitTime = false;
    float exitTime = 1;            // normalised time of the source state
    float duration = 0;            // seconds of blending
    float offset = 0;              // normalised start time in the destination
    bool canTransitionToSelf = true;  // any-state transitions only
    void visit(Visitor& v);
    int destinationIndex = -1;  // resolved by prepare(); -1: unusable
};

// How a state loops: as its clip says, or forced.
enum class StateLoop { Clip, Loop, Once };

struct AnimatorState {
    std::string name;
    Ref<AnimationClip> clip;
    float speed = 1;
    StateLoop loop = StateLoop::Clip;
    std::vector<AnimatorStateTransition> transitions;
    void visit(Visitor& v);
    int shortNameHash = 0, fullPathHash = 0;  // filled by prepare()
    bool loops() const;
    // Clip length in seconds at speed 1 (1 without a clip).
    float clipLength() const;
};

struct AnimatorControllerLayer {
    std::string name = "Base Layer";
    std::string defaultState;  // empty: the first state
    std::vector<AnimatorState> states;
    std::vector<AnimatorStateTransition> anyStateTransitions;  // checked before the state's own
    void visit(Visitor& v);
    int defaultStateIndex = 0;  // resolved by prepare()
    int findState(int hash) const;  // by short name or full path hash; -1 when none
};

class AnimatorController final : public ScriptableObject {
    WW_TYPE(AnimatorController)
public:
    void visit(Visitor& v) override;

    std::vector<AnimatorControllerParameter> parameters;
    std::vector<AnimatorControllerLayer> layers;

    // Resolves names to indices and hashes, once; problems are logged with the file and
    // JSON path, and the parts in error are left unused.
    void prepare();
    bool prepared() const { return prepared_; }
    int findParameter(const std::string& name) const;
    int findParameter(int hash) const;

private:
    bool prepared_ = false;
};

}  // namespace engine

WW_ENUM(engine::AnimatorControllerParameterType, {"Float", 1}, {"Int", 3}, {"Bool", 4}, {"Trigger", 9})
WW_ENUM(engine::AnimatorConditionMode, {"If", 1}, {"IfNot", 2}, {"Greater", 3}, {"Less", 4}, {"Equals", 6}, {"NotEqual", 7})
WW_ENUM(engine::StateLoop, {"Clip", 0}, {"Loop", 1}, {"Once", 2})
