/*
 * Shows, hides or triggers objects at set times, counted in fixed steps since the component was
 * enabled. Both base kinds keep a list of entries and a clock, start; Step advances the clock and
 * FireDue removes and runs what is due. The two act-ending kinds take an empty list as the sign to
 * move GameScenes to its next state.
 */
#include "story/timed_activation.h"

#include <utility>

#include "engine/anim/animator.h"
#include "engine/log.h"
#include "engine/time.h"
#include "engine/world.h"
#include "shell/game_scenes.h"

using namespace engine;

WW_REGISTER(TimedActivation, "TimedActivation", engine::Component)
WW_REGISTER(Cinematique, "Cinematique", engine::Component)
WW_REGISTER(CinematiqueAct, "CinematiqueAct", Cinematique)
WW_REGISTER(TimedActivationAct, "TimedActivationAct", TimedActivation)

namespace {
// Fires and removes, in list order, every entry whose time has come; entries whose object is
// gone go without effect. Indexes, not iterators: showing an object runs its hooks, which
// may add entries.
template <class Entry, class Fire>
void FireDue(std::vector<Entry>& list, float now, Fire fire) {
    for (std::size_t i = 0; i < list.size();) {
        if (list[i].timer > now) {
            ++i;
            continue;
        }
        // Copied and erased before firing, since a hook that adds entries may move the list's
        // storage. The index stays, because the next entry has slid into this place. An added
        // entry that is already due fires in the same pass.
        const Entry d = list[i];
        list.erase(list.begin() + std::ptrdiff_t(i));
        if (GameObject* go = d.obj.get()) fire(d, go);
    }
}
}  // namespace

GameScenes* FindGameScenes(GameObject* from) {
    // The nearest GameScenes above the object wins; the search of the whole world is the fallback,
    // also for a null object.
    if (from)
        if (auto* g = from->getComponentInParent<GameScenes>()) return g;
    return world::findObjectOfType<GameScenes>(true);
}

// ---------------------------------------------------------------- TimedActivation

void TimedActivation::Delay::visit(Visitor& v) {
    WW_FIELD(v, obj);
    WW_FIELD(v, trigger);
    WW_FIELD(v, index);
    WW_FIELD(v, timer);
}

void TimedActivation::visit(Visitor& v) {
    WW_FIELD(v, objects);
    WW_FIELD(v, start);
}

// Restarts the clock only: entries that have already fired stay removed.
void TimedActivation::onEnable() { start = 0; }

void TimedActivation::fixedUpdate() { Step(); }

void TimedActivation::Step() {
    // The clock stands still while the list is empty.
    if (objects.empty()) return;
    start += Time::fixedDeltaTime;
    FireDue(objects, start, [](const Delay& d, GameObject* go) {
        // "Disable" hides the object. Anything else shows it, and a text other than "Enable" is
        // then passed to its Animator, if it has one, once the object is active.
        if (d.trigger == "Disable") {
            go->setActive(false);
            return;
        }
        go->setActive(true);
        if (!d.trigger.empty() && d.trigger != "Enable")
            if (auto* a = go->getComponent<Animator>()) a->SetTrigger(d.trigger);
    });
}

// ---------------------------------------------------------------- Cinematique

void Cinematique::Delay::visit(Visitor& v) {
    WW_FIELD(v, obj);
    WW_FIELD(v, trigger);
    WW_FIELD(v, index);
    WW_FIELD(v, timer);
    WW_FIELD(v, enable);
}

void Cinematique::visit(Visitor& v) {
    WW_FIELD(v, objects);
    WW_FIELD(v, start);
}

void Cinematique::onEnable() { start = 0; }

void Cinematique::fixedUpdate() { Step(); }

void Cinematique::AddAnimation(GameObject* obj, const std::string& trigger, float delay, bool enable) {
    // A component that is not running restarts its clock at 0 when it is enabled.
    const float at = isActiveAndEnabled() ? start + delay : delay;
    objects.push_back({obj, trigger, 0, at, enable});
}

void Cinematique::Step() {
    if (objects.empty()) return;
    start += Time::fixedDeltaTime;
    FireDue(objects, start, [](const Delay& d, GameObject* go) {
        // An entry that hides its object ignores the trigger.
        go->setActive(d.enable);
        if (d.enable && !d.trigger.empty())
            if (auto* a = go->getComponent<Animator>()) a->SetTrigger(d.trigger);
    });
}

// ---------------------------------------------------------------- act-ending kinds

void CinematiqueAct::fixedUpdate() {
    // The test comes before the step: the act ends one step after its last entry fired.
    if (objects.empty()) {
        if (auto* g = FindGameScenes(gameObject())) g->NextState();
        else if (!std::exchange(_missingLogged, true)) log::error("CinematiqueAct on " + gameObject()->path() + ": no GameScenes to end the act");
    }
    Step();
}

void TimedActivationAct::visit(Visitor& v) {
    TimedActivation::visit(v);
    WW_FIELD(v, gm);
}

void TimedActivationAct::awake() {
    // A reference set by the content is kept; the search only fills an empty one.
    if (!gm) gm = FindGameScenes(gameObject());
}

void TimedActivationAct::fixedUpdate() {
    if (objects.empty()) {
        // Searched again because no GameScenes may have been found in awake.
        if (!gm) gm = FindGameScenes(gameObject());
        if (gm) gm->NextState();
        else if (!std::exchange(_missingLogged, true)) log::error("TimedActivationAct on " + gameObject()->path() + ": no GameScenes to end the act");
    }
    Step();
}
