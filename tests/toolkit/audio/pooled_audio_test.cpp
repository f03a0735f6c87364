// Pooled audio in the running loop: copies reused from per-template stacks, release when the
// sound ends (pitch included), speakers, looping sounds, self-releasing playback, sources
// handed out, missing entries, and the bank entry records.
#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>
#include <nlohmann/json.hpp>

#include "support/controllers_fixture.h"
#include "engine/asset.h"
#include "engine/audio/audio.h"
#include "engine/audio/audio_source.h"
#include "engine/content.h"
#include "engine/routine.h"
#include "engine/world.h"
#include "toolkit/audio/audio_banks.h"
#include "toolkit/audio/audio_controller.h"
#include "toolkit/audio/pooled_audio_manager.h"

namespace pooltest {

using namespace Moonfern::Tools;
using engine::AudioSource;
using engine::Vec3;

// Holds the lookups shared by the tests below, which run real frames through seconds() and
// frames() and then inspect the manager's stacks, the world and the play log. In this content
// "one" lasts 1 second, "two" 2 seconds and "half" half a second, and the waits are chosen around
// those lengths.
class PoolTest : public toolkittest::ToolkitAudioTest {
protected:
    std::string contentName() const override { return "pool"; }

    static PooledAudioManager* Manager() { return PooledAudioManager::Instance(); }
    static AudioClipBank* ClipBankAt(const std::string& path) { return engine::resources::load<AudioClipBank>(path); }
    static AudioSourceBank* Sources() { return engine::resources::load<AudioSourceBank>("banks/Sources"); }
    // A name the bank does not have still gives an entry, with index -1, so a misspelt clip name
    // shows up as silence and not as an error.
    static DataEnum_AudioClipBank Clip(const std::string& name, const std::string& bank = "banks/Effects") {
        return DataEnum_AudioClipBank(ClipBankAt(bank), name);
    }
    // The entry moves its index to the first template of the same name: With(0) and With(2) both
    // end at "Bright", index 0, and With(1) stays at "Soft".
    static DataEnum_AudioSourceBank With(int index) { return DataEnum_AudioSourceBank(Sources(), index); }
    static engine::AudioClip* Sound(const std::string& name) {
        return engine::resources::load<engine::AudioClip>("sounds/" + name);
    }

    // Copies of a template anywhere in the world, busy or idle.
    static std::size_t Copies(const std::string& templateName) {
        std::size_t n = 0;
        for (AudioSource* s : engine::world::findObjectsOfType<AudioSource>(true))
            if (Manager()->ObjectOf(s)->name() == templateName) ++n;
        return n;
    }
    // Counts starts since the log was last cleared, whether or not the sound has ended.
    static std::size_t Plays(const std::string& clip) {
        std::size_t n = 0;
        for (auto& r : engine::audio::playLog()) n += r.clip == clip ? 1 : 0;
        return n;
    }
    // A copy is idle when it is switched off itself and hangs under the manager's object. A null
    // source, such as one that was destroyed, does not count as idle.
    static bool Idle(AudioSource* s) {
        return s && !Manager()->ObjectOf(s)->activeSelf() && Manager()->ObjectOf(s)->parent() == Manager()->gameObject();
    }
};

// Later tests build on these starting counts: one idle copy each of "PoolSource", "Voice" and
// "Nested", and none of "Soft" or "Bright", whose copies are made on first use.
TEST_F(PoolTest, StartUpMakesOneIdleCopyOfEachTemplateThatCarriesASource) {
    PooledAudioManager* m = Manager();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->IdleCount("PoolSource"), 1u);
    EXPECT_EQ(m->IdleCount("Voice"), 1u);
    EXPECT_EQ(m->IdleCount("Nested"), 1u);
    EXPECT_EQ(m->_poolSource.size(), 2u) << "Silent has no source";
    EXPECT_EQ(m->_poolSource.count("Silent"), 0u);
    EXPECT_EQ(m->_pool.count("Silent"), 0u);
    for (const char* name : {"PoolSource", "Voice", "Nested"}) {
        SCOPED_TRACE(name);
        AudioSource* s = m->_pool[name].front().get();
        ASSERT_NE(s, nullptr);
        EXPECT_TRUE(Idle(s));
        EXPECT_EQ(m->ObjectOf(s)->name(), name);
    }
    // ObjectOf must lead from the source back to the root of its copy. Parenting or switching off
    // the "Speaker" child alone would tear the copy apart.
    EXPECT_EQ(m->ObjectOf(m->_pool["Nested"].front().get())->findChild("Speaker"),
              m->_pool["Nested"].front()->gameObject())
        << "a source below the template's root keeps its copy together";
    EXPECT_EQ(engine::log::lines().size(), 0u);
}

