#pragma once
// The encrypted save store behind Save and SaveScripts: one process-wide service keeping
// named typed values in an XML document, written encrypted to one file of its folder.
//
// File layout: the folder holds one store file whose name is the decimal text of a signed
// 32-bit integer, drawn afresh at every write. The root element carries the write number
// ("seq"), so after a crash that left two files the loader keeps the newer. Its content is the document's UTF-8 XML text,
// AES-128-CBC encrypted with key = IV = KeyFor(file name), zero-padded to whole blocks.
#include <concepts>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <pugixml.hpp>

namespace persistence {

// The domain text mixed into every store key when the settings do not name one
// ("saveDomainText"). Every build shares this value; changing it makes all existing saves
// unreadable, so it is defined here and nowhere else.
inline constexpr std::string_view kDefaultDomainText = "Wispwood.Domain.Stories";

// Name of the main store's folder inside the persistent data folder.
inline constexpr std::string_view kMainFolderName = "save";

template <typename T>
concept SaveValue = std::same_as<T, bool> || std::same_as<T, int> || std::same_as<T, float> ||
                    std::same_as<T, double> || std::same_as<T, std::string>;

class SaveStore {
public:
    SaveStore() = delete;

    // ---- main store ("<data>/save/") ----
    // Loads once; later calls do nothing.
    static void Load();
    // Sets an entry in memory (loads first if needed); nothing is written until SaveData().
    template <SaveValue T>
    static void SetEntry(const std::string& name, const T& value);
    // The entry's value, or T{} when it is missing, its name is invalid or its text unreadable.
    template <SaveValue T>
    static T GetEntry(const std::string& name);
    // Writes the main document and every held folder document; false if any write failed.
    static bool SaveData();
    // Removes every entry from the main and every held folder document, then SaveData().
    static void SaveClear();

    // ---- folder stores, keyed by the exact folder text the caller passed ----
    // The folder is taken relative to the persistent data folder. A folder outside it (also
    // through a symbolic link), the data folder itself or the main save folder is refused with
    // a logged error. True when held.
    static bool Load(const std::string& path);
    static bool IsLoaded(const std::string& path);
    // Forgets the folder document without writing it.
    static void Unload(const std::string& path);
    template <SaveValue T>
    static void SetEntry(const std::string& path, const std::string& name, const T& value);
    template <SaveValue T>
    static T GetEntry(const std::string& path, const std::string& name);

    // AES-128-CBC with key = IV = `key` (16 bytes), zero padding to whole blocks (none when the
    // input already is). A wrong key size, or input for DecryptData that is not whole blocks,
    // logs an error and gives an empty result. DecryptData keeps the padding zeros.
    static std::vector<std::uint8_t> EncryptData(const std::vector<std::uint8_t>& bytes,
                                                 const std::vector<std::uint8_t>& key);
    static std::vector<std::uint8_t> DecryptData(const std::vector<std::uint8_t>& bytes,
                                                 const std::vector<std::uint8_t>& key);

    // ---- building blocks, public for tests and the benchmark ----
    // MD5 of: first half (in characters) of the domain text + bare file name + the rest.
    static std::vector<std::uint8_t> KeyFor(const std::string& fileName);
    // True for the canonical decimal text of a signed 32-bit integer ("0", "17", "-5"; not
    // "007", "+5", "-0" or anything out of range): the only names the writer produces.
    static bool IsStoreName(std::string_view name);
    // XML element names without a namespace colon, and not starting with "xml" in any case
    // (reserved by XML).
    static bool IsValidEntryName(std::string_view name);
    // A value as a standard XML object serialiser writes it into a text writer:
    // <?xml version="1.0" encoding="utf-16"?>\n<boolean>true</boolean>
    template <SaveValue T>
    static std::string ValueText(const T& value);
    // Reads what ValueText writes (and the same from other writers: CRLF, attributes on the
    // element); nullopt when the text is not a value of type T.
    template <SaveValue T>
    static std::optional<T> ParseValueText(std::string_view text);
    // First element named `name` below `from`, depth first in document order; null if none.
    static pugi::xml_node GetNodeWithName(pugi::xml_node from, std::string_view name);
    // Replaces the text of the entry `name` below `root`, or appends it as root's last child.
    static void SetFrom(pugi::xml_node root, const std::string& name, const std::string& text);
    // The main store's folder: "<data>/save".
    static std::filesystem::path MainFolder();
    // Store files of `folder`, sorted by name.
    static std::vector<std::string> StoreFiles(const std::filesystem::path& folder);
    // The UTF-8 text the main store would write now (loads first if needed).
    static std::string MainDocumentText();

    // For a data folder that cannot be written (the caller has said so once): stores still read
    // what is there, but nothing is created, removed or written, and SaveData() quietly
    // returns false.
    static void KeepInMemoryOnly();

    // Test seams. They hold until changed or ResetForTests().
    struct Faults {
        // Every store write fails as if the disk refused it.
        bool failWrite = false;
        // Every store write stops after the new file is complete, before the old one is
        // removed, as if the process died there. The write reports failure.
        bool stopBeforeRemovingOld = false;
        // The write stops with its "<name>.tmp" complete and flushed but not yet renamed.
        bool stopBeforeRename = false;
        // The write stops half way through "<name>.tmp".
        bool stopMidWrite = false;
        // Flushing a folder fails (after the rename, and after removals).
        bool failFolderSync = false;
        // Told of each file-system step of writes and loads, in order: "write" (the tmp
        // file), "rename", "sync" (the folder), "remove".
        std::function<void(std::string_view step, const std::filesystem::path& where)> onStep;
    };
    static Faults& FaultsForTests();
    // Forgets every loaded document, held folder and fault, as after a process restart.
    static void ResetForTests();
};

}  // namespace persistence
