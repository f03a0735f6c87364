/*
 * Describes an animation controller as data and makes it ready to play. The visit methods expose
 * the stored fields, in which transitions and conditions refer to states and parameters by name.
 * prepare then turns those names into hashes and indexes and logs the mistakes it finds. Animator
 * calls it when binding, before it copies the parameters, and from then on works with the indexes.
 * A transition with an error that rules it out keeps destination index -1, which the Animator
 * skips.
 */
#include "engine/anim/animator_controller.h"

#include <set>

#include "engine/anim/animator.h"
#include "engine/log.h"

namespace engine {

WW_REGISTER(AnimatorController, "Engine.AnimatorController", ScriptableObject)

void AnimatorControllerParameter::visit(Visitor& v) {
    WW_FIELD(v, name);
    WW_FIELD(v, type);
    WW_FIELD(v, defaultFloat);
    WW_FIELD(v, defaultInt);
    WW_FIELD(v, defaultBool);
}

void AnimatorCondition::visit(Visitor& v) {
    WW_FIELD(v, mode);
    WW_FIELD(v, parameter);
    WW_FIELD(v, threshold);
}

// destinationIndex is not visited: it is derived from `destination` by prepare, as parameterIndex
// is for a condition.
void AnimatorStateTransition::visit(Visitor& v) {
    WW_FIELD(v, destination);
    WW_FIELD(v, conditions);
    WW_FIELD(v, hasExitTime);
    WW_FIELD(v, exitTime);
    WW_FIELD(v, duration);
    WW_FIELD(v, offset);
    WW_FIELD(v, canTransitionToSelf);
}

void AnimatorState::visit(Visitor& v) {
    WW_FIELD(v, name);
    WW_FIELD(v, clip);
    WW_FIELD(v, speed);
    WW_FIELD(v, loop);
    WW_FIELD(v, transitions);
}

// The state's own setting wins over the clip's. Without such a setting the clip decides, and a
// state with no clip does not loop.
bool AnimatorState::loops() const {
    if (loop == StateLoop::Loop) return true;
    if (loop == StateLoop::Once) return false;
    AnimationClip* c = clip.get();
    return c && c->loop;
}

// A state without a clip counts as 1 second long, so dividing by the length works and an exit time
// of 0.5 means half a second.
float AnimatorState::clipLength() const {
    AnimationClip* c = clip.get();
    return c ? c->duration() : 1.f;
}

void AnimatorControllerLayer::visit(Visitor& v) {
    WW_FIELD(v, name);
    WW_FIELD(v, defaultState);
    WW_FIELD(v, states);
    WW_FIELD(v, anyStateTransitions);
}

// Accepts either hash, the short name or the full path, and returns the first match.
int AnimatorControllerLayer::findState(int hash) const {
    for (std::size_t i = 0; i < states.size(); ++i)
        if (states[i].shortNameHash == hash || states[i].fullPathHash == hash) return int(i);
    return -1;
}

void AnimatorController::visit(Visitor& v) {
    WW_FIELD(v, parameters);
    WW_FIELD(v, layers);
}

int AnimatorController::findParameter(const std::string& name) const {
    for (std::size_t i = 0; i < parameters.size(); ++i)
        if (parameters[i].name == name) return int(i);
    return -1;
}

// Relies on prepare having filled in nameHash, unlike the lookup by name.
int AnimatorController::findParameter(int hash) const {
    for (std::size_t i = 0; i < parameters.size(); ++i)
        if (parameters[i].nameHash == hash) return int(i);
    return -1;
}

// Works once per controller: names or transitions changed afterwards are not resolved again.
// Mistakes are logged, not thrown, so the rest of the controller still plays.
void AnimatorController::prepare() {
    if (prepared_) return;
    prepared_ = true;
    std::string file = (resourcePath.empty() ? name() : resourcePath) + ".json";
    // The message points into the JSON, for example
    // "/fields/layers/0/states/2/transitions/1/destination".
    auto bad = [&](const std::string& path, const std::string& what) { log::error(file + ": /fields" + path + ": " + what); };
    using T = AnimatorControllerParameterType;
    using M = AnimatorConditionMode;

    std::set<std::string> names;
    for (std::size_t i = 0; i < parameters.size(); ++i) {
        auto& p = parameters[i];
        p.nameHash = Animator::StringToHash(p.name);
        if (p.name.empty()) bad("/parameters/" + std::to_string(i) + "/name", "a parameter needs a name");
        else if (!names.insert(p.name).second) bad("/parameters/" + std::to_string(i) + "/name", "parameter '" + p.name + "' is declared twice");
    }

    auto resolve = [&](AnimatorControllerLayer& layer, AnimatorStateTransition& t, const std::string& at) {
        // Stays -1 until every check below has passed.
        t.destinationIndex = -1;
        int dest = -1;
        for (std::size_t s = 0; s < layer.states.size(); ++s)
            if (layer.states[s].name == t.destination) dest = int(s);
        bool ok = true;
        if (dest < 0) {
            bad(at + "/destination", "no state '" + t.destination + "' in layer '" + layer.name + "'");
            ok = false;
        }
        // With neither, the transition would fit at the first check and fire at once.
        if (t.conditions.empty() && !t.hasExitTime) {
            bad(at, "a transition needs conditions or an exit time");
            ok = false;
        }
        // Unlike the other mistakes this one is corrected, so the transition stays usable and
        // switches at once.
        if (t.duration < 0) {
            bad(at + "/duration", "a duration cannot be negative");
            t.duration = 0;
        }
        for (std::size_t c = 0; c < t.conditions.size(); ++c) {
            auto& cond = t.conditions[c];
            std::string cat = at + "/conditions/" + std::to_string(c);
            cond.parameterIndex = findParameter(cond.parameter);
            if (cond.parameterIndex < 0) {
                bad(cat + "/parameter", "no parameter '" + cond.parameter + "'");
                ok = false;
                // The type lookup below would otherwise index the list with -1. Going on to the
                // next condition reports all mistakes in one run.
                continue;
            }
            T type = parameters[cond.parameterIndex].type;
            bool flag = type == T::Bool || type == T::Trigger;
            // If and IfNot need a Bool or Trigger, the comparing modes an Int or Float; a mismatch
            // rules out the whole transition.
            bool fits = (cond.mode == M::If || cond.mode == M::IfNot) ? flag : !flag;
            if (!fits) {
                bad(cat + "/mode", "mode does not suit the type of parameter '" + cond.parameter + "'");
                ok = false;
            }
        }
        if (ok) t.destinationIndex = dest;
    };

    for (std::size_t l = 0; l < layers.size(); ++l) {
        auto& layer = layers[l];
        std::string lat = "/layers/" + std::to_string(l);
        std::set<std::string> stateNames;
        for (std::size_t s = 0; s < layer.states.size(); ++s) {
            auto& st = layer.states[s];
            st.shortNameHash = Animator::StringToHash(st.name);
            // State "Walk" in layer "Base" gets the hash of "Base.Walk", which tells equal state
            // names in different layers apart.
            st.fullPathHash = Animator::StringToHash(layer.name + "." + st.name);
            if (!stateNames.insert(st.name).second) bad(lat + "/states/" + std::to_string(s) + "/name", "state '" + st.name + "' is declared twice");
            if (AnimationClip* c = st.clip.get()) c->prepare();
        }
        if (layer.states.empty()) bad(lat + "/states", "a layer needs at least one state");
        // The first state is the fallback, both when no default is named and when the named one is
        // not found.
        layer.defaultStateIndex = 0;
        if (!layer.defaultState.empty()) {
            int found = -1;
            for (std::size_t s = 0; s < layer.states.size(); ++s)
                if (layer.states[s].name == layer.defaultState) found = int(s);
            if (found < 0) bad(lat + "/defaultState", "no state '" + layer.defaultState + "' in layer '" + layer.name + "'");
            else layer.defaultStateIndex = found;
        }
        for (std::size_t s = 0; s < layer.states.size(); ++s)
            for (std::size_t t = 0; t < layer.states[s].transitions.size(); ++t)
                resolve(layer, layer.states[s].transitions[t], lat + "/states/" + std::to_string(s) + "/transitions/" + std::to_string(t));
        for (std::size_t t = 0; t < layer.anyStateTransitions.size(); ++t)
            resolve(layer, layer.anyStateTransitions[t], lat + "/anyStateTransitions/" + std::to_string(t));
    }
}

}  // namespace engine