// Every way of asking for a source: a copy is made only when the template's stack is empty,
// and every copy comes back, so later rounds make none.
TEST_F(PoolTest, SourcesAreReusedAndNoneIsMadeOnceThePoolHoldsEnough) {
    // The rows share one running world, so their order matters: idleAtStart counts what earlier
    // rows left behind. "Bright" begins at 0 in the third row, which makes three copies, and
    // therefore at 3 in the last row.
    struct Case {
        const char* label;
        std::string key;
        std::size_t idleAtStart;
        std::function<void()> request;
    };
    const std::vector<Case> cases = {
        {"default source", "PoolSource", 1, [] { PooledAudioManager::PlaySound(Clip("one", "banks/Plain"), {}, {}); }},
        {"clip bank's default source", "Soft", 0, [] { PooledAudioManager::PlaySound(Clip("one"), {}, {}); }},
        {"source bank entry", "Bright", 0, [] { PooledAudioManager::PlaySound(Clip("one"), With(0), {}); }},
        {"folder template, self-releasing", "Voice", 1,
         [] { PooledAudioManager::PlaySoundFlowControl(Sound("one"), {}, 1, {}, false, {}, nullptr, "Voice"); }},
        {"folder template with its source below the root", "Nested", 1,
         [] { PooledAudioManager::PlaySoundFlowControl(Sound("one"), {}, 1, {}, false, {}, nullptr, "Nested"); }},
        {"bank entry, self-releasing", "Bright", 3,
         [] { PooledAudioManager::PlaySoundFlowControl(Clip("half"), With(2), {}, 1, {}, false, {}); }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.label);
        PooledAudioManager* m = Manager();
        ASSERT_EQ(m->IdleCount(k.key), k.idleAtStart);
        const std::size_t before = Copies(k.key);
        // The three requests overlap, since no frame runs between them and nothing can come back
        // in the meantime.
        for (int i = 0; i < 3; ++i) k.request();
        // The counts are unsigned, so the subtraction is made only when at least three were idle;
        // otherwise the stack is simply emptied.
        EXPECT_EQ(m->IdleCount(k.key), k.idleAtStart >= 3 ? k.idleAtStart - 3 : 0u);
        // For "PoolSource" one copy exists before, so three overlapping requests reuse it and make
        // two more, giving max(1, 3) = 3. In the last row three exist already and none is made.
        const std::size_t most = std::max<std::size_t>(before, 3);
        EXPECT_EQ(Copies(k.key), most);
        // Longer than the 1 second clip, so every request of this row has ended before the stack
        // is counted.
        seconds(1.2);
        EXPECT_EQ(m->IdleCount(k.key), most) << "every copy went back to its stack";
        // The rounds ask for three, two and then one source, never more than the stack holds, so
        // the number of copies must stay at its peak.
        for (int round = 0; round < 3; ++round) {
            for (int i = 0; i < 3 - round; ++i) k.request();
            EXPECT_EQ(Copies(k.key), most) << "round " << round;
            seconds(1.2);
            EXPECT_EQ(m->IdleCount(k.key), most) << "round " << round;
        }
    }
}

TEST_F(PoolTest, TheFirstOfThreeOverlappingRequestsTakesTheIdleCopy) {
    PooledAudioManager* m = Manager();
    // Read before the first request, because that request takes this copy off the stack and leaves
    // it empty.
    AudioSource* idle = m->_pool["PoolSource"].front().get();
    auto a = PooledAudioManager::PlaySound(Clip("one", "banks/Plain"), {}, {});
    auto b = PooledAudioManager::PlaySound(Clip("one", "banks/Plain"), {}, {});
    auto c = PooledAudioManager::PlaySound(Clip("two", "banks/Plain"), {}, {});
    ASSERT_TRUE(a && b && c);
    EXPECT_EQ(a->Source(), idle);
    EXPECT_NE(b->Source(), idle);
    EXPECT_NE(c->Source(), b->Source());
    EXPECT_EQ(a->audioId, "PoolSource");
    // The two 1 second sounds come back first and the 2 second one last. Returned copies go on the
    // back of the stack, which the last check relies on.
    seconds(2.2);
    EXPECT_EQ(m->IdleCount("PoolSource"), 3u);
    EXPECT_EQ(m->_pool["PoolSource"].back().get(), c->Source()) << "the longest sound came back last";
}

// Follows one player from start to release. Lifetime() is the time left, not the full length, so
// it falls from 1 to about 0.1 after 0.9 seconds; the tolerance allows for whole frames.
TEST_F(PoolTest, ASoundIsReleasedWhenItsClipEnds) {
    auto p = PooledAudioManager::PlaySound(Clip("one"), With(1), Vec3{2, 3, 0});
    ASSERT_NE(p, nullptr);
    AudioSource* s = p->Source();
    EXPECT_EQ(p->Lifetime(), 1.f);
    EXPECT_TRUE(s->isPlaying());
    EXPECT_EQ(Manager()->ObjectOf(s)->transform()->position(), (Vec3{2, 3, 0}));
    seconds(0.9);
    EXPECT_TRUE(s->isPlaying());
    EXPECT_TRUE(p->IsHeld());
    EXPECT_NEAR(p->Lifetime(), 0.1f, 0.02f);
    // Brings the total to 1.05 seconds, just past the end of the clip, so a source held noticeably
    // longer than its sound fails here.
    seconds(0.15);
    EXPECT_FALSE(p->IsHeld());
    EXPECT_TRUE(Idle(s));
    EXPECT_EQ(Manager()->IdleCount("Soft"), 1u);
    EXPECT_EQ(Plays("one"), 1u);
}

