/*
 * Decodes WAV and OGG files through libsndfile into interleaved float samples, and registers that
 * loader with the resources. loadFile opens and checks the file, then hands the samples to
 * fromSamples, which checks the layout itself because it also takes samples made at run time.
 */
#include "engine/audio/audio_clip.h"

#include <sndfile.h>

#include "engine/audio/backend.h"
#include "engine/log.h"

namespace engine {

WW_REGISTER(AudioClip, "Engine.AudioClip", Asset)

namespace {
// The variable exists for its initialiser, which registers the loader during static
// initialisation.
bool registeredLoader = [] {
    resources::registerLoader(AudioClip::staticType(), {".wav", ".ogg"},
                              [](const std::filesystem::path& file, const std::string&) -> std::unique_ptr<Asset> {
                                  return AudioClip::loadFile(file);
                              });
    return true;
}();
}  // namespace

AudioClip::AudioClip() = default;

AudioClip::~AudioClip() {
    // Voices still on it stop first, so the device lets its buffer go.
    audio::detail::clipDestroyed(this);
}

// A clip made by the default constructor has frequency 0 and gets length 0 instead of a division
// by zero.
float AudioClip::length() const { return frequency > 0 ? float(double(samples) / frequency) : 0.f; }

std::unique_ptr<AudioClip> AudioClip::loadFile(const std::filesystem::path& file) {
    auto fail = [&](const std::string& why) {
        log::error(file.string() + ": cannot load sound: " + why);
        return nullptr;
    };
    SF_INFO info{};
    SNDFILE* f = sf_open(file.string().c_str(), SFM_READ, &info);
    if (!f) return fail(sf_strerror(nullptr));
    // Closes the file on every return below; the error texts are built before it runs, while the
    // handle is still open.
    struct Closer {
        SNDFILE* f;
        ~Closer() { sf_close(f); }
    } closer{f};
    if (info.channels != 1 && info.channels != 2)
        return fail(std::to_string(info.channels) + " channels, only mono or stereo is played");
    if (info.samplerate <= 0) return fail("no sample rate");
    if (info.frames <= 0) return fail("no samples");
    std::vector<float> data(std::size_t(info.frames) * std::size_t(info.channels));
    sf_count_t got = sf_readf_float(f, data.data(), info.frames);
    // A cut-off file still plays what it has.
    if (got <= 0) return fail(std::string("no samples could be decoded: ") + sf_strerror(f));
    // Cut to what was decoded: a stereo file that announces 1000 frames but yields 600 keeps 1200
    // values.
    data.resize(std::size_t(got) * std::size_t(info.channels));
    auto clip = fromSamples(file.stem().string(), std::move(data), info.channels, info.samplerate);
    if (!clip) return fail("bad sample layout");
    return clip;
}

std::unique_ptr<AudioClip> AudioClip::fromSamples(std::string name, std::vector<float> data, int channels, int frequency) {
    // The remainder test refuses a broken last frame, such as 5 values for 2 channels.
    if ((channels != 1 && channels != 2) || frequency <= 0 || data.empty() || data.size() % std::size_t(channels)) return nullptr;
    auto c = std::make_unique<AudioClip>();
    c->setName(std::move(name));
    c->channels = channels;
    c->frequency = frequency;
    c->samples = int(data.size() / std::size_t(channels));
    c->data = std::move(data);
    return c;
}

}  // namespace engine
