// Story drags on the real loop: pick-up, drag, release and the glide back, contacts and the
// win, a second finger, re-picking during the glide, strings, the layer switch and the
// wobble; the over-drag's passes, the timed drag's timers and limits, the drag on a curve.
// Pointer events come through the event system and the camera's physics raycaster where
// the routing matters, else straight to the handlers.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/asset.h"
#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_source.h"
#include "engine/input/input.h"
#include "engine/log.h"
#include "engine/physics/collider2d.h"
#include "engine/physics/physics.h"
#include "engine/render/camera.h"
#include "engine/render/line_renderer.h"
#include "engine/render/renderer.h"
#include "engine/render/sorting.h"
#include "engine/render/sprite_renderer.h"
#include "engine/ui/event_system.h"
#include "engine/ui/physics_raycaster.h"
#include "shell/messages.h"
#include "story/drag_line.h"
#include "story/drag_over.h"
#include "story/drag_script.h"
#include "story/drag_timed.h"
#include "story/layer_switch.h"
#include "story/rotate.h"
#include "story/win_script.h"
#include "support/case_name.h"
#include "support/loop_fixture.h"

using namespace engine;
using engine::ui::PointerEventData;
using TypeEvent = Interractable::TypeEvent;

namespace {

// Stands in for an act: records the reports of its win condition.
class DragAct : public Component, public IMessagesReceiver {
    // Keeps message types alone, in the order they arrive, so a test can check that a win was
    // reported and that it was reported once.
    WW_TYPE(DragAct)
public:
    // Nothing happens here between messages, so the act asks for no update calls.
    bool wantsUpdate() const override { return false; }
    void ReceiveMessage(const Message& m) override { got.push_back(m.Type()); }
    std::vector<std::string> got;
};

}  // namespace

WW_REGISTER(DragAct, "Tests.Drag.Act", Component)

namespace {

// Length of one frame of the loop. Waits are written as a duration plus kDt, so that rounding in
// the summed frame times cannot leave a glide one frame short of its end.
constexpr float kDt = 1.f / 60.f;

class DragTest : public LoopFixture {
protected:
    std::string contentName() const override { return "drag"; }

    // Builds the stage in dependency order: the base loop, a scene to hold the objects, the screen
    // whose size the camera maps to, then camera, raycaster, event system and act. Helpers such as
    // screen() and condition() use cam and act, so they work from here on.
    void SetUp() override {
        LoopFixture::SetUp();
        scenes::createScene("Story");
        openScreen();  // 1280 x 800: 80 pixels a unit, the origin at (640, 400)
        auto* camGo = GameObject::create("Camera");
        camGo->transform()->localPosition = {0, 0, -10};
        cam = camGo->addComponent<Camera>();
        camGo->addComponent<ui::Physics2DRaycaster>();
        GameObject::create("Events")->addComponent<ui::EventSystem>();
        act = GameObject::create("Act")->addComponent<DragAct>();
    }

    // A drag object with a trigger circle, a sprite and a child sprite on "Characters" and
    // a layer switch; left inactive so the test sets its fields before its first frame.
    template <class D = DragScript>
    D* drag(const std::string& name, Vec3 at, float radius = 0.5f) {
        auto* go = GameObject::create(name);
        go->setActive(false);
        go->transform()->localPosition = at;
        go->addComponent<SpriteRenderer>()->sortingLayerName = "Characters";
        // The child sprite is what childLayer() reads. It shows that a sorting layer switch
        // reaches the sprites below the object and not just its own.
        GameObject::create("Shadow", go)->addComponent<SpriteRenderer>()->sortingLayerName = "Characters";
        auto* c = go->addComponent<CircleCollider2D>();
        // A trigger reports overlaps without pushing, so targets and drag can lie on top of each
        // other and positions stay exactly where the finger put them.
        c->isTrigger = true;
        c->radius = radius;
        go->addComponent<LayerSwitch>();
        // Returned while still inactive. condition() activates it, so a test that skips
        // condition() has a drag that gets no first frame.
        return go->addComponent<D>();
    }
    // Unlike drag(), the target is active as soon as it is made. The default box of 1 x 1 around x
    // = 3 covers 2.5 to 3.5, well clear of a drag resting at x = -3.
    Collider2D* targetAt(const std::string& name, Vec3 at, Vec2 size = {1, 1}) {
        auto* go = GameObject::create(name);
        go->transform()->localPosition = at;
        auto* c = go->addComponent<BoxCollider2D>();
        c->isTrigger = true;
        c->size = size;
        return c;
    }
    // Adds one target entry with its other fields at their defaults; tests for passes and timers
    // then edit collWin[0]. Call it before the drag's first frame, since that is when the targets
    // are armed.
    static void aim(DragScript* d, Collider2D* c) {
        d->collWin.push_back({});
        d->collWin.back().item = c;
    }
    // A win condition over the drag, reporting to the act; then the drag goes live.
    WinScript* condition(DragScript* d) {
        // The condition is filled in while inactive, so it goes live with its trigger and its
        // target already set. The drag is activated last, when there is something to report its
        // win to. Call this as the final step of a setup, after the drag's own fields.
        auto* go = GameObject::create("W_" + d->gameObject()->name());
        go->setActive(false);
        auto* w = go->addComponent<WinScript>();
        w->triggers.push_back({d, nullptr});
        w->target = act->gameObject();
        go->setActive(true);
        d->gameObject()->setActive(true);
        return w;
    }
    // Makes a hidden object that the given reaction list will show, so activeSelf() later tells
    // whether the list has played. It stays shown afterwards: a test that wants to see a second
    // playing has to hide it again by hand.
    GameObject* shownBy(std::vector<EventsObjects>& list, const std::string& name) {
        auto* go = GameObject::create(name);
        go->setActive(false);
        list.push_back({});
        list.back().item = go;
        list.back().trigger = "Enable";
        return go;
    }
    // Builds a sine at a fifth of full scale, so no sound file is needed. The path is set before
    // the clip is moved into the resources, which own it from then on; the returned pointer is
    // just a view of it.
    AudioClip* tone(const std::string& name) {
        std::vector<float> d(16000);
        for (std::size_t i = 0; i < d.size(); ++i) d[i] = 0.2f * float(std::sin(i * 0.3));
        auto c = AudioClip::fromSamples(name, std::move(d), 1, 8000);
        c->resourcePath = "test/" + name;
        return static_cast<AudioClip*>(resources::add(std::move(c)));
    }
    // Adds a reaction sound for one kind of event. Tests compare source->clip with the clip passed
    // here to tell which event made the source play.
    static void sound(Interractable* i, AudioClip* clip, TypeEvent type) {
        i->sounds.push_back({});
        i->sounds.back().item = clip;
        i->sounds.back().type = type;
    }

