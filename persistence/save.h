#pragma once
// Save: the workshop's name for the encrypted save store. It shares one document with
// SaveScripts, so a clear through either name holds for both.
#include <cstdint>
#include <string>
#include <vector>

#include "persistence/save_store.h"

namespace Moonfern::Wispwood::Workshop {

class Save {
    using Store = persistence::SaveStore;

public:
    Save() = delete;

    static void Load() { Store::Load(); }
    template <persistence::SaveValue T>
    static void SetEntry(const std::string& name, const T& value) { Store::SetEntry<T>(name, value); }
    static void SetEntry(const std::string& name, const char* value) { Store::SetEntry<std::string>(name, value); }
    template <persistence::SaveValue T>
    static T GetEntry(const std::string& name) { return Store::GetEntry<T>(name); }
    static bool SaveData() { return Store::SaveData(); }
    static void SaveClear() { Store::SaveClear(); }

    // Flags, the most common entry.
    static bool GetEntryBool(const std::string& name) { return Store::GetEntry<bool>(name); }
    static void SetEntryBool(const std::string& name, bool value) { Store::SetEntry<bool>(name, value); }

    static bool Load(const std::string& path) { return Store::Load(path); }
    static bool IsLoaded(const std::string& path) { return Store::IsLoaded(path); }
    static void Unload(const std::string& path) { Store::Unload(path); }
    template <persistence::SaveValue T>
    static void SetEntry(const std::string& path, const std::string& name, const T& value) {
        Store::SetEntry<T>(path, name, value);
    }
    static void SetEntry(const std::string& path, const std::string& name, const char* value) {
        Store::SetEntry<std::string>(path, name, value);
    }
    template <persistence::SaveValue T>
    static T GetEntry(const std::string& path, const std::string& name) { return Store::GetEntry<T>(path, name); }

    static std::vector<std::uint8_t> EncryptData(const std::vector<std::uint8_t>& bytes,
                                                 const std::vector<std::uint8_t>& key) {
        return Store::EncryptData(bytes, key);
    }
    static std::vector<std::uint8_t> DecryptData(const std::vector<std::uint8_t>& bytes,
                                                 const std::vector<std::uint8_t>& key) {
        return Store::DecryptData(bytes, key);
    }

    // Forgets all loaded state, as after a process restart.
    static void ResetForTests() { Store::ResetForTests(); }
};

}  // namespace Moonfern::Wispwood::Workshop
