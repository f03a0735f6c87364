// Sound emitters in the running loop: the emitters' own pool, the play modes, when sounds
// release (pitch, pause, abort), speakers, bare clips, the remote emitter's repeat guard,
// and emitters read from a content scene.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/controllers_fixture.h"
#include "support/sleepy_platform.h"
#include "engine/asset.h"
#include "engine/audio/audio.h"
#include "engine/audio/audio_source.h"
#include "engine/world.h"
#include "toolkit/audio/audio_banks.h"
#include "toolkit/emitters/global_sound_emmiter.h"
#include "toolkit/emitters/sound_emitter.h"

namespace emitterstest {

using namespace Moonfern::Tools;
using engine::AudioSource;
using engine::Vec3;

// Plays clips through sound emitters, single entries and the manager itself, then checks the play
// log, the containers and the pool as simulated time passes. An entry names a clip and a source,
// and playing it takes a source copy from GlobalSoundEmmiter and returns a container that holds
// the copy until the sound ends or is aborted. On release the copy goes back under the manager,
// switched off, and the container leaves its emitter's list. The clips one, two and half last 1, 2
// and 0.5 seconds at pitch 1, and the waits in the tests follow from those lengths.
class EmitterTest : public toolkittest::ToolkitAudioTest {
protected:
    std::string contentName() const override { return "emitters"; }

