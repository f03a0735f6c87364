// The workshop music: the jingle then the loop, the ducks on leaving the menu and on a win,
// the rise on the return to the menu, retargeting a running fade, and the transition hook.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/asset.h"
#include "engine/audio/audio.h"
#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_source.h"
#include "engine/scene.h"
#include "engine/time.h"
#include "engine/world.h"
#include "shell/transition.h"
#include "support/fresh_state.h"
#include "support/loop_fixture.h"
#include "workshop/audio_manager.h"

namespace audiomanagertest {

using Moonfern::Wispwood::Workshop::AudioManager;
using engine::AudioSource;

// A volume expected `at` seconds after the call under test, and whether the music sounds.
struct Point {
    // Counted from one common start for the whole list, not from the previous point.
    double at;
    float volume;
    // False stands for a paused source, which these tests expect along with volume 0.
    bool playing;
};

// Runs the manager against real sources in scene A and reads the results from the music source and
// the global play log. Tests build their manager through Place or PlaceAndRunToMenu, except where
// they need one without sources.
class AudioManagerTest : public LoopFixture {
protected:
    void SetUp() override {
        LoopFixture::SetUp();
        // A fatal assertion in the base SetUp returns from that function alone, so it has to be
        // checked here before going on.
        if (HasFatalFailure()) return;
        ww::test::ResetServices();
        engine::scenes::loadSceneNow("A");
        // The play log is global; clearing it lets a test count exactly the sounds that its own
        // manager started.
        engine::audio::clearPlayLog();
    }
    void TearDown() override {
        LoopFixture::TearDown();
        ww::test::ResetServices();
    }

    // Builds a quiet sine of 8000 samples per second, so 0.8 s is 6400 samples. Ownership moves
    // into the engine's resources, and the returned pointer does not own the clip.
    engine::AudioClip* Tone(const std::string& name, double length) {
        std::vector<float> d(std::size_t(8000 * length));
        for (std::size_t i = 0; i < d.size(); ++i) d[i] = 0.2f * float(std::sin(double(i) * 0.3));
        auto c = engine::AudioClip::fromSamples(name, std::move(d), 1, 8000);
        c->resourcePath = "test/" + name;
        return static_cast<engine::AudioClip*>(engine::resources::add(std::move(c)));
    }
    AudioSource* Source(engine::GameObject* parent, const std::string& name, engine::AudioClip* clip) {
        auto* s = engine::GameObject::create(name, parent)->addComponent<AudioSource>();
        // Leaves starting the sound to the manager; otherwise the source could add its own entry
        // to the play log.
        s->playOnAwake = false;
        s->clip = clip;
        return s;
    }
    // A manager in the current scene with a 0.8 s jingle and 20 s of music, started.
    AudioManager* Place() {
        auto* go = engine::GameObject::create("Music");
        jingle = Source(go, "Jingle", Tone("jingle", 0.8));
        music = Source(go, "Main", Tone("main", 20));
        auto* m = go->addComponent<AudioManager>();
        m->jingleClip = jingle;
        m->mainClip = music;
        // The sources are assigned before this frame because the manager looks for its jingle on
        // it; without one it logs a warning, as the last test shows.
        frames(1);
        return m;
    }
    // Places a manager and runs until its music plays at full volume.
    AudioManager* PlaceAndRunToMenu() {
        AudioManager* m = Place();
        // The music starts 1.0 s after the jingle, although the jingle lasts just 0.8 s, so 1.1 s
        // leaves it about 0.1 s into the loop.
        seconds(1.1);
        return m;
    }
    // Steps through `points` (offsets from now, rising), checking each.
    void Expect(const std::vector<Point>& points) {
        const double start = engine::Time::time;
        for (const Point& p : points) {
            // Steps the time still missing from the fixed start instead of the gap between points,
            // so rounding to whole frames does not add up along the list.
            seconds(start + p.at - engine::Time::time);
            SCOPED_TRACE("at +" + std::to_string(p.at) + " s");
            // A 1.5 s fade from 1 to 0 moves by 0.03 in 45 ms, which is the timing slack this
            // tolerance allows.
            EXPECT_NEAR(music->volume, p.volume, 0.03);
            EXPECT_EQ(music->isPlaying(), p.playing);
        }
    }

