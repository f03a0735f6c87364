/*
 * Plays the states of an animation controller on a game object and sends the events its clips
 * pass. Parameter and state calls first bind to the controller now set, which copies its parameter
 * list and starts a run record for each layer; after that they work on this shared runtime data.
 * Update moves the clocks, queues events, takes transitions, writes one combined pose to the
 * object and only then sends the queue. needsFrames looks at the same data, without changing it,
 * to tell whether another Update could matter.
 */
#include "engine/anim/animator.h"

#include <cmath>
#include <cstdint>
#include <set>

#include "engine/anim/anim_loop.h"
#include "engine/anim/pose.h"
#include "engine/log.h"

namespace engine {

WW_REGISTER(Animator, "Engine.Animator", Component)

namespace {
using PT = AnimatorControllerParameterType;
using CM = AnimatorConditionMode;
// A small step back from a start position, so that an event or exit time lying exactly on the
// start still falls inside the first range checked.
constexpr double kEps = 1e-6;

// One state playing in a layer: its running time in clip seconds and where the last
// event and exit-time checks stopped.
struct Slot {
    // Index into the layer's states. It stays -1 in a layer without states, which Update,
    // writePose and needsFrames skip.
    int state = -1;
    double time = 0;
    double eventsFrom = 0;
    double checkFrom = 0;  // normalised
};

// `next`, `duration`, `elapsed` and `base` mean something only while inTransition is set. They are
// left as they were when a blend ends, so test the flag first.
struct LayerRun {
    Slot current, next;
    bool inTransition = false;
    float duration = 0, elapsed = 0;
    anim::Pose base;  // object values when the transition began
};

// The parameter's type picks the field in use: f for Float, i for Int, b for Bool and Trigger,
// where true is a trigger that is set.
struct Value {
    float f = 0;
    int i = 0;
    bool b = false;
};

// Held until the pose is written, since a handler may change the very layers Update is walking
// through.
struct PendingEvent {
    std::string function;
    AnimationEventArg arg;
};
}  // namespace

// `params` and `values` run parallel, and conditions index them with positions resolved in the
// controller's own list, so the order must stay the controller's. `layers` matches the
// controller's layers by index. The four poses are scratch space, cleared before each use.
struct Animator::Runtime {
    bool bound = false;
    bool hadController = false;
    Ref<AnimatorController> ctrl;
    std::vector<AnimatorControllerParameter> params;
    std::vector<Value> values;
    std::vector<LayerRun> layers;
    anim::Binder binder;
    anim::Pose pose, a, b, keys;
    std::set<std::string> warned;
    std::vector<PendingEvent> events;
};

Animator::Animator() = default;
// onEnable hands the frame loop a raw pointer to this object, so it has to be taken back before
// the memory goes.
Animator::~Animator() { anim_loop::remove(this); }

// Made on first use. It is const, with rt_ mutable, so that getters can bind too.
Animator::Runtime& Animator::rt() const {
    if (!rt_) rt_ = std::make_unique<Runtime>();
    return *rt_;
}

// Only settings are visited; parameter values and playing positions live in Runtime and are not
// among the fields.
void Animator::visit(Visitor& v) {
    WW_FIELD(v, controller);
    WW_FIELD(v, speed);
    WW_FIELD(v, updateMode);
    WW_FIELD(v, keepAnimatorStateOnDisable);
}

// Bytes are taken as unsigned, so text beyond ASCII hashes alike whether char is signed or not.
// The result can be negative ("a" gives -468965076), so a negative hash is a valid id and no
// marker for none.
int Animator::StringToHash(const std::string& text) {
    std::uint32_t h = 2166136261u;
    for (unsigned char c : text) {
        h ^= c;
        h *= 16777619u;
    }
    return static_cast<int>(static_cast<std::int32_t>(h));
}

bool AnimatorStateInfo::IsName(const std::string& name) const {
    int h = Animator::StringToHash(name);
    return h == shortNameHash || h == fullPathHash;
}

namespace {

float lengthOf(const AnimatorState& s) { return s.clipLength(); }
// Passes played, whole loops included: 3 seconds into a 2 second clip gives 1.5.
double normalized(const AnimatorState& s, const Slot& slot) { return slot.time / lengthOf(s); }

// The start is given in passes, not seconds: 0.5 in a 2 second clip sets the time to 1. Both check
// marks begin just before it.
void enter(const AnimatorState& s, int index, Slot& slot, double normalizedStart) {
    slot.state = index;
    slot.time = normalizedStart * lengthOf(s);
    slot.eventsFrom = slot.time - kEps;
    slot.checkFrom = normalizedStart - kEps;
}

AnimatorController* ctrlOf(const Animator::Runtime& r) { return r.ctrl.get(); }

std::string ownerName(const Animator& a) { return a.gameObject() ? a.gameObject()->path() : a.name(); }

// The set of keys is not emptied by a rebind, so each key is logged once in the life of the
// Animator, even after another controller is set.
void warnOnce(const Animator& a, Animator::Runtime& r, const std::string& key, const std::string& text) {
    if (r.warned.insert(key).second) log::warning("Animator on '" + ownerName(a) + "': " + text);
}

// Rebuilds all running state from `params` and the controller. A blend in progress is dropped with
// the old layer records.
void resetStates(Animator::Runtime& r) {
    AnimatorController* c = ctrlOf(r);
    r.values.assign(r.params.size(), {});
    for (std::size_t i = 0; i < r.params.size(); ++i) {
        auto& p = r.params[i];
        r.values[i] = {p.defaultFloat, p.defaultInt, p.defaultBool};
        // A trigger starts unset, whatever default it carries.
        if (p.type == PT::Trigger) r.values[i].b = false;
    }
    r.layers.assign(c ? c->layers.size() : 0, {});
    for (std::size_t l = 0; l < r.layers.size(); ++l) {
        auto& layer = c->layers[l];
        if (layer.states.empty()) continue;
        int d = std::clamp(layer.defaultStateIndex, 0, int(layer.states.size()) - 1);
        enter(layer.states[d], d, r.layers[l].current, 0);
    }
    // Forgets the objects found earlier, so that the next pose looks them up again.
    r.binder.clear();
}

bool conditionHolds(const AnimatorCondition& c, const AnimatorControllerParameter& p, const Value& v) {
    // Greater and Less compare an Int as a float with the threshold, while Equals and NotEqual
    // round the threshold first: with 2.6, an Int of 3 is both greater and equal.
    float x = p.type == PT::Int ? float(v.i) : v.f;
    switch (c.mode) {
        case CM::If: return v.b;
        case CM::IfNot: return !v.b;
        case CM::Greater: return x > c.threshold;
        case CM::Less: return x < c.threshold;
        case CM::Equals: return p.type == PT::Int ? v.i == int(std::lround(c.threshold)) : x == c.threshold;
        case CM::NotEqual: return p.type == PT::Int ? v.i != int(std::lround(c.threshold)) : x != c.threshold;
    }
    return false;
}

bool exitReached(const AnimatorState& s, const Slot& slot, float exitTime) {
    double now = normalized(s, slot);
    // Here the test stays true once the point is passed, so a transition whose conditions come
    // true later can still fire.
    if (!s.loops() || exitTime >= 1) return now >= exitTime;
    // A looping state passes its exit point once per loop.
    double k = std::max(0.0, std::floor(slot.checkFrom - exitTime) + 1);
    // k picks the first exit point after checkFrom. With exitTime 0.75, checkFrom 1.7 and now 1.8,
    // k is 1 and 1.75 lies in the range, so it is reached. With checkFrom 1.8 and now 1.9, k is 2
    // and 2.75 is still ahead. Conditions that fail in the frame of the crossing therefore wait
    // for the next loop.
    return exitTime + k > slot.checkFrom && exitTime + k <= now;
}

}  // namespace

// Binds to the controller now set, when it changed since the last call.
static void bind(const Animator& a, Animator::Runtime& r) {
    AnimatorController* c = a.controller.get();
    // Should both references come to read null, the pointers compare equal, and only hadController
    // tells that the lists still belong to a controller that was there.
    if (r.bound && r.ctrl.get() == c && (c != nullptr) == r.hadController) return;
    r.bound = true;
    r.hadController = c != nullptr;
    r.ctrl = Ref<AnimatorController>(c);
    r.params.clear();
    if (c) {
        // prepare fills in the name hashes, so it has to run before the parameters are copied;
        // lookups by id compare the hashes in the copy.
        c->prepare();
        r.params = c->parameters;
    }
    resetStates(r);
}

const std::vector<AnimatorControllerParameter>& Animator::parameters() const {
    bind(*this, rt());
    return rt().params;
}

// --- parameters ---

namespace {
int findParam(const Animator::Runtime& r, const std::string& name) {
    for (std::size_t i = 0; i < r.params.size(); ++i)
        if (r.params[i].name == name) return int(i);
    return -1;
}
int findParam(const Animator::Runtime& r, int hash) {
    for (std::size_t i = 0; i < r.params.size(); ++i)
        if (r.params[i].nameHash == hash) return int(i);
    return -1;
}
const char* typeName(PT t) {
    switch (t) {
        case PT::Float: return "Float";
        case PT::Int: return "Int";
        case PT::Bool: return "Bool";
        case PT::Trigger: return "Trigger";
    }
    return "?";
}

// The parameter's slot when it exists and has one of the types, else null (warned once).
template <class Key>
Value* slotFor(const Animator& a, Animator::Runtime& r, const Key& key, std::initializer_list<PT> types) {
    // Binding first lets a caller set parameters before the first Update. The pointer returned
    // leads into `values`, which resetStates reassigns, so use it at once and do not keep it.
    bind(a, r);
    std::string label;
    if constexpr (std::is_same_v<Key, int>) label = "#" + std::to_string(key);
    else label = key;
    if (!ctrlOf(r)) {
        warnOnce(a, r, "no controller", "no controller to set or read '" + label + "' on");
        return nullptr;
    }
    int i = findParam(r, key);
    if (i < 0) {
        warnOnce(a, r, "param " + label, "no parameter '" + label + "'");
        return nullptr;
    }
    for (PT t : types)
        if (r.params[i].type == t) return &r.values[i];
    warnOnce(a, r, "type " + label, "parameter '" + r.params[i].name + "' is of type " + typeName(r.params[i].type));
    return nullptr;
}
}  // namespace

void Animator::SetFloat(const std::string& n, float v) { if (auto* s = slotFor(*this, rt(), n, {PT::Float})) s->f = v; }
void Animator::SetFloat(int id, float v) { if (auto* s = slotFor(*this, rt(), id, {PT::Float})) s->f = v; }
void Animator::SetInteger(const std::string& n, int v) { if (auto* s = slotFor(*this, rt(), n, {PT::Int})) s->i = v; }
void Animator::SetInteger(int id, int v) { if (auto* s = slotFor(*this, rt(), id, {PT::Int})) s->i = v; }
void Animator::SetBool(const std::string& n, bool v) { if (auto* s = slotFor(*this, rt(), n, {PT::Bool})) s->b = v; }
void Animator::SetBool(int id, bool v) { if (auto* s = slotFor(*this, rt(), id, {PT::Bool})) s->b = v; }
void Animator::SetTrigger(const std::string& n) { if (auto* s = slotFor(*this, rt(), n, {PT::Trigger})) s->b = true; }
void Animator::SetTrigger(int id) { if (auto* s = slotFor(*this, rt(), id, {PT::Trigger})) s->b = true; }
void Animator::ResetTrigger(const std::string& n) { if (auto* s = slotFor(*this, rt(), n, {PT::Trigger})) s->b = false; }
void Animator::ResetTrigger(int id) { if (auto* s = slotFor(*this, rt(), id, {PT::Trigger})) s->b = false; }
float Animator::GetFloat(const std::string& n) const { auto* s = slotFor(*this, rt(), n, {PT::Float}); return s ? s->f : 0.f; }
float Animator::GetFloat(int id) const { auto* s = slotFor(*this, rt(), id, {PT::Float}); return s ? s->f : 0.f; }
int Animator::GetInteger(const std::string& n) const { auto* s = slotFor(*this, rt(), n, {PT::Int}); return s ? s->i : 0; }
int Animator::GetInteger(int id) const { auto* s = slotFor(*this, rt(), id, {PT::Int}); return s ? s->i : 0; }
// A trigger is accepted here although SetBool refuses it, so a caller can see whether it is still
// waiting for a transition to use it up.
bool Animator::GetBool(const std::string& n) const { auto* s = slotFor(*this, rt(), n, {PT::Bool, PT::Trigger}); return s && s->b; }
bool Animator::GetBool(int id) const { auto* s = slotFor(*this, rt(), id, {PT::Bool, PT::Trigger}); return s && s->b; }

// --- states ---

int Animator::layerCount() const {
    bind(*this, rt());
    AnimatorController* c = ctrlOf(rt());
    return c ? int(c->layers.size()) : 0;
}

// layerCount binds, so the controller is current and not null once the index has passed the check.
std::string Animator::GetLayerName(int layer) const {
    if (layer < 0 || layer >= layerCount()) return {};
    return ctrlOf(rt())->layers[layer].name;
}

int Animator::GetLayerIndex(const std::string& n) const {
    int count = layerCount();
    for (int l = 0; l < count; ++l)
        if (ctrlOf(rt())->layers[l].name == n) return l;
    return -1;
}

bool Animator::isInitialized() const {
    int count = layerCount();
    for (int l = 0; l < count; ++l)
        if (!ctrlOf(rt())->layers[l].states.empty()) return true;
    return false;
}

namespace {
AnimatorStateInfo infoOf(const Animator& a, const AnimatorState& s, const Slot& slot) {
    AnimatorStateInfo i;
    i.shortNameHash = s.shortNameHash;
    i.fullPathHash = s.fullPathHash;
    float pace = std::fabs(s.speed * a.speed);
    // Both speeds count, without their sign: a 3 second clip at state speed 2 and Animator speed
    // 1.5 has length 1. At pace 0 the plain clip length is given, which avoids a division by zero.
    i.length = pace > 0 ? lengthOf(s) / pace : lengthOf(s);
    i.normalizedTime = float(normalized(s, slot));
    i.speed = s.speed;
    i.loop = s.loops();
    return i;
}

// The layer's run data when the layer exists and has states.
LayerRun* runOf(const Animator& a, Animator::Runtime& r, int layer, const AnimatorControllerLayer** out = nullptr) {
    bind(a, r);
    AnimatorController* c = ctrlOf(r);
    // A layer without states counts as missing, because its slot holds -1 and callers index
    // `states` with it right away.
    if (!c || layer < 0 || layer >= int(c->layers.size()) || c->layers[layer].states.empty()) return nullptr;
    if (out) *out = &c->layers[layer];
    return &r.layers[layer];
}

// Finds the layer and state for Play and CrossFade; false (warned once) when there is none.
bool findTarget(const Animator& a, Animator::Runtime& r, int hash, int& layer, int& state) {
    bind(a, r);
    AnimatorController* c = ctrlOf(r);
    if (c) {
        // A negative layer searches them all in order. A layer past the end makes `from` greater
        // than `to`, so the loop does not run and the warning follows. `layer` changes only on
        // success, so the message shows what was asked for.
        int from = layer < 0 ? 0 : layer, to = layer < 0 ? int(c->layers.size()) - 1 : std::min(layer, int(c->layers.size()) - 1);
        for (int l = from; l <= to; ++l) {
            int s = c->layers[l].findState(hash);
            if (s >= 0) {
                layer = l;
                state = s;
                return true;
            }
        }
    }
    warnOnce(a, r, "state " + std::to_string(hash) + "/" + std::to_string(layer),
             "no state with hash " + std::to_string(hash) + (layer >= 0 ? " in layer " + std::to_string(layer) : std::string()));
    return false;
}
}  // namespace

AnimatorStateInfo Animator::GetCurrentAnimatorStateInfo(int layer) const {
    const AnimatorControllerLayer* L = nullptr;
    LayerRun* run = runOf(*this, rt(), layer, &L);
    if (!run) return {};
    return infoOf(*this, L->states[run->current.state], run->current);
}

AnimatorStateInfo Animator::GetNextAnimatorStateInfo(int layer) const {
    const AnimatorControllerLayer* L = nullptr;
    LayerRun* run = runOf(*this, rt(), layer, &L);
    if (!run || !run->inTransition) return {};
    return infoOf(*this, L->states[run->next.state], run->next);
}

bool Animator::IsInTransition(int layer) const {
    LayerRun* run = runOf(*this, rt(), layer);
    return run && run->inTransition;
}

AnimatorTransitionInfo Animator::GetAnimatorTransitionInfo(int layer) const {
    LayerRun* run = runOf(*this, rt(), layer);
    if (!run || !run->inTransition) return {};
    return {run->duration, run->duration > 0 ? std::min(1.f, run->elapsed / run->duration) : 1.f};
}

bool Animator::HasState(int layer, int stateID) const {
    const AnimatorControllerLayer* L = nullptr;
    if (!runOf(*this, rt(), layer, &L)) return false;
    return L->findState(stateID) >= 0;
}

void Animator::Play(const std::string& stateName, int layer, float normalizedTime) { Play(StringToHash(stateName), layer, normalizedTime); }

void Animator::Play(int hash, int layer, float normalizedTime) {
    Runtime& r = rt();
    int state = -1;
    if (!findTarget(*this, r, hash, layer, state)) return;
    auto& L = ctrlOf(r)->layers[layer];
    LayerRun& run = r.layers[layer];
    bool keep = std::isinf(normalizedTime) && normalizedTime < 0;
    if (keep && run.current.state == state) {
        // Same state, same time.
    } else if (keep && run.inTransition && run.next.state == state) {
        // The incoming state becomes current with its clock and both check marks, so events
        // already collected from it are not collected again.
        run.current = run.next;
    } else {
        // Any start that is not finite, NaN included, begins at 0.
        enter(L.states[state], state, run.current, keep || !std::isfinite(normalizedTime) ? 0.0 : normalizedTime);
    }
    // This holds for the untouched case above too: Play on the current state ends a blend away
    // from it.
    run.inTransition = false;
}

void Animator::CrossFade(const std::string& stateName, float d, int layer, float normalizedTime) {
    CrossFade(StringToHash(stateName), d, layer, normalizedTime);
}

namespace {
// Serves both CrossFade and the transitions that fire by themselves. A blend already running is
// replaced: `next` is overwritten, and the outgoing state stays `current`.
void beginTransition(Animator& a, Animator::Runtime& r, int layer, int state, float duration, double start) {
    auto& L = ctrlOf(r)->layers[layer];
    LayerRun& run = r.layers[layer];
    if (duration <= 0) {
        enter(L.states[state], state, run.current, start);
        run.inTransition = false;
        return;
    }
    enter(L.states[state], state, run.next, start);
    run.inTransition = true;
    run.duration = duration;
    run.elapsed = 0;
    // Values the coming state animates but the current one does not blend from where they are.
    run.base.clear();
    // The sample of the coming clip tells which values to read from the object. Without a clip it
    // stays empty.
    r.keys.clear();
    if (AnimationClip* c = L.states[state].clip.get()) anim::sampleClip(*c, 0, r.keys);
    if (a.gameObject()) anim::read(*a.gameObject(), r.binder, r.keys, run.base);
}
}  // namespace

void Animator::CrossFade(int hash, float d, int layer, float normalizedTime) {
    Runtime& r = rt();
    int state = -1;
    if (!findTarget(*this, r, hash, layer, state)) return;
    // kKeepTime is not finite, so here it starts the state from 0 even when that state is already
    // playing.
    double start = std::isfinite(normalizedTime) ? normalizedTime : 0.0;
    beginTransition(*this, r, layer, state, d, start);
}

// --- stepping ---

namespace {
// Queues the events between the last mark and the slot's time, then moves the mark, so a second
// call without a step in between adds nothing.
void collect(Animator& a, Animator::Runtime& r, const AnimatorState& s, Slot& slot) {
    AnimationClip* clip = s.clip.get();
    if (clip && slot.time != slot.eventsFrom) {
        std::vector<const AnimationClipEvent*> found;
        anim::collectEvents(*clip, slot.eventsFrom, slot.time, s.loops(), found);
        for (auto* e : found) {
            AnimationEventArg arg;
            if (e->argumentFor(&a, {}, arg)) r.events.push_back({e->function, arg});
        }
    }
    slot.eventsFrom = slot.time;
}

bool transitionFits(Animator::Runtime& r, const AnimatorState& s, const Slot& slot, const AnimatorStateTransition& t) {
    // -1 marks a transition that AnimatorController::prepare rejected.
    if (t.destinationIndex < 0) return false;
    // The exit time is measured on the current state, for any-state transitions as well.
    if (t.hasExitTime && !exitReached(s, slot, t.exitTime)) return false;
    for (auto& c : t.conditions) {
        if (c.parameterIndex < 0 || c.parameterIndex >= int(r.params.size())) return false;
        if (!conditionHolds(c, r.params[c.parameterIndex], r.values[c.parameterIndex])) return false;
    }
    return true;
}

// Takes the first transition whose conditions hold, any-state ones first; true when one was taken.
bool takeTransition(Animator& a, Animator::Runtime& r, int layer) {
    auto& L = ctrlOf(r)->layers[layer];
    LayerRun& run = r.layers[layer];
    const AnimatorState& s = L.states[run.current.state];
    const AnimatorStateTransition* chosen = nullptr;
    for (auto& t : L.anyStateTransitions) {
        // Without this, an any-state transition whose conditions stay true would restart its own
        // destination over and over.
        if (!t.canTransitionToSelf && t.destinationIndex == run.current.state) continue;
        if (transitionFits(r, s, run.current, t)) { chosen = &t; break; }
    }
    if (!chosen)
        for (auto& t : s.transitions)
            if (transitionFits(r, s, run.current, t)) { chosen = &t; break; }
    if (!chosen) return false;
    // Only the triggers of the chosen transition are used up, and one tested with IfNot is left
    // alone. The layers share the values, so a later layer no longer sees a used trigger in this
    // Update.
    for (auto& c : chosen->conditions)
        if (r.params[c.parameterIndex].type == PT::Trigger && c.mode == CM::If) r.values[c.parameterIndex].b = false;
    beginTransition(a, r, layer, chosen->destinationIndex, chosen->duration, chosen->offset);
    return true;
}
// Samples every layer, blends transitions, and writes the values; a later layer overrides
// what an earlier one wrote.
void writePose(Animator::Runtime& r, const AnimatorController& c, GameObject& go) {
    r.pose.clear();
    for (std::size_t l = 0; l < r.layers.size() && l < c.layers.size(); ++l) {
        auto& L = c.layers[l];
        LayerRun& run = r.layers[l];
        if (L.states.empty() || run.current.state < 0) continue;
        r.a.clear();
        const AnimatorState& cur = L.states[run.current.state];
        if (AnimationClip* clip = cur.clip.get()) anim::sampleClip(*clip, anim::clipTime(run.current.time, clip->duration(), cur.loops()), r.a);
        if (run.inTransition) {
            r.b.clear();
            const AnimatorState& nx = L.states[run.next.state];
            if (AnimationClip* clip = nx.clip.get()) anim::sampleClip(*clip, anim::clipTime(run.next.time, clip->duration(), nx.loops()), r.b);
            // The result lands in r.a, which is merged below. With 0.2 of a 0.5 second blend
            // elapsed, the weight is 0.4.
            anim::blend(r.a, r.b, run.base, run.duration > 0 ? clamp01(run.elapsed / run.duration) : 1.f);
        }
        for (auto& v : r.a.values) r.pose.set(v);
    }
    // Written once after the last layer, so the object does not pass through values that a later
    // layer replaces.
    anim::apply(go, r.binder, r.pose);
}
}  // namespace

void Animator::Update(float dt) {
    Runtime& r = rt();
    bind(*this, r);
    AnimatorController* c = ctrlOf(r);
    GameObject* go = gameObject();
    // Written as a negated comparison so that NaN is refused along with negative steps. A step of
    // 0 goes on: it can still take a transition, and it writes the pose.
    if (!c || !go || !(dt >= 0)) return;
    double d = double(dt) * speed;
    r.events.clear();
    // The run data is sized at the last reset, while the controller's list may have changed since,
    // so both sizes bound the loop.
    for (std::size_t l = 0; l < r.layers.size() && l < c->layers.size(); ++l) {
        auto& L = c->layers[l];
        LayerRun& run = r.layers[l];
        if (L.states.empty() || run.current.state < 0) continue;
        run.current.time += d * L.states[run.current.state].speed;
        collect(*this, r, L.states[run.current.state], run.current);
        if (run.inTransition) {
            run.next.time += d * L.states[run.next.state].speed;
            collect(*this, r, L.states[run.next.state], run.next);
            // The blend advances by the size of the step without its sign and without the states'
            // own speeds, so it also finishes when playing backwards. An Animator speed of 0 holds
            // it.
            run.elapsed += float(std::fabs(d));
            if (run.elapsed >= run.duration) {
                // The incoming slot is taken over whole, so its clock and marks go on without a
                // jump. With the flag off, a further transition may follow in this same Update.
                run.current = run.next;
                run.inTransition = false;
            }
        }
        bool entered = false;
        // Transitions are looked at only outside a blend, so parameters do not interrupt one, and
        // each layer takes at most one per Update.
        if (!run.inTransition) {
            entered = takeTransition(*this, r, int(l));
            if (entered) {
                // Events at the very start of the state that was entered.
                Slot& s = run.inTransition ? run.next : run.current;
                collect(*this, r, L.states[s.state], s);
            }
        }
        // A slot just entered keeps the checkFrom that `enter` gave it, so an exit time at its
        // very start is still seen in the next check. Slots that merely ran are marked as checked
        // up to now, including the incoming one of a blend. A looping state that passes an exit
        // point below 1 before the blend's last frame thus waits for its next loop.
        if (!entered) {
            run.current.checkFrom = normalized(L.states[run.current.state], run.current);
            if (run.inTransition) run.next.checkFrom = normalized(L.states[run.next.state], run.next);
        } else if (run.inTransition) {
            run.current.checkFrom = normalized(L.states[run.current.state], run.current);
        }
    }

    auto token = go->token();
    writePose(r, *c, *go);

    // Moved out first, because a handler may call back into this Animator and Update clears
    // r.events.
    auto events = std::move(r.events);
    r.events.clear();
    auto self = this->token();
    for (auto& e : events) {
        // A handler may destroy this Animator or its object. The tokens are asked before each
        // send, and the remaining events are dropped once either is gone.
        if (!self->object || !token->object) break;
        animation_events::send(*go, e.function, e.arg);
    }
}

bool Animator::needsFrames() const {
    // When the controller now set is not bound yet, a frame is needed to bind it, provided there
    // is one.
    if (!rt_ || !rt_->bound || rt_->ctrl.get() != controller.get()) return controller.get() != nullptr;
    const Runtime& r = *rt_;
    const AnimatorController* c = ctrlOf(r);
    if (!c || !gameObject()) return false;
    for (std::size_t l = 0; l < r.layers.size() && l < c->layers.size(); ++l) {
        auto& L = c->layers[l];
        const LayerRun& run = r.layers[l];
        if (L.states.empty() || run.current.state < 0) continue;
        if (run.inTransition) return true;
        const AnimatorState& s = L.states[run.current.state];
        const double dir = double(speed) * s.speed;
        if (const AnimationClip* clip = s.clip.get(); clip && dir != 0) {
            // A still loop (an idle pose) only writes what it wrote already.
            if (s.loops()) {
                if (!clip->isStill()) return true;
            } else {
                const double len = clip->duration();
                // A state that does not loop matters until it has passed the end it moves towards:
                // forwards in a 2 second clip, time 1.9 asks for frames and 2.1 does not.
                if ((dir > 0 && run.current.time < len) || (dir < 0 && run.current.time > 0)) return true;
            }
        }
        // Parameters change only in a frame that runs anyway; what fires by itself needs frames.
        auto fires = [&](const AnimatorStateTransition& t) {
            if (t.destinationIndex < 0) return false;
            for (auto& k : t.conditions)
                if (k.parameterIndex < 0 || k.parameterIndex >= int(r.params.size()) ||
                    !conditionHolds(k, r.params[k.parameterIndex], r.values[k.parameterIndex]))
                    return false;
            // While the clock moves, the exit time may yet come, so frames are asked for. With the
            // clock standing still, only a point already reached counts.
            return !t.hasExitTime || dir != 0 || exitReached(s, run.current, t.exitTime);
        };
        for (auto& t : L.anyStateTransitions)
            if ((t.canTransitionToSelf || t.destinationIndex != run.current.state) && fires(t)) return true;
        for (auto& t : s.transitions)
            if (fires(t)) return true;
    }
    return false;
}

void Animator::Rebind() {
    Runtime& r = rt();
    bind(*this, r);
    // bind resets only when the controller changed, so the reset is done here in any case.
    resetStates(r);
    // The first frame, without stepping or events.
    if (AnimatorController* c = ctrlOf(r); c && gameObject()) writePose(r, *c, *gameObject());
}

void Animator::onEnable() {
    // With an unchanged controller this resets nothing, so parameters set while the component was
    // off are still there.
    bind(*this, rt());
    anim_loop::add(this);
}

// Starting over is done here rather than at enable, so that a component enabled before this
// one in the same pass may already play a state.
void Animator::onDisable() {
    anim_loop::remove(this);
    Runtime& r = rt();
    // Before the first bind there is nothing to reset; binding itself starts from the defaults.
    if (r.bound && !keepAnimatorStateOnDisable) resetStates(r);
}

}  // namespace engine
