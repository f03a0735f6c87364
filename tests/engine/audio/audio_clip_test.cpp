// Sound clips: files written here with libsndfile in each supported layout, bad files,
// loading through the resources folder, and the sounds the demo ships.
#include <gtest/gtest.h>

#include <sndfile.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/asset.h"
#include "engine/audio/audio_clip.h"
#include "engine/log.h"

namespace {

namespace fs = std::filesystem;
using engine::AudioClip;

// Checks decoded clips against samples computed by formula, so no recorded fixture is needed for
// the layout tests. Each test gets its own temporary folder, set as the resources folder, and an
// empty log, so counts of log lines start from zero. write() encodes the sampleAt() wave with
// libsndfile; a test then decodes the file, either directly with loadFile() or by resource path
// without extension, and compares the result with sampleAt() again. The last test points the
// resources folder at the demo's content instead.
class AudioClipTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::log::setEcho(false);
        engine::log::clear();
        // The process id and test name keep tests that run at the same time in separate processes
        // out of each other's folder.
        dir_ = fs::temp_directory_path() / ("wispwood-audio-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "sounds");
        // Must be read before setFolder() replaces it, since TearDown puts this value back.
        saved_ = engine::resources::folder();
        engine::resources::setFolder(dir_);
    }
    void TearDown() override {
        // Tests reuse paths such as "sounds/pop", and loads are answered from the cache, so
        // entries must not outlive the folder they came from.
        engine::resources::clear();
        engine::resources::setFolder(saved_);
        fs::remove_all(dir_);
    }

    // Sample i of channel ch in the files written here: distinct per channel, within ±0.5.
    static float sampleAt(std::size_t i, int ch) { return 0.5f * float(std::sin(0.05 * double(i) + ch)); }

    // Writes `frames` frames in `format`; false when this libsndfile cannot write it.
    bool write(const fs::path& file, int format, int channels, int rate, int frames) {
        SF_INFO info{};
        info.channels = channels;
        info.samplerate = rate;
        info.format = format;
        SNDFILE* f = sf_open(file.string().c_str(), SFM_WRITE, &info);
        if (!f) return false;
        // Samples are interleaved, so frame i of channel c sits at i * channels + c. With zero
        // frames the buffer is empty and the file holds no sound, which the "no samples" case
        // relies on.
        std::vector<float> d(std::size_t(frames) * std::size_t(channels));
        for (int i = 0; i < frames; ++i)
            for (int c = 0; c < channels; ++c) d[std::size_t(i) * channels + c] = sampleAt(std::size_t(i), c);
        // This call counts frames, not single values; passing d.size() for stereo would read past
        // the buffer.
        sf_writef_float(f, d.data(), frames);
        // Closing completes the header and flushes the data, so it has to come before anything
        // loads the file.
        sf_close(f);
        return true;
    }

    fs::path dir_;
    fs::path saved_;
};

