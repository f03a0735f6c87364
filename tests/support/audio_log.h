#pragma once
// What the audio played, read back from its play log by the tests of sounds.
#include <string>
#include <vector>

#include "engine/audio/audio.h"

namespace ww::test {

// The pitch of every play of `clip`, in the order they happened.
inline std::vector<float> PlayedPitches(const std::string& clip) {
    std::vector<float> out;
    for (auto& r : engine::audio::playLog())
        if (r.clip == clip) out.push_back(r.pitch);
    return out;
}

}  // namespace ww::test