    // Drops the depth: pointer events carry pixels alone. With 80 pixels a unit, world (3, 0)
    // becomes (1040, 400).
    Vec2 screen(Vec3 world) const {
        Vec3 s = cam->worldToScreenPoint(world);
        return {s.x, s.y};
    }
    // Fills in just the finger and its position. Events built here go straight to a handler, so no
    // raycast decides whether the finger is really over the object.
    PointerEventData pointer(Vec3 world, int id = 0) const {
        PointerEventData e;
        e.pointerId = id;
        e.position = screen(world);
        return e;
    }
    void down(DragScript* d, Vec3 w, int id = 0) {
        auto e = pointer(w, id);
        d->OnPointerDown(e);
    }
    void move(DragScript* d, Vec3 w, int id = 0) {
        auto e = pointer(w, id);
        d->OnDrag(e);
    }
    void up(DragScript* d, Vec3 w, int id = 0) {
        auto e = pointer(w, id);
        d->OnPointerUp(e);
    }
    // Picks up at `from`, moves there in `steps` frames, then holds for a few fixed steps.
    void carry(DragScript* d, Vec3 from, Vec3 to, int steps = 6, int id = 0) {
        // The press is at `from` itself. The moves then run in equal parts and end exactly on
        // `to`: from x = -3 to 3 in 6 steps gives -2, -1, 0, 1, 2, 3. The object is still held on
        // return, so the caller has to release it.
        down(d, from, id);
        for (int k = 1; k <= steps; ++k) {
            move(d, from + (to - from) * (float(k) / steps), id);
            frames(1);
        }
        // Contacts come from physics steps, not from the move handler, so the object is held still
        // until a step has seen it in its final place.
        frames(3);
    }

    // Scripted input through the event system. Each event fires `frame` steps from now.
    struct Ev {
        // Counted from the moment script() is called: 1 is the next frame. Later frames() calls in
        // a test have to add up to these numbers.
        int frame;
        const char* kind;
        Vec3 world;
        int finger = 0;
    };
    // Turns world positions into the input script's format, writes it into the test's data
    // directory and loads it. Call it right before the frames it describes, because the times are
    // taken from the current Time::time.
    void script(const std::vector<Ev>& events) {
        nlohmann::json list = nlohmann::json::array();
        for (const auto& e : events) {
            Vec2 s = screen(e.world);
            // Half a frame early, so the event falls between two frames and rounding cannot move
            // it to a later one. An event for frame 3 is stamped 2.5 frames from now: after frame
            // 2 has run, and due by frame 3.
            list.push_back({{"t", Time::time + (e.frame - 0.5) * kDt},
                            {e.kind, true},
                            {"x", s.x},
                            {"y", 800 - s.y},
                            {"finger", e.finger}});
        }
        auto file = dataDir_ / "input.json";
        // The stream is a temporary and closes at the end of this statement, so the text is fully
        // on disk before loadScript reads it.
        std::ofstream(file) << list.dump();
        // A fatal assertion returns from this helper alone and needs a void function; the calling
        // test carries on and its own checks fail after it.
        ASSERT_TRUE(input::loadScript(file));
    }

    static std::string spriteLayer(DragScript* d) { return d->getComponent<SpriteRenderer>()->sortingLayerName; }
    static std::string childLayer(DragScript* d) {
        return d->gameObject()->findChild("Shadow")->getComponent<SpriteRenderer>()->sortingLayerName;
    }
    static Vec3 pos(Component* c) { return c->transform()->position(); }
    // Angles that differ by whole turns mean the same pose, so tests that may meet the wrap
    // compare them through std::remainder(x, 360), where 190 and -170 differ by 0.
    static float zAngle(Component* c) { return c->transform()->localEulerAngles().z; }