TEST_F(AudioClipTest, DecodesEachLayout) {
    struct Case {
        const char* name;
        const char* file;
        int format;
        int channels, rate, frames;
        // A 16-bit step is 1/32768, about 3e-5, so 1e-4 allows roughly three steps. Float files
        // keep the values as they are, while Vorbis is lossy and needs far more room.
        float tolerance;  // how close the decoded samples are to what was written
    } cases[] = {
        {"16-bit mono", "mono16.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 8000, 2000, 1e-4f},
        {"16-bit stereo", "stereo16.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 22050, 4410, 1e-4f},
        {"float mono", "monof.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 1, 44100, 441, 1e-6f},
        {"vorbis stereo", "stereo.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 2, 22050, 11025, 0.1f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::path file = dir_ / "sounds" / c.file;
        // Fails the test but goes on, so the remaining layouts are still tried.
        if (!write(file, c.format, c.channels, c.rate, c.frames)) {
            ADD_FAILURE() << "libsndfile cannot write " << c.file;
            continue;
        }
        auto clip = AudioClip::loadFile(file);
        ASSERT_TRUE(clip);
        EXPECT_EQ(clip->name(), fs::path(c.file).stem().string());
        EXPECT_EQ(clip->channels, c.channels);
        EXPECT_EQ(clip->frequency, c.rate);
        // Counts frames, not values: the stereo WAV has 4410 samples but 8820 entries in data, and
        // lasts 4410 / 22050 = 0.2 s.
        EXPECT_EQ(clip->samples, c.frames);
        EXPECT_NEAR(clip->length(), double(c.frames) / c.rate, 1e-6);
        // An ASSERT because the loop below indexes data directly and must not run on a short
        // buffer.
        ASSERT_EQ(clip->data.size(), std::size_t(c.frames) * c.channels);
        // Interleaved, channel by channel, in the middle of the clip (vorbis blurs the edges).
        for (std::size_t i = std::size_t(c.frames) / 4; i < std::size_t(c.frames) / 4 + 50; ++i)
            for (int ch = 0; ch < c.channels; ++ch)
                ASSERT_NEAR(clip->data[i * c.channels + ch], sampleAt(i, ch), c.tolerance) << "frame " << i << " channel " << ch;
    }
}

TEST_F(AudioClipTest, BadFilesGiveAnErrorNamingTheFileAndNoClip) {
    // The unnamed stream is destroyed at the end of the statement, which writes the file out
    // before it is loaded.
    std::ofstream(dir_ / "sounds" / "noise.wav") << "RIFF but nothing a decoder can read";
    std::ofstream(dir_ / "sounds" / "empty.ogg");
    // A valid WAV that libsndfile can write, so the case is about the channel limit and not about
    // damaged data.
    ASSERT_TRUE(write(dir_ / "sounds" / "surround.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 3, 8000, 100));
    ASSERT_TRUE(write(dir_ / "sounds" / "silence.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 8000, 0));
    struct Case {
        const char* name;
        const char* file;
        const char* why;
    } cases[] = {
        {"not a sound", "noise.wav", ""},
        {"empty file", "empty.ogg", ""},
        {"three channels", "surround.wav", "3 channels"},
        {"no samples", "silence.wav", "no samples"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this, an error left by the previous case could satisfy the checks below.
        engine::log::clear();
        fs::path file = dir_ / "sounds" / c.file;
        EXPECT_FALSE(AudioClip::loadFile(file));
        EXPECT_TRUE(engine::log::contains(file.string() + ": cannot load sound", engine::LogLevel::Error));
        EXPECT_TRUE(engine::log::contains(c.why, engine::LogLevel::Error));
        // Through the resources folder: null too, and the error once only.
        std::string rpath = "sounds/" + fs::path(c.file).stem().string();
        // Drops the error from the direct load, so the count below covers just the two loads by
        // path.
        engine::log::clear();
        EXPECT_EQ(engine::resources::load<AudioClip>(rpath), nullptr);
        // The failure has to be remembered: a second attempt at decoding would log a second line.
        EXPECT_EQ(engine::resources::load<AudioClip>(rpath), nullptr);
        EXPECT_EQ(engine::log::lines().size(), 1u);
    }
}

TEST_F(AudioClipTest, SamplesMadeAtRunTime) {
    // 800 values over 2 channels make 400 frames, and 400 / 8000 is 0.05 s.
    auto c = AudioClip::fromSamples("beep", std::vector<float>(800, 0.1f), 2, 8000);
    ASSERT_TRUE(c);
    EXPECT_EQ(c->samples, 400);
    EXPECT_FLOAT_EQ(c->length(), 0.05f);
    EXPECT_EQ(c->name(), "beep");
    // 801 values cannot be split evenly between two channels.
    EXPECT_FALSE(AudioClip::fromSamples("odd", std::vector<float>(801, 0), 2, 8000));
    EXPECT_FALSE(AudioClip::fromSamples("none", {}, 1, 8000));
    EXPECT_FALSE(AudioClip::fromSamples("rate", std::vector<float>(8, 0), 1, 0));
    // 8 values do divide by 4, so it is the channel count itself that is refused.
    EXPECT_FALSE(AudioClip::fromSamples("quad", std::vector<float>(8, 0), 4, 8000));
}

TEST_F(AudioClipTest, LoadsThroughTheResourcesFolderOnce) {
    ASSERT_TRUE(write(dir_ / "sounds" / "pop.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 8000, 800));
    auto* a = engine::resources::load<AudioClip>("sounds/pop");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->name(), "pop");
    EXPECT_EQ(a->resourcePath, "sounds/pop");
    EXPECT_FLOAT_EQ(a->length(), 0.1f);
    EXPECT_EQ(engine::resources::load<AudioClip>("sounds/pop"), a);
    // Listing the folder must hand back the clip already cached, not decode a second copy.
    auto all = engine::resources::loadAll<AudioClip>("sounds");
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0], a);
}

// The demo's own sounds: all present, decodable, small, and the music a loop of at most 15 s.
TEST_F(AudioClipTest, ShippedSoundsLoad) {
    const fs::path folder = fs::path(WISPWOOD_SOURCE_DIR) / "content" / "resources";
    engine::resources::setFolder(folder);
    const char* names[] = {"tap_pop",    "chime",   "whoosh_in", "whoosh_out", "squash",    "shake_rattle",
                           "scratch",    "win_jingle", "drag_pick", "drag_drop", "line_draw", "soft_loop_music"};
    for (const char* n : names) {
        SCOPED_TRACE(n);
        auto* c = engine::resources::load<AudioClip>(std::string("sounds/") + n);
        ASSERT_NE(c, nullptr);
        EXPECT_TRUE(c->channels == 1 || c->channels == 2);
        EXPECT_GT(c->length(), 0.05f);
        // The largest absolute sample over all channels; a peak that reaches full scale, 1.0,
        // counts as clipped.
        float peak = 0;
        for (float s : c->data) peak = std::max(peak, std::abs(s));
        EXPECT_GT(peak, 0.05f) << "silent";
        EXPECT_LT(peak, 1.0f) << "clipped";
        std::error_code ec;
        // The error_code form does not throw when there is no .ogg, which leaves room to try .wav;
        // that second call throws if neither file exists.
        auto size = fs::file_size(folder / "sounds" / (std::string(n) + ".ogg"), ec);
        if (ec) size = fs::file_size(folder / "sounds" / (std::string(n) + ".wav"));
        EXPECT_LT(size, 60u * 1024u);
    }
    auto* music = engine::resources::load<AudioClip>("sounds/soft_loop_music");
    ASSERT_NE(music, nullptr);
    EXPECT_LE(music->length(), 15.0f);
    EXPECT_GE(music->length(), 4.0f);
    // Nothing clears the log after SetUp, so this covers every load in the test, warnings
    // included.
    EXPECT_TRUE(engine::log::lines().empty());
}

}  // namespace
