// Audio sources on the null device: the clock (pitch, time scale, loops, ends), pause,
// time set, one-shots, enabling, clip changes and the play log.
#include <cmath>
#include <string>
#include <vector>
#include <nlohmann/json.hpp>

#include "engine/audio/audio.h"
#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_source.h"
#include "engine/asset.h"
#include "engine/gameobject.h"
#include "support/loop_fixture.h"

namespace {

using engine::AudioClip;
using engine::AudioSource;
using engine::GameObject;

constexpr float kTol = 1e-3f;

class AudioSourceTest : public LoopFixture {
protected:
    void SetUp() override {
        LoopFixture::SetUp();
        engine::scenes::createScene("Audio");
    }

    // A quiet sine clip owned by the resources cache (freed at app::shutdown).
    AudioClip* tone(const std::string& name, double seconds) {
        const int rate = 8000;
        std::vector<float> d(std::size_t(seconds * rate));
        for (std::size_t i = 0; i < d.size(); ++i) d[i] = 0.2f * float(std::sin(i * 0.3));
        auto c = AudioClip::fromSamples(name, std::move(d), 1, rate);
        c->resourcePath = "test/" + name;
        return static_cast<AudioClip*>(engine::resources::add(std::move(c)));
    }

    AudioSource* source(const std::string& name, AudioClip* clip, GameObject* parent = nullptr) {
        GameObject* go = parent ? GameObject::create(name, parent) : GameObject::create(name);
        auto* s = go->addComponent<AudioSource>();
        s->playOnAwake = false;
        s->clip = clip;
        return s;
    }
};

TEST_F(AudioSourceTest, ClockMovesByGameTimeTimesPitch) {
    struct Case {
        const char* name;
        float pitch;
        float timeScale;
        float expected;  // seconds into the clip after 60 frames of 1/60 s
    } cases[] = {
        {"half pitch", 0.5f, 1, 0.5f},
        {"normal", 1, 1, 1.0f},
        {"double pitch", 2, 1, 2.0f},
        {"slow game", 1, 0.5f, 0.5f},
        {"paused game", 1, 0, 0.0f},
        {"pitch below zero stands still", -1, 1, 0.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto* s = source(std::string("S ") + c.name, tone(c.name, 4.0));
        s->pitch = c.pitch;
        engine::Time::timeScale = c.timeScale;
        s->Play();
        frames(60);
        EXPECT_NEAR(s->time(), c.expected, kTol);
        EXPECT_TRUE(s->isPlaying());
        s->Stop();
        EXPECT_FALSE(s->isPlaying());
        EXPECT_FLOAT_EQ(s->time(), 0);
    }
    engine::Time::timeScale = 1;
}

TEST_F(AudioSourceTest, PitchIsReadEveryFrame) {
    auto* s = source("S", tone("t", 4.0));
    s->Play();
    frames(30);
    s->pitch = 0.5f;
    frames(30);
    EXPECT_NEAR(s->time(), 0.5 + 0.25, kTol);
}

TEST_F(AudioSourceTest, NonLoopingClipStopsAtItsEnd) {
    auto* s = source("S", tone("t", 0.5));
    s->pitch = 2;  // 0.25 s of game time
    s->Play();
    frames(14);
    EXPECT_TRUE(s->isPlaying());
    EXPECT_NEAR(s->time(), 14 / 60.0 * 2, kTol);
    frames(2);
    EXPECT_FALSE(s->isPlaying());
    EXPECT_FLOAT_EQ(s->time(), 0);
    // Stays stopped, and plays again from the start.
    frames(10);
    EXPECT_FALSE(s->isPlaying());
    s->Play();
    EXPECT_TRUE(s->isPlaying());
    EXPECT_FLOAT_EQ(s->time(), 0);
    EXPECT_EQ(engine::audio::playLog().size(), 2u);
}

TEST_F(AudioSourceTest, LoopingClipWrapsUntilLoopIsTurnedOff) {
    auto* s = source("S", tone("t", 0.5));
    s->loop = true;
    s->Play();
    frames(45);  // 0.75 s
    EXPECT_TRUE(s->isPlaying());
    EXPECT_NEAR(s->time(), 0.25, kTol);
    frames(60 * 5);
    EXPECT_TRUE(s->isPlaying());
    EXPECT_NEAR(s->time(), std::fmod(345 / 60.0, 0.5), 2 * kTol);
    // A looping sound left to end: it stops at the next end of the clip.
    s->loop = false;
    until([&] { return !s->isPlaying(); }, 1.0);
    EXPECT_FALSE(s->isPlaying());
    EXPECT_NEAR(engine::Time::time, 6.0, 1 / 30.0);
}

TEST_F(AudioSourceTest, PauseHoldsTheTimeAndUnPauseGoesOn) {
    auto* s = source("S", tone("t", 2.0));
    s->Pause();  // stopped: nothing to pause
    s->UnPause();
    EXPECT_FALSE(s->isPlaying());
    s->Play();
    frames(30);
    s->Pause();
    EXPECT_FALSE(s->isPlaying());
    frames(30);
    EXPECT_NEAR(s->time(), 0.5, kTol);
    s->UnPause();
    EXPECT_TRUE(s->isPlaying());
    frames(30);
    EXPECT_NEAR(s->time(), 1.0, kTol);
    // A paused sound does not run out; once resumed it ends as usual.
    s->Pause();
    frames(120);
    EXPECT_FALSE(s->isPlaying());
    s->UnPause();
    frames(61);
    EXPECT_FALSE(s->isPlaying());
    EXPECT_FLOAT_EQ(s->time(), 0);
    // UnPause does not restart a sound that ended.
    s->UnPause();
    EXPECT_FALSE(s->isPlaying());
}

TEST_F(AudioSourceTest, SettingTheTime) {
    auto* s = source("S", tone("t", 2.0));
    // While stopped: the next Play starts there.
    s->time(1.5f);
    EXPECT_FLOAT_EQ(s->time(), 1.5f);
    s->Play();
    EXPECT_FLOAT_EQ(s->time(), 1.5f);
    frames(15);
    EXPECT_NEAR(s->time(), 1.75, kTol);
    // While playing: it jumps and goes on from there.
    s->time(0.25f);
    frames(15);
    EXPECT_NEAR(s->time(), 0.5, kTol);
    // While paused: resumed from the new place (music brought back to its start).
    s->Pause();
    s->time(0);
    s->UnPause();
    frames(6);
    EXPECT_NEAR(s->time(), 0.1, kTol);
    // Kept within the clip: past the end the sound ends on the next frame, below 0 is 0.
    s->time(-3);
    EXPECT_FLOAT_EQ(s->time(), 0);
    s->time(99);
    EXPECT_FLOAT_EQ(s->time(), 2.0f);
    frames(1);
    EXPECT_FALSE(s->isPlaying());
    // A Play after a stop starts from 0 again.
    s->time(1.0f);
    s->Stop();
    s->Play();
    EXPECT_FLOAT_EQ(s->time(), 0);
}

TEST_F(AudioSourceTest, PlayOneShotSoundsOverTheClipAndIsRecorded) {
    auto* s = source("S", tone("music", 4.0));
    AudioClip* pop = tone("pop", 0.25);
    s->volume = 0.8f;
    s->PlayOneShot(pop, 0.5f);
    EXPECT_TRUE(s->isPlaying());
    EXPECT_FLOAT_EQ(s->time(), 0);  // the one-shot has no say in time()
    ASSERT_EQ(engine::audio::playLog().size(), 1u);
    const auto& r = engine::audio::playLog()[0];
    EXPECT_EQ(r.clip, "pop");
    EXPECT_TRUE(r.oneShot);
    EXPECT_FLOAT_EQ(r.volume, 0.4f);
    frames(16);
    EXPECT_FALSE(s->isPlaying());  // it ended by itself

    // Over a playing clip: both sound; Stop cuts both.
    s->Play();
    frames(6);
    s->PlayOneShot(pop);
    s->PlayOneShot(pop);
    frames(6);
    EXPECT_NEAR(s->time(), 0.2, kTol);
    s->Stop();
    EXPECT_FALSE(s->isPlaying());
    frames(1);
    EXPECT_FALSE(s->isPlaying());
    EXPECT_EQ(engine::audio::playLog().size(), 4u);

    // Pause reaches one-shots too.
    s->PlayOneShot(pop);
    s->Pause();
    EXPECT_FALSE(s->isPlaying());
    frames(30);
    s->UnPause();
    EXPECT_TRUE(s->isPlaying());

    // Without a clip: a warning and nothing played.
    s->PlayOneShot(nullptr);
    EXPECT_TRUE(engine::log::contains("PlayOneShot without a clip", engine::LogLevel::Warning));
    EXPECT_EQ(engine::audio::playLog().size(), 5u);
}

TEST_F(AudioSourceTest, PlayLogRecordsWhatPlayedWhereAndWhen) {
    auto* parent = GameObject::create("Story");
    auto* s = source("Lantern", tone("chime", 1.0), parent);
    s->pitch = 1.25f;
    s->volume = 0.6f;
    s->loop = true;
    frames(30);
    s->Play();
    s->mute = true;
    s->PlayOneShot(tone("tap", 0.1), 2);  // a scale above 1 is kept, the volume capped at 1 first
    s->volume = 3;
    s->Play();

    const auto& log = engine::audio::playLog();
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0].clip, "chime");
    EXPECT_EQ(log[0].object, "Story/Lantern");
    EXPECT_FLOAT_EQ(log[0].pitch, 1.25f);
    EXPECT_FLOAT_EQ(log[0].volume, 0.6f);
    EXPECT_NEAR(log[0].time, 0.5, kTol);
    EXPECT_TRUE(log[0].loop);
    EXPECT_FALSE(log[0].oneShot);
    EXPECT_FALSE(log[0].mute);
    EXPECT_EQ(log[1].clip, "tap");
    EXPECT_FLOAT_EQ(log[1].volume, 1.2f);
    EXPECT_TRUE(log[1].mute);
    EXPECT_FALSE(log[1].loop);
    EXPECT_FLOAT_EQ(log[2].volume, 1.0f);