    static GlobalSoundEmmiter* Manager() { return GlobalSoundEmmiter::Instance(); }
    static ClipBank* Bank(const std::string& path = "banks/Effects") { return engine::resources::load<ClipBank>(path); }
    static SourceBank* Sources() { return engine::resources::load<SourceBank>("banks/Sources"); }
    static DataEnum_ClipBank Clip(const std::string& name, const std::string& bank = "banks/Effects") {
        return DataEnum_ClipBank(Bank(bank), name);
    }
    static engine::AudioClip* Sound(const std::string& name) {
        return engine::resources::load<engine::AudioClip>("sounds/" + name);
    }
    // Entries take their clip from banks/Effects and play on Soft unless a test names another
    // source. Pitch, loop, speaker and the rest keep their defaults until the test sets them.
    static PlayAudio Entry(const std::string& name, const std::string& clip, const std::string& source = "Soft") {
        PlayAudio e;
        e._name = name;
        e.play = Clip(clip);
        e.with = DataEnum_SourceBank(Sources(), source);
        return e;
    }
    // The log keeps growing across plays, so a test that runs several cases has to clear it before
    // each one.
    static std::vector<std::string> Played() {
        std::vector<std::string> names;
        for (auto& r : engine::audio::playLog()) names.push_back(r.clip);
        return names;
    }
    // Idle here means switched off and parented to the manager. That is stricter than IdleCount,
    // which also counts the default copy that is left on at start-up.
    static bool Idle(AudioSource* s) {
        return s && !Manager()->ObjectOf(s)->activeSelf() && Manager()->ObjectOf(s)->parent() == Manager()->gameObject();
    }
    SoundEmitter* MakeEmitter(SoundEmitter::Mode mode, std::vector<PlayAudio> entries) {
        engine::GameObject* go = Make("Emitter");
        go->transform()->setPosition({4, 5, 0});
        auto* e = go->addComponent<SoundEmitter>();
        e->playMode = mode;
        e->resource = std::move(entries);
        return e;
    }
};

TEST_F(EmitterTest, StartUpLeavesTheDefaultCopyOnAndFolderCopiesOff) {
    GlobalSoundEmmiter* m = Manager();
    ASSERT_NE(m, nullptr);
    // One copy of the default source and one of the Voice template are in the pool before anything
    // has played.
    ASSERT_EQ(m->IdleCount("PoolSource"), 1u);
    ASSERT_EQ(m->IdleCount("Voice"), 1u);
    EXPECT_TRUE(m->ObjectOf(m->_pool["PoolSource"].front().get())->activeSelf());
    EXPECT_TRUE(Idle(m->_pool["Voice"].front().get()));
    EXPECT_EQ(m->_poolSource.count("Voice"), 1u);
}

// Which entries play, in order, from a fresh emitter of three entries (clips one, two, half).
TEST_F(EmitterTest, PlayModesPickEntries) {
    struct Case {
        const char* label;
        SoundEmitter::Mode mode;
        int startPosition;
        int plays;
        std::vector<std::string> clips;
        int positionAfter;
    };
    using M = SoundEmitter::Mode;
    // Ping-pong and loop advance before they play, so a fresh emitter starts with the second
    // entry. Ping-pong's position keeps rising to 7 while the index folds to 1, 2, 1, 0, 1, 2, 1.
    // Loop stores the wrapped index: 1, 2, 0, 1. Clamp writes the limited value back, 5 becoming 2
    // and -2 becoming 0, while position limits 9 to 2 for the play only. All plays the three
    // entries on each call and leaves the position alone.
    const std::vector<Case> cases = {
        {"ping-pong", M::PingPong, 0, 7, {"two", "half", "two", "one", "two", "half", "two"}, 7},
        {"loop", M::Loop, 0, 4, {"two", "half", "one", "two"}, 1},
        {"clamp from above", M::Clamp, 5, 2, {"half", "half"}, 2},
        {"clamp from below", M::Clamp, -2, 1, {"one"}, 0},
        {"position, not stored", M::Position, 9, 2, {"half", "half"}, 9},
        {"position inside", M::Position, 1, 1, {"two"}, 1},
        {"all", M::All, 0, 2, {"one", "two", "half", "one", "two", "half"}, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.label);
        engine::audio::clearPlayLog();
        SoundEmitter* e = MakeEmitter(k.mode, {Entry("a", "one"), Entry("b", "two"), Entry("c", "half")});
        e->positionPlay = k.startPosition;
        for (int i = 0; i < k.plays; ++i) e->Play();
        EXPECT_EQ(Played(), k.clips);
        EXPECT_EQ(e->positionPlay, k.positionAfter);
        // One container is listed for each sound, so a single play in All mode adds three.
        EXPECT_EQ(e->containers.size(), k.clips.size());
        // The longest clip lasts two seconds, so 2.1 covers every case.
        seconds(2.1);
        EXPECT_TRUE(e->containers.empty()) << "every container left the list on release";
    }
}

TEST_F(EmitterTest, RandomModeStaysInsideTheEntries) {
    SoundEmitter* e = MakeEmitter(SoundEmitter::Mode::Random, {Entry("a", "one"), Entry("b", "two"), Entry("c", "half")});
    std::map<std::string, int> seen;
    // With sixty even draws from three entries, the chance of missing one is about one in ten
    // billion, so the check for all three is steady.
    for (int i = 0; i < 60; ++i) e->Play();
    for (auto& c : Played()) ++seen[c];
    // The size has to be read first: indexing the map in the next check would add a missing name
    // and raise the count.
    EXPECT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen["one"] + seen["two"] + seen["half"], 60);
}

// One entry leaves ping-pong nowhere to turn; no entry plays nothing in any mode.
TEST_F(EmitterTest, OneEntryOrNoneInEveryMode) {
    using M = SoundEmitter::Mode;
    for (M mode : {M::Random, M::PingPong, M::Clamp, M::Loop, M::All, M::Position}) {
        SCOPED_TRACE(static_cast<int>(mode));
        engine::audio::clearPlayLog();
        SoundEmitter* single = MakeEmitter(mode, {Entry("a", "half")});
        for (int i = 0; i < 3; ++i) single->Play();
        EXPECT_EQ(Played(), (std::vector<std::string>{"half", "half", "half"}));
        SoundEmitter* empty = MakeEmitter(mode, {});
        empty->Play();
        // The log still holds the three sounds of the single emitter, so a count of 3 means that
        // the empty one added nothing.
        EXPECT_EQ(Played().size(), 3u);
        EXPECT_TRUE(empty->containers.empty());
    }
}

