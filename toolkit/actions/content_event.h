#pragma once
// An event set in content: a list of game actions to run when it is raised (an animator
// trigger on an object, clips on an audio source), plus listeners that code adds.
#include <functional>
#include <string>
#include <vector>

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_source.h"
#include "engine/gameobject.h"
#include "engine/reflect.h"
#include "toolkit/controllers/player.h"

namespace Moonfern::Tools {

class ContentEvent {
public:
    struct Call {
        enum class Action { PlayAnimations = 0, PlaySound = 1 };
        Action action = Action::PlayAnimations;
        // PlayAnimations: the object switched on and its animator's trigger set.
        engine::Ref<engine::GameObject> target;
        std::string trigger;
        // PlaySound: the clips played on `source`, one drawn at random when `random` is set.
        engine::Ref<engine::AudioSource> source;
        std::vector<engine::Ref<engine::AudioClip>> clips;
        bool random = false;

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

WW_ENUM(Moonfern::Tools::ContentEvent::Call::Action, {"PlayAnimations", 0}, {"PlaySound", 1})
