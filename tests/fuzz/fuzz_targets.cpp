/*
 * Feeds one fuzz input to the content loader, the save store or the input script reader and
 * returns the first broken rule as text. Each body writes the bytes to a scratch folder, resets
 * the state left by the previous input, runs the loading code and then checks the outcome. Object
 * trees go through checkTree, while refused content and scripts must have left an error in the
 * log, which is why the log is cleared first. The folder, the log and the clock are shared, so
 * bodies must run one at a time, with cleanup after the last.
 */
#include "fuzz/fuzz_targets.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>

#include "engine/asset.h"
#include "engine/content.h"
#include "engine/files.h"
#include "engine/gameobject.h"
#include "engine/input/input.h"
#include "engine/json_file.h"
#include "engine/log.h"
#include "engine/scene.h"
#include "engine/time.h"
#include "persistence/save_store.h"

namespace fuzz {

namespace fs = std::filesystem;
using namespace engine;

namespace {

// The folders are made on the first call only, and later calls return the same path. The process
// id in the name keeps fuzzers running side by side out of each other's files.
const fs::path& scratch() {
    static const fs::path dir = [] {
        fs::path d = fs::temp_directory_path() / ("wispwood-fuzz-" + std::to_string(::getpid()));
        fs::create_directories(d / "content/scenes");
        fs::create_directories(d / "content/resources");
        fs::create_directories(d / "data/save");
        return d;
    }();
    return dir;
}

void writeFile(const fs::path& file, const void* data, std::size_t size) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(static_cast<const char*>(data), std::streamsize(size));
}

// What every object the loader builds must satisfy: one transform, first among its
// components, and a tree no deeper than the loader allows.
std::string checkTree(const GameObject* g, int level) {
    // Callers pass 1 for the root, so a chain of 100 objects passes and the 101st is reported.
    // Stopping here also bounds the recursion.
    if (level > 100) return "object tree deeper than 100 levels: " + g->path();
    auto& comps = g->components();
    if (comps.empty() || comps[0].get() != g->transform()) return "transform is not the first component: " + g->path();
    // Starts at 1 because slot 0 was just shown to hold the transform. The cast also catches
    // classes derived from Transform.
    for (std::size_t i = 1; i < comps.size(); ++i)
        if (dynamic_cast<const Transform*>(comps[i].get())) return "a second transform: " + g->path();
    for (std::size_t i = 0; i < g->childCount(); ++i)
        if (auto e = checkTree(g->child(i), level + 1); !e.empty()) return e;
    return "";
}

}  // namespace

std::string content(const std::uint8_t* data, std::size_t size) {
    const fs::path folder = scratch() / "content";
    content::setFolder(folder);
    writeFile(folder / "scenes/fuzz.json", data, size);
    writeFile(folder / "resources/fuzz.json", data, size);
    log::clear();
    std::string problem;

    {
        // The inner block destroys the scene before the same bytes are loaded as a resource.
        Scene scene(-1, "Fuzz", "scenes/fuzz.json", -1);
        content::buildScene(scene, "scenes/fuzz.json");
        for (auto& r : scene.roots())
            if (problem.empty()) problem = checkTree(r.get(), 1);
    }

    // Cleared before the load so that an asset kept from an earlier input under the same name
    // cannot answer for this one.
    resources::clear();
    // The load may give nothing, an asset that is no prefab or a prefab without a root. None of
    // these is a problem in itself.
    if (Asset* a = resources::load("fuzz", Asset::staticType()))
        if (auto* p = dynamic_cast<Prefab*>(a); p && p->root && problem.empty()) problem = checkTree(p->root.get(), 1);
    resources::clear();

    std::string error;
    if (auto j = json_file::parse(std::string(reinterpret_cast<const char*>(data), size), error)) {
        if (auto root = content::buildTree(*j, "fuzz.json", ""); root && problem.empty()) problem = checkTree(root.get(), 1);
    } else if (!log::contains("fuzz.json: ", LogLevel::Error)) {
        problem = "a file that does not parse was not reported";
    }
    return problem;
}

std::string save(const std::uint8_t* data, std::size_t size) {
    using persistence::SaveStore;
    const fs::path dataDir = scratch() / "data";
    files::setDataFolder(dataDir);
    const fs::path saveDir = dataDir / "save";
    // Both folders go, so neither the file of the last input nor one moved aside earlier affects
    // this run.
    fs::remove_all(saveDir);
    fs::remove_all(dataDir / "save-unreadable");  // the loader moves files it cannot read here
    fs::create_directories(saveDir);
    const std::string name = "17";
    if (size > 0) {
        // An empty input writes no file, so the store loads from an empty folder. A single byte
        // writes an empty file, since the first byte only picks the mode: 4 encrypts what follows,
        // 5 writes it raw.
        std::vector<std::uint8_t> body(data + 1, data + size);
        if (data[0] % 2 == 0 && !body.empty()) body = SaveStore::EncryptData(body, SaveStore::KeyFor(name));
        writeFile(saveDir / name, body.data(), body.size());
    }
    log::clear();
    SaveStore::ResetForTests();
    SaveStore::Load();
    // Entries of every kind, under names a loaded document may or may not hold.
    for (const char* entry : {"a", "level", "Name", "b1"}) {
        (void)SaveStore::GetEntry<int>(entry);
        (void)SaveStore::GetEntry<bool>(entry);
        (void)SaveStore::GetEntry<float>(entry);
        (void)SaveStore::GetEntry<double>(entry);
        (void)SaveStore::GetEntry<std::string>(entry);
    }
    // The loaded document may already hold "level" with another value or kind. Setting it must
    // win, so 3 has to read back whatever was loaded.
    SaveStore::SetEntry<int>("level", 3);
    std::string problem;
    if (SaveStore::GetEntry<int>("level") != 3) problem = "an entry set after loading does not read back";
    (void)SaveStore::MainDocumentText();
    SaveStore::ResetForTests();
    return problem;
}

std::string input(const std::uint8_t* data, std::size_t size) {
    const fs::path file = scratch() / "input.json";
    writeFile(file, data, size);
    log::clear();
    input::reset();
    // The clock is global, so it is put back at the end. Starting from 0 gives each script the
    // same starting time.
    const double savedTime = Time::time;
    Time::time = 0;
    const bool loaded = input::loadScript(file);
    std::string problem;
    if (!loaded && !log::contains(file.string() + ": ", LogLevel::Error)) problem = "a refused script was not reported";
    // Every event comes due at the last time; a few more frames end taps, keys and drags.
    Time::time = std::numeric_limits<double>::max();
    for (int i = 0; i < 4; ++i) input::update();
    input::reset();
    Time::time = savedTime;
    return problem;
}

// The error_code overload reports a failed removal without throwing. The path in scratch() stays
// remembered but its folders are not made again, so no body may run after this.
void cleanup() {
    std::error_code ec;
    fs::remove_all(scratch(), ec);
}

}  // namespace fuzz
