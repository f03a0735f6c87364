#pragma once
// Component "Engine.Animation": the older single-clip player.
#include <memory>

#include "engine/anim/animation_clip.h"
#include "engine/gameobject.h"
#include "engine/reflect.h"

namespace engine {

class Animation final : public Component {
    WW_TYPE(Animation)
public:
    Animation();
    ~Animation() override;
    void visit(Visitor& v) override;
    bool wantsUpdate() const override { return false; }
    void onEnable() override;
    void onDisable() override;

    Ref<AnimationClip> clip;       // the default clip
    bool playAutomatically = true;  // starts when enabled
    float speed = 1;

    // Plays the default clip: from the start when stopped, on from where it is when playing.
    void Play();
    // Stops and rewinds to the start (the object keeps its last written values).
    void Stop();
    bool isPlaying() const { return playing_; }
    // True while stepping it moves something.
    bool needsFrames() const { return playing_ && clip.get() && speed != 0; }
    // Seconds into the default clip; setting it applies that frame at the next step.
    float time() const { return time_; }
    void setTime(float seconds);
    float length() const;
    // Writes the clip at the current time now.
    void Sample();

    // Advances by `dt` scaled seconds; the frame loop calls it.
    void Update(float dt);

    struct Runtime;

private:
    bool playing_ = false;
    float time_ = 0;
    std::unique_ptr<Runtime> rt_;
};

}  // namespace engine