    AudioSource* jingle = nullptr;
    // Set by Place and null before it, so Expect may be used only after a manager has been placed.
    AudioSource* music = nullptr;
};

TEST_F(AudioManagerTest, PlaysTheJingleOnceThenLoopsTheMusicFromItsStartAtFullVolume) {
    const double t0 = engine::Time::time;
    AudioManager* m = Place();
    ASSERT_EQ(AudioManager::Instance(), m);
    // Spoils the volume and the position before the loop begins, to show that the manager sets
    // both when it starts the music.
    music->volume = 0.2f;
    music->time(5);
    // The loop starts at 1.0 s, which leaves 0.2 s of playback for the position check below.
    seconds(1.2);
    const auto& log = engine::audio::playLog();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].clip, "jingle");
    EXPECT_FALSE(log[0].loop);
    EXPECT_FLOAT_EQ(log[0].volume, 1);
    // t0 was read before Place ran its frame, so the slack has to cover that frame.
    EXPECT_NEAR(log[0].time, t0, 0.05);
    EXPECT_EQ(log[1].clip, "main");
    EXPECT_TRUE(log[1].loop);
    EXPECT_FLOAT_EQ(log[1].volume, 1);
    // The gap follows the manager's own delay of 1.0 s and not the 0.8 s length of the jingle
    // clip.
    EXPECT_NEAR(log[1].time - log[0].time, 1.0, 0.03) << "manualTimeJingle";
    EXPECT_NEAR(music->time(), 0.2, 0.05) << "from the start, not where it was left";
    for (auto& l : engine::log::lines())
        if (l.level != engine::LogLevel::Info) ADD_FAILURE() << l.text;
}

TEST_F(AudioManagerTest, OpeningAWorkshopFadesOutStaysSilentThenComesBackAtHalfVolume) {
    AudioManager* m = PlaceAndRunToMenu();
    m->OnLoadingFromMenu(false);
    // The fade out ends at 1.5 s, the silence at 2.5 s and the fade in at 3.0 s. Points between
    // these check the halfway volumes, and those 0.05 s past an end or short of a start check that
    // the state has settled.
    Expect({{0.75, 0.5f, true},
            {1.55, 0, false},   // faded out over 1.5 s: paused
            {2.45, 0, false},   // a second of silence
            {2.75, 0.25f, true},
            {3.05, 0.5f, true},  // faded in over 0.5 s to volumeReductionLevel
            {5.0, 0.5f, true}});
}

TEST_F(AudioManagerTest, AWinDipsToSilenceForAboutOneAndAHalfSecondsAndComesBackToHalfVolume) {
    AudioManager* m = PlaceAndRunToMenu();
    m->OnLoadingFromMenu(false);
    // The workshop sequence takes 3.0 s, so the win starts from a steady half volume and not from
    // a running fade.
    seconds(3.2);
    ASSERT_NEAR(music->volume, 0.5, 0.01);
    m->OnWinWorkshop();
    // From 0.5 the win fade takes 0.5 s, giving 0.25 halfway. Silence lasts until 1.5 s, and
    // another 0.5 s fade brings the volume back to 0.5.
    Expect({{0.25, 0.25f, true},
            {0.55, 0, false},
            {1.45, 0, false},
            {1.75, 0.25f, true},
            {2.05, 0.5f, true},
            {4.0, 0.5f, true}});
}

TEST_F(AudioManagerTest, AStoryLeavesTheMusicPausedAndTheMenuRestartsItFromTheBeginning) {
    AudioManager* m = PlaceAndRunToMenu();
    // Lets the music get well past its start, so that a restart can be told from a resume.
    seconds(2);
    m->OnLoadingFromMenu(true);
    Expect({{0.75, 0.5f, true}, {1.55, 0, false}, {6.0, 0, false}});
    const float pausedAt = music->time();
    // The position was about 2.1 s on leaving and the fade added 1.5 s. Resuming from there would
    // fail the check for 4.0 s at the end.
    EXPECT_GT(pausedAt, 2.5f);
    m->OnReturnMenu();
    EXPECT_FALSE(m->_fromStory);
    Expect({{0.75, 0.5f, true}, {1.55, 1, true}, {4.0, 1, true}});
    EXPECT_NEAR(music->time(), 4.0, 0.1) << "restarted from 0 when the menu came back";
}

TEST_F(AudioManagerTest, TheMenuAfterAWorkshopRaisesTheMusicWithoutRestartingIt) {
    AudioManager* m = PlaceAndRunToMenu();
    m->OnLoadingFromMenu(false);
    seconds(3.2);
    const float before = music->time();
    m->OnReturnMenu();
    // The rise starts at 0.5 and takes 1.5 s, so halfway it stands at 0.5 + 0.5 / 2 = 0.75.
    Expect({{0.75, 0.75f, true}, {1.55, 1, true}});
    // The position has moved on by just the elapsed time, which rules out both a restart and a
    // pause.
    EXPECT_NEAR(music->time(), before + 1.55, 0.1);
}

TEST_F(AudioManagerTest, ANewFadeRetargetsTheRunningOneAndDropsItsEnd) {
    AudioManager* m = PlaceAndRunToMenu();
    m->OnLoadingFromMenu(false);
    // Halfway through the 1.5 s fade out the volume is 0.5. The new fade starts from there and
    // takes its own full 1.5 s, not the time left of the old one.
    seconds(0.75);
    m->OnReturnMenu();  // from 0.5 back up to 1
    Expect({{0.75, 0.75f, true},
            {1.55, 1, true},
            {5.0, 1, true}});  // the workshop fade-in that the dropped end would have started never comes
}