// The source is held as long as the clip sounds at its pitch, so a slow sound is not cut off.
TEST_F(PoolTest, PitchSetsHowLongTheSourceIsHeld) {
    struct Case {
        float pitch;
        float heldFor;
    };
    // The hold time is the clip length divided by the pitch: 1 / 0.5 = 2 seconds and 1 / 0.25 = 4
    // seconds. A pitch of zero or less cannot be divided by usefully, so the source is held for
    // the plain length of 1 second.
    for (const Case& k : std::vector<Case>{{0.5f, 2}, {1, 1}, {2, 0.5f}, {0.25f, 4}, {0, 1}, {-1, 1}}) {
        SCOPED_TRACE("pitch " + std::to_string(k.pitch));
        auto p = PooledAudioManager::PlaySound(Clip("one"), With(1), {}, k.pitch);
        ASSERT_NE(p, nullptr);
        AudioSource* s = p->Source();
        EXPECT_FLOAT_EQ(p->Lifetime(), k.heldFor);
        // Negative pitch reaches the source as 0, so -1 is logged as 0 while the positive pitches
        // are logged unchanged.
        EXPECT_FLOAT_EQ(engine::audio::playLog().back().pitch, std::max(0.f, k.pitch));
        // The two waits bracket the expected release: still held 0.1 seconds before it, back in
        // the pool 0.05 seconds after it.
        seconds(k.heldFor - 0.1);
        EXPECT_TRUE(p->IsHeld());
        // At pitch 0 or below only the hold time is promised, so whether the source reports
        // playing is left unchecked.
        if (k.pitch > 0) {
            EXPECT_TRUE(s->isPlaying()) << "the clip still sounds";
        }
        seconds(0.15);
        EXPECT_FALSE(p->IsHeld());
        EXPECT_TRUE(Idle(s));
    }
}

TEST_F(PoolTest, ASecondSoundOnASpeakerAbortsTheFirst) {
    PooledAudioManager* m = Manager();
    auto first = PooledAudioManager::PlaySound(Clip("two"), With(1), {}, 1, false, nullptr, "narrator");
    frames(5);
    auto second = PooledAudioManager::PlaySound(Clip("one"), With(1), {}, 1, false, nullptr, "narrator");
    ASSERT_TRUE(first && second);
    // The abort marks the first player at once, but its copy returns only on the next frame. The
    // second request therefore finds the "Soft" stack empty and gets a copy of its own.
    EXPECT_NE(first->Source(), second->Source());
    EXPECT_TRUE(first->IsAborted());
    EXPECT_EQ(m->_speakers["narrator"], second);
    EXPECT_EQ(m->IdleCount("Soft"), 0u);
    frames(1);
    EXPECT_TRUE(Idle(first->Source())) << "back in the pool on the next frame";
    EXPECT_FALSE(first->Source()->isPlaying());
    EXPECT_EQ(m->IdleCount("Soft"), 1u);
    // The release of the first player happens after the second has taken the speaker, so a release
    // may clear the entry only if the speaker still names that same player.
    EXPECT_EQ(m->_speakers["narrator"], second) << "the aborted sound does not empty the speaker";
    EXPECT_TRUE(second->Source()->isPlaying());

    // Another speaker is another channel.
    auto aside = PooledAudioManager::PlaySound(Clip("one"), With(1), {}, 1, false, nullptr, "bird");
    // The new request on "bird" must leave the player on "narrator" alone; only a request on the
    // same speaker aborts.
    EXPECT_FALSE(second->IsAborted());
    EXPECT_EQ(aside->Source(), first->Source()) << "the returned copy is reused";
    seconds(1.1);
    // The key stays in the map with a null player. It is counted before the lookup, because
    // operator[] would itself insert a missing key and make the count meaningless.
    EXPECT_EQ(m->_speakers.count("narrator"), 1u);
    EXPECT_EQ(m->_speakers["narrator"], nullptr) << "emptied when its sound ended";
    EXPECT_EQ(m->_speakers["bird"], nullptr);
    EXPECT_EQ(m->IdleCount("Soft"), 2u);
}

TEST_F(PoolTest, ALoopingSoundPlaysUntilItsPlayerIsAborted) {
    auto p = PooledAudioManager::PlaySound(Clip("half"), With(1), {}, 1, true);
    ASSERT_NE(p, nullptr);
    // A lifetime of -1 stands for endless and stays -1 while the loop runs, so code that compares
    // lifetimes must treat it apart from real times.
    EXPECT_EQ(p->Lifetime(), -1);
    // Ten times the length of "half", so a source released at the end of the first pass would be
    // noticed.
    seconds(5);
    EXPECT_TRUE(p->IsHeld());
    EXPECT_TRUE(p->Source()->isPlaying());
    EXPECT_EQ(p->Lifetime(), -1);
    // Abort only marks the player. The frame that follows stops the sound and returns the copy.
    p->Abort();
    frames(1);
    EXPECT_FALSE(p->IsHeld());
    EXPECT_TRUE(Idle(p->Source()));
}

TEST_F(PoolTest, APausedSoundKeepsItsSourceAndItsTimeLeft) {
    auto p = PooledAudioManager::PlaySound(Clip("one"), With(1), {});
    seconds(0.5);
    p->Pause();
    const float left = p->Lifetime();
    const float at = p->Source()->time();
    // Far longer than the half second that was left, so a countdown that ignored the pause would
    // have released the source by now.
    seconds(3);
    EXPECT_TRUE(p->IsHeld());
    EXPECT_FALSE(p->Source()->isPlaying());
    EXPECT_FLOAT_EQ(p->Lifetime(), left);
    EXPECT_FLOAT_EQ(p->Source()->time(), at);
    p->Resume();
    // After resuming, only the saved remainder is waited for, plus a small margin, which shows
    // that the countdown goes on where it stopped and does not start again.
    seconds(left + 0.1);
    EXPECT_FALSE(p->IsHeld());
}