TEST_F(EmitterTest, AContainerIsHeldAsLongAsItsClipSoundsAtItsPitch) {
    struct Case {
        float pitch;
        double heldFor;
    };
    // The hold time is the clip's length divided by the pitch: one second gives 0.5 at pitch 2 and
    // 2 at pitch 0.5. Zero and negative pitches use the plain length, so -2 gives 1 and not 0.5.
    for (const Case& k : std::vector<Case>{{1, 1}, {2, 0.5}, {0.5f, 2}, {0, 1}, {-2, 1}}) {
        SCOPED_TRACE(k.pitch);
        PlayAudio entry = Entry("a", "one");
        entry.Pitch = k.pitch;
        auto c = entry.Play({1, 1, 0}, nullptr);
        ASSERT_NE(c, nullptr);
        AudioSource* s = c->Source();
        EXPECT_FLOAT_EQ(c->lifetime, static_cast<float>(k.heldFor));
        EXPECT_EQ(c->id, "Soft");
        EXPECT_EQ(Manager()->ObjectOf(s)->transform()->position(), (Vec3{1, 1, 0}));
        // Sampled on both sides of the end: 0.1 seconds before it the container is held, and 0.05
        // seconds after it the copy is back.
        seconds(k.heldFor - 0.1);
        EXPECT_TRUE(c->IsHeld());
        seconds(0.15);
        EXPECT_FALSE(c->IsHeld());
        EXPECT_TRUE(Idle(s));
        EXPECT_EQ(Manager()->IdleCount("Soft"), 1u) << "the one copy is reused every time";
    }
}

TEST_F(EmitterTest, RandomPitchComesFromTheSliderRange) {
    PlayAudio entry = Entry("a", "one");
    entry.useRandomPitch = true;
    entry.slider.min = 0.5f;
    entry.slider.max = 1.5f;
    // Plays twenty times so that the range check covers many draws, with both ends of the slider
    // allowed.
    for (int i = 0; i < 20; ++i) entry.Play({}, nullptr);
    for (auto& r : engine::audio::playLog()) {
        EXPECT_GE(r.pitch, 0.5f);
        EXPECT_LE(r.pitch, 1.5f);
    }
}

TEST_F(EmitterTest, APausedContainerThatIsAbortedReleasesOnlyOnceResumed) {
    SoundEmitter* e = MakeEmitter(SoundEmitter::Mode::Position, {Entry("a", "two")});
    e->Play();
    ASSERT_EQ(e->containers.size(), 1u);
    auto c = e->containers.front();
    AudioSource* s = c->Source();
    frames(3);
    e->Pause();
    EXPECT_FALSE(s->isPlaying());
    // The abort comes during the pause and is only noted; the container acts on it once it runs
    // again.
    e->Abort();
    // Three seconds is past the clip's two, so neither the abort nor the elapsed time may release
    // a paused container.
    seconds(3);
    EXPECT_TRUE(c->IsHeld()) << "paused: not released though aborted and past its end";
    EXPECT_EQ(e->containers.size(), 1u);
    e->Resume();
    frames(1);
    EXPECT_FALSE(c->IsHeld());
    EXPECT_TRUE(Idle(s));
    EXPECT_TRUE(e->containers.empty());
}

TEST_F(EmitterTest, PauseHoldsTheClockAndResumeGoesOn) {
    auto c = Entry("a", "one").Play({}, nullptr);
    ASSERT_NE(c, nullptr);
    // Half a second runs before the pause, and the two paused seconds do not count. After Resume,
    // 0.4 makes 0.9, still held, and 0.2 more makes 1.1, past the one-second end.
    seconds(0.5);
    c->Pause();
    seconds(2);
    EXPECT_TRUE(c->IsHeld());
    c->Resume();
    EXPECT_TRUE(c->Source()->isPlaying());
    seconds(0.4);
    EXPECT_TRUE(c->IsHeld());
    seconds(0.2);
    EXPECT_FALSE(c->IsHeld());
}