TEST_F(AudioManagerTest, AWaitAlreadyRunningStillStartsItsFadeWhenItExpires) {
    AudioManager* m = PlaceAndRunToMenu();
    m->OnLoadingFromMenu(false);
    seconds(2.0);  // faded out, half-way through the silence
    m->OnReturnMenu();
    seconds(0.4);
    // The rise from 0 to 1 over 1.5 s has run for 0.4 s and stands near 0.27, so the return did
    // take effect during the silence.
    EXPECT_GT(music->volume, 0.2f);
    // The silence's wait ends at +2.5 and fades from where the volume is to half volume.
    Expect({{0.65, 0.5f, true}, {3.0, 0.5f, true}});
}

TEST_F(AudioManagerTest, TheFadeCurveShapesTheVolumeChangeAndIsClampedToTheTarget) {
    AudioManager* m = PlaceAndRunToMenu();
    // Over the target half-way through, back to it at the end.
    m->fadeCurve.keys = {{0, 0, 0, 0}, {0.5f, 2, 0, 0}, {1, 1, 0, 0}};
    // Near the curve's key of 2 the fade from 1 to 0 would overshoot to about -1. The volume is
    // held at 0 instead, and the source is already paused at 0.8 s, before the 1.5 s are over.
    m->OnLoadingFromMenu(false);
    Expect({{0.8, 0, false}, {1.55, 0, false}});
}

TEST_F(AudioManagerTest, LeavingTheMenuThroughTheTransitionDucksOnClosingOnceAndSurvivesTheSceneChange) {
    AudioManager* m = PlaceAndRunToMenu();
    auto* transition = Moonfern::Tools::Transition::Instance();
    ASSERT_TRUE(transition);
    // Negative means Closing has not been seen yet; the listener relies on this to keep the first
    // time and ignore the second transition.
    double closingAt = -1;
    transition->AddListener([&](Moonfern::Tools::Transition*, Moonfern::Tools::TransitionEvent& e) {
        if (e.state == Moonfern::Tools::TransitionState::Closing && closingAt < 0) closingAt = engine::Time::time;
    });
    // This only arms the hook. The duck starts when the transition reports Closing, so the timing
    // below is measured from closingAt.
    m->OnLoadingFromMenuAtClosing(false);
    transition->LoadSceneByName_Transition("B");
    ASSERT_TRUE(until([&] { return !transition->IsLoading(); }, 10));
    ASSERT_GE(closingAt, 0);
    EXPECT_TRUE(engine::scenes::isLoaded("B"));
    EXPECT_FALSE(engine::scenes::isValid("A"));
    ASSERT_EQ(AudioManager::Instance(), m) << "kept across the scene change";
    // A Ref tests false once its object is destroyed, so this guards the raw music pointer before
    // it is used again.
    ASSERT_TRUE(engine::Ref<AudioSource>(music));
    // Loading has already used up part of the 3.0 s sequence, so only the remainder is stepped.
    seconds(closingAt + 3.1 - engine::Time::time);
    EXPECT_NEAR(music->volume, 0.5, 0.03) << "ducked from Closing, in at half volume";

    m->OnReturnMenu();
    seconds(1.6);
    ASSERT_NEAR(music->volume, 1, 0.01);
    // The hook is not armed again, so this second Closing must leave the volume at 1.
    transition->LoadSceneByName_Transition("A");
    ASSERT_TRUE(until([&] { return !transition->IsLoading(); }, 10));
    EXPECT_NEAR(music->volume, 1, 0.01) << "the hook fired once and let go";
}

TEST_F(AudioManagerTest, ASecondCopyIsDestroyedAndTheFirstKeepsPlaying) {
    AudioManager* first = PlaceAndRunToMenu();
    auto* other = engine::GameObject::create("Music 2")->addComponent<AudioManager>();
    // Taken before the frames run, because the raw pointer to the second manager cannot be used
    // once its object is destroyed.
    engine::Ref<engine::GameObject> otherObject(other->gameObject());
    frames(2);
    EXPECT_FALSE(otherObject);
    EXPECT_EQ(AudioManager::Instance(), first);
    EXPECT_TRUE(music->isPlaying());
}

TEST_F(AudioManagerTest, WithoutItsSourcesItWarnsNamingItsObjectAndKeepsGoing) {
    auto* m = engine::GameObject::create("Bare")->addComponent<AudioManager>();
    frames(1);
    EXPECT_TRUE(engine::log::contains("AudioManager Bare: no jingleClip", engine::LogLevel::Warning));
    // The missing music is reported later than the missing jingle, since its source is first
    // needed when the loop is due at 1.0 s.
    seconds(1.1);
    EXPECT_TRUE(engine::log::contains("AudioManager Bare: no mainClip", engine::LogLevel::Warning));
    m->OnLoadingFromMenu(false);
    m->OnWinWorkshop();
    m->OnReturnMenu();
    // Long enough for the delayed steps, up to the 3.0 s workshop sequence, to run without a music
    // source.
    seconds(4);
    EXPECT_EQ(AudioManager::Instance(), m);
}

}  // namespace audiomanagertest