TEST_F(PoolTest, MissingBanksClipsAndIndicesPlayNothing) {
    AudioClipBank* effects = ClipBankAt("banks/Effects");
    struct Case {
        const char* label;
        DataEnum_AudioClipBank play;
    };
    DataEnum_AudioClipBank farIndex(effects, "one");
    // The index is overwritten after construction, because the constructor looks it up from the
    // name and would give 0. The bank's clips have indices 0 to 2, so 3 is the first one past the
    // end.
    farIndex.index = 3;
    DataEnum_AudioClipBank negative(effects, "one");
    negative.index = -2;
    const std::vector<Case> cases = {
        {"no bank", DataEnum_AudioClipBank(nullptr, "one")},
        {"no clip of that name", DataEnum_AudioClipBank(effects, "thunder")},
        {"index past the end", farIndex},
        {"index below zero", negative},
    };
    PooledAudioManager* m = Manager();
    // Counts idle sources as well, so a copy that was made and put straight back would still be
    // found.
    const std::size_t made = engine::world::findObjectsOfType<AudioSource>(true).size();
    for (const Case& k : cases) {
        SCOPED_TRACE(k.label);
        // Each entry is tried with a source entry and without one. The clip must be checked before
        // a source is chosen, or a failed request would use up a copy.
        EXPECT_EQ(PooledAudioManager::PlaySound(k.play, With(0), {}), nullptr);
        EXPECT_EQ(PooledAudioManager::PlaySound(k.play, {}, {}), nullptr);
        EXPECT_EQ(PooledAudioManager::PlaySoundFlowControl(k.play, {}, {}, 1, {}, false, {}), nullptr);
    }
    EXPECT_EQ(engine::world::findObjectsOfType<AudioSource>(true).size(), made) << "no source was taken";
    EXPECT_EQ(m->IdleCount("PoolSource"), 1u);
    EXPECT_TRUE(engine::audio::playLog().empty());
    EXPECT_TRUE(engine::log::lines().empty());
}

TEST_F(PoolTest, ATemplateThatPlaysOnItsOwnIsQuietInThePool) {
    // Bright's source has a clip and plays on enable; a pooled copy plays only what is asked.
    for (int i = 0; i < 3; ++i) {
        PooledAudioManager::PlaySound(Clip("one"), With(0), {});
        // Waiting out each sound sends the copy back, so the next request switches the same object
        // on again, which is the moment when the template's own clip would start.
        seconds(1.1);
    }
    EXPECT_EQ(Plays("one"), 3u);
    EXPECT_EQ(Plays("half"), 0u);
}

TEST_F(PoolTest, AParentCarriesTheSourceWhilePlaying) {
    engine::GameObject* bird = Make("Bird");
    bird->transform()->setPosition({10, 0, 0});
    auto p = PooledAudioManager::PlaySound(Clip("one"), With(1), Vec3{1, 2, 0}, 1, false, bird);
    engine::GameObject* go = Manager()->ObjectOf(p->Source());
    EXPECT_EQ(go->parent(), bird);
    // Under a parent the given position is a local offset. With the bird at x = 10 the source is
    // at 11, and after the bird moves to 20 it is at 21.
    EXPECT_EQ(go->transform()->localPosition, (Vec3{1, 2, 0}));
    bird->transform()->setPosition({20, 0, 0});
    EXPECT_EQ(go->transform()->position(), (Vec3{21, 2, 0}));
    seconds(1.1);
    // On release the copy is moved back from the bird to the manager's object. Left behind, it
    // would be destroyed along with the bird.
    EXPECT_TRUE(Idle(p->Source()));
}

TEST_F(PoolTest, ASourceDestroyedWhilePlayingIsNotReturned) {
    engine::GameObject* bird = Make("Bird");
    auto p = PooledAudioManager::PlaySound(Clip("one"), With(1), {}, 1, false, bird);
    frames(2);
    // Destroying the parent takes the attached copy with it while the player is still counting
    // down. The player must notice this and let go without pushing a dead source onto the stack.
    engine::destroy(bird);
    seconds(1.2);
    EXPECT_FALSE(p->IsHeld());
    // The player gives null once its source is destroyed, so callers that keep players must check
    // before they use the source.
    EXPECT_EQ(p->Source(), nullptr);
    EXPECT_EQ(Manager()->IdleCount("Soft"), 0u);
    // The pool carries on with a new copy.
    auto q = PooledAudioManager::PlaySound(Clip("one"), With(1), {});
    ASSERT_NE(q, nullptr);
    EXPECT_TRUE(q->Source()->isPlaying());
}