TEST_F(EmitterTest, ALoopingSoundEndsOnlyWhenAborted) {
    PlayAudio entry = Entry("a", "half");
    entry.loop = true;
    auto c = entry.Play({}, nullptr);
    ASSERT_NE(c, nullptr);
    // Six times the clip's length, so a container that ignored the loop flag would have been
    // released long before.
    seconds(3);
    EXPECT_TRUE(c->IsHeld());
    EXPECT_TRUE(c->Source()->isPlaying());
    c->Abort();
    frames(1);
    EXPECT_FALSE(c->IsHeld());
    // A released container still gives its source, which is how the test can see that the copy
    // went back.
    EXPECT_TRUE(Idle(c->Source()));
}

// The manager and its sources go with their scene: a looping sound left without a source
// lets go of itself instead of being stepped for ever.
TEST_F(EmitterTest, ALoopingSoundWhoseSourceWentReleasesItself) {
    PlayAudio entry = Entry("a", "half");
    entry.loop = true;
    auto c = entry.Play({}, nullptr);
    ASSERT_NE(c, nullptr);
    int released = 0;
    // Counts releases, since the container must announce its end exactly once even though its
    // source is gone.
    c->onRelease.Add([&](const std::string&, engine::Ref<engine::AudioSource>) { ++released; });
    frames(2);
    ASSERT_TRUE(c->IsHeld());
    // Takes the manager and the pooled sources below it at once, leaving the container held with
    // nothing to play on.
    engine::destroyImmediate(Manager()->gameObject());
    frames(2);
    EXPECT_FALSE(c->IsHeld());
    EXPECT_EQ(released, 1);
}

// In a window loop that sleeps while nothing needs a frame: a sound that plays on its own
// asks for a frame at its end only, a looping or paused one for none.
TEST_F(EmitterTest, ARunningSoundLetsTheLoopSleepUntilItHasSomethingToDo) {
    ww::test::SleepyLoop loop;
    auto sleeps = [] { return engine::app::nextFrameNeeded().onEventOnly(); };
    // Lets start-up frames run out first, so that the count below belongs to the sound alone.
    loop.framesUntil(sleeps, 20);

    auto once = Entry("a", "one").Play({}, nullptr);
    ASSERT_NE(once, nullptr);
    const double start = loop.clock();
    // Counts the frames run until release. The sound lasts one second, so a loop that ran through
    // it frame by frame would go far over the limit of 12.
    const int frames = loop.framesUntil([&] { return !once->IsHeld(); });
    EXPECT_LE(frames, 12) << "ran frames through the sound instead of sleeping";
    EXPECT_NEAR(loop.clock() - start, 1, 3 * ww::test::SleepyPlatform::kFrame) << "released at its end";

    PlayAudio entry = Entry("b", "half");
    entry.loop = true;
    auto looping = entry.Play({}, nullptr);
    ASSERT_NE(looping, nullptr);
    // A result below the cap of 20 means that the loop really came to rest and did not just run
    // out of frames.
    EXPECT_LT(loop.framesUntil(sleeps, 20), 20) << "a looping sound only ends by an abort";
    looping->Pause();
    EXPECT_LT(loop.framesUntil(sleeps, 20), 20) << "paused";
    // Resumed before the abort because a paused container does not let go, even when aborted.
    looping->Resume();
    looping->Abort();
    // The abort has to ask for a frame itself; a loop asleep until the next event would otherwise
    // not take it up.
    EXPECT_TRUE(engine::app::nextFrameNeeded().isNow()) << "an abort is taken up in the next frame";
    loop.framesUntil([&] { return !looping->IsHeld(); }, 3);
    EXPECT_FALSE(looping->IsHeld());
}

