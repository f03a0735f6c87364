#pragma once
// The categories of playlists and their items: the stories' characters and "Story".
// A category's flag is its position here (Tulio is bit 0, Story bit 6), not its value.
#include "engine/reflect.h"

namespace Moonfern::Wispwood::Workshop {

enum class PlaylistTags { Tulio = 1, Renard = 2, Cochon = 3, Ecureuil = 4, Lapin = 5, Loup = 6, Story = 20 };

}  // namespace Moonfern::Wispwood::Workshop

WW_ENUM(Moonfern::Wispwood::Workshop::PlaylistTags, {"Tulio", 1}, {"Renard", 2}, {"Cochon", 3}, {"Ecureuil", 4},
        {"Lapin", 5}, {"Loup", 6}, {"Story", 20})
