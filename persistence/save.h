#pragma once
// Save: the workshop's name for the encrypted save store. It is the same store as
// SaveScripts (one document, one folder), so a clear through either name holds for both;
// it adds ready-made helpers for flags.
#include <string>

#include "persistence/save_scripts.h"

namespace Moonfern::Wispwood::Workshop {

class Save : public ::SaveScripts {
public:
    Save() = delete;

    // Flags, the most common entry.
    static bool GetEntryBool(const std::string& name) { return persistence::SaveStore::GetEntry<bool>(name); }
    static void SetEntryBool(const std::string& name, bool value) { persistence::SaveStore::SetEntry<bool>(name, value); }
};

}  // namespace Moonfern::Wispwood::Workshop