TEST_F(EmitterTest, ASecondSoundOnASpeakerAbortsTheFirst) {
    PlayAudio entry = Entry("a", "two");
    entry.speaker = "bird";
    auto first = entry.Play({}, nullptr);
    frames(2);
    auto second = entry.Play({}, nullptr);
    ASSERT_TRUE(first && second);
    // The first sound is only flagged here, while the speaker already points at the second. The
    // first copy goes back in the next frame.
    EXPECT_TRUE(first->abort);
    EXPECT_EQ(Manager()->_speakers["bird"], second);
    frames(1);
    EXPECT_TRUE(Idle(first->Source()));
    // The release of the first sound must not empty the speaker, which by now belongs to the
    // second.
    EXPECT_EQ(Manager()->_speakers["bird"], second);
    seconds(2.1);
    EXPECT_EQ(Manager()->_speakers["bird"], nullptr) << "the speaker is empty once its sound ended";
    // The second sound began while the first still held its copy, so the pool had to make another
    // and both are idle now.
    EXPECT_EQ(Manager()->IdleCount("Soft"), 2u);
}

TEST_F(EmitterTest, SourceChoiceAndMissingEntries) {
    struct Case {
        const char* label;
        // Held as a function so that the sound starts inside the loop, after the log has been
        // cleared for its case.
        std::function<std::shared_ptr<SoundContainer>()> play;
        std::string source;  // empty: nothing plays
    };
    // An entry's own source comes first, then the default of its clip bank, then PoolSource.
    // PlaySound called directly with no source has no such fallback and returns null, as do a clip
    // name its bank lacks and an entry without a clip bank.
    const std::vector<Case> cases = {
        {"entry's source", [] { return Entry("a", "one", "Bright").Play({}, nullptr); }, "Bright"},
        {"source without a bank: the clip bank's default",
         [] {
             PlayAudio e = Entry("a", "one");
             e.with = {};
             return e.Play({}, nullptr);
         },
         "Soft"},
        {"then the default source",
         [] {
             PlayAudio e;
             // The Plain bank leads to no default source of its own, which lets the choice fall
             // through to PoolSource.
             e.play = Clip("two", "banks/Plain");
             return e.Play({}, nullptr);
         },
         "PoolSource"},
        {"no source entry at all", [] { return GlobalSoundEmmiter::PlaySound(Clip("one"), nullptr, {}); }, ""},
        {"clip not in its bank", [] { return Entry("a", "missing").Play({}, nullptr); }, ""},
        {"no clip bank",
         [] {
             PlayAudio e;
             return e.Play({}, nullptr);
         },
         ""},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.label);
        engine::audio::clearPlayLog();
        auto c = k.play();
        if (k.source.empty()) {
            EXPECT_EQ(c, nullptr);
            EXPECT_TRUE(Played().empty());
            continue;
        }
        ASSERT_NE(c, nullptr);
        // The container's id is the name of the source chosen, so it shows which fallback was
        // used.
        EXPECT_EQ(c->id, k.source);
        EXPECT_EQ(Played().size(), 1u);
    }
}

TEST_F(EmitterTest, AttachedEntriesFollowTheirObject) {
    engine::GameObject* owner = Make("Owner");
    owner->transform()->setPosition({10, 0, 0});
    PlayAudio entry = Entry("a", "one");
    entry.attachToObject = true;
    auto c = entry.PlayAtGameObjectPosition(owner);
    ASSERT_NE(c, nullptr);
    engine::GameObject* go = Manager()->ObjectOf(c->Source());
    EXPECT_EQ(go->parent(), owner);
    // Under an owner at x 10, a local position of 10 would end up at 20, so the place must be set
    // in world terms.
    EXPECT_EQ(go->transform()->position(), (Vec3{10, 0, 0})) << "on its object, not twice as far";
    // A position given in the world stays that place in the world, now carried by the owner.
    auto d = entry.Play({12, 1, 0}, owner);
    ASSERT_NE(d, nullptr);
    engine::GameObject* other = Manager()->ObjectOf(d->Source());
    EXPECT_EQ(other->transform()->position(), (Vec3{12, 1, 0}));
    // Moving the owner by ten carries both sounds: 10 becomes 20, and 12 becomes 22 with its
    // height of 1 kept.
    owner->transform()->setPosition({20, 0, 0});
    EXPECT_EQ(go->transform()->position(), (Vec3{20, 0, 0}));
    EXPECT_EQ(other->transform()->position(), (Vec3{22, 1, 0}));
    // Release has to undo the attachment, or the copy would stay under the owner and go with it
    // when that is destroyed.
    seconds(1.1);
    EXPECT_TRUE(Idle(c->Source())) << "back under the manager";
}