TEST_F(PoolTest, SelfReleasingPlaybackEndsByLoopAndCondition) {
    // Playback ends at whichever comes first, the end of a one-shot clip or the condition: with a
    // 1 second clip, a condition at 0.4 releases at 0.4 and one at 3 releases at 1.0.
    struct Case {
        const char* label;
        bool loop;
        double conditionAt;  // seconds after the start; < 0: no condition
        double releasedBy;   // < 0: never
    };
    const std::vector<Case> cases = {
        {"one-shot without condition waits the clip", false, -1, 1.0},
        {"loop without condition never ends", true, -1, -1},
        {"loop ends when its condition holds", true, 2.5, 2.5},
        {"one-shot ends at its condition when earlier", false, 0.4, 0.4},
        {"one-shot ends with its clip when the condition comes later", false, 3, 1.0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.label);
        const double start = engine::Time::time;
        PooledAudioManager::Condition cond;
        // The small slack absorbs rounding in the summed frame times, which could otherwise push
        // the release one frame later. Rows without a condition pass an empty function.
        if (k.conditionAt >= 0) cond = [start, k] { return engine::Time::time - start >= k.conditionAt - 1e-6; };
        std::vector<std::uint64_t> stopped;
        AudioSource* s = PooledAudioManager::PlaySoundFlowControl(
            Sound("one"), {}, 1, cond, k.loop, [&stopped](std::uint64_t id) { stopped.push_back(id); }, nullptr, "Voice");
        ASSERT_NE(s, nullptr);
        EXPECT_TRUE(s->isPlaying());
        EXPECT_EQ(s->loop, k.loop);
        // A row that never ends is watched for about 5 seconds, five passes of the clip.
        const double end = k.releasedBy < 0 ? 5 : k.releasedBy;
        seconds(end - 0.1);
        EXPECT_FALSE(Idle(s));
        EXPECT_TRUE(stopped.empty());
        seconds(0.15);
        if (k.releasedBy < 0) {
            EXPECT_FALSE(Idle(s));
            EXPECT_TRUE(s->isPlaying());
            s->loop = false;
            continue;
        }
        EXPECT_TRUE(Idle(s));
        // The stop callback runs exactly once, with the instance id of the clip and not of the
        // source.
        EXPECT_EQ(stopped, std::vector<std::uint64_t>{Sound("one")->instanceId()});
    }
}

// Looping without a condition waits for ever, but only while there is a source to wait on.
TEST_F(PoolTest, ASelfReleasingLoopStopsWaitingOnceItsSourceIsGone) {
    engine::GameObject* bird = Make("Bird");
    frames(1);
    // Taken after one frame has run, so that the comparison below sees only the routine this
    // playback starts.
    const std::size_t before = engine::routines::runningCount();
    AudioSource* s = PooledAudioManager::PlaySoundFlowControl(Sound("one"), {}, 1, {}, true, {}, bird, "Voice");
    ASSERT_NE(s, nullptr);
    frames(2);
    EXPECT_EQ(engine::routines::runningCount(), before + 1);
    engine::destroy(bird);  // takes the attached source with it
    frames(3);
    // Without a check for a destroyed source the routine would stay for the rest of the run, one
    // more for every loop lost this way.
    EXPECT_EQ(engine::routines::runningCount(), before);
}

TEST_F(PoolTest, ABareClipFallsBackToTheDefaultSource) {
    PooledAudioManager* m = Manager();
    // An unknown template name is no error: the request falls back to "PoolSource" just as if no
    // name had been given.
    AudioSource* s = PooledAudioManager::PlaySoundFlowControl(Sound("half"), {}, 1, {}, false, {}, nullptr, "NoSuchTemplate");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(m->ObjectOf(s)->name(), "PoolSource");
    AudioSource* t = PooledAudioManager::PlaySoundFlowControl(Sound("half"), {}, 1, {}, false, {});
    EXPECT_EQ(m->ObjectOf(t)->name(), "PoolSource");
    seconds(0.6);
    // The first request takes the copy made at start-up and the second, overlapping it, makes
    // another, so two are idle once both have ended.
    EXPECT_EQ(m->IdleCount("PoolSource"), 2u);
}

// The copy leaves the stack and is switched on, but no release is scheduled for it. The caller has
// to start the sound and look after the source from then on.
TEST_F(PoolTest, ASelfManagedSourceIsHandedOutWithoutPlaying) {
    PooledAudioManager* m = Manager();
    AudioSource* s = m->GetAudioSource_SelfManaged(Clip("one", "banks/Plain"), {});
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(m->IdleCount("PoolSource"), 0u);
    EXPECT_TRUE(m->ObjectOf(s)->activeInHierarchy());
    EXPECT_FALSE(s->isPlaying());
    AudioSource* bright = m->GetAudioSource_SelfManaged(Clip("one"), With(2));
    EXPECT_EQ(m->ObjectOf(bright)->name(), "Bright");
    // Twice the length of the clip, so a release timed by the clip would have happened by now.
    seconds(2);
    EXPECT_FALSE(Idle(s)) << "the caller owns it";
    EXPECT_TRUE(engine::audio::playLog().empty());
}

