#pragma once
// The interaction member of the controller family: a container groups animation triggers,
// a content event and selectors; playing it fires them all, and its player lives as long as
// the longest thing it started (endless when one of them is).
#include <memory>
#include <vector>

#include "toolkit/actions/content_event.h"
#include "toolkit/animation/data_enum.h"
#include "toolkit/animation/selector.h"
#include "toolkit/controllers/controller.h"

namespace Moonfern::Tools {

class InteractionController;

class InteractionPlayer : public Player<std::vector<Selector>> {
public:
    bool loop = false;

    // -1 while looping, else the seconds left.
    float Lifetime() const override { return loop ? -1.f : lifetime; }
    // Fires every selector and takes the longest lifetime or pending delay they report.
    void Hold() override;

protected:
    void SetLifetime(float value) override { lifetime = value; }
    bool ReleaseCondition() override { return !loop && lifetime <= 0; }
    // After an abort, every selector is aborted too, pending delays included.
    void Releasing() override;
    void Updating() override;
    void Pausing() override;
    void Resuming() override;
};

class InteractionContainer : public Container<InteractionPlayer> {
public:
    // Plays only while the `reference` controller's object is active.
    bool fireEnabled = false;
    std::vector<AnimationTrigger> triggers;
    std::vector<Selector> selectors;
    ContentEvent events;

    void visit(engine::Visitor& v) override;
    std::shared_ptr<InteractionPlayer> Play(engine::Transform* obj) override;
};

// Registers with the interaction registry by its object's name while it exists.
class InteractionController : public Controller<InteractionContainer, InteractionPlayer> {
    WW_TYPE(InteractionController)
public:
    void awake() override;
    void onDestroy() override;
};

}  // namespace Moonfern::Tools
