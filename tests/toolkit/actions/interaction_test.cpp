// Interaction players in the running loop over real sound controllers: lifetimes taken
// from what they started, loops, abort, pause and resume, gating on the reference
// controller, triggers and content events; the template registry and global selectors;
// interactions read from a content scene.
#include <memory>
#include <string>
#include <vector>

#include "support/controllers_fixture.h"
#include "engine/asset.h"
#include "engine/audio/audio.h"
#include "engine/audio/audio_source.h"
#include "engine/scene.h"
#include "toolkit/actions/interactable_prefab.h"
#include "toolkit/actions/interaction.h"
#include "toolkit/audio/audio_controller.h"

namespace interactiontest {

using namespace Moonfern::Tools;
using engine::GameObject;
using PT = Selector::PlayType;

// Sounds and interactions run on real controllers here, so the tests observe them through the
// players the controllers list and through the audio play log.
class InteractionTest : public toolkittest::ToolkitAudioTest {
protected:
    std::string contentName() const override { return "pool"; }

    void SetUp() override {
        ToolkitAudioTest::SetUp();
        // A fatal failure in the base SetUp only returns from that function. Without this check
        // the lines below would go on with a fixture that is half set up.
        if (HasFatalFailure()) return;
        // The default registry is static and outlives a test. It is dropped before and after each
        // one, so copies registered by one test aren't found by another.
        InteractablePrefab::defaultData.reset();
        sounds = Make("Sounds")->addComponent<AudioController>();
        AddSound("two", "two");
        AddSound("one", "one");
        // The id and the clip differ: players are asked for as "hum", but the play log shows
        // "half".
        AddSound("hum", "half", true);
        acts = Make("Acts")->addComponent<InteractionController>();
    }
    void TearDown() override {
        ToolkitAudioTest::TearDown();
        InteractablePrefab::defaultData.reset();
    }

    void AddSound(const std::string& id, const std::string& clip, bool loop = false) {
        AudioContainer k;
        k.name.value = id;
        k.play = DataEnum_AudioClipBank(engine::resources::load<AudioClipBank>("banks/Effects"), clip);
        k.loop = loop;
        sounds->resources.push_back(k);
    }
    // Builds a selector with one entry; nothing fires until its own Fire is called or an
    // interaction plays it. A delay above 0 makes it Timed with that delay as min, and otherwise
    // the condition keeps its default. The controller may be null, which the lifetime test uses
    // for an entry that starts nothing.
    static Selector Fire(Controller<>* c, const std::string& id, float delay = 0, PT type = PT::Play) {
        Selector s;
        s.controller = c;
        if (delay > 0) {
            s.typeCondition = Selector::Conditions::Timed;
            s.min = delay;
        }
        s.selectedValues.push_back({id, type});
        return s;
    }
    // The reference returned points into the controller's own list, so changes made through it
    // affect what is played. Don't keep it once the list is changed.
    static InteractionContainer& AddInteraction(InteractionController* c, const std::string& id, std::vector<Selector> selectors) {
        InteractionContainer k;
        k.name.value = id;
        k.selectors = std::move(selectors);
        c->resources.push_back(k);
        return c->resources.back();
    }
    // Gives null for several players as well as for none, so a check against null also proves that
    // exactly one is running.
    static std::shared_ptr<InteractionPlayer> Only(InteractionController* c, const std::string& id) {
        auto players = c->GetPlayers(id);
        return players.size() == 1 ? players[0] : nullptr;
    }
    // Clip names in the order of the play log, including sounds that have ended since.
    static std::vector<std::string> Played() {
        std::vector<std::string> out;
        for (auto& r : engine::audio::playLog()) out.push_back(r.clip);
        return out;
    }

