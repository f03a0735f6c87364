/*
 * Forwards to persistence::SaveStore and holds no state of its own. Calls without a path use the
 * main store, those with one a store in that folder, and entry calls load it on first use.
 * SetEntry changes memory only; SaveData and SaveClear write the main store and all loaded
 * folders.
 */
#pragma once
// SaveScripts: the scripts' name for the encrypted save store. Same document and folder as
// Moonfern::Wispwood::Workshop::Save; only the general typed operations.
#include <cstdint>
#include <string>
#include <vector>

#include "persistence/save_store.h"

class SaveScripts {
    using Store = persistence::SaveStore;

public:
    SaveScripts() = delete;

    static void Load() { Store::Load(); }
    template <persistence::SaveValue T>
    static void SetEntry(const std::string& name, const T& value) { Store::SetEntry<T>(name, value); }
    // Takes string literals, for which the template would deduce a char array instead of
    // std::string.
    static void SetEntry(const std::string& name, const char* value) { Store::SetEntry<std::string>(name, value); }
    // A missing entry gives T{}, for example 0 for int; so does one written with another type,
    // with an error logged.
    template <persistence::SaveValue T>
    static T GetEntry(const std::string& name) { return Store::GetEntry<T>(name); }
    static bool SaveData() { return Store::SaveData(); }
    static void SaveClear() { Store::SaveClear(); }

    static bool Load(const std::string& path) { return Store::Load(path); }
    static bool IsLoaded(const std::string& path) { return Store::IsLoaded(path); }
    // Writes nothing: entries set since the last SaveData are lost.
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

    // Zero-pads to whole 16-byte blocks, and DecryptData leaves that padding on: 20 bytes encrypt
    // to 32 and decrypt to 32.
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