TEST_F(EmitterTest, EntriesByIndexAndName) {
    SoundEmitter* e = MakeEmitter(SoundEmitter::Mode::Random, {Entry("a", "one"), Entry("b", "two"), Entry("b", "half")});
    // Index 2 plays half. The name b belongs to two entries and the first wins, giving two. The
    // indexes 7 and -1 and the unknown name play nothing and list no container.
    e->PlayAudioClipAtIndex(2);
    e->PlayAudioClip("b");
    e->PlayAudioClipAtIndex(7);
    e->PlayAudioClipAtIndex(-1);
    e->PlayAudioClip("nobody");
    EXPECT_EQ(Played(), (std::vector<std::string>{"half", "two"}));
    EXPECT_EQ(e->containers.size(), 2u);
}

TEST_F(EmitterTest, ContentEventsPlayEntriesByIndexAndName) {
    SoundEmitter* e = MakeEmitter(SoundEmitter::Mode::Random, {Entry("a", "one"), Entry("b", "two"), Entry("c", "half")});
    engine::AnimationEventArg byIndex;
    byIndex.intParameter = 2;
    engine::AnimationEventArg byName;
    byName.stringParameter = "b";
    // The event's name picks the method, and the argument supplies the integer for the index or
    // the string for the name. An event with an unknown name is reported as not handled.
    EXPECT_TRUE(engine::animation_events::send(*e->gameObject(), "PlayAudioClipAtIndex", byIndex));
    EXPECT_TRUE(engine::animation_events::send(*e->gameObject(), "PlayAudioClip", byName));
    EXPECT_FALSE(e->OnAnimationEvent("Explode", byName));
    EXPECT_EQ(Played(), (std::vector<std::string>{"half", "two"}));
}

// A bare clip through the entry at positionPlay, or on the default source at pitch 1; both
// go back to the pool by themselves.
TEST_F(EmitterTest, SingleClipsReleaseThemselves) {
    PlayAudio fast = Entry("a", "one", "Bright");
    fast.Pitch = 2;
    SoundEmitter* e = MakeEmitter(SoundEmitter::Mode::Position, {fast});
    // Position 0 is the Bright entry, so the bare clip takes over that entry's source and pitch 2
    // in place of its own clip.
    e->PlayAudioClip_Single(Sound("two"));
    // Position 4 lies beyond the single entry. It is not limited to the last one as in a normal
    // play, so the clip goes to the default source at pitch 1.
    e->positionPlay = 4;
    e->PlayAudioClip_Single(Sound("half"));
    const auto& log = engine::audio::playLog();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].clip, "two");
    EXPECT_FLOAT_EQ(log[0].pitch, 2);
    EXPECT_EQ(log[1].clip, "half");
    EXPECT_FLOAT_EQ(log[1].pitch, 1);
    EXPECT_EQ(Manager()->IdleCount("PoolSource"), 0u);
    // Clip half needs 0.5 seconds at pitch 1, and two needs one second at pitch 2, so both have
    // ended by 1.1.
    seconds(1.1);
    EXPECT_EQ(Manager()->IdleCount("PoolSource"), 1u);
    EXPECT_EQ(Manager()->IdleCount("Bright"), 1u) << "two at pitch 2 sounds one second";
    EXPECT_TRUE(e->containers.empty()) << "bare clips are not listed";
}