TEST_F(PoolTest, BankEntriesFindTheirItems) {
    AudioClipBank* effects = ClipBankAt("banks/Effects");
    AudioSourceBank* sources = Sources();
    EXPECT_EQ(DataEnum_AudioClipBank(effects, "two").Index(), 1);
    EXPECT_EQ(DataEnum_AudioClipBank(effects, "two").Clip(), Sound("two"));
    EXPECT_EQ(DataEnum_AudioClipBank(effects, "Two").Index(), -1) << "names match letter for letter";

    // Indices 0 and 2 both carry the name "Bright". Since copies are pooled by template name, both
    // lead to the same stack.
    DataEnum_AudioSourceBank third(sources, 2);
    EXPECT_EQ(third.Index(), 0) << "moved to the first template of the same name";
    EXPECT_EQ(third.Trigger(), "Bright");
    DataEnum_AudioSourceBank soft(sources, 1);
    EXPECT_EQ(soft.Index(), 1);
    EXPECT_EQ(soft.Trigger(), "Soft");
    // The entry keeps an index and not a name, so after the swap index 1 reads "Bright".
    // Reordering a bank therefore changes what existing entries mean.
    std::swap(sources->audioSources[0], sources->audioSources[1]);
    EXPECT_EQ(soft.Trigger(), "Bright") << "read afresh from the bank";
    // The bank is a shared loaded object, so the order is put back; the checks below expect "Soft"
    // at index 1 again.
    std::swap(sources->audioSources[0], sources->audioSources[1]);
    EXPECT_EQ(DataEnum_AudioSourceBank(sources, 7).Trigger(), "");

    // The resource store takes ownership and hands back a plain pointer to the base type, hence
    // the cast. The copied list refers to the same templates, which the pointer comparison below
    // relies on.
    auto* sourceBank = static_cast<SourceBank*>(engine::resources::add(std::make_unique<SourceBank>()));
    sourceBank->audioSources = sources->audioSources;
    auto* clipBank = static_cast<ClipBank*>(engine::resources::add(std::make_unique<ClipBank>()));
    clipBank->audioClips = effects->audioClips;
    EXPECT_EQ(DataEnum_SourceBank(sourceBank, "Soft").Index(), 1);
    EXPECT_EQ(DataEnum_SourceBank(sourceBank, "Loud").Index(), -1);
    EXPECT_EQ(DataEnum_SourceBank(sourceBank, "Soft").Template(), sources->audioSources[1].get());
    EXPECT_EQ(DataEnum_ClipBank(clipBank, "half").Index(), 2);
    EXPECT_EQ(DataEnum_ClipBank(clipBank, "half").Clip(), Sound("half"));
    EXPECT_EQ(DataEnum_ClipBank(clipBank, "none").Clip(), nullptr);
}

// --- the sound member of the controller family ---

class AudioControllerTest : public PoolTest {
protected:
    using Mode = Controller<>::Mode;

    // One container per clip name, ids "c0", "c1", ...
    AudioController* MakeController(const std::vector<std::string>& clips, Mode mode = Mode::Loop,
                                    const std::string& bank = "banks/Effects") {
        // Each call makes a new object with its own controller, so a test may build several and
        // they share only the manager and the play log.
        auto* c = Make("Sounds")->addComponent<AudioController>();
        c->playMode = mode;
        for (std::size_t i = 0; i < clips.size(); ++i) {
            AudioContainer k;
            k.name.value = "c" + std::to_string(i);
            k.play = Clip(clips[i], bank);
            // The container is copied in. Later pushes may move the list, so tests take references
            // to its elements only after it is complete.
            c->resources.push_back(k);
        }
        return c;
    }
    static std::vector<std::string> PlayedClips() {
        std::vector<std::string> out;
        for (auto& r : engine::audio::playLog()) out.push_back(r.clip);
        return out;
    }
};

TEST_F(AudioControllerTest, ModesPickTheirContainers) {
    struct Case {
        const char* label;
        Controller<>::Mode mode;
        int positionPlay;
        int calls;
        std::vector<std::string> expected;
    };
    // Loop mode steps on before it plays, so the first call gives the second container: "two",
    // "half", "one", "two". All mode plays the whole list on each call, and a position past the
    // end, such as 9, is held to the last container.
    const std::vector<Case> cases = {
        {"loop", Mode::Loop, 0, 4, {"two", "half", "one", "two"}},
        {"all", Mode::All, 0, 2, {"one", "two", "half", "one", "two", "half"}},
        {"position", Mode::Position, 2, 2, {"half", "half"}},
        {"position past the end", Mode::Position, 9, 1, {"half"}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.label);
        // The log is shared by the rows, and each expected list covers the starts of one row only.
        engine::audio::clearPlayLog();
        AudioController* c = MakeController({"one", "two", "half"}, k.mode);
        c->positionPlay = k.positionPlay;
        for (int i = 0; i < k.calls; ++i) c->Play();
        EXPECT_EQ(PlayedClips(), k.expected);
        // Outlasts the longest clip, so no sound of this row is still running when the next
        // controller is made.
        seconds(2.1);
    }
}

TEST_F(AudioControllerTest, RandomModeDrawsItsContainerFromTheSharedGenerator) {
    AudioController* c = MakeController({"one", "two", "half"}, Mode::Random);
    // A second generator with the same seed foretells the choices. This works only while each Play
    // draws exactly one number, so another draw in that path would shift the whole sequence.
    Random::Shared().Seed(41);
    for (int i = 0; i < 12; ++i) c->Play();
    Random same(41);
    const std::vector<std::string> names = {"one", "two", "half"};
    std::vector<std::string> expected;
    for (int i = 0; i < 12; ++i) expected.push_back(names[same.Range(0, 2)]);
    EXPECT_EQ(PlayedClips(), expected);
}

TEST_F(AudioControllerTest, RandomPitchComesFromTheSliderWithASeededGenerator) {
    AudioController* c = MakeController({"half"});
    // The reference reaches the container inside the controller, so the changes below apply to
    // later calls of Play.
    AudioContainer& k = c->resources[0];
    k.useRandomPitch = true;
    k.slider.min = 0.5f;
    k.slider.max = 1.5f;
    k.Pitch(3);  // not used while the pitch is random
    Random::Shared().Seed(7);
    for (int i = 0; i < 30; ++i) c->Play("c0");
    Random same(7);
    std::vector<float> pitches;
    for (auto& r : engine::audio::playLog()) pitches.push_back(r.pitch);
    ASSERT_EQ(pitches.size(), 30u);
    for (float p : pitches) {
        // Each recorded pitch must match the next draw of the twin generator, in order, which
        // shows that a new pitch is drawn for every play.
        EXPECT_FLOAT_EQ(p, same.RangeFloat(0.5f, 1.5f));
        EXPECT_GE(p, 0.5f);
        EXPECT_LE(p, 1.5f);
    }
    // Guards against a pitch that stays within the limits but hardly varies.
    EXPECT_GT(*std::max_element(pitches.begin(), pitches.end()) - *std::min_element(pitches.begin(), pitches.end()), 0.5f);

    // A slider of one value gives that value, whatever the generator says.
    engine::audio::clearPlayLog();
    k.slider.min = k.slider.max = 0.75f;
    c->Play("c0");
    EXPECT_FLOAT_EQ(engine::audio::playLog().back().pitch, 0.75f);
}

