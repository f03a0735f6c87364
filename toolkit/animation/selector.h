#pragma once
// The trigger record carried by interactive objects: firing it makes a controller play,
// pause, resume or abort the entries it names, at once, after a fixed or random delay, or
// only by chance. What is played depends only on the controller the content put in it.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/reflect.h"
#include "services/coroutine_holder.h"
#include "toolkit/controllers/controller.h"

namespace Moonfern::Tools {

class Selector {
public:
    using ControllerBase = ::Moonfern::Tools::Controller<>;

    enum class PlayType { Play = 0, Pause = 1, Resume = 2, Abort = 3 };
    enum class Conditions { Default = 0, Timed = 1, RangeTimed = 2, Percentage = 3 };

    struct SelectionPlayType {
        std::string selectedValue;  // a container id of the controller
        PlayType playType = PlayType::Play;
        void visit(engine::Visitor& v);
    };

    struct TimerObject {
        float lifetime = 0;
        std::function<void()> toDo;
        std::uint64_t serial = 0;  // tells entries apart while the list changes under a walk
        long long since = 0;       // the frame it was set in
    };

    Conditions typeCondition = Conditions::Default;
    // Timed: the delay; RangeTimed: the lower bound; Percentage: the chance in 0..1.
    float min = 0;
    float max = 0;
    engine::Ref<ControllerBase> controller;
    bool useGlobal = false;
    std::vector<SelectionPlayType> selectedValues;

    void visit(engine::Visitor& v);

    ControllerBase* Controller() const { return controller.get(); }

    // Each entry with its own play type, after the delay `typeCondition` gives.
    void Fire();
    // Every entry with `forced`, at once; `typeCondition` only gates (Percentage may block).
    void Fire(PlayType forced);
    void Pause();
    void Resume();
    // Drops the pending delays, then aborts every entry.
    void Abort();
    // The longest remaining delay, 0 when none is pending.
    float GetDelay() const;
    // 0 without a controller, -1 when an entry is endless, else the longest entry.
    float GetLifetime() const;

    // Pending delayed actions. Copies of a record share them, as one record reached twice.
    const std::vector<TimerObject>& delayed() const { return state_->delayed; }
    bool running() const { return state_->running; }
    bool paused() const { return state_->paused; }

    // The interaction registry's answer for `useGlobal`: the controllers registered under the
    // name of the given one. Until that registry exists nothing is registered, so a global
    // selector fires nothing.
    using GlobalLookup = std::function<std::vector<ControllerBase*>(ControllerBase& controller)>;
    static GlobalLookup& GlobalControllers();

private:
    struct Pending {
        std::vector<TimerObject> delayed;
        bool running = false;
        bool paused = false;
        std::uint64_t nextSerial = 0;
        long long lastTickFrame = -1;
        CoroutineHolder::Poolable::Weak timer;
    };

    std::vector<ControllerBase*> Targets(ControllerBase& c) const;
    void FireEntry(ControllerBase* target, PlayType type, const std::string& id, float delay);
    static void Apply(ControllerBase* target, PlayType type, const std::string& id);
    static void StartTimer(const std::shared_ptr<Pending>& st);
    static bool Tick(const std::shared_ptr<Pending>& st);
    static engine::FrameNeed NextNeed(const std::shared_ptr<Pending>& st);

    std::shared_ptr<Pending> state_ = std::make_shared<Pending>();
};

}  // namespace Moonfern::Tools

WW_ENUM(Moonfern::Tools::Selector::PlayType, {"Play", 0}, {"Pause", 1}, {"Resume", 2}, {"Abort", 3})
WW_ENUM(Moonfern::Tools::Selector::Conditions, {"Default", 0}, {"Timed", 1}, {"RangeTimed", 2}, {"Percentage", 3})
