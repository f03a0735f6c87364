#pragma once
// A sound asset: a WAV or OGG file of the resources folder decoded once into PCM samples.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/asset.h"

namespace engine {

class AudioClip final : public Asset {
    WW_TYPE(AudioClip)
public:
    AudioClip();
    ~AudioClip() override;

    // Reads a WAV or OGG file; logs an error naming the file and gives null when it cannot.
    static std::unique_ptr<AudioClip> loadFile(const std::filesystem::path& file);
    // A clip from interleaved samples in -1..1 (sounds made at run time, tests); null when
    // the layout is not mono or stereo, the rate is not positive or there is no sample.
    static std::unique_ptr<AudioClip> fromSamples(std::string name, std::vector<float> data, int channels, int frequency);

    // Seconds of sound: samples / frequency.
    float length() const;

    int samples = 0;    // sample frames (one per channel each)
    int channels = 0;   // 1 or 2
    int frequency = 0;  // frames per second
    std::vector<float> data;  // interleaved, samples × channels values
};

}  // namespace engine