TEST_F(AudioControllerTest, ThePitchSetByCodeIsUsedWhenNotRandom) {
    AudioController* c = MakeController({"one"});
    EXPECT_FLOAT_EQ(c->resources[0].Pitch(), 1);
    c->resources[0].Pitch(0.5f);
    c->Play("c0");
    EXPECT_FLOAT_EQ(engine::audio::playLog().back().pitch, 0.5f);
    // The container's pitch reaches the player's countdown: a 1 second clip at 0.5 is held for 2
    // seconds.
    EXPECT_FLOAT_EQ(c->GetLifetime("c0"), 2) << "a slow sound holds its source longer";
    // Waits past the clip's plain length of 1 second but short of the stretched 2, so a cut-off
    // would show. The later 0.6 seconds bring the total to 2.1 and past the end.
    seconds(1.5);
    auto players = c->GetPlayers("c0");
    ASSERT_EQ(players.size(), 1u);
    EXPECT_TRUE(players[0]->Source()->isPlaying());
    seconds(0.6);
    EXPECT_TRUE(c->GetPlayers("c0").empty());

    // A pitch passed to Play wins over the stored 0.5 for this one sound, which gives 1 / 2 = 0.5
    // seconds.
    auto p = c->resources[0].Play(c->transform(), 2);
    ASSERT_NE(p, nullptr);
    EXPECT_FLOAT_EQ(p->Source()->pitch, 2);
    EXPECT_FLOAT_EQ(p->Lifetime(), 0.5f);
}

TEST_F(AudioControllerTest, TheSourceTemplateSetsTheVolume) {
    struct Case {
        const char* label;
        std::string bank;
        int with;  // -1: none
        std::string object;
        float volume;
    };
    // The rows show the order of choice: the container's own source entry first, then the default
    // of its clip bank, then the manager's "PoolSource".
    const std::vector<Case> cases = {
        {"default source", "banks/Plain", -1, "PoolSource", 0.8f},
        {"clip bank's default source", "banks/Effects", -1, "Soft", 0.25f},
        {"source bank entry", "banks/Effects", 0, "Bright", 0.9f},
        {"source bank entry over a bank without default", "banks/Plain", 1, "Soft", 0.25f},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.label);
        AudioController* c = MakeController({"one"}, Mode::Loop, k.bank);
        if (k.with >= 0) c->resources[0].with = With(k.with);
        c->Play("c0");
        ASSERT_FALSE(engine::audio::playLog().empty());
        const engine::audio::PlayRecord& r = engine::audio::playLog().back();
        EXPECT_FLOAT_EQ(r.volume, k.volume);
        // The record holds a path, of which only the last part is compared. Without a slash rfind
        // gives npos, and npos + 1 wraps to 0, so the whole string is kept.
        EXPECT_EQ(r.object.substr(r.object.rfind('/') + 1), k.object);
    }
}

TEST_F(AudioControllerTest, ALoopingContainerIsEndlessUntilAbortedById) {
    AudioController* c = MakeController({"half", "one"});
    c->resources[0].loop = true;
    c->Play("c0");
    c->Play("c1");
    // The endless -1 belongs to one id only; the one-shot in the same controller reports its own
    // remaining second.
    EXPECT_EQ(c->GetLifetime("c0"), -1);
    EXPECT_FLOAT_EQ(c->GetLifetime("c1"), 1);
    seconds(4);
    ASSERT_EQ(c->GetPlayers("c0").size(), 1u);
    AudioSource* s = c->GetPlayers("c0")[0]->Source();
    EXPECT_TRUE(s->isPlaying());
    EXPECT_TRUE(c->GetPlayers("c1").empty());
    c->Abort("c0");
    frames(1);
    EXPECT_TRUE(c->GetPlayers("c0").empty());
    // An id with no player left reports 0, which keeps "nothing playing" apart from the endless
    // -1.
    EXPECT_EQ(c->GetLifetime("c0"), 0);
    EXPECT_TRUE(Idle(s));
}

TEST_F(AudioControllerTest, PauseAndResumeByIdReachTheSource) {
    AudioController* c = MakeController({"one"});
    c->Play("c0");
    seconds(0.3);
    c->Pause("c0");
    // The player is still listed while paused, so its source can be reached and resumed by the
    // same id.
    AudioSource* s = c->GetPlayers("c0")[0]->Source();
    EXPECT_FALSE(s->isPlaying());
    const float left = c->GetLifetime("c0");
    seconds(2);
    EXPECT_FLOAT_EQ(c->GetLifetime("c0"), left);
    c->Resume("c0");
    EXPECT_TRUE(s->isPlaying());
    seconds(left + 0.1);
    EXPECT_TRUE(c->GetPlayers("c0").empty());
}

