#pragma once
// An event set in content: a list of game actions to run when it is raised, plus listeners
// that code adds. In content: {"calls": [{"action": "PlaySound", "source": "Radio",
// "clips": ["sounds/one"]}, {"action": "Timer", "time": 2, "then": [...]}]}.
#include <functional>
#include <string>
#include <vector>

#include "engine/anim/animator.h"
#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_source.h"
#include "engine/content_call.h"
#include "engine/gameobject.h"
#include "engine/reflect.h"
#include "toolkit/animation/data_enum.h"
#include "toolkit/controllers/player.h"

namespace Moonfern::Tools {

class ContentEvent {
public:
    struct Call {
        enum class Action {
            PlayAnimations = 0,            // `target` switched on, its animator's `trigger` set
            PlaySound = 1,                 // `clips` on `source`, one at random with `random`
            PlayAnimatorTrigger = 2,       // `animator`'s object switched on, `trigger` set
            PlayAnimationTriggers = 3,     // each record of `triggers` as its own Play does it
            PlayDataEnumAnimations = 4,    // each record of `animations`
            PlayAnimationParameter = 5,    // `trigger` ("enable", "disable" or a parameter of
                                           // `parameterType`) set to `value` on `animator` (or
                                           // `target`'s), `target` switched on with `forceEnabled`
            WaitNull = 6,                  // `then` on the next frame
            WaitEndOfFrame = 7,            // `then` at the end of this frame
            Timer = 8,                     // `then` after `time` seconds of game time
            Call = 9,                      // `call`: a named operation on an object
        };
        using ParameterType = DataEnum_Animation::ParameterType;

        Action action = Action::PlayAnimations;
        engine::Ref<engine::GameObject> target;
        std::string trigger;
        engine::Ref<engine::AudioSource> source;
        std::vector<engine::Ref<engine::AudioClip>> clips;
        bool random = false;
        engine::Ref<engine::Animator> animator;
        std::vector<AnimationTrigger> triggers;
        std::vector<DataEnum_Animation> animations;
        bool forceEnabled = true;
        ParameterType parameterType = ParameterType::Trigger;
        float value = 0;
        float time = 0;
        std::vector<Call> then;
        engine::ContentCall call;

        void visit(engine::Visitor& v);
        void Invoke();
    };

    std::vector<Call> calls;

    void visit(engine::Visitor& v);

    // Code listeners run after the content's calls; returns an id for RemoveListener.
    int AddListener(std::function<void()> listener) { return listeners_.Add(std::move(listener)); }
    bool RemoveListener(int id) { return listeners_.Remove(id); }
    void Invoke();

private:
    Event<> listeners_;
};

}  // namespace Moonfern::Tools

WW_ENUM(Moonfern::Tools::ContentEvent::Call::Action, {"PlayAnimations", 0}, {"PlaySound", 1}, {"PlayAnimatorTrigger", 2},
        {"PlayAnimationTriggers", 3}, {"PlayDataEnumAnimations", 4}, {"PlayAnimationParameter", 5}, {"WaitNull", 6},
        {"WaitEndOfFrame", 7}, {"Timer", 8}, {"Call", 9})