    auto j = engine::audio::playLogJson();
    ASSERT_TRUE(j.is_array());
    ASSERT_EQ(j.size(), 3u);
    EXPECT_EQ(j[0]["clip"], "chime");
    EXPECT_EQ(j[0]["object"], "Story/Lantern");
    EXPECT_NEAR(j[0]["pitch"].get<double>(), 1.25, kTol);
    EXPECT_NEAR(j[0]["time"].get<double>(), 0.5, kTol);
    EXPECT_EQ(j[1]["oneShot"], true);

    auto state = engine::audio::stateJson();
    EXPECT_EQ(state["backend"], "null");
    ASSERT_EQ(state["playing"].size(), 1u);
    EXPECT_EQ(state["playing"][0]["object"], "Story/Lantern");
    EXPECT_EQ(state["playing"][0]["voices"], 2);
    EXPECT_EQ(state["played"], j);

    engine::audio::clearPlayLog();
    EXPECT_TRUE(engine::audio::playLog().empty());
}

TEST_F(AudioSourceTest, NewRunOfTheLoopStartsAFreshLog) {
    source("S", tone("t", 1.0))->Play();
    frames(2);
    ASSERT_EQ(engine::audio::playLog().size(), 1u);
    engine::app::shutdown();
    // What played stays readable after the run, for the dump.
    EXPECT_EQ(engine::audio::playLog().size(), 1u);
    SetUp();
    auto* s = source("S2", tone("t2", 1.0));
    s->Play();
    ASSERT_EQ(engine::audio::playLog().size(), 1u);
    EXPECT_EQ(engine::audio::playLog()[0].clip, "t2");
    frames(30);
    EXPECT_NEAR(s->time(), 0.5, kTol);  // the clock runs in the new loop
}