TEST_F(EmitterTest, FolderTemplatesPlayBareClipsByName) {
    std::vector<std::uint64_t> stopped;
    AudioSource* voice = GlobalSoundEmmiter::PlaySound(Sound("half"), {}, 1, {}, false,
                                                       [&](std::uint64_t id) { stopped.push_back(id); }, nullptr, "Voice");
    // No folder template is called Nobody, so the default source plays the clip instead of
    // nothing.
    AudioSource* other = GlobalSoundEmmiter::PlaySound(Sound("half"), {}, 1, {}, false, {}, nullptr, "Nobody");
    ASSERT_TRUE(voice && other);
    EXPECT_EQ(Manager()->ObjectOf(voice)->name(), "Voice");
    EXPECT_EQ(Manager()->ObjectOf(other)->name(), "PoolSource");
    seconds(0.6);
    // The callback gets the instance id of the clip that ended, once. The second sound was given
    // no callback, so it adds no entry.
    EXPECT_EQ(stopped, (std::vector<std::uint64_t>{Sound("half")->instanceId()}));
    EXPECT_TRUE(Idle(voice));
}

TEST_F(EmitterTest, RemoteEmitterIgnoresTheSameClipTwiceInARow) {
    struct Case {
        bool preventRepeat;
        std::vector<std::string> played;
    };
    // Only the clip played just before is remembered: one is dropped straight after one, but plays
    // again once two has come between.
    for (const Case& k : std::vector<Case>{{true, {"one", "two", "one", "two"}}, {false, {"one", "one", "two", "one", "one", "two"}}}) {
        SCOPED_TRACE(k.preventRepeat);
        engine::audio::clearPlayLog();
        // A new emitter for each case, so the last clip of one case cannot suppress the first of
        // the next.
        auto* r = Make("Remote")->addComponent<RemoteSoundEmmiter>();
        r->preventRepeat = k.preventRepeat;
        for (const char* c : {"one", "one", "two", "one", "one", "two"}) r->PlayAudio3D(Sound(c));
        EXPECT_EQ(Played(), k.played);
        for (auto& p : engine::audio::playLog()) EXPECT_FLOAT_EQ(p.pitch, 1);
    }
}

TEST_F(EmitterTest, EmittersReadFromContent) {
    engine::scenes::loadScene("Garden");
    frames(1);
    engine::GameObject* bird = engine::world::findObject("Bird");
    ASSERT_NE(bird, nullptr);
    auto* e = bird->getComponent<SoundEmitter>();
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->playMode, SoundEmitter::Mode::PingPong);
    ASSERT_EQ(e->resource.size(), 2u);
    EXPECT_EQ(e->resource[1].name(), "hum");
    e->Play();  // ping-pong starts at the second entry: hum on the speaker
    e->Play();  // then back to the first: tweet at pitch 2 on Bright
    // This refers to the live log, so the sound played by the radio further down shows up in it
    // too.
    const auto& log = engine::audio::playLog();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].clip, "half");
    EXPECT_EQ(log[1].clip, "one");
    EXPECT_FLOAT_EQ(log[1].pitch, 2);
    // Containers are listed in play order: the first is hum, which holds the speaker, and the
    // second is tweet.
    EXPECT_EQ(Manager()->_speakers["bird"], e->containers[0]);
    EXPECT_EQ(Manager()->ObjectOf(e->containers[1]->Source())->transform()->position(), (Vec3{1, 2, 0}));
    EXPECT_EQ(e->containers[1]->id, "Bright");

    auto* radio = engine::world::findObject("Radio")->getComponent<RemoteSoundEmmiter>();
    ASSERT_NE(radio, nullptr);
    EXPECT_TRUE(radio->preventRepeat);
    radio->PlayAudioBank();
    EXPECT_EQ(log.back().clip, "two");
}

}  // namespace emitterstest
