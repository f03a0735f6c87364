#pragma once
// The story's own animated transition: covers the screen, loads a scene in place of all
// the others and uncovers it again. One lives for the whole run; it comes from the
// resources' template when no scene brings one.
#include <functional>
#include <string>
#include <vector>

#include "engine/anim/animation_event.h"
#include "engine/gameobject.h"
#include "engine/math.h"
#include "engine/routine.h"

namespace engine {
class Animator;
}
namespace engine::ui {
class Image;
class CanvasGroup;
}  // namespace engine::ui

namespace Moonfern::TulioWispwood {

class Transition : public engine::Component, public engine::IAnimationEventReceiver {
    WW_TYPE(Transition)
public:
    void visit(engine::Visitor& v) override;
    bool wantsUpdate() const override { return false; }
    void awake() override;
    void onDestroy() override;
    bool OnAnimationEvent(const std::string& function, const engine::AnimationEventArg& arg) override;

    // The transition of the loaded objects, else a new one from the resources' template.
    static Transition* instance();
    // The transition of the loaded objects, without making one.
    static Transition* Existing();

    // Starts loading `name` behind the cover; ignored while a load is in progress.
    void LoadSceneByName_Transition(const std::string& name, bool withPause);
    void ChangeColor(engine::Color color);
    // Called by the transition's animations when a step is over.
    void EndTransition() { transiting = false; }
    void EndPause() { transiting = false; }

    engine::Ref<engine::Animator> anim;
    bool useDelay = true;
    float delay = 1.5f;
    std::string pausedTrigger;
    std::string inTrigger;
    std::string outTrigger;
    std::vector<engine::Ref<engine::ui::Image>> toChangeColor;
    engine::Ref<engine::ui::CanvasGroup> cg;
    bool loading = false;
    bool transiting = false;
    float time = 0;
    std::function<void()> cbEnd;

private:
    engine::Routine LoadScene(std::string name, bool withPause);
    engine::Routine WaitForAnimation(bool bounded);
    void SetTrigger(const std::string& trigger);

    static inline engine::Ref<Transition> _instance;
};

}  // namespace Moonfern::TulioWispwood
