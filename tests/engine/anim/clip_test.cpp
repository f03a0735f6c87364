// Clips writing properties, sprite swaps, animation events and the legacy player.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "engine/anim/animator.h"
#include "engine/asset.h"
#include "engine/log.h"
#include "engine/render/sprite_renderer.h"
#include "engine/time.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "anim_fixture.h"

using namespace engine;
using namespace animtest;

namespace {

// One step of the loop in seconds, for values read one frame after a change.
constexpr float kFrame = 1.f / 60.f;

// A clip made here for one property; the pack's clips cover the content path.
AnimationClip* clipFor(const std::string& path, AnimatedProperty p, float from, float to) {
    auto c = std::make_unique<AnimationClip>();
    c->setName("clip");
    c->length = 1;
    // Two keys, at 0 and at 1 s, with a straight line between them: from 0.2 to 0.6 gives 0.4 at
    // half time.
    c->curves.push_back({path, p, Curve::linear(0, from, 1, to)});
    // The resource store takes ownership and the caller gets a borrowed pointer, so a clip made
    // here outlives this function.
    return static_cast<AnimationClip*>(resources::add(std::move(c)));
}

// A looping idle pose asks for no frames; anything that changes with time keeps them.
TEST(AnimationClipStill, OnlyFlatCurvesOneSpriteAndNoEventsAreStill) {
    Sprite a, b;
    // Each make function fills an empty clip. The bent case has the value 1 at both keys but a
    // slope of 3 out of the first, so comparing the key values alone would wrongly call it still.
    // Likewise two keys with the same sprite are still, and two different sprites are not.
    struct Case {
        const char* name;
        std::function<void(AnimationClip&)> make;
        bool still;
    } cases[] = {
        {"empty", [](AnimationClip&) {}, true},
        {"flat curve", [](AnimationClip& c) { c.curves.push_back({"", AnimatedProperty::LocalScaleX, {{{0, 1, 0, 0}, {0.5f, 1, 0, 0}}}}); }, true},
        {"moving curve", [](AnimationClip& c) { c.curves.push_back({"", AnimatedProperty::LocalScaleX, Curve::linear(0, 1, 0.5f, 2)}); }, false},
        {"equal keys, bent between", [](AnimationClip& c) { c.curves.push_back({"", AnimatedProperty::LocalScaleX, {{{0, 1, 0, 3}, {0.5f, 1, 0, 0}}}}); }, false},
        {"one sprite", [&](AnimationClip& c) { c.sprites.push_back({"", SpriteTarget::SpriteRenderer, {{0, Ref<Sprite>(&a)}, {0.2f, Ref<Sprite>(&a)}}}); }, true},
        {"sprite swap", [&](AnimationClip& c) { c.sprites.push_back({"", SpriteTarget::SpriteRenderer, {{0, Ref<Sprite>(&a)}, {0.2f, Ref<Sprite>(&b)}}}); }, false},
        {"event", [](AnimationClip& c) { c.events.emplace_back(); }, false},
    };
    for (const Case& c : cases) {
        AnimationClip clip;
        // Set before make runs, so the cases differ only in what make adds.
        clip.loop = true;
        c.make(clip);
        EXPECT_EQ(clip.isStill(), c.still) << c.name;
    }
}

TEST_F(AnimLoop, CurvesWriteEachKindOfProperty) {
    using P = AnimatedProperty;
    struct Case {
        const char* label;
        const char* path;
        P property;
        std::function<float(GameObject&)> read;
    };
    const Case cases[] = {
        {"position x", "", P::LocalPositionX, [](GameObject& g) { return g.transform()->localPosition.x; }},
        {"position y", "", P::LocalPositionY, [](GameObject& g) { return g.transform()->localPosition.y; }},
        {"position z", "", P::LocalPositionZ, [](GameObject& g) { return g.transform()->localPosition.z; }},
        {"rotation z", "", P::LocalEulerZ, [](GameObject& g) { return g.transform()->localEulerAngles().z; }},
        {"rotation x", "", P::LocalEulerX, [](GameObject& g) { return g.transform()->localEulerAngles().x; }},
        {"scale x", "", P::LocalScaleX, [](GameObject& g) { return g.transform()->localScale.x; }},
        {"scale z", "", P::LocalScaleZ, [](GameObject& g) { return g.transform()->localScale.z; }},
        {"sprite red", "", P::SpriteColorR, [](GameObject& g) { return g.getComponent<SpriteRenderer>()->color.r; }},
        {"sprite alpha", "", P::SpriteColorA, [](GameObject& g) { return g.getComponent<SpriteRenderer>()->color.a; }},
        {"graphic blue", "", P::GraphicColorB, [](GameObject& g) { return g.getComponent<ui::Image>()->color.b; }},
        {"graphic alpha", "", P::GraphicColorA, [](GameObject& g) { return g.getComponent<ui::Image>()->color.a; }},
        {"group alpha", "", P::CanvasGroupAlpha, [](GameObject& g) { return g.getComponent<ui::CanvasGroup>()->alpha; }},
        {"anchored x", "", P::AnchoredPositionX, [](GameObject& g) { return g.rectTransform()->anchoredPosition.x; }},
        {"size y", "", P::SizeDeltaY, [](GameObject& g) { return g.rectTransform()->sizeDelta.y; }},
        {"child position", "Arm/Hand", P::LocalPositionY, [](GameObject& g) { return g.find("Arm/Hand")->transform()->localPosition.y; }},
    };
    for (auto& c : cases) {
        // A new object for each case keeps a value written by one clip from making the next case
        // pass. It carries every component that the properties in the table write to.
        auto* root = GameObject::create(std::string("Target ") + c.label);
        root->addComponent<RectTransform>();
        root->addComponent<SpriteRenderer>();
        root->addComponent<ui::Image>();
        root->addComponent<ui::CanvasGroup>();
        auto* arm = GameObject::create("Arm", root);
        // Paths are relative to the object with the player, so the last case has to walk from the
        // root through Arm to Hand.
        GameObject::create("Hand", arm);
        auto* player = root->addComponent<Animation>();
        player->clip = clipFor(c.path, c.property, 0.2f, 0.6f);
        player->setTime(0.5f);
        // Writes the pose for the time just set, without starting the player or running a frame.
        // Each property should then hold 0.2 + 0.5 * (0.6 - 0.2), which is 0.4.
        player->Sample();
        EXPECT_NEAR(c.read(*root), 0.4f, 1e-4) << c.label;
    }
}

TEST_F(AnimLoop, ActiveCurveSwitchesAChildOnAndOff) {
    auto* light = door->find("Light");
    ASSERT_NE(light, nullptr);
    EXPECT_FALSE(light->activeSelf());
    animator->Play("Opening", 0, 0.f);
    frames(1);
    // Opening starts with the light off and switches it on later in the clip, so both sides of the
    // change are looked at.
    EXPECT_FALSE(light->activeSelf());
    seconds(0.4);
    EXPECT_TRUE(light->activeSelf());
    // Another state that does not animate it leaves it as it is.
    animator->Play("Closed", 0, 0.f);
    frames(2);
    EXPECT_TRUE(light->activeSelf());
    // A clip switching it off again.
    auto* player = door->addComponent<Animation>();
    player->clip = clipFor("Light", AnimatedProperty::Active, 1, 0);
    // At 0.9 the line from 1 down to 0 stands at 0.1. That still has to count as off, so a curve
    // value above 0 isn't enough to switch an object on.
    player->setTime(0.9f);
    player->Sample();
    EXPECT_FALSE(light->activeSelf());
}

TEST_F(AnimLoop, SpriteKeysSwapThePicture) {
    auto* sr = door->getComponent<SpriteRenderer>();
    // Loading by the same path gives the same object, so the renderer's sprite can be compared by
    // pointer.
    auto* shut = resources::load<Sprite>("anim/sprites/DoorShut");
    auto* ajar = resources::load<Sprite>("anim/sprites/DoorAjar");
    ASSERT_NE(shut, nullptr);
    ASSERT_NE(ajar, nullptr);
    animator->Play("Opening", 0, 0.f);
    frames(1);
    EXPECT_EQ(sr->sprite.get(), shut);
    // Together with the frame above this goes just past the middle of the 1 s clip, beyond the key
    // that swaps the picture.
    seconds(0.5);
    EXPECT_EQ(sr->sprite.get(), ajar);
    EXPECT_EQ(sr->sprite->width(), 2);
}

TEST_F(AnimLoop, RotationAndScaleFollowTheClip) {
    animator->Play("Opening", 0, 0.f);
    seconds(0.5);
    // The time is read back from the state instead of assumed to be 0.5, so the expected values
    // hold whatever number of frames was run.
    float t = animator->GetCurrentAnimatorStateInfo(0).normalizedTime;
    // The looser tolerance suits an angle that runs up to 90, where the other two values stay
    // within 2.
    EXPECT_NEAR(door->transform()->localEulerAngles().z, 90 * t, 1e-2);
    EXPECT_NEAR(door->transform()->localScale.y, 1 + t, 1e-4);
    EXPECT_NEAR(door->getComponent<SpriteRenderer>()->color.a, 1 - 0.5f * t, 1e-4);
}

TEST_F(AnimLoop, EventsFireOncePerPassWithTheirArguments) {
    auto* rec = door->addComponent<EventRecorder>();
    // Closed loops each second with "Tick" at 0.5.
    seconds(2.6);
    // The passes reach the event at 0.5, 1.5 and 2.5 s, all within 2.6 s.
    EXPECT_EQ(rec->count("Tick"), 3);

    // Drops the ticks of Closed, so that the first entry left is the one from Opening.
    rec->calls.clear();
    animator->Play("Opening", 0, 0.f);
    seconds(3);
    // Opening plays once: "Knock" halfway, "EndTransition" at its very end, then Open.
    EXPECT_EQ(rec->count("Knock"), 1);
    // The event sits at the point where the move to Open begins, and has to fire even so. Opening
    // is still part of the blend for a while after its end, which must not fire it again.
    EXPECT_EQ(rec->count("EndTransition"), 1);
    ASSERT_FALSE(rec->calls.empty());
    // A reference into the recorder's list, good only while no further event is added; no frame
    // runs after this.
    auto& knock = rec->calls.front();
    EXPECT_EQ(knock.function, "Knock");
    EXPECT_EQ(knock.arg.stringParameter, "wood");
    EXPECT_FLOAT_EQ(knock.arg.floatParameter, 0.5f);
    EXPECT_EQ(knock.arg.intParameter, 7);
    // The receiver is told which player sent the event, which matters on an object that has more
    // than one.
    EXPECT_EQ(knock.arg.source, animator);
    EXPECT_TRUE(animator->GetCurrentAnimatorStateInfo(0).IsName("Open"));
}

TEST_F(AnimLoop, EventAtTheStartFiresWhenTheStateIsEntered) {
    auto* rec = door->addComponent<EventRecorder>();
    auto clip = std::make_unique<AnimationClip>();
    clip->setName("Starter");
    clip->length = 1;
    // The time is left at its default, the very start of the clip. No earlier moment exists for
    // playback to cross over from, so an event there needs handling of its own.
    engine::AnimationClipEvent knock;
    knock.function = "Knock";
    knock.intParameter = 1;
    clip->events.push_back(knock);
    auto* player = door->addComponent<Animation>();
    player->clip = static_cast<AnimationClip*>(resources::add(std::move(clip)));
    player->Play();
    frames(1);
    EXPECT_EQ(rec->count("Knock"), 1);
    seconds(2);
    // The clip plays once and stops at its end, so the start isn't passed a second time.
    EXPECT_EQ(rec->count("Knock"), 1);
    EXPECT_FALSE(player->isPlaying());
}

// Doesn't implement the receiver interface, so an event can reach it only through a handler
// registered for its type.
class Lamp : public Component {
    WW_TYPE(Lamp)
public:
    int glows = 0;
    std::string colour;
};
WW_REGISTER(Lamp, "Tests.Anim.Lamp", Component)

TEST_F(AnimLoop, RegisteredHandlersAnswerForTypesWithoutTheInterface) {
    animation_events::registerHandler(Lamp::staticType(), "Glow", [](Component& c, const AnimationEventArg& arg) {
        // The cast holds because the handler is registered under Lamp's own type.
        auto& lamp = static_cast<Lamp&>(c);
        ++lamp.glows;
        lamp.colour = arg.stringParameter;
    });
    auto* go = GameObject::create("Lantern");
    auto* lamp = go->addComponent<Lamp>();
    // Sent directly, with no clip or player involved, hence the null source. The result tells
    // whether something on the object answered.
    EXPECT_TRUE(animation_events::send(*go, "Glow", {"amber", 0, 0, nullptr}));
    EXPECT_EQ(lamp->glows, 1);
    EXPECT_EQ(lamp->colour, "amber");

    // Nobody answers: false and one warning naming the object and the function.
    log::clear();
    EXPECT_FALSE(animation_events::send(*go, "Snore", {}));
    // The second send fails just like the first but adds no warning, so an event in a looping clip
    // can't flood the log.
    EXPECT_FALSE(animation_events::send(*go, "Snore", {}));
    int warnings = 0;
    for (auto& l : log::lines()) warnings += l.text.find("'Snore' on 'Lantern'") != std::string::npos;
    EXPECT_EQ(warnings, 1);
}

TEST_F(AnimLoop, LegacyAnimationPlaysItsClip) {
    auto* banner = world::findObject("Banner");
    auto* wave = banner->getComponent<Animation>();
    ASSERT_NE(wave, nullptr);
    EXPECT_TRUE(wave->isPlaying());  // playAutomatically
    EXPECT_FLOAT_EQ(wave->length(), 2.f);
    seconds(0.5);
    // This clip raises y by one unit a second, so time and height can be checked against the same
    // number.
    EXPECT_NEAR(wave->time(), 0.5f, 1e-4);
    EXPECT_NEAR(banner->transform()->localPosition.y, 0.5f, 1e-4);

    wave->setTime(1.5f);
    frames(1);
    // The frame starts from the time that was set and adds one step before writing the pose.
    EXPECT_NEAR(banner->transform()->localPosition.y, 1.5f + kFrame, 1e-4);
    seconds(0.6);
    // 1.5 plus one frame plus 0.6 is about 2.117; taking off the 2 s length leaves 0.1 plus one
    // frame.
    EXPECT_NEAR(wave->time(), 0.1f + kFrame, 1e-4);  // looped

    wave->Stop();
    EXPECT_FALSE(wave->isPlaying());
    EXPECT_FLOAT_EQ(wave->time(), 0.f);
    // Stop sets the time back to 0 but doesn't write the pose for it, so the object stays where
    // the clip left it.
    float y = banner->transform()->localPosition.y;
    frames(5);
    EXPECT_FLOAT_EQ(banner->transform()->localPosition.y, y);

    // A clip that does not loop ends on its last frame and stops.
    wave->clip = resources::load<AnimationClip>("anim/clips/Shut");
    wave->Play();
    seconds(1.5);
    EXPECT_FALSE(wave->isPlaying());
    // Running out leaves the time at the clip's end, 1, where Stop sets it to 0.
    EXPECT_FLOAT_EQ(wave->time(), 1.f);
    EXPECT_FLOAT_EQ(banner->transform()->localPosition.x, -3.f);
}

}  // namespace
