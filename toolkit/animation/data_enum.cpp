/*
 * Sets an animator parameter, or switches an object on or off, from a small record. The record's
 * Play methods first run Init, which looks up the animator and the parameter's type, and end in
 * the static Play that does the work. Delayed kinds go through PlayAfter, which waits only for
 * trigger parameters and otherwise uses the delay as the value. AnimationTrigger picks one of
 * these ways by typeClass.
 */
#include "toolkit/animation/data_enum.h"

#include <cctype>
#include <cmath>

#include "engine/time.h"
#include "services/coroutine_holder.h"
#include "toolkit/controllers/random_range.h"

namespace Moonfern::Tools {

namespace {
std::string lower(std::string s) {
    // tolower is undefined for negative values other than EOF, which a plain char may hold, hence
    // the cast.
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}
}  // namespace

void DataEnum_Animation::visit(engine::Visitor& v) {
    DataEnum::visit(v);
    WW_FIELD(v, animator);
    WW_FIELD(v, forceEnabled);
}

void DataEnum_Animation::Init() {
    if (init) return;
    // Set before the lookups, so one that finds nothing is not repeated, and a later change of
    // item or trigger is not looked up while this stays true.
    init = true;
    if (engine::GameObject* go = item.get()) animator = go->getComponent<engine::Animator>();
    engine::Animator* an = animator.get();
    if (!an) return;
    const std::string wanted = lower(trigger);
    for (const engine::AnimatorControllerParameter& p : an->parameters()) {
        if (lower(p.name) != wanted) continue;
        trigger = p.name;
        type = p.type;
        return;
    }
}

void DataEnum_Animation::Play() {
    Init();
    // With 0 as the value, a float or int parameter is set to 0 and a bool to false.
    Play(item.get(), animator.get(), trigger, forceEnabled, type, 0);
}

int DataEnum_Animation::RoundHalfToEven(float value) {
    const float r = std::round(value);
    // Only exact halves return here: 2.5 / 2 = 1.25 rounds to 1 and gives 2, 3.5 / 2 = 1.75 rounds
    // to 2 and gives 4.
    if (std::fabs(value - std::trunc(value)) == 0.5f) return int(2 * std::round(value / 2));
    return int(r);
}

void DataEnum_Animation::Play(engine::GameObject* gm, engine::Animator* an, const std::string& trigger,
                              bool forceEnabled, ParameterType type, float value) {
    if (!gm) return;
    const std::string key = lower(trigger);
    if (key == "disable") {
        gm->setActive(false);
        return;
    }
    if (key == "enable") {
        gm->setActive(true);
        if (an) an->setEnabled(true);
        return;
    }
    if (forceEnabled) gm->setActive(true);
    // Checked after the forced activation, which still leaves the object inactive in the hierarchy
    // when a parent is off.
    if (!an || !gm->activeInHierarchy()) return;
    an->setEnabled(true);
    switch (type) {
        case ParameterType::Float: an->SetFloat(trigger, value); break;
        case ParameterType::Int: an->SetInteger(trigger, RoundHalfToEven(value)); break;
        case ParameterType::Bool: an->SetBool(trigger, value != 0); break;
        case ParameterType::Trigger: an->SetTrigger(trigger); break;
        default: break;
    }
}

engine::Routine DataEnum_Animation::Timer(float seconds, std::function<void()> then) {
    const double start = engine::Time::time;
    co_await engine::WaitWhile{[start, seconds] { return engine::Time::time - start < seconds; }};
    if (then) then();
}

void DataEnum_Animation::PlayAfter(float wait) {
    if (type != ParameterType::Trigger) {
        Play(item.get(), animator.get(), trigger, forceEnabled, type, wait);
        return;
    }
    // The record may be gone when the wait ends: the timer keeps what it needs.
    engine::Ref<engine::GameObject> gm = item;
    // Both references are resolved when the timer ends, and the static Play returns on a null
    // object.
    engine::Ref<engine::Animator> an = animator;
    std::string name = trigger;
    bool force = forceEnabled;
    ParameterType t = type;
    CoroutineHolder::HoldCoroutine(Timer(wait, [gm, an, name, force, t] { Play(gm.get(), an.get(), name, force, t, 0); }));
}

void DataEnum_Animation_Delayed::visit(engine::Visitor& v) {
    DataEnum_Animation::visit(v);
    WW_FIELD(v, delay);
}

void DataEnum_Animation_Delayed::Play() {
    Init();
    PlayAfter(delay);
}

void DataEnum_Animation_RandomDelayed::visit(engine::Visitor& v) {
    DataEnum_Animation_Delayed::visit(v);
    WW_FIELD(v, maxDelay);
}

void DataEnum_Animation_RandomDelayed::Play() {
    Init();
    PlayAfter(RandomRange(delay, maxDelay));
}

void AnimationTrigger::visit(engine::Visitor& v) {
    DataEnum_Animation_RandomDelayed::visit(v);
    WW_FIELD(v, typeClass);
}

void AnimationTrigger::Play() {
    switch (typeClass) {
        // The class names are needed: a plain Play() would call this override again without end.
        case TypeTrigger::Trigger: DataEnum_Animation::Play(); break;
        case TypeTrigger::Delayed: DataEnum_Animation_Delayed::Play(); break;
        case TypeTrigger::MinMax: DataEnum_Animation_RandomDelayed::Play(); break;
    }
}

void AnimationTrigger_Extensions::Play(std::vector<AnimationTrigger>& triggers) {
    for (AnimationTrigger& t : triggers) t.Play();
}

void AnimationTrigger_Extensions::Play(const std::vector<AnimationTrigger*>& triggers) {
    for (AnimationTrigger* t : triggers)
        if (t) t->Play();
}

}  // namespace Moonfern::Tools
