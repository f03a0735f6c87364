#pragma once
// Trigger records: set one animator parameter by name on an object, or switch the object on
// or off ("enable" / "disable"), at once or after a fixed or random delay.
#include <string>
#include <vector>

#include "engine/anim/animator.h"
#include "engine/gameobject.h"
#include "engine/reflect.h"
#include "engine/routine.h"

namespace Moonfern::Tools {

template <class T>
class DataEnum {
public:
    bool init = false;
    T item{};
    std::string trigger;
    int index = 0;

    virtual ~DataEnum() = default;

    virtual void visit(engine::Visitor& v) {
        WW_FIELD(v, item);
        WW_FIELD(v, trigger);
        WW_FIELD(v, index);
    }

    virtual const T& Item() const { return item; }
    virtual void Item(T value) { item = std::move(value); }
    virtual const std::string& Trigger() const { return trigger; }
    virtual void Trigger(std::string value) { trigger = std::move(value); }
    virtual int Index() const { return index; }
    virtual void Index(int value) { index = value; }
};

class DataEnum_Animation : public DataEnum<engine::Ref<engine::GameObject>> {
public:
    using ParameterType = engine::AnimatorControllerParameterType;

    engine::Ref<engine::Animator> animator;
    // Found by Init(); no type until then, and none when no parameter matches.
    ParameterType type = static_cast<ParameterType>(0);
    bool forceEnabled = true;

    void visit(engine::Visitor& v) override;

    // Once: takes the item's animator, and the parameter named like `trigger` ignoring case.
    void Init();
    virtual void Play();

    static void Play(engine::GameObject* gm, engine::Animator* an, const std::string& trigger, bool forceEnabled,
                     ParameterType type, float value);

    // Halves go to the even neighbour: 2.5 -> 2, 3.5 -> 4.
    static int RoundHalfToEven(float value);
    // Waits `seconds` of game time, testing each frame, then calls `then`.
    static engine::Routine Timer(float seconds, std::function<void()> then);

protected:
    // Plays a trigger after `wait` seconds on the routine holder; any other type at once
    // with `wait` as the value.
    void PlayAfter(float wait);
};

class DataEnum_Animation_Delayed : public DataEnum_Animation {
public:
    float delay = 0;
    void visit(engine::Visitor& v) override;
    void Play() override;
};

class DataEnum_Animation_RandomDelayed : public DataEnum_Animation_Delayed {
public:
    float maxDelay = 0;
    void visit(engine::Visitor& v) override;
    // A random value in [delay, maxDelay] as the wait or the value.
    void Play() override;
};

class AnimationTrigger : public DataEnum_Animation_RandomDelayed {
public:
    enum class TypeTrigger { Trigger = 0, Delayed = 1, MinMax = 2 };
    TypeTrigger typeClass = TypeTrigger::Trigger;
    void visit(engine::Visitor& v) override;
    void Play() override;
};

struct AnimationTrigger_Extensions {
    static void Play(std::vector<AnimationTrigger>& triggers);
    // Missing entries are skipped.
    static void Play(const std::vector<AnimationTrigger*>& triggers);
};

}  // namespace Moonfern::Tools

WW_ENUM(Moonfern::Tools::AnimationTrigger::TypeTrigger, {"Trigger", 0}, {"Delayed", 1}, {"MinMax", 2})