    // Both are owned by their game objects and set in SetUp; these are plain views for the
    // helpers.
    Camera* cam = nullptr;
    DragAct* act = nullptr;
};

// ---------------------------------------------------------------- settings

TEST_F(DragTest, DragLayersExistInTheFixtureAndTheShippedContent) {
    // The drag moves objects to a sorting layer by name and to a physics layer by number. Both
    // have to agree with the settings, or a held object would be drawn or collided on the wrong
    // layer.
    EXPECT_GE(render::sortingLayerId(DragScript::kDragSortingLayer), 0);
    EXPECT_EQ(physics::nameToLayer("Drag"), DragScript::kDragLayer);
    // Read from the source tree and not through the fixture's content, since the fixture has
    // settings of its own. A missing file makes the parse throw, which fails the test.
    std::ifstream in(std::string(WISPWOOD_SOURCE_DIR) + "/content/settings.json");
    auto j = nlohmann::json::parse(in);
    ASSERT_TRUE(j.contains("sortingLayers"));
    bool found = false;
    for (auto& l : j["sortingLayers"]) found = found || l == DragScript::kDragSortingLayer;
    EXPECT_TRUE(found);
    // Layer 8 needs no name: layers are numbers, and unnamed ones collide with every layer.
    if (j.contains("physicsLayers") && j["physicsLayers"].size() > 8) {
        // Checks just that the entry is a string. A list of eight names or fewer has no entry 8
        // and is accepted as it is.
        EXPECT_TRUE(j["physicsLayers"][8].is_string());
    }
}

// ---------------------------------------------------------------- plain drag

TEST_F(DragTest, FirstFrameRecordsTheRestingPoseAndArmsTheTargets) {
    // Pose, scale, angle and layer all differ from the defaults, so a value that was not recorded
    // cannot pass for one that was. They are set before frames(1), as the first frame is what
    // records them.
    auto* d = drag("Acorn", {-3, 1, 0.5f});
    d->transform()->localScale = {1.5f, 1.5f, 1};
    d->transform()->setLocalEulerAngles({0, 0, 30});
    physics::setLayer(d->gameObject(), 3);
    auto* basket = targetAt("Basket", {3, 0, 0});
    // Starts switched off, so that finding it enabled below proves that the drag's first frame did
    // it.
    basket->setEnabled(false);
    aim(d, basket);
    condition(d);
    frames(1);
    EXPECT_EQ(d->initPos, (Vec3{-3, 1, 0.5f}));
    EXPECT_EQ(d->initScales, (Vec3{1.5f, 1.5f, 1}));
    EXPECT_NEAR(d->initAngles.z, 30, 1e-3);
    // Despite its name this holds the resting angles: the wobble adds its swing to data.initScale,
    // so a 30 degree pose has to be recorded here for the swing to centre on it.
    EXPECT_NEAR(d->data.initScale.z, 30, 1e-3);
    EXPECT_EQ(d->oldLayer, 3);
    EXPECT_EQ(d->lswitch.get(), d->getComponent<LayerSwitch>());
    EXPECT_TRUE(d->posReset);
    EXPECT_FALSE(d->rotState);  // rotating is off
    EXPECT_TRUE(basket->enabled());
    // The target is put on the layer the drag itself moves to when picked up, so the two are on
    // one layer while the object is held.
    EXPECT_EQ(physics::layerOf(basket->gameObject()), DragScript::kDragLayer);
}

// One way to let go: whether the drop is on the target, and whether the object is to hide after a
// win. The printer gives test reports the case's name in place of raw bytes.
struct ReleaseCase {
    const char* name;
    bool onTarget;
    bool hideOnWin;
    friend void PrintTo(const ReleaseCase& c, std::ostream* os) { *os << c.name; }
};

class DragRelease : public DragTest, public ::testing::WithParamInterface<ReleaseCase> {};

// Through the event system: the press reaches the object through the camera's raycaster.
TEST_P(DragRelease, GlidesBackIn02SecondsWinningOnlyOverATarget) {
    const auto& c = GetParam();
    const Vec3 home{-3, 0, 0};
    auto* d = drag("Acorn", home);
    d->hideOnWin = c.hideOnWin;
    aim(d, targetAt("Basket", {3, 0, 0}));
    GameObject* failShown = shownBy(d->dragFail, "FailShown");
    GameObject* winShown = shownBy(d->dragWin, "WinShown");
    GameObject* begun = shownBy(d->dragBegin, "Begun");
    auto* failClip = tone("fail");
    sound(d, failClip, TypeEvent::FailDrag);
    condition(d);
    frames(1);

    const Vec3 drop = c.onTarget ? Vec3{3, 0, 0} : Vec3{0, 3, 0};
    // Press in frame 1, eight moves in frames 2 to 9, release in frame 14. Going to the basket,
    // each move adds 0.75 to x, from -2.25 to 3. The still frames 10 to 13 give physics time to
    // report the contact before the release is judged.
    std::vector<Ev> evs{{1, "down", home}};
    for (int k = 1; k <= 8; ++k) evs.push_back({1 + k, "move", home + (drop - home) * (k / 8.f)});
    evs.push_back({14, "up", drop});
    script(evs);
    // Runs the press and the first move. The checks that follow cover everything a pick-up changes
    // at once: reactions, scale, physics layer, and the sorting layer of parent and child.
    frames(2);
    ASSERT_TRUE(d->draging);
    EXPECT_TRUE(begun->activeSelf());
    // The resting scale is 1, so this is the default pick scale, z included.
    EXPECT_EQ(d->transform()->localScale, (Vec3{2, 2, 0}));
    EXPECT_EQ(physics::layerOf(d->gameObject()), DragScript::kDragLayer);
    EXPECT_EQ(spriteLayer(d), "Drag");
    EXPECT_EQ(childLayer(d), "Drag");
    // Up to frame 13, the last one before the release, so place and contact are seen as the
    // judgement will find them.
    frames(11);
    EXPECT_NEAR(pos(d).x, drop.x, 1e-3);
    EXPECT_NEAR(pos(d).y, drop.y, 1e-3);
    EXPECT_EQ(d->contact.size(), c.onTarget ? 1u : 0u);

    frames(1);  // the release
    ASSERT_FALSE(d->draging);
    EXPECT_EQ(d->win, c.onTarget);
    EXPECT_EQ(act->got.size(), c.onTarget ? 1u : 0u);
    EXPECT_EQ(failShown->activeSelf(), !c.onTarget);
    // One comparison for both outcomes: after a miss the source has to be playing the fail clip,
    // and after a win it must not be.
    EXPECT_EQ(d->source->clip.get() == failClip && d->source->isPlaying(), !c.onTarget);
    EXPECT_EQ(winShown->activeSelf(), c.onTarget);
    // The contacts are emptied by the release itself, win or miss, so the next drag starts with
    // none.
    EXPECT_TRUE(d->contact.empty());
    // The scale snaps back at the release, while position and layers wait for the end of the
    // glide.
    EXPECT_EQ(d->transform()->localScale, (Vec3{1, 1, 1}));
    if (c.hideOnWin && c.onTarget) {
        // Hidden at once; it is put home on its own layers, so shown again it is not found
        // enlarged where it was dropped.
        EXPECT_FALSE(d->gameObject()->activeSelf());
        EXPECT_EQ(pos(d), home);
        EXPECT_FALSE(d->trans);
        EXPECT_EQ(spriteLayer(d), "Characters");
        EXPECT_EQ(physics::layerOf(d->gameObject()), 0);
        return;
    }
    EXPECT_TRUE(d->gameObject()->activeSelf());
    EXPECT_TRUE(d->trans);
    // Half of the 0.2 s glide. One frame is about 0.08 of the way, so 0.4 to 0.65 accepts a frame
    // more or less around 0.5 but not a jump or a standstill.
    seconds(0.1);
    const float part = (pos(d) - drop).length() / (home - drop).length();
    EXPECT_GT(part, 0.4f);
    EXPECT_LT(part, 0.65f);
    // Still on the drag layer on its way, so the object does not slip behind others before it is
    // home.
    EXPECT_EQ(spriteLayer(d), "Drag");
    seconds(0.1 + kDt);
    EXPECT_EQ(pos(d), home);
    EXPECT_FALSE(d->trans);
    EXPECT_TRUE(d->posReset);
    EXPECT_EQ(physics::layerOf(d->gameObject()), 0);
    EXPECT_EQ(spriteLayer(d), "Characters");
    EXPECT_EQ(childLayer(d), "Characters");
    EXPECT_FALSE(d->lswitch->done);
}

// Hiding is tried with a win alone, where the test takes its early return; the other two cases go
// through the whole glide.
INSTANTIATE_TEST_SUITE_P(Cases, DragRelease,
                         ::testing::Values(ReleaseCase{"Outside", false, false}, ReleaseCase{"OnTarget", true, false},
                                           ReleaseCase{"OnTargetHideOnWin", true, true}),
                         ww::test::CaseName);

TEST_F(DragTest, SecondFingerIsIgnored) {
    const Vec3 home{0, 0, 0};
    auto* d = drag("Acorn", home);
    condition(d);
    frames(1);
    // The second finger presses in frame 3, wanders off to y = 3 and lifts in frame 6, all while
    // the first holds the object still at x = 1. Any reaction to it would show as a change of y or
    // as an early release.
    script({{1, "down", home, 0},
            {2, "move", {1, 0, 0}, 0},
            {3, "down", {1, 0, 0}, 1},  // on the object, which is under the first finger
            {4, "move", {1, 2, 0}, 1},
            {5, "move", {1, 3, 0}, 1},
            {6, "up", {1, 3, 0}, 1},
            {8, "move", {2, 0, 0}, 0},
            {9, "up", {2, 0, 0}, 0}});
    // Frame 3: both fingers are down. The next blocks stop at frame 6, where the second lifts, at
    // frame 8, where the first moves on, and at frame 9, where it lets go.
    frames(3);
    ASSERT_TRUE(d->draging);
    EXPECT_EQ(d->pointerId, 0);
    frames(3);
    EXPECT_TRUE(d->draging);  // the second finger's lift does not let go
    EXPECT_NEAR(pos(d).x, 1, 1e-3);
    EXPECT_NEAR(pos(d).y, 0, 1e-3);
    frames(2);
    EXPECT_NEAR(pos(d).x, 2, 1e-3);
    frames(1);
    EXPECT_FALSE(d->draging);
    EXPECT_TRUE(d->trans);
}

TEST_F(DragTest, PickUpWhileDraggingAndWhenSwitchedOffAreIgnored) {
    auto* d = drag("Acorn", {0, 0, 0});
    condition(d);
    frames(1);
    d->interractable = false;
    down(d, {0, 0, 0});
    EXPECT_FALSE(d->draging);
    d->interractable = true;
    down(d, {0, 0, 0}, 0);
    // A press by finger 3 while finger 0 holds the object. Had it taken over, pointerId would
    // change and the move below would carry the object to (1, 1).
    down(d, {0, 0, 0}, 3);
    EXPECT_EQ(d->pointerId, 0);
    move(d, {1, 1, 0}, 3);
    EXPECT_EQ(pos(d), (Vec3{0, 0, 0}));
}

TEST_F(DragTest, RePickDuringTheGlideStopsItWhereItIsAndKeepsInitPos) {
    const Vec3 home{-2, -1, 0};
    auto* d = drag("Acorn", home);
    condition(d);
    frames(1);
    carry(d, home, {2, 3, 0});
    up(d, {2, 3, 0});
    seconds(0.1);
    const Vec3 midway = pos(d);
    ASSERT_TRUE(d->trans);
    // Makes sure that the glide was really caught on its way; at home already, the checks on
    // initPos would prove nothing.
    ASSERT_NE(midway, home);
    down(d, midway);
    EXPECT_FALSE(d->trans);
    // The resting place is recorded once, not at each pick-up. Otherwise the object would settle
    // at the point where it was caught, and the second glide below would end there.
    EXPECT_EQ(d->initPos, home);
    // Twenty frames are a third of a second, longer than the whole glide, so one still running
    // would have moved the object.
    frames(20);
    EXPECT_EQ(pos(d), midway);  // the glide does not go on under the finger
    EXPECT_EQ(d->transform()->localScale, (Vec3{2, 2, 0}));
    move(d, {0, 2, 0});
    up(d, {0, 2, 0});
    seconds(0.2 + kDt);
    EXPECT_EQ(pos(d), home);
    EXPECT_EQ(d->initPos, home);
    EXPECT_TRUE(d->posReset);
}

TEST_F(DragTest, GlideOfNoDurationCompletesAtOnce) {
    const Vec3 home{1, 1, 0};
    auto* d = drag("Acorn", home);
    // With no duration the release handler itself has to finish the move: place, flag and layers
    // are checked right after up(), before another frame runs.
    d->lerpTime = 0;
    condition(d);
    frames(1);
    carry(d, home, {-3, 2, 0});
    up(d, {-3, 2, 0});
    EXPECT_EQ(pos(d), home);
    EXPECT_FALSE(d->trans);
    EXPECT_EQ(spriteLayer(d), "Characters");
    frames(2);
    EXPECT_EQ(pos(d), home);
    // In a paused frame too: elapsed 0 over a wait of 0 put the object at NaN.
    carry(d, home, {-3, 2, 0});
    Time::timeScale = 0;
    frames(1);
    up(d, {-3, 2, 0});
    EXPECT_EQ(pos(d), home);
    frames(1);
    EXPECT_EQ(pos(d), home);
    // The time scale is static and outlives the objects of this test. The checks above are
    // non-fatal, so this line is reached even when one of them fails.
    Time::timeScale = 1;
}

TEST_F(DragTest, SwitchedOffWhileHeldIsPutDownWithoutJudgementOrFail) {
    const Vec3 home{-3, 0, 0};
    auto* d = drag("Acorn", home);
    aim(d, targetAt("Basket", {3, 0, 0}));
    GameObject* failShown = shownBy(d->dragFail, "FailShown");
    condition(d);
    frames(1);
    carry(d, home, {3, 0, 0});
    // The object is over its target, so without the switch-off below this release would count as a
    // win. That makes the missing win and the missing fail reaction meaningful.
    ASSERT_EQ(d->contact.size(), 1u);
    d->interractable = false;  // another one's win switched the left-overs off
    up(d, {3, 0, 0});
    EXPECT_FALSE(d->draging);
    EXPECT_FALSE(d->win);
    EXPECT_FALSE(failShown->activeSelf());
    EXPECT_EQ(d->transform()->localScale, (Vec3{1, 1, 1}));
    // Put down without a verdict, it still glides home in the usual time.
    seconds(0.2 + kDt);
    EXPECT_EQ(pos(d), home);
}

TEST_F(DragTest, HiddenWhileHeldComesBackHomeOnItsOwnLayers) {
    const Vec3 home{-1, 0, 0};
    auto* d = drag("Acorn", home);
    condition(d);
    frames(1);
    carry(d, home, {2, 2, 0});
    // A hidden object cannot glide, so hiding has to undo the whole pick-up at once: the held
    // state, the place and both layers. A held state left behind would also block the next
    // pick-up, which is ignored while dragging.
    d->gameObject()->setActive(false);
    EXPECT_FALSE(d->draging);
    EXPECT_EQ(pos(d), home);
    EXPECT_EQ(spriteLayer(d), "Characters");
    EXPECT_EQ(physics::layerOf(d->gameObject()), 0);
    d->gameObject()->setActive(true);
    down(d, home);  // and it can be picked up again
    EXPECT_TRUE(d->draging);
}

TEST_F(DragTest, ContactsListOnlyTargetCollidersOnceAndForgetTheOnesLeft) {
    auto* d = drag("Acorn", {0, 0, 0});
    auto* basket = targetAt("Basket", {3, 0, 0});
    targetAt("Bush", {0, 3, 0});  // not a target
    aim(d, basket);
    condition(d);
    frames(1);
    // The bush overlaps the object here just as the basket does later, so an empty list shows that
    // colliders outside collWin are filtered out.
    carry(d, {0, 0, 0}, {0, 3, 0});
    EXPECT_TRUE(d->contact.empty());
    // Entered twice by hand to show that a target is listed once; a single exit then has to clear
    // it. The moves further down repeat entry and exit through real physics steps, with the object
    // still held from carry().
    d->onTriggerEnter2D(basket);
    d->onTriggerEnter2D(basket);
    EXPECT_EQ(d->contact.size(), 1u);
    d->onTriggerExit2D(basket);
    EXPECT_TRUE(d->contact.empty());
    move(d, {3, 0, 0});
    frames(3);
    EXPECT_EQ(d->contact.size(), 1u);
    move(d, {-3, 0, 0});
    frames(3);
    EXPECT_TRUE(d->contact.empty());
}

TEST_F(DragTest, ReleaseOntoTheWinKeepsTheWobbleItHad) {
    auto* d = drag("Acorn", {-3, 0, 0});
    d->rotating = true;
    aim(d, targetAt("Basket", {3, 0, 0}));
    condition(d);
    frames(2);
    EXPECT_TRUE(d->rotState);
    carry(d, {-3, 0, 0}, {3, 0, 0});
    // Picking up stops the wobble. The win then switches `rotating` off but puts rotState back to
    // what it was before the pick-up, here true.
    EXPECT_FALSE(d->rotState);
    up(d, {3, 0, 0});
    EXPECT_TRUE(d->win);
    EXPECT_FALSE(d->rotating);
    EXPECT_TRUE(d->rotState);
}

// ---------------------------------------------------------------- wobble

TEST_F(DragTest, WobbleSwingsAboutTheRestingAngleAndStopsWhenPickedUp) {
    auto* d = drag("Acorn", {0, 0, 0});
    d->transform()->setLocalEulerAngles({0, 0, 10});
    d->rotating = true;
    condition(d);
    frames(1);  // first frame: the wobble's first step at its end, at time 0
    EXPECT_NEAR(zAngle(d), 10, 1e-3);
    for (int k = 1; k <= 20; ++k) {
        frames(1);
        const double t = k * double(kDt);
        // Default swing: 180 degrees at 4 pi rad/s, fading over 2 s, around the resting 10. At k =
        // 5, t is 1/12 s: 180 x sin(pi/3) x exp(-1/24) is about 149.5, so the angle is about
        // 159.5. At k = 15 the sine is 0 and the angle is back at 10.
        const double want = 10 + 180 * std::sin(4 * M_PI * t) * std::exp(-t / 2);
        const double got = zAngle(d);
        // Euler angles come back within -180..180.
        EXPECT_NEAR(std::remainder(got - want, 360.0), 0, 0.05) << k;
    }
    down(d, {0, 0, 0});
    frames(3);
    EXPECT_NEAR(zAngle(d), 0, 1e-3);  // initRot, and no wobble while held
    // Picking up also rewinds the wobble's clock to 0, where the swing is zero.
    EXPECT_FLOAT_EQ(d->data.time, 0.f);
}

TEST_F(DragTest, WobbleFigures) {
    // State expected before a call and the swing it should return. The loop keeps one RotateData
    // throughout, so each row relies on the call before it having moved the time on.
    struct Step {
        float time;
        float amplitude;
        float value;
    };
    // Defaults: 180 degrees, 4 x pi rad/s, decay 2 s, every 4 s the other side.
    Rotate::RotateData d;
    d.initScale = {0, 0, 5};
    // GetRotate works out the angle for the current time and then adds Time::deltaTime. An eighth
    // of a second is exact in binary and a quarter of the sine's turn, so the rows meet its peaks
    // and zeros: 5, about 174.1, 5, about -144.2.
    const float dt = 0.125f;
    Time::deltaTime = dt;
    const Step steps[] = {
        {0.f, 180, 0},
        {0.125f, 180, 180 * std::exp(-0.0625f)},     // sin(pi/2)
        {0.25f, 180, 0},                             // sin(pi)
        {0.375f, 180, -180 * std::exp(-0.1875f)},    // sin(3 pi/2)
    };
    for (const auto& s : steps) {
        ASSERT_FLOAT_EQ(d.time, s.time);
        Vec3 a = Rotate::GetRotate(d);
        EXPECT_NEAR(a.z, 5 + s.value, 1e-3) << s.time;
        EXPECT_EQ(a, d.currentState);
    }
    // At the limit the time starts again from 0 and the amplitude changes sign within the same
    // call. The result is therefore the resting 5 and the time is left at one step; the next call
    // gives 5 - 169.1, about -164.1.
    d.time = 4;  // a swing has lasted `frequency` seconds: again, on the other side
    Vec3 a = Rotate::GetRotate(d);
    EXPECT_FLOAT_EQ(d.amplitude, -180.f);
    EXPECT_NEAR(a.z, 5, 1e-4);
    EXPECT_FLOAT_EQ(d.time, dt);
    a = Rotate::GetRotate(d);
    EXPECT_NEAR(a.z, 5 - 180 * std::exp(-0.0625f), 1e-3);
}

// ---------------------------------------------------------------- layer switch

TEST_F(DragTest, LayerSwitchRecordsTheFirstSpritesLayerAndGoesBackToIt) {
    // Sprites on different layers, one of them below an object without a sprite, so the switch has
    // to look through the whole tree and not stop at the first gap.
    auto* go = GameObject::create("Frog");
    go->addComponent<SpriteRenderer>()->sortingLayerName = "Characters";
    auto* leg = GameObject::create("Leg", go);
    leg->addComponent<SpriteRenderer>()->sortingLayerName = "Background";
    auto* toe = GameObject::create("Toe", GameObject::create("Knee", leg));  // no sprite between
    toe->addComponent<SpriteRenderer>();
    auto* ls = go->addComponent<LayerSwitch>();

    ls->ResetSortingLayer();  // nothing recorded: nothing changes (it used to set "")
    EXPECT_EQ(go->getComponent<SpriteRenderer>()->sortingLayerName, "Characters");
    EXPECT_FALSE(ls->done);

    ls->SwitchToSortingLayer("Drag");
    EXPECT_TRUE(ls->done);
    EXPECT_EQ(ls->rootLayer, "Characters");
    for (auto* g : {go, leg, toe}) EXPECT_EQ(g->getComponent<SpriteRenderer>()->sortingLayerName, "Drag");
    ls->SwitchToSortingLayer("UI");  // the recorded layer is kept
    // A second switch while one is in force must not record again: it would take "Drag" as the
    // layer to go back to, and the reset would leave the sprites there.
    EXPECT_EQ(ls->rootLayer, "Characters");
    ls->ResetSortingLayer();
    EXPECT_FALSE(ls->done);
    // Every sprite goes to the one recorded layer, as described.
    for (auto* g : {go, leg, toe}) EXPECT_EQ(g->getComponent<SpriteRenderer>()->sortingLayerName, "Characters");
}

TEST_F(DragTest, DontChangeLayerKeepsTheSortingLayer) {
    auto* d = drag("Acorn", {0, 0, 0});
    // The flag concerns drawing alone. The physics layer still changes on pick-up, as contacts
    // depend on it, and comes back after the glide.
    d->dontChangeLayer = true;
    condition(d);
    frames(1);
    down(d, {0, 0, 0});
    EXPECT_EQ(spriteLayer(d), "Characters");
    EXPECT_EQ(physics::layerOf(d->gameObject()), DragScript::kDragLayer);
    // Released where it rests. The glide covers no distance but still ends like any other, and
    // that end is what restores the physics layer; 0.25 s outlasts it.
    up(d, {0, 0, 0});
    seconds(0.25);
    EXPECT_EQ(physics::layerOf(d->gameObject()), 0);
    EXPECT_EQ(spriteLayer(d), "Characters");
}

// ---------------------------------------------------------------- strings

TEST_F(DragTest, StringsFollowTheObjectAndShowOnlyWhileHeldOrGliding) {
    const Vec3 home{1, 2, 0};
    auto* d = drag("Kite", home);
    d->isTrail = true;
    d->lines.push_back({});
    // lineBase is the fixed end and lineOffset the end on the object, both relative to it. At home
    // (1, 2, 0) they give (1, -1) and (1, 1.6).
    d->lines[0].lineBase = {0, -3, 0.5f};
    d->lines[0].lineOffset = {0, -0.4f, 0};
    d->lines[0].color = {1, 0, 0, 1};
    d->lines[0].width = 0.05f;
    condition(d);
    frames(1);
    GameObject* child = d->gameObject()->findChild("line 0");
    ASSERT_TRUE(child);
    auto* lr = child->getComponent<LineRenderer>();
    ASSERT_TRUE(lr);
    EXPECT_EQ(lr, d->lines[0].lr.get());
    // The string exists from the first frame but stays switched off until the object is picked up.
    EXPECT_FALSE(lr->enabled());
    EXPECT_EQ(lr->sortingLayerName, "Drag");
    EXPECT_EQ(lr->startColor, (Color{1, 0, 0, 1}));
    EXPECT_FLOAT_EQ(lr->endWidth, 0.05f);
    EXPECT_EQ(d->lines[0].lb, (Vec3{1, -1, 1.5f}));  // the camera's forward z is 1
    frames(1);
    EXPECT_EQ(lr->GetPosition(0), (Vec3{1, -1, 1.5f}));
    EXPECT_EQ(lr->GetPosition(1), (Vec3{1, 1.6f, 0}));

    down(d, home);
    EXPECT_TRUE(lr->enabled());
    // The free end is updated inside the move handler, with no frame in between: the object at
    // (-2, 0) puts it at (-2, -0.4). Its z is 0.5 while held and 0 again once at rest.
    move(d, {-2, 0, 0});
    EXPECT_EQ(lr->GetPosition(0), (Vec3{1, -1, 1.5f}));  // the anchor stays
    EXPECT_NEAR(lr->GetPosition(1).x, -2, 1e-4);
    EXPECT_NEAR(lr->GetPosition(1).y, -0.4f, 1e-4);
    EXPECT_NEAR(lr->GetPosition(1).z, 0.5f, 1e-4);
    up(d, {-2, 0, 0});
    seconds(0.1);
    EXPECT_TRUE(lr->enabled());
    EXPECT_NEAR(lr->GetPosition(1).x, pos(d).x, 1e-4);
    seconds(0.1 + kDt);
    EXPECT_FALSE(lr->enabled());
    // The string is hidden when the glide ends; one more frame brings its free end back to the
    // resting position.
    frames(1);
    EXPECT_EQ(lr->GetPosition(1), (Vec3{1, 1.6f, 0}));
}

// ---------------------------------------------------------------- DragOver

struct PassCase {
    const char* name;
    // Passes still to be spent. onEnter and onExit say whether entering or leaving the target
    // spends one; indexAfter is what should be left once the object has crossed it.
    int index;
    bool onEnter;
    bool onExit;
    bool enterPlays;  // the entry still had passes when entered: its reactions played
    bool wonAfterEnter;
    bool exitPlays;
    bool wonAfterExit;
    int indexAfter;
    friend void PrintTo(const PassCase& c, std::ostream* os) { *os << c.name; }
};

class DragOverPasses : public DragTest, public ::testing::WithParamInterface<PassCase> {};

TEST_P(DragOverPasses, WinOnceEveryPassIsSpent) {
    const auto& c = GetParam();
    auto* d = drag<DragOver>("Bee", {-3, 0, 0});
    Collider2D* flower = targetAt("Flower", {0, 0, 0});
    aim(d, flower);
    d->collWin[0].index = c.index;
    d->collWin[0].onEnter = c.onEnter;
    d->collWin[0].onExit = c.onExit;
    GameObject* buzz = shownBy(d->dragOnEnter, "Buzz");
    GameObject* bye = shownBy(d->dragOnExit, "Bye");
    GameObject* failShown = shownBy(d->dragFail, "FailShown");
    // The item is left unset. The drag fills it with the target that was crossed, so the same
    // trigger can act on whichever target it was.
    d->triggerOnEnter.trigger = "Enable";
    d->triggerOnExit.trigger = "Enable";
    condition(d);
    frames(1);
    carry(d, {-3, 0, 0}, {0, 0, 0});
    EXPECT_TRUE(log::contains("Objet : Bee --> OnEnter : Flower", LogLevel::Info));
    // Played by an entry with passes left, even one that does not count entries.
    EXPECT_EQ(buzz->activeSelf(), c.enterPlays);
    // Stricter than the reaction list: the target is handed over when entering counts as a pass,
    // not merely when passes are left.
    EXPECT_EQ(d->triggerOnEnter.item.get(), c.enterPlays && c.onEnter ? flower->gameObject() : nullptr);
    EXPECT_EQ(d->win, c.wonAfterEnter);
    EXPECT_TRUE(d->contact.empty());  // never filled
    move(d, {3, 0, 0});  // a won drag no longer follows the finger: it stays on the flower
    frames(3);
    EXPECT_EQ(log::contains("Objet : Bee --> OnExit : Flower", LogLevel::Info), !c.wonAfterEnter);
    EXPECT_EQ(bye->activeSelf(), c.exitPlays);
    EXPECT_EQ(d->win, c.wonAfterExit);
    EXPECT_EQ(d->collWin[0].index, c.indexAfter);
    EXPECT_EQ(act->got.size(), c.wonAfterExit ? 1u : 0u);
    // The release comes after the verdict. It plays the fail reactions unless the passes have won
    // already, and the object goes home in both cases.
    up(d, {3, 0, 0});
    EXPECT_EQ(failShown->activeSelf(), !c.wonAfterExit);  // always, while it is not won
    seconds(0.2 + kDt);
    EXPECT_EQ(pos(d), (Vec3{-3, 0, 0}));
}

// With two passes, entering leaves 1 and leaving the flower leaves 0, which wins. NeitherCounts
// plays its reactions yet keeps its pass, so it cannot win. NoPassLeft starts at 0 and still does
// not win: the win comes from spending the last pass, not from finding none.
INSTANTIATE_TEST_SUITE_P(
    Cases, DragOverPasses,
    ::testing::Values(PassCase{"EnterAndLeaveTwoPasses", 2, true, true, true, false, true, true, 0},
                      PassCase{"EnterOnly", 1, true, false, true, true, false, true, 0},
                      PassCase{"LeaveOnly", 1, false, true, true, false, true, true, 0},
                      PassCase{"NeitherCounts", 1, false, false, true, false, true, false, 1},
                      PassCase{"NoPassLeft", 0, true, true, false, false, false, false, 0}),
    ww::test::CaseName);

TEST_F(DragTest, DragOverIsNotJudgedAtItsReleaseAndOnlyItsFingerLetsGo) {
    auto* d = drag<DragOver>("Bee", {-3, 0, 0});
    aim(d, targetAt("Flower", {0, 0, 0}));
    // One pass, spent by leaving. Let go while still on the flower, it is unspent, where a plain
    // drag would have won by its contact.
    d->collWin[0].index = 1;
    d->collWin[0].onExit = true;
    condition(d);
    frames(1);
    carry(d, {-3, 0, 0}, {0, 0, 0});
    up(d, {0, 0, 0}, 4);  // another finger
    EXPECT_TRUE(d->draging);
    up(d, {0, 0, 0});
    EXPECT_FALSE(d->draging);
    EXPECT_FALSE(d->win);  // over its target, but passes are what counts
}

// ---------------------------------------------------------------- DragTimed

// A lamp at the origin whose arm (a trigger box 2 to the right of its centre) turns with
// it; the target sits where the arm points at angle 0.
class DragTimedTest : public DragTest {
protected:
    // `timed` is the time the arm has to stay on the target and onExit decides whether leaving
    // throws the collected time away. Turning the lamp is what brings the arm to the target; the
    // lamp itself stays at the origin.
    DragTimed* lamp(bool onExit, float timed = 2) {
        auto* d = drag<DragTimed>("Lamp", {0, 0, 0}, 0.2f);
        auto* arm = d->gameObject()->addComponent<BoxCollider2D>();
        arm->isTrigger = true;
        arm->offset = {2, 0};
        arm->size = {0.5f, 0.5f};
        // Keeps the arm at its length while held. The default pick scale would double the
        // collider's offset and swing it round at 4, past the target at 2.
        d->pickScale = {1, 1, 1};
        aim(d, targetAt("Moth", {2, 0, 0}));
        d->collWin[0].timed = timed;
        d->collWin[0].onExit = onExit;
        return d;
    }
};

TEST_F(DragTimedTest, TurnsTowardsTheFingerWithinItsLimits) {
    struct Case {
        Vec3 finger;
        bool right;
        bool turns;
        float angle;
    };
    // The expected angle is that of the line from the lamp to the finger: (5, 5) gives 45 and
    // (0.5, -5) about -84.3. Directions beyond the limits are refused, not clamped, so the lamp
    // keeps its angle.
    const Case cases[] = {
        {{5, 5, 0}, true, true, 45},
        {{0.5f, -5, 0}, true, true, -84.2894f},
        {{-5, 0.5f, 0}, true, false, 0},   // behind: about 174 degrees
        {{-5, -0.5f, 0}, true, false, 0},  // about -174
        {{5, 5, 0}, false, true, -135},    // 45 + 180, read back within -180..180
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.finger.x << "," << c.finger.y << " right " << c.right);
        auto* d = lamp(false);
        d->right = c.right;
        // A start of 20 matches none of the expected angles, so a refused turn can be told from
        // one to 0. With initRot off, the pick-up does not straighten the lamp first.
        d->transform()->setLocalEulerAngles({0, 0, 20});
        d->initRot = false;
        condition(d);
        frames(1);
        down(d, {0, 0, 0});
        move(d, c.finger);
        EXPECT_NEAR(std::remainder(zAngle(d) - (c.turns ? c.angle : 20.f), 360.f), 0, 1e-2);
        up(d, {0, 0, 0});
        // Removed at once, so the lamp of one case does not stay on to meet the target of the
        // next.
        destroyImmediate(d->gameObject());
    }
}