TEST_F(AudioControllerTest, SpeakerAttachAndDetachOptions) {
    AudioController* c = MakeController({"one", "half"});
    c->transform()->setPosition({4, 0, 0});
    PooledAudioManager* m = Manager();

    AudioContainer& onSpeaker = c->resources[0];
    onSpeaker.useSpeaker = true;
    onSpeaker.speaker.value = "narrator";
    c->Play("c0");
    ASSERT_EQ(c->GetPlayers("c0").size(), 1u);
    EXPECT_EQ(m->_speakers["narrator"], c->GetPlayers("c0")[0]);
    // Keeps its own hold on the player, which leaves the controller's list on the next frame but
    // is still examined below.
    auto first = c->GetPlayers("c0")[0];
    c->Play("c0");
    EXPECT_TRUE(first->IsAborted());
    frames(1);
    EXPECT_EQ(c->GetPlayers("c0").size(), 1u) << "the aborted one left its controller too";
    // Lets the second narrator sound end, so that the "Soft" copies are back in the stack before
    // the next part.
    seconds(1.1);

    AudioContainer& attached = c->resources[1];
    attached.attachToObject = true;
    c->Play("c1");
    AudioSource* s = c->GetPlayers("c1")[0]->Source();
    EXPECT_EQ(m->ObjectOf(s)->parent(), c->gameObject());
    // An attached source gets a local offset of zero. Using the controller's world position as the
    // offset would put it at x = 8.
    EXPECT_EQ(m->ObjectOf(s)->transform()->position(), (Vec3{4, 0, 0})) << "on its object, not twice as far";
    seconds(0.6);
    EXPECT_TRUE(Idle(s));

    // Detached: the copy goes after use and the pool never sees it again.
    attached.attachToObject = false;
    attached.detachFromPool = true;
    // Two "Soft" copies are idle here, made by the overlapping narrator sounds. The detached sound
    // takes one and never returns it, so the count stays at 1.
    const std::size_t idle = m->IdleCount("Soft");
    c->Play("c1");
    auto detached = c->GetPlayers("c1")[0];
    // Fetched while the sound plays, because the player gives null once the copy is destroyed.
    engine::GameObject* go = m->ObjectOf(detached->Source());
    EXPECT_EQ(go->parent(), nullptr) << "moved to the scene root";
    EXPECT_EQ(go->transform()->position(), (Vec3{4, 0, 0}));
    EXPECT_EQ(m->IdleCount("Soft"), idle - 1);
    seconds(0.6);
    EXPECT_EQ(detached->Source(), nullptr) << "destroyed";
    EXPECT_EQ(m->IdleCount("Soft"), idle - 1);
    EXPECT_TRUE(c->GetPlayers("c1").empty()) << "the controller still hears the release";
}

TEST_F(AudioControllerTest, AContainerWithoutAClipPlaysNothing) {
    // Covers two ways to have no clip: "c1" names a clip the bank lacks, and "empty" has no bank
    // at all. Both leave no player behind, so the lifetime is 0.
    AudioController* c = MakeController({"one", "missing"});
    c->resources.push_back(AudioContainer{});
    c->resources.back().name.value = "empty";
    c->Play("c1");
    c->Play("empty");
    EXPECT_TRUE(engine::audio::playLog().empty());
    EXPECT_TRUE(c->GetPlayers("c1").empty());
    EXPECT_EQ(c->GetLifetime("empty"), 0);
}

TEST_F(AudioControllerTest, ContainersReadFromContent) {
    engine::GameObject* go = Make("FromContent");
    auto* c = go->addComponent<AudioController>();
    // Fills a whole container from content. The slider's min and max are equal, so the random
    // pitch is exactly 1.25 whatever state the shared generator is in.
    const nlohmann::json fields = nlohmann::json::parse(R"({
        "playMode": "Position", "positionPlay": 0,
        "resources": [{"name": {"value": "chirp"},
                       "speaker": {"value": "bird"}, "useSpeaker": true,
                       "play": {"item": "banks/Effects", "trigger": "half", "index": 2},
                       "with": {"item": "banks/Sources", "index": 0},
                       "useRandomPitch": true,
                       "slider": {"limitMin": -3, "limitMax": 3, "min": 1.25, "max": 1.25},
                       "attachToObject": true, "loop": false, "detachFromPool": false}]})");
    engine::content::readFields(*c, fields, "test", "/fields");
    // An empty log shows that every field was read without complaint.
    EXPECT_TRUE(engine::log::lines().empty());
    ASSERT_EQ(c->resources.size(), 1u);
    c->Play();
    ASSERT_EQ(engine::audio::playLog().size(), 1u);
    EXPECT_EQ(engine::audio::playLog()[0].clip, "half");
    EXPECT_FLOAT_EQ(engine::audio::playLog()[0].pitch, 1.25f);
    auto p = c->GetPlayers("chirp").at(0);
    // The "with" entry gives only an index and no name, and that alone must be enough to find the
    // template.
    EXPECT_EQ(p->audioId, "Bright");
    EXPECT_EQ(Manager()->_speakers["bird"], p);
    EXPECT_EQ(Manager()->ObjectOf(p->Source())->parent(), go);
    // A container left at its defaults has min and max both 1, so switching random pitch on
    // changes nothing until the slider is set.
    AudioContainer fresh;
    EXPECT_EQ(fresh.slider.limitMin, -3);
    EXPECT_EQ(fresh.slider.limitMax, 3);
    EXPECT_EQ(fresh.slider.min, 1);
    EXPECT_EQ(fresh.slider.max, 1);
}

}  // namespace pooltest
