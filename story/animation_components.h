#pragma once
// Small animation helpers of the story scenes: triggers sent by index, animations started at
// a random point so that copies do not move in step, objects shown or hidden together, an
// object that goes as soon as it starts, and a play/pause button picture. Their operations
// are called by content controls and animation events.
#include <string>
#include <vector>

#include "engine/anim/animation_event.h"
#include "engine/anim/animator.h"
#include "engine/gameobject.h"
#include "engine/reflect.h"
#include "engine/render/sprite.h"
#include "engine/ui/image.h"

class AnimationTrigger : public engine::Component, public engine::IAnimationEventReceiver {
    WW_TYPE(AnimationTrigger)
public:
    struct ObjTrigger {
        engine::Ref<engine::Animator> obj;
        std::string trigger;
        int index = 0;
        void visit(engine::Visitor& v);
    };

    void visit(engine::Visitor& v) override;
    bool wantsUpdate() const override { return false; }
    // Sets the trigger of entry `index` on its animator.
    void SendTrigger(int index);
    bool OnAnimationEvent(const std::string& function, const engine::AnimationEventArg& arg) override;

    std::vector<ObjTrigger> list;
};

class RandomStartAnim : public engine::Component, public engine::IAnimationEventReceiver {
    WW_TYPE(RandomStartAnim)
public:
    void visit(engine::Visitor& v) override;
    bool wantsUpdate() const override { return false; }
    void onEnable() override;
    // Animator: its current state again from a normalised time in [0.1, 1]; older single-clip
    // animation: its clip's time within [0, length]. With `expend`, one time in two the
    // animator also gets `triggerExpend`.
    void Launch();
    bool OnAnimationEvent(const std::string& function, const engine::AnimationEventArg& arg) override;

    bool expend = false;
    std::string triggerExpend;
};

class EnableGameObjects : public engine::Component, public engine::IAnimationEventReceiver {
    WW_TYPE(EnableGameObjects)
public:
    void visit(engine::Visitor& v) override;
    bool wantsUpdate() const override { return false; }
    void onEnable() override;
    // Shows every listed object (hides them with `isreverse`).
    void myAciton();
    bool OnAnimationEvent(const std::string& function, const engine::AnimationEventArg& arg) override;

    std::vector<engine::Ref<engine::GameObject>> myObj;
    bool isreverse = false;
    bool onStart = false;
};

// Hides its object and destroys it on its first frame.
class DisableOnRelease : public engine::Component {
    WW_TYPE(DisableOnRelease)
public:
    bool wantsUpdate() const override { return false; }
    void start() override;
};

class PlayPauseButton : public engine::Component, public engine::IAnimationEventReceiver {
    WW_TYPE(PlayPauseButton)
public:
    void visit(engine::Visitor& v) override;
    bool wantsUpdate() const override { return false; }
    void awake() override;
    // Paused: the button offers to play.
    void OnPause();
    void OnPlay();
    bool OnAnimationEvent(const std::string& function, const engine::AnimationEventArg& arg) override;

    engine::Ref<engine::Sprite> playButton;
    engine::Ref<engine::Sprite> pauseButton;
    engine::Ref<engine::ui::Image> img;
};