struct TimerCase {
    const char* name;
    bool onExit;
    friend void PrintTo(const TimerCase& c, std::ostream* os) { *os << c.name; }
};

class DragTimedTimers : public DragTimedTest, public ::testing::WithParamInterface<TimerCase> {};

// Runs one story for both rules: 1.5 s on the target, a second away, then back. With the time
// kept, another half second completes the 2 s; with it thrown away, the count starts from 0 and
// needs the full 2 s again.
TEST_P(DragTimedTimers, TimeOnTheTargetAddsUpOrStartsAgainAfterLeaving) {
    const bool onExit = GetParam().onExit;
    auto* d = lamp(onExit);
    GameObject* started = shownBy(d->timerStart, "Started");
    GameObject* paused = shownBy(d->timerPause, "Paused");
    GameObject* reset = shownBy(d->timerReset, "Reset");
    GameObject* ended = shownBy(d->timerEnd, "Ended");
    d->triggerTimerEnd.trigger = "Enable";
    condition(d);
    frames(1);
    EXPECT_FALSE(d->coroutineStarted);
    down(d, {0, 0, 0});
    move(d, {5, 0.01f, 0});  // pointing at the moth
    frames(2);
    ASSERT_EQ(d->contact.size(), 1u);
    EXPECT_TRUE(d->coroutineStarted);
    EXPECT_TRUE(started->activeSelf());
    seconds(1.5);
    EXPECT_NEAR(d->collWin[0].elapsed, 1.5f, 2 * kDt);
    // About 79 degrees, which puts the arm near (0.4, 1.96), clear of the target's box between x =
    // 1.5 and 2.5.
    move(d, {1, 5, 0});  // away
    frames(2);
    EXPECT_TRUE(d->contact.empty());
    EXPECT_EQ(paused->activeSelf(), !onExit);
    EXPECT_EQ(reset->activeSelf(), onExit);
    EXPECT_NEAR(d->collWin[0].elapsed, onExit ? 0.f : 1.5f, 2 * kDt);
    seconds(1);  // away: no time counts
    EXPECT_NEAR(d->collWin[0].elapsed, onExit ? 0.f : 1.5f, 2 * kDt);
    move(d, {5, -0.01f, 0});
    frames(1);
    seconds(0.5 + 2 * kDt);
    // 1.5 s kept plus a little over 0.5 s reaches the limit, so this case ends here with the win.
    if (!onExit) {
        EXPECT_GE(d->collWin[0].elapsed, 2.f);
        EXPECT_TRUE(ended->activeSelf());
        EXPECT_EQ(d->triggerTimerEnd.item.get(), d->collWin[0].item->gameObject());
        EXPECT_TRUE(d->win);
        EXPECT_EQ(act->got.size(), 1u);
        return;
    }
    EXPECT_NEAR(d->collWin[0].elapsed, 0.5f, 3 * kDt);
    EXPECT_FALSE(ended->activeSelf());
    EXPECT_FALSE(d->win);
    // About 0.5 s has been counted since the return; these 1.5 s and the spare frames above bring
    // it past 2.
    seconds(1.5);
    EXPECT_TRUE(d->win);
    EXPECT_EQ(act->got.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Cases, DragTimedTimers,
                         ::testing::Values(TimerCase{"PauseOnExit", false}, TimerCase{"ResetOnExit", true}),
                         ww::test::CaseName);

TEST_F(DragTimedTest, ReleaseLeavesItsTargetsAndTurnsBackThenPickUpOnTheTargetCountsAgain) {
    // Five seconds is far more than the test spends on the target, so no win can cut the release
    // and the second pick-up short.
    auto* d = lamp(false, 5);
    d->transform()->setLocalEulerAngles({0, 0, -170});
    d->initRot = false;
    // Opened to a half turn each way, because the default limits refuse directions near 170
    // degrees.
    d->maxUp = 180;
    d->maxDown = -180;
    GameObject* paused = shownBy(d->timerPause, "Paused");
    GameObject* failShown = shownBy(d->dragFail, "FailShown");
    condition(d);
    frames(1);
    down(d, {0, 0, 0});
    EXPECT_EQ(spriteLayer(d), "Drag");
    move(d, {5, 0.01f, 0});
    frames(3);
    ASSERT_EQ(d->contact.size(), 1u);
    move(d, {-5, 0.9f, 0});  // about 170 degrees
    frames(3);
    EXPECT_TRUE(d->contact.empty());
    EXPECT_TRUE(paused->activeSelf());
    up(d, {0, 0, 0});
    EXPECT_TRUE(failShown->activeSelf());
    EXPECT_FALSE(d->win);
    // Turns back the short way, from 170 to -170 through 180, not through 0.
    seconds(0.1);
    EXPECT_LT(std::fabs(std::remainder(zAngle(d) - 180.f, 360.f)), 12.f) << zAngle(d);
    seconds(0.1 + kDt);
    EXPECT_NEAR(std::remainder(zAngle(d) + 170, 360.f), 0, 1e-2);
    EXPECT_EQ(spriteLayer(d), "Characters");
    EXPECT_EQ(physics::layerOf(d->gameObject()), 0);

    // Let go while on the target, and picked up again at once, still on it.
    paused->setActive(false);
    down(d, {0, 0, 0});
    move(d, {5, 0.01f, 0});
    frames(3);
    ASSERT_EQ(d->contact.size(), 1u);
    // No frame runs between this release and the next press, so physics sees neither an exit nor
    // an entry. The release has to drop the contact itself, and the press has to find the target
    // under the arm again.
    up(d, {0, 0, 0});
    EXPECT_TRUE(d->contact.empty());  // left at the release
    EXPECT_TRUE(paused->activeSelf());
    down(d, {0, 0, 0});
    EXPECT_EQ(d->contact.size(), 1u);
    // The time collected earlier is kept over a release in this mode, so the half second is
    // measured as a difference.
    const float before = d->collWin[0].elapsed;
    seconds(0.5);
    EXPECT_NEAR(d->collWin[0].elapsed - before, 0.5f, 2 * kDt);
}

TEST_F(DragTimedTest, ResetWithoutASwitchedLayerLeavesTheSpritesAlone) {
    auto* d = lamp(false);
    d->dontChangeLayer = true;
    condition(d);
    frames(1);
    down(d, {0, 0, 0});
    up(d, {0, 0, 0});
    seconds(0.25);
    EXPECT_EQ(spriteLayer(d), "Characters");  // was moved to the empty name
}

// ---------------------------------------------------------------- DragLine

class DragLineTest : public DragTest {
protected:
    DragLine* bead(int samples, bool useMargin = false) {
        // Placed off the line on purpose: the first frame has to move it to `start` while keeping
        // its own z of 0.25.
        auto* d = drag<DragLine>("Bead", {7, 7, 0.25f});
        d->start = {-4, 0};
        d->end = {4, 0};
        d->samples = samples;
        d->useMargin = useMargin;
        return d;
    }
};

TEST_F(DragLineTest, FollowsTheClosestPointAndItsSoundPitchFollowsThePosition) {
    auto* d = bead(7);
    auto* scrape = tone("scrape");
    sound(d, scrape, TypeEvent::Draging);
    condition(d);
    frames(1);
    EXPECT_EQ(pos(d), (Vec3{-4, 0, 0.25f}));
    EXPECT_EQ(d->initPos, (Vec3{-4, 0, 0.25f}));
    ASSERT_TRUE(d->line.IsInitiated());
    // The seven samples lie between the two ends, which makes 9 points, one unit apart on this
    // line of length 8.
    EXPECT_EQ(d->line.Points().size(), 9u);
    down(d, {-4, 0, 0});
    move(d, {2, 1.5f, 0});
    EXPECT_NEAR(d->it.x, 2, 1e-4);
    EXPECT_NEAR(d->it.y, 0, 1e-4);
    // Share of the line behind the bead: from -4 to 2 is 6 of 8. The pitch below is worked out
    // from it.
    EXPECT_NEAR(d->ratioPos, 0.75f, 1e-4);
    EXPECT_NEAR(pos(d).x, 2, 1e-4);
    EXPECT_NEAR(pos(d).y, 0, 1e-4);
    EXPECT_FLOAT_EQ(pos(d).z, 0.25f);
    EXPECT_EQ(d->source->clip.get(), scrape);
    EXPECT_TRUE(d->source->isPlaying());
    EXPECT_NEAR(d->source->pitch, 2.5f, 1e-4);  // 1 + (3 - 1) x 0.75
    // Already playing: the pitch stays as it started (and no cut).
    move(d, {-4, -1, 0});
    EXPECT_NEAR(d->ratioPos, 0, 1e-4);
    EXPECT_NEAR(d->source->pitch, 2.5f, 1e-4);
    // Stopped by hand so that the next move starts the sound afresh and takes a new pitch: halfway
    // along, 1 + 2 x 0.5 = 2.
    d->source->Stop();
    move(d, {0, 1, 0});
    EXPECT_NEAR(d->source->pitch, 2.f, 1e-4);
    up(d, {0, 1, 0});
    EXPECT_FLOAT_EQ(d->source->pitch, 1.f);
}

TEST_F(DragLineTest, MarginKeepsTheObjectFromJumpingAlongTheCurve) {
    struct Case {
        const char* name;
        bool useMargin;
        int samples;
        bool farJumpMoves;
    };
    // Fifteen samples put the points half a unit apart, so 0.75 allows a short step but not one of
    // 7. With no samples the margin has no effect and the bead jumps as if it were off.
    const Case cases[] = {{"Margin", true, 15, false}, {"NoMargin", false, 15, true}, {"NoSamples", true, 0, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto* d = bead(c.samples, c.useMargin);
        d->margin = 0.75f;
        condition(d);
        frames(1);
        down(d, {-4, 0, 0});
        move(d, {3, 0.5f, 0});  // 7 along the curve
        EXPECT_EQ(pos(d).x == 3.f, c.farJumpMoves);
        if (!c.farJumpMoves) {
            EXPECT_EQ(pos(d).x, -4.f);
        }
        move(d, {-3.5f, 0.2f, 0});  // 0.5 from where it is (or far again when it moved)
        if (!c.farJumpMoves) {
            EXPECT_NEAR(pos(d).x, -3.5f, 1e-4);
        }
        up(d, {0, 0, 0});
        destroyImmediate(d->gameObject());
    }
}

// ---------------------------------------------------------------- from content

// The drags as a scene file ships them: fields read from content, the press reaching the
// object through the camera's raycaster, the win reported to the act.
class DragsFromContent : public LoopFixture {
protected:
    static Vec3 pos(Component* c) { return c->transform()->position(); }
    std::string contentName() const override { return "drag"; }
    // No camera, event system or act is made here, unlike in DragTest: the scene file has to bring
    // them.
    void SetUp() override {
        LoopFixture::SetUp();
        openScreen();
    }
};

TEST_F(DragsFromContent, FieldsAreReadAndADropOnTheBasketWins) {
    Scene* scene = scenes::loadSceneNow("Drags");
    ASSERT_TRUE(scene);
    EXPECT_FALSE(log::contains("", LogLevel::Error));
    EXPECT_FALSE(log::contains("", LogLevel::Warning));
    // Taken by position, so these indices rely on the order of the root objects in the scene file;
    // a root added before them shifts both.
    GameObject* story = scene->rootObjects()[3];
    auto* acorn = story->find("Acorn")->getComponent<DragScript>();
    auto* bead = story->find("Bead")->getComponent<DragLine>();
    auto* act = scene->rootObjects()[2]->getComponent<DragAct>();
    ASSERT_TRUE(acorn && bead && act);
    EXPECT_FLOAT_EQ(acorn->lerpTime, 0.3f);
    EXPECT_FLOAT_EQ(acorn->data.amplitude, 20.f);
    EXPECT_FLOAT_EQ(acorn->data.frequency, 2.f);
    EXPECT_FLOAT_EQ(acorn->data.bounciness, 2.f);  // not given: the default
    EXPECT_EQ(acorn->pickScale, (Vec3{1.5f, 1.5f, 1}));
    ASSERT_EQ(acorn->collWin.size(), 1u);
    EXPECT_EQ(acorn->collWin[0].item.get(), story->find("Basket")->getComponent<Collider2D>());
    ASSERT_EQ(acorn->lines.size(), 1u);
    EXPECT_EQ(acorn->lines[0].mat, "String");
    EXPECT_EQ(acorn->lines[0].color, (Color{1, 0, 0, 1}));
    EXPECT_EQ(bead->points.size(), 1u);
    EXPECT_EQ(bead->samples, 40);
    EXPECT_TRUE(bead->useMargin);
    frames(2);
    EXPECT_TRUE(acorn->rotState);
    EXPECT_EQ(pos(bead), (Vec3{-4, -3, 0}));
    // The 40 samples from the file plus the two ends, the same rule as for a bead built in code.
    EXPECT_EQ(bead->line.Points().size(), 42u);
    ASSERT_TRUE(story->find("Acorn/line 0"));

    Camera* cam = Camera::main();
    // Input scripts count y from the top and the camera from the bottom, hence the flip.
    auto window = [&](Vec3 w) {
        Vec3 s = cam->worldToScreenPoint(w);
        return std::pair<float, float>{s.x, 800 - s.y};
    };
    nlohmann::json list = nlohmann::json::array();
    auto at = [&](int frame, const char* kind, Vec3 w) {
        auto [x, y] = window(w);
        list.push_back({{"t", Time::time + (frame - 0.5) * kDt}, {kind, true}, {"x", x}, {"y", y}, {"finger", 0}});
    };
    at(1, "down", {-3, 0, 0});
    // Moves in frames 2 to 7 with x from -2 to 3, then still frames until the release in frame 12,
    // so that the contact is known when the drop is judged.
    for (int k = 1; k <= 6; ++k) at(1 + k, "move", {-3.f + k, 0, 0});
    at(12, "up", {3, 0, 0});
    auto file = dataDir_ / "input.json";
    std::ofstream(file) << list.dump();
    ASSERT_TRUE(input::loadScript(file));
    frames(3);
    EXPECT_TRUE(acorn->draging);
    EXPECT_EQ(acorn->getComponent<SpriteRenderer>()->sortingLayerName, "Drag");
    // Three frames have run already, so this ends on frame 12, the release.
    frames(9);
    EXPECT_TRUE(acorn->win);
    // Compares the whole list, so a second report would fail as surely as a missing one.
    EXPECT_EQ(act->got, std::vector<std::string>{"Win"});
    EXPECT_TRUE(story->find("Prize")->activeSelf());
    EXPECT_TRUE(story->find("Cheer")->activeSelf());
    // The glide takes the 0.3 s read from the scene file, not the default.
    seconds(0.3 + kDt);
    EXPECT_EQ(pos(acorn), (Vec3{-3, 0, 0}));
    EXPECT_EQ(acorn->getComponent<SpriteRenderer>()->sortingLayerName, "Characters");
}

}  // namespace
