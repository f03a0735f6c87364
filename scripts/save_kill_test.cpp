// Kill test for the save store: a writer process saves an increasing counter in a loop and is
// killed with SIGKILL at a random moment, again and again. After each kill a fresh process
// loads the store, and the result is classified:
//   newest   - the highest counter held by a complete store file (at least the last one the
//              writer reported as written; one more when the write in flight had landed)
//   previous - one below that: the loader took an older file although a newer one was there
//   other    - anything else: a reported save lost, or a corrupt store
// Files left beside the one store file after the load are counted too.
//
// usage: wispwood_save_kill_test [KILLS] [--max-delay-us N] [--seed N] [--dir DIR] [--keep]
// Exit status 0 when every load gave the newest save and nothing was left over.
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <thread>

#include <pugixml.hpp>

#include "engine/files.h"
#include "engine/log.h"
#include "persistence/save_store.h"

namespace fs = std::filesystem;
using persistence::SaveStore;

namespace {

// Key the writer sets and the checker gets through the store. counterIn also looks it up as an
// element name under the root, so it has to stay a valid XML name.
constexpr const char* kEntry = "counter";

// Lives in a shared mapping made before the first fork, so parent, writer and checker all see the
// same counters. SIGKILL destroys the writer's own memory but leaves these values for the parent
// to read.
struct Shared {
    // Set once the writer's first load is done. The parent starts the random delay only then, so
    // the kill falls in the save loop and not in start-up.
    std::atomic<int> ready{0};
    std::atomic<long long> reported{-1};  // last counter whose SaveData() returned true
    // Highest counter read straight from the store files, past the store's own loading; -1 when
    // none was complete.
    std::atomic<long long> newestOnDisk{-1};
    std::atomic<long long> loaded{-1};
};

// Runs in the forked child until the parent's SIGKILL. It goes on from the counter the store
// loads, so numbers keep rising across rounds: a load of 41 makes the first save 42.
[[noreturn]] void writer(const fs::path& data, Shared* shared) {
    engine::log::setEcho(false);
    engine::files::setDataFolder(data);
    long long c = SaveStore::GetEntry<int>(kEntry);
    shared->ready.store(1);
    for (;;) {
        ++c;
        SaveStore::SetEntry<int>(kEntry, int(c));
        // Reported only after the save returned true. A kill between the two leaves a file one
        // ahead of `reported`, which is the one main allows for.
        if (SaveStore::SaveData()) shared->reported.store(c);
        engine::log::clear();
    }
}

// The counter of a store file read on its own, or -1 when the file is not a complete store.
long long counterIn(const fs::path& file) {
    std::vector<std::uint8_t> bytes = engine::files::readBytes(file).value_or(std::vector<std::uint8_t>{});
    // A missing or unreadable file became an empty vector above and ends here. So does a cut-off
    // one: 40 bytes leave 8 over after two 16-byte blocks.
    if (bytes.empty() || bytes.size() % 16 != 0) return -1;
    std::vector<std::uint8_t> plain = SaveStore::DecryptData(bytes, SaveStore::KeyFor(file.filename().string()));
    while (!plain.empty() && plain.back() == 0) plain.pop_back();
    pugi::xml_document doc;
    if (!doc.load_buffer(plain.data(), plain.size())) return -1;
    pugi::xml_node root = doc.last_child();
    if (std::string(root.name()) != "saves") return -1;
    pugi::xml_node entry = root.child(kEntry);
    // A complete store without the counter is worth 0, not -1, in line with `lastLoaded` starting
    // at 0.
    if (!entry) return 0;
    std::optional<int> v = SaveStore::ParseValueText<int>(entry.text().get());
    return v ? *v : -1;
}

// The parent asks the store for no entries, so each forked checker starts without loaded data and
// has to take the counter from disk.
[[noreturn]] void checker(const fs::path& data, Shared* shared) {
    engine::log::setEcho(false);
    engine::files::setDataFolder(data);
    // The files are read directly before GetEntry, because loading may remove or move some of them
    // and the newest could no longer be told.
    long long newest = -1;
    for (const std::string& name : SaveStore::StoreFiles(data / "save"))
        newest = std::max(newest, counterIn(data / "save" / name));
    shared->newestOnDisk.store(newest);
    shared->loaded.store(SaveStore::GetEntry<int>(kEntry));
    // Skips the static destructors and exit handlers that the fork copied from the parent.
    std::_Exit(0);
}

struct FolderCount {
    int stores = 0;
    int tmp = 0;
    int others = 0;
    // Files that are not stores only; a second store file raises `stores` but adds nothing here.
    std::uintmax_t bytes = 0;
};

// A folder that does not exist gives all zeros: the error code ends the loop at once instead of
// throwing.
FolderCount countFolder(const fs::path& folder) {
    FolderCount out;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        // Kept apart from `ec`, so that trouble with one file does not end the walk over the
        // others.
        std::error_code sizeEc;
        std::uintmax_t size = it->is_regular_file(sizeEc) ? it->file_size(sizeEc) : 0;
        if (SaveStore::IsStoreName(name)) {
            ++out.stores;
        } else {
            out.bytes += size;
            if (name.size() > 4 && name.compare(name.size() - 4, 4, ".tmp") == 0) ++out.tmp;
            else ++out.others;
        }
    }
    return out;
}