TEST_F(AudioSourceTest, EnablingAndDisabling) {
    AudioClip* clip = tone("t", 2.0);
    // Default playOnAwake: an object switched on plays its clip.
    auto* go = GameObject::create("Auto");
    go->setActive(false);
    auto* s = go->addComponent<AudioSource>();
    s->clip = clip;
    EXPECT_FALSE(s->isPlaying());
    go->setActive(true);
    EXPECT_TRUE(s->isPlaying());
    // Switched off: stopped, time back to 0.
    frames(10);
    go->setActive(false);
    EXPECT_FALSE(s->isPlaying());
    EXPECT_FLOAT_EQ(s->time(), 0);
    // Play on an inactive object: a warning and nothing.
    engine::audio::clearPlayLog();
    s->Play();
    EXPECT_FALSE(s->isPlaying());
    EXPECT_TRUE(engine::log::contains("Cannot play a disabled audio source: Auto", engine::LogLevel::Warning));
    EXPECT_TRUE(engine::audio::playLog().empty());
    // playOnAwake off (as interactables set it): nothing on enable.
    s->playOnAwake = false;
    go->setActive(true);
    EXPECT_FALSE(s->isPlaying());
    // A disabled component stops too.
    s->Play();
    s->setEnabled(false);
    EXPECT_FALSE(s->isPlaying());
    // No clip: Play does nothing, quietly.
    s->setEnabled(true);
    s->clip = nullptr;
    s->Play();
    EXPECT_FALSE(s->isPlaying());
}

TEST_F(AudioSourceTest, GivingAnotherClipStopsThePlayingOne) {
    AudioClip* a = tone("a", 2.0);
    AudioClip* b = tone("b", 2.0);
    auto* s = source("S", a);
    s->Play();
    frames(30);
    s->clip = b;
    EXPECT_FALSE(s->isPlaying());
    EXPECT_FLOAT_EQ(s->time(), 0);
    s->Play();
    frames(6);
    EXPECT_NEAR(s->time(), 0.1, kTol);
    EXPECT_EQ(engine::audio::playLog().back().clip, "b");
}

TEST_F(AudioSourceTest, ClipOrSourceGoingAwayWhilePlaying) {
    auto* s = source("S", tone("t", 2.0));
    auto* other = source("O", tone("u", 2.0));
    s->Play();
    other->PlayOneShot(s->clip.get());
    other->Play();
    frames(3);
    // The source's object is destroyed mid-sound: the others go on.
    engine::destroy(s->gameObject());
    frames(3);
    EXPECT_TRUE(other->isPlaying());
    // Every clip is freed (resources cleared): nothing plays on a freed clip.
    engine::resources::clear();
    EXPECT_FALSE(other->isPlaying());
    EXPECT_FALSE(other->clip);
    frames(3);
    EXPECT_FALSE(other->isPlaying());
}

}  // namespace