    // Set anew by SetUp. The components belong to their game objects, so the fixture doesn't free
    // them.
    AudioController* sounds = nullptr;
    InteractionController* acts = nullptr;
};

// The lifetime is the longest of what the selectors contribute: a running sound gives its length,
// a delayed entry only its delay. In the first row that is max(2, 3) = 3. One looping sound makes
// the whole player endless, written as -1, even beside a 4 s delay.
TEST_F(InteractionTest, APlayerLivesAsLongAsTheLongestThingItStarted) {
    // Plays a 2 s sound, yet the rows that fire it expect 0 and 1: what a nested interaction
    // starts doesn't extend the outer player.
    auto* inner = Make("Inner")->addComponent<InteractionController>();
    AddInteraction(inner, "inner", {Fire(sounds, "two")});
    struct Case {
        const char* label;
        std::vector<Selector> selectors;
        float lifetime;  // -1: endless
    };
    const std::vector<Case> cases = {
        {"a 2 s sound and a 3 s delayed sound", {Fire(sounds, "two"), Fire(sounds, "one", 3)}, 3},
        {"a 2 s sound alone", {Fire(sounds, "two")}, 2},
        {"a short delay under a long sound", {Fire(sounds, "one", 0.5f), Fire(sounds, "two")}, 2},
        {"a looping sound among others", {Fire(sounds, "two"), Fire(sounds, "hum"), Fire(sounds, "one", 4)}, -1},
        {"nothing that lasts", {Fire(nullptr, "two")}, 0},
        {"a nested interaction counts only its delay", {Fire(inner, "inner")}, 0},
        {"a delayed nested interaction", {Fire(inner, "inner", 1)}, 1},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& k = cases[i];
        SCOPED_TRACE(k.label);
        const std::string id = "case" + std::to_string(i);
        AddInteraction(acts, id, k.selectors);
        acts->Play(id);
        auto p = Only(acts, id);
        ASSERT_NE(p, nullptr);
        // No time has passed since Play, so the lifetime can be compared without a tolerance.
        // Player and controller must agree on it.
        EXPECT_FLOAT_EQ(p->Lifetime(), k.lifetime);
        EXPECT_EQ(p->loop, k.lifetime == -1);
        EXPECT_FLOAT_EQ(acts->GetLifetime(id), k.lifetime);
        if (k.lifetime == -1) {
            // Longer than the 4 s delay and the 2 s sound in this row, so only the loop can still
            // be holding the player.
            seconds(6);
            EXPECT_TRUE(p->IsHeld()) << "a loop runs until aborted";
            acts->Abort(id);
            frames(1);
            EXPECT_FALSE(p->IsHeld());
            // Clears the sounds too before the next row, since the finite checks below and their
            // waiting are skipped.
            sounds->Abort();
            frames(1);
            continue;
        }
        // For a lifetime of 3 the player is checked at 2.9 s, still held with about 0.1 s left,
        // and again at 3.05 s, when it must be released. Rows with 0 go straight to the second
        // check.
        if (k.lifetime > 0) {
            seconds(k.lifetime - 0.1);
            EXPECT_TRUE(p->IsHeld());
            EXPECT_NEAR(p->Lifetime(), 0.1f, 0.02f);
        }
        seconds(0.15);
        EXPECT_FALSE(p->IsHeld());
        EXPECT_TRUE(acts->GetPlayers(id).empty());
        // Sounds can outlast the player: in the first row "one" only starts as the 3 s run out.
        // The wait keeps them out of the next row.
        seconds(3);
    }
}

// The abort comes at 1 s, between the start of the loop and the delayed sound due at 2 s. The test
// then runs on to about 4 s, so a delay that had survived would show up in the play log.
TEST_F(InteractionTest, AbortingAnInteractionAbortsWhatItFiredAndWhatWasStillToCome) {
    AddInteraction(acts, "storm", {Fire(sounds, "hum"), Fire(sounds, "one", 2)});
    acts->Play("storm");
    auto p = Only(acts, "storm");
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(sounds->GetPlayers("hum").size(), 1u);
    // Fetched before the abort, because afterwards the controller no longer lists the player that
    // leads to this source.
    engine::AudioSource* hum = sounds->GetPlayers("hum")[0]->Source();
    seconds(1);
    acts->Abort("storm");
    frames(2);
    EXPECT_FALSE(p->IsHeld());
    EXPECT_TRUE(sounds->GetPlayers("hum").empty());
    EXPECT_FALSE(hum->isPlaying());
    seconds(3);
    EXPECT_EQ(Played(), std::vector<std::string>{"half"}) << "the delayed sound never started";
    // The elements follow the order of the selectors, so index 1 is the delayed sound.
    EXPECT_TRUE(p->elements[1].delayed().empty());
}

// Paused at 0.5 s, the song has about 0.5 s of its delay and 1.5 s of its lifetime left. Three
// seconds of pause must change neither.
TEST_F(InteractionTest, PauseAndResumeReachEverySelector) {
    AddInteraction(acts, "song", {Fire(sounds, "two"), Fire(sounds, "one", 1)});
    acts->Play("song");
    auto p = Only(acts, "song");
    seconds(0.5);
    acts->Pause("song");
    engine::AudioSource* two = sounds->GetPlayers("two").at(0)->Source();
    EXPECT_FALSE(two->isPlaying());
    // Both remainders are kept as measured, and the waits after Resume are computed from them, so
    // the small error of whole frames doesn't add up.
    const float left = p->Lifetime();
    const float delay = p->elements[1].GetDelay();
    EXPECT_NEAR(delay, 0.5f, 0.02f);
    seconds(3);
    EXPECT_FLOAT_EQ(p->Lifetime(), left);
    EXPECT_FLOAT_EQ(p->elements[1].GetDelay(), delay);
    EXPECT_EQ(Played(), std::vector<std::string>{"two"});
    acts->Resume("song");
    EXPECT_TRUE(two->isPlaying());
    seconds(delay + 0.05);
    EXPECT_EQ(Played(), (std::vector<std::string>{"two", "one"}));
    // With the delay + 0.05 s already waited, this comes to left + 0.05 s since Resume, just past
    // the end of the player.
    seconds(left - delay);
    EXPECT_FALSE(p->IsHeld());
}

// The reference is the controller that owns the interaction, so switching its object on or off
// opens or closes the gate. Only a gated interaction with an inactive reference is held back;
// without fireEnabled the inactive reference doesn't matter.
TEST_F(InteractionTest, AGatedInteractionPlaysOnlyWhileItsReferenceIsActive) {
    GameObject* marker = Make("Marker");
    GameObject* owner = Make("Owner");
    auto* gated = owner->addComponent<InteractionController>();
    struct Case {
        const char* label;
        bool fireEnabled;
        bool ownerActive;
        bool plays;
    };
    const std::vector<Case> cases = {
        {"gated, reference active", true, true, true},
        {"gated, reference inactive", true, false, false},
        {"not gated, reference inactive", false, false, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.label);
        // Leaves a single "g" for each row, and with the play log cleared as well the counts below
        // belong to this row alone.
        gated->resources.clear();
        engine::audio::clearPlayLog();
        marker->setActive(true);
        InteractionContainer& c = AddInteraction(gated, "g", {Fire(sounds, "one")});
        c.reference = gated;
        c.fireEnabled = k.fireEnabled;
        c.triggers.resize(1);
        c.triggers[0].item = marker;
        // Hiding the marker is the visible sign that the triggers ran, hence the inverted check on
        // it below.
        c.triggers[0].trigger = "disable";
        int raised = 0;
        c.events.AddListener([&raised] { ++raised; });
        owner->setActive(k.ownerActive);
        // Played on the container itself first, so the controller isn't involved. A closed gate
        // has to return null and must also hold back the listeners, the triggers and the sound.
        auto p = c.Play(gated->transform());
        EXPECT_EQ(p != nullptr, k.plays);
        EXPECT_EQ(raised, k.plays ? 1 : 0);
        EXPECT_EQ(marker->activeSelf(), !k.plays);
        EXPECT_EQ(Played().size(), k.plays ? 1u : 0u);
        gated->Play("g");
        // One and not two in the rows that play: the player started directly on the container
        // isn't in the controller's list.
        EXPECT_EQ(gated->GetPlayers("g").size(), k.plays ? 1u : 0u) << "the controller lists nothing it did not start";
        owner->setActive(true);
        seconds(1.1);
    }
}

// The order matters to code listeners, which may rely on what the content's calls have done. The
// listener records whether the lamp was already shown at the moment it ran.
TEST_F(InteractionTest, ContentEventsRunTheirCallsThenTheCodeListeners) {
    auto* radio = Make("Radio")->addComponent<engine::AudioSource>();
    radio->playOnAwake = false;
    GameObject* lamp = Make("Lamp");
    lamp->setActive(false);
    InteractionContainer& c = AddInteraction(acts, "show", {});
    ContentEvent::Call sound;
    sound.action = ContentEvent::Call::Action::PlaySound;
    sound.source = radio;
    sound.clips = {engine::resources::load<engine::AudioClip>("sounds/one")};
    // The action is left at its default, which takes "enable" on a target as showing it.
    ContentEvent::Call light;
    light.target = lamp;
    light.trigger = "enable";
    c.events.calls = {sound, light};
    std::vector<std::string> order;
    const int id = c.events.AddListener([&] { order.push_back(lamp->activeSelf() ? "after the calls" : "too early"); });
    acts->Play("show");
    EXPECT_TRUE(radio->isPlaying());
    EXPECT_TRUE(lamp->activeSelf());
    EXPECT_EQ(order, std::vector<std::string>{"after the calls"});
    // The id from AddListener is what removes the listener. The second Play then leaves the order
    // at one entry, while the content's calls still run and start the clip again.
    EXPECT_TRUE(acts->resources[0].events.RemoveListener(id));
    acts->Play("show");
    EXPECT_EQ(order.size(), 1u);
    EXPECT_EQ(Played(), (std::vector<std::string>{"one", "one"}));
}

// --- the template registry ---

class RegistryTest : public InteractionTest {
protected:
    static InteractablePrefab* Registry() { return InteractablePrefab::GetDefaultData(); }
    // A live copy of a template, as content places it: bearing the template's name.
    InteractionController* Copy(const std::string& name) {
        // The object's name decides which template the copy is listed under. With the default
        // registry no call to Register is needed.
        auto* c = Make(name)->addComponent<InteractionController>();
        AddInteraction(c, "hop", {});
        // Each run of "hop" notes which copy ran, so the tests can compare both the copies reached
        // and their order.
        c->resources[0].events.AddListener([this, c] { fired.push_back(c); });
        return c;
    }
    // The template is handed over to the engine's resources, which keep it; the pointer returned
    // is only borrowed.
    static engine::Prefab* Template(const std::string& rootName) {
        auto p = std::make_unique<engine::Prefab>();
        p->root = std::make_unique<GameObject>(rootName);
        p->root->addComponent<InteractionController>();
        return static_cast<engine::Prefab*>(engine::resources::add(std::move(p)));
    }
    std::vector<InteractionController*> fired;
};

// Names must match exactly: "Hopper(Clone)" is neither listed under Hopper nor given a list of its
// own, and GetName answers with an empty string for it.
TEST_F(RegistryTest, CopiesRegisterUnderTheirTemplatesName) {
    InteractablePrefab* reg = Registry();
    ASSERT_NE(reg, nullptr);
    EXPECT_EQ(reg->GetNames(), (std::vector<std::string>{"Hopper", "Spinner"}));
    InteractionController* a = Copy("Hopper");
    InteractionController* b = Copy("Hopper");
    InteractionController* s = Copy("Spinner");
    InteractionController* other = Copy("Hopper(Clone)");
    EXPECT_EQ(reg->GetTriggerInteraction("Hopper"), (std::vector<InteractionController*>{a, b}));
    EXPECT_EQ(reg->GetTriggerInteraction("Spinner"), std::vector<InteractionController*>{s});
    EXPECT_TRUE(reg->GetTriggerInteraction("Hopper(Clone)").empty());
    EXPECT_EQ(reg->GetName(a), "Hopper");
    EXPECT_EQ(reg->GetName(other), "");
    EXPECT_EQ(reg->GetName(acts), "");
    ASSERT_NE(reg->GetPrefabInteraction("Spinner"), nullptr);
    EXPECT_EQ(reg->GetPrefabInteraction("Spinner")->gameObject()->name(), "Spinner");
    EXPECT_EQ(reg->GetPrefabInteraction("Owl"), nullptr);

    reg->Register(a);
    EXPECT_EQ(reg->GetTriggerInteraction("Hopper").size(), 2u) << "listed once";
    engine::destroy(a->gameObject());
    // destroy is followed by a frame before the list is checked; with destroyImmediate below no
    // frame is needed.
    frames(1);
    EXPECT_EQ(reg->GetTriggerInteraction("Hopper"), std::vector<InteractionController*>{b});
    // One that goes without being told is dropped when asked for.
    InteractionController* c = Copy("Hopper");
    // Plants an empty entry by hand, which no destroyed copy will ever take back out. The lookup
    // has to skip it and still return b.
    reg->keyValuePairs["Hopper"].emplace_back(static_cast<InteractionController*>(nullptr));
    engine::destroyImmediate(c->gameObject());
    EXPECT_EQ(reg->GetTriggerInteraction("Hopper"), std::vector<InteractionController*>{b});
}

// With useGlobal the selector's controller only says which template is meant. Set to a, it fires a
// and b in the order they were registered, and the destroyed copy is left out.
TEST_F(RegistryTest, AGlobalSelectorFiresEveryLiveCopyOfItsTemplate) {
    InteractionController* a = Copy("Hopper");
    InteractionController* b = Copy("Hopper");
    InteractionController* gone = Copy("Hopper");
    InteractionController* s = Copy("Spinner");
    InteractionController* loner = Copy("Loner");
    engine::destroyImmediate(gone->gameObject());
    Selector global = Fire(a, "hop");
    global.useGlobal = true;
    global.Fire();
    EXPECT_EQ(fired, (std::vector<InteractionController*>{a, b}));

    fired.clear();
    // The plain selector fires s directly and the global one finds it through the registry, so s
    // is expected twice.
    Fire(s, "hop").Fire();
    global.controller = s;
    global.Fire();
    EXPECT_EQ(fired, (std::vector<InteractionController*>{s, s}));

    fired.clear();
    // The controller itself isn't fired as a fallback, although it is alive and has a "hop".
    global.controller = loner;
    global.Fire();
    EXPECT_TRUE(fired.empty()) << "not a template's copy: nothing is listed under its name";
    global.controller = sounds;
    global.Fire();
    EXPECT_TRUE(Played().empty());

    // Delayed global entries reach the copies alive when the delay ends.
    fired.clear();
    global.controller = a;
    global.typeCondition = Selector::Conditions::Timed;
    global.min = 0.5f;
    global.Fire();
    // Destroyed after Fire but before the 0.5 s are over. A list of copies taken at Fire would
    // still contain b, so this shows that the lookup happens when the delay ends.
    engine::destroy(b->gameObject());
    seconds(0.6);
    EXPECT_EQ(fired, std::vector<InteractionController*>{a});
}

// A registry whose templates repeat a name or miss an entry keeps its registrations.
TEST_F(RegistryTest, RepeatedOrMissingTemplatesDoNotDropRegistrations) {
    struct Case {
        const char* label;
        std::vector<engine::Ref<engine::Prefab>> prefabs;
    };
    engine::Prefab* hop = Template("Hop");
    const std::vector<Case> cases = {
        {"two templates with one name", {hop, Template("Hop")}},
        {"a missing entry", {hop, nullptr}},
        {"a template without root", {hop, static_cast<engine::Prefab*>(engine::resources::add(std::make_unique<engine::Prefab>()))}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.label);
        // A registry apart from the default one, so the copy has to be registered by hand.
        auto reg = std::make_unique<InteractablePrefab>();
        reg->prefabs = k.prefabs;
        InteractionController* copy = Copy("Hop");
        reg->Register(copy);
        // A single lookup wouldn't be enough: a registry that took its templates for changed on
        // every call would start over each time and lose the copy.
        for (int call = 0; call < 3; ++call)
            EXPECT_EQ(reg->GetTriggerInteraction("Hop"), std::vector<InteractionController*>{copy}) << "call " << call;
        EXPECT_EQ(reg->GetName(copy), "Hop");
        EXPECT_EQ(reg->GetNames(), std::vector<std::string>{"Hop"});
        // Gone before the next row, which makes another copy with the same name.
        engine::destroyImmediate(copy->gameObject());
    }
    // Counted over all the rows: only the first repeats a name, and its many lookups must not log
    // it again.
    EXPECT_EQ(LogLinesWith("two templates named Hop"), 1);

    // Changing the templates starts the registrations over.
    auto reg = std::make_unique<InteractablePrefab>();
    reg->prefabs = {hop};
    InteractionController* copy = Copy("Hop");
    reg->Register(copy);
    // The list of templates now differs from the one the copy was registered under, so the next
    // lookup starts empty, even for Hop, whose template is still there.
    reg->prefabs.push_back(Template("Skip"));
    EXPECT_TRUE(reg->GetTriggerInteraction("Hop").empty());
    EXPECT_EQ(reg->GetNames(), (std::vector<std::string>{"Hop", "Skip"}));
}

// --- from content ---

TEST_F(InteractionTest, AContentSceneStartsAnInteractionOnItsFirstFrame) {
    engine::Scene* garden = engine::scenes::loadSceneNow("Garden");
    ASSERT_NE(garden, nullptr);
    EXPECT_TRUE(engine::log::lines().empty());
    GameObject* hopperObject = engine::world::findObject("Hopper");
    ASSERT_NE(hopperObject, nullptr);
    auto* hopper = hopperObject->getComponent<InteractionController>();
    // Listed as soon as the scene is loaded, before any frame has run.
    EXPECT_EQ(InteractablePrefab::GetDefaultData()->GetTriggerInteraction("Hopper"),
              std::vector<InteractionController*>{hopper});
    GameObject* marker = engine::world::findObject("Marker");
    ASSERT_NE(marker, nullptr);
    frames(1);
    // The first frame starts the interaction, which hides the marker and plays two sounds at once.
    EXPECT_FALSE(marker->activeSelf());
    EXPECT_EQ(Played(), (std::vector<std::string>{"one", "two"}));
    auto p = Only(hopper, "hop");
    ASSERT_NE(p, nullptr);
    // A frame has already passed since the start, so the 3 s are compared with a tolerance. The
    // second "two" follows within the 3.05 s waited next, by which time the player is gone from
    // the list.
    EXPECT_NEAR(p->Lifetime(), 3, 0.02f);
    seconds(3.05);
    EXPECT_EQ(Played(), (std::vector<std::string>{"one", "two", "two"}));
    EXPECT_TRUE(hopper->GetPlayers("hop").empty());
}

}  // namespace interactiontest