// Blocks until the child is reaped. True says only that it ended, not how, as the status is
// dropped.
bool waitFor(pid_t pid) {
    int status = 0;
    return waitpid(pid, &status, 0) == pid;
}

int usage() {
    std::fprintf(stderr, "usage: wispwood_save_kill_test [KILLS] [--max-delay-us N] [--seed N] [--dir DIR] [--keep]\n");
    return 2;
}

}  // namespace

// Exit status 2 stands for bad arguments or failed set-up, 1 for a run whose result was not
// perfect.
int main(int argc, char** argv) {
    long kills = 1000;
    long maxDelayUs = 20000;
    unsigned long seed = std::random_device{}();
    fs::path dir;
    bool keep = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Takes the following argument and moves `i` past it; null when the option came last.
        auto next = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        char* end = nullptr;
        if (a == "--max-delay-us") {
            const char* v = next();
            if (!v || (maxDelayUs = std::strtol(v, &end, 10)) < 0 || *end) return usage();
        } else if (a == "--seed") {
            const char* v = next();
            if (!v) return usage();
            seed = std::strtoul(v, &end, 10);
            if (*end) return usage();
        } else if (a == "--dir") {
            const char* v = next();
            if (!v || !*v) return usage();
            dir = v;
        } else if (a == "--keep") {
            keep = true;
        } else if ((kills = std::strtol(a.c_str(), &end, 10)) <= 0 || *end) {
            // Whatever is not an option is read as the kill count. An unknown option such as
            // "--foo" ends here too, since strtol makes 0 of it, and so does "10x" through its
            // trailing letter.
            return usage();
        }
    }
    if (dir.empty()) {
        // mkdtemp writes the final name over the X's, so it needs a writable string.
        std::string pattern = (fs::temp_directory_path() / "wispwood-kill-XXXXXX").string();
        if (!mkdtemp(pattern.data())) {
            std::perror("mkdtemp");
            return 2;
        }
        dir = pattern;
    }
    fs::create_directories(dir);
    engine::log::setEcho(false);

    void* mem = mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (mem == MAP_FAILED) {
        std::perror("mmap");
        return 2;
    }
    Shared* shared = new (mem) Shared;
    std::mt19937_64 rng(seed);
    std::uniform_int_distribution<long> delay(0, maxDelayUs);

    long newest = 0, previous = 0, other = 0;
    long leftTwoStores = 0, leftTmp = 0, leftAfterLoad = 0;
    std::uintmax_t leftBytes = 0;
    long long lastLoaded = 0;
    const fs::path saveFolder = dir / "save";
    for (long k = 0; k < kills; ++k) {
        shared->ready.store(0);
        // Back to -1, or a writer killed before its first save would seem to have reported the
        // previous round's number.
        shared->reported.store(-1);
        pid_t w = fork();
        if (w < 0) {
            std::perror("fork");
            return 2;
        }
        if (w == 0) writer(dir, shared);
        auto started = std::chrono::steady_clock::now();
        while (!shared->ready.load()) {
            if (std::chrono::steady_clock::now() - started > std::chrono::seconds(10)) {
                std::fprintf(stderr, "writer did not start\n");
                kill(w, SIGKILL);
                waitFor(w);
                return 2;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(50));
        }
        std::this_thread::sleep_for(std::chrono::microseconds(delay(rng)));
        kill(w, SIGKILL);
        // Once the writer is reaped it can no longer change the folder, so the count below is
        // stable.
        waitFor(w);

        FolderCount left = countFolder(saveFolder);
        if (left.stores > 1) ++leftTwoStores;
        if (left.tmp > 0) ++leftTmp;

        pid_t c = fork();
        if (c < 0) {
            std::perror("fork");
            return 2;
        }
        if (c == 0) checker(dir, shared);
        waitFor(c);

        const long long reported = shared->reported.load();
        // With nothing reported this round, the counter loaded last time is the one that must
        // still be there.
        const long long last = reported >= 0 ? reported : lastLoaded;
        const long long onDisk = shared->newestOnDisk.load();
        const long long got = shared->loaded.load();
        // With 57 reported, the newest complete file may hold 57 or 58. If it holds 58, loading 58
        // is "newest", 57 is "previous" and 56 is "other". A newest file of 56 or 59 is "other"
        // whatever was loaded.
        if (got == onDisk && onDisk >= last && onDisk <= last + 1) ++newest;
        else if (got == onDisk - 1 && onDisk >= last && onDisk <= last + 1) ++previous;
        else {
            ++other;
            std::fprintf(stderr, "kill %ld: reported %lld, newest complete file %lld, loaded %lld\n", k, reported,
                         onDisk, got);
        }
        // Taken over after a bad round too, since the next writer goes on from what the store
        // loads.
        lastLoaded = got;

        FolderCount after = countFolder(saveFolder);
        // One store file is normal, so only those beyond it count; max() keeps an empty folder
        // from adding -1.
        leftAfterLoad += after.tmp + after.others + std::max(0, after.stores - 1);
        leftBytes += after.bytes;
    }

    std::printf("kills: %ld (seed %lu, delay 0..%ld us, last counter %lld)\n", kills, seed, maxDelayUs, lastLoaded);
    std::printf("loaded: newest %ld, previous %ld, other %ld\n", newest, previous, other);
    std::printf("left by the kill: two store files %ld times, an unfinished tmp file %ld times\n", leftTwoStores,
                leftTmp);
    std::printf("left after the load: %ld files beside the store (%ju bytes, summed over all loads)\n", leftAfterLoad,
                leftBytes);
    FolderCount end = countFolder(saveFolder);
    std::printf("left at the end: %d files beside the store (%ju bytes)\n",
                end.tmp + end.others + std::max(0, end.stores - 1), end.bytes);
    long aside = 0;
    std::error_code asideEc;
    for (fs::directory_iterator it(dir / "save-unreadable", asideEc), end; !asideEc && it != end; it.increment(asideEc))
        ++aside;
    std::printf("moved aside as unreadable: %ld files\n", aside);
    // Removes the whole data folder, also one named with --dir.
    if (!keep) {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    // What lay there between kill and load is only printed; the status depends on what was loaded
    // and what remained afterwards.
    return previous == 0 && other == 0 && leftAfterLoad == 0 && aside == 0 ? 0 : 1;
}
