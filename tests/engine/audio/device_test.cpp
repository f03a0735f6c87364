// The output device, in a child process each (the device library reads its set-up once per
// process): a device that writes what it mixes to a WAV file, and no device at all.
#include <gtest/gtest.h>

#include <sndfile.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/asset.h"
#include "engine/audio/audio.h"
#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_source.h"
#include "engine/audio/backend.h"
#include "engine/engine.h"
#include "engine/gameobject.h"
#include "engine/log.h"
#include "engine/platform/platform.h"
#include "engine/scene.h"
#include "engine/world.h"

namespace {

namespace fs = std::filesystem;
using engine::AudioClip;
using engine::AudioSource;

// Ends the child process with a message the parent shows.
[[noreturn]] void finish(bool ok, const std::string& why) {
    std::fprintf(stderr, "%s\n", why.c_str());
    std::fflush(stderr);
    std::_Exit(ok ? 0 : 1);
}

AudioSource* toneSource(double seconds, float freq) {
    const int rate = 22050;
    std::vector<float> d(std::size_t(seconds * rate));
    for (std::size_t i = 0; i < d.size(); ++i) d[i] = 0.5f * float(std::sin(2 * M_PI * freq * double(i) / rate));
    auto* clip = static_cast<AudioClip*>(engine::resources::add(AudioClip::fromSamples("tone", std::move(d), 1, rate)));
    engine::scenes::createScene("Device");
    auto* s = engine::GameObject::create("Speaker")->addComponent<AudioSource>();
    s->playOnAwake = false;
    s->clip = clip;
    return s;
}

// Steps the loop in real time until the source stops or `limit` seconds pass; the clip time
// seen at about `probe` seconds goes to `probed`.
double runUntilSilent(AudioSource* s, double limit, double probe, float& probed) {
    auto begin = std::chrono::steady_clock::now();
    auto elapsed = [&] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count(); };
    probed = -1;
    while (s->isPlaying() && elapsed() < limit) {
        engine::app::step();
        if (probed < 0 && elapsed() >= probe) probed = s->time();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return elapsed();
}

// Points the device library at a device that writes what it mixes to a WAV file; returns
// the file.
fs::path useWaveDevice(const fs::path& dir) {
    fs::create_directories(dir);
    const fs::path out = dir / "out.wav";
    std::ofstream(dir / "alsoft.conf") << "[general]\ndrivers=wave\nfrequency=22050\n[wave]\nfile=" << out.string() << "\n";
    ::setenv("ALSOFT_CONF", (dir / "alsoft.conf").c_str(), 1);
    ::setenv("ALSOFT_LOGLEVEL", "0", 1);
    return out;
}

// What a WAV file holds on channel 0 from its first to its last loud sample: for how long,
// and at what pitch (half the zero crossings a second). Ends the child when it is silent.
struct Heard {
    double seconds = 0;
    double hz = 0;
};
Heard heardIn(const fs::path& file) {
    SF_INFO info{};
    SNDFILE* f = sf_open(file.c_str(), SFM_READ, &info);
    if (!f) finish(false, "no output file");
    std::vector<float> d(std::size_t(info.frames) * std::size_t(info.channels));
    sf_readf_float(f, d.data(), info.frames);
    sf_close(f);
    const std::size_t ch = std::size_t(info.channels);
    std::size_t first = d.size(), last = 0, crossings = 0;
    for (std::size_t i = 0; i < d.size(); i += ch)
        if (std::abs(d[i]) > 0.05f) first = std::min(first, i), last = i;
    if (first >= last) finish(false, "the output is silent");
    for (std::size_t i = first + ch; i <= last; i += ch)
        if ((d[i - ch] < 0) != (d[i] < 0)) ++crossings;
    Heard h;
    h.seconds = double((last - first) / ch) / info.samplerate;
    h.hz = crossings / 2.0 / h.seconds;
    return h;
}

// Child: plays a tone on a device that writes a WAV file, then reads the file back.
[[noreturn]] void playOnWaveDevice() {
    const fs::path dir = fs::temp_directory_path() / ("wispwood-audio-device-" + std::to_string(::getpid()));
    const fs::path out = useWaveDevice(dir);
    engine::log::setEcho(false);
    engine::audio::initWith(engine::audio::makeOpenAlBackend);
    if (std::string(engine::audio::backendName()) != "openal") finish(false, "no device opened");
    AudioSource* s = toneSource(0.4, 440);
    s->Play();
    float probed = 0;
    double took = runUntilSilent(s, 5, 0.1, probed);
    if (s->isPlaying()) finish(false, "still playing after 5 s");
    // The device's clock: real time, so the clip runs about its own length.
    if (took < 0.3 || took > 3) finish(false, "played for " + std::to_string(took) + " s");
    if (probed <= 0 || probed >= 0.4f) finish(false, "time read while playing: " + std::to_string(probed));
    if (engine::audio::playLog().size() != 1) finish(false, "play log size");
    // A loop still sounding when the device closes goes on, silent, from where it was.
    s->loop = true;
    s->Play();
    s->time(0.2f);
    engine::app::step();
    engine::audio::shutdown();
    if (std::string(engine::audio::backendName()) != "null") finish(false, "still on the device after shutdown");
    float at = s->time();
    if (!s->isPlaying() || at < 0.19f || at > 0.3f) finish(false, "loop after shutdown at " + std::to_string(at));
    engine::app::step();
    if (std::abs(s->time() - (at + 1 / 60.f)) > 1e-3f) finish(false, "no null clock after shutdown");
    engine::world::reset();
    engine::resources::clear();

    // What the device wrote holds the tone: loud enough, and crossing zero about 880 times a second.
    const Heard heard = heardIn(out);
    if (heard.seconds < 0.3 || heard.seconds > 0.5) finish(false, "tone heard for " + std::to_string(heard.seconds) + " s");
    if (heard.hz < 430 || heard.hz > 450) finish(false, "tone at " + std::to_string(heard.hz) + " Hz");
    fs::remove_all(dir);
    finish(true, "ok: " + std::to_string(heard.hz) + " Hz for " + std::to_string(heard.seconds) + " s, played " + std::to_string(took) + " s");
}

// Child: a tone asked for before the device opens (a window opens it after its first frame)
// is heard on it from where it had got to, and its play stays in the log.
[[noreturn]] void playBeforeTheDeviceOpens() {
    const fs::path dir = fs::temp_directory_path() / ("wispwood-audio-late-" + std::to_string(::getpid()));
    const fs::path out = useWaveDevice(dir);
    engine::log::setEcho(false);
    engine::audio::initWithoutDevice();
    if (std::string(engine::audio::backendName()) != "null") finish(false, "a device opened with the run");
    AudioSource* s = toneSource(0.6, 440);
    s->Play();
    for (int i = 0; i < 12; ++i) engine::app::step();  // 0.2 s on the null clock
    engine::audio::openDeviceWith(engine::audio::makeOpenAlBackend);
    if (std::string(engine::audio::backendName()) != "openal") finish(false, "no device opened");
    if (!s->isPlaying()) finish(false, "the tone stopped when the device opened");
    if (std::abs(s->time() - 0.2f) > 0.02f) finish(false, "the tone moved to the device at " + std::to_string(s->time()));
    if (engine::audio::playLog().size() != 1) finish(false, "play log size " + std::to_string(engine::audio::playLog().size()));
    float probed = 0;
    runUntilSilent(s, 5, 0.05, probed);
    if (s->isPlaying()) finish(false, "still playing after 5 s");
    engine::audio::shutdown();
    engine::world::reset();
    engine::resources::clear();
    // The 0.4 s left of the tone.
    const Heard heard = heardIn(out);
    if (heard.seconds < 0.3 || heard.seconds > 0.5) finish(false, "tone heard for " + std::to_string(heard.seconds) + " s");
    if (heard.hz < 430 || heard.hz > 450) finish(false, "tone at " + std::to_string(heard.hz) + " Hz");
    fs::remove_all(dir);
    finish(true, "ok: " + std::to_string(heard.seconds) + " s heard");
}

// Child: asks for a device where none can open.
[[noreturn]] void playWithoutDevice() {
    ::setenv("ALSOFT_DRIVERS", "no-such-driver", 1);
    ::setenv("ALSOFT_LOGLEVEL", "0", 1);
    engine::log::setEcho(false);
    engine::audio::initWith(engine::audio::makeOpenAlBackend);
    if (std::string(engine::audio::backendName()) != "null") finish(false, "a device was opened");
    int said = 0;
    for (const auto& l : engine::log::lines())
        if (l.notice && l.text.find("playing without sound") != std::string::npos) ++said;
    if (said != 1) finish(false, "said " + std::to_string(said) + " times that there is no sound");
    // Sounds still keep time.
    AudioSource* s = toneSource(1.0, 440);
    s->Play();
    for (int i = 0; i < 30; ++i) engine::app::step();
    if (std::abs(s->time() - 0.5f) > 1e-3f) finish(false, "time " + std::to_string(s->time()));
    engine::audio::shutdown();
    finish(true, "ok");
}

class AudioDeviceTest : public ::testing::Test {
protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(AudioDeviceTest, DeviceOutputCarriesTheClip) {
    EXPECT_EXIT(playOnWaveDevice(), ::testing::ExitedWithCode(0), "ok");
}

TEST_F(AudioDeviceTest, ASoundAskedForBeforeTheDeviceOpensPlaysOnIt) {
    EXPECT_EXIT(playBeforeTheDeviceOpens(), ::testing::ExitedWithCode(0), "ok");
}

TEST_F(AudioDeviceTest, WithoutADeviceTheNullDeviceTakesOver) {
    EXPECT_EXIT(playWithoutDevice(), ::testing::ExitedWithCode(0), "ok");
}

TEST_F(AudioDeviceTest, HeadlessNeverOpensADevice) {
    engine::log::setEcho(false);
    engine::log::clear();
    engine::platform::install(std::make_unique<engine::platform::HeadlessPlatform>());
    engine::audio::init();
    EXPECT_STREQ(engine::audio::backendName(), "null");
    EXPECT_FALSE(engine::audio::hasDevice());
    EXPECT_TRUE(engine::log::lines().empty());
    engine::audio::shutdown();
}

}  // namespace
