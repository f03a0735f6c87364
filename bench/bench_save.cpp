// Save store cost against its floor, in pairs: the store's write, read, and write-then-read,
// each beside the same work done bare. The bare side does the I/O the store's durability
// needs and no more: the same bytes AES-encrypted, written to "<new>.tmp", flushed, renamed,
// the folder flushed, the previous file removed and the folder flushed again; reading lists
// the folder (a store file's name is drawn at random, so it has to be found), reads the file
// with plain system calls and decrypts it. What the bare side leaves out is the XML work,
// name drawing and the store's checks.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <openssl/evp.h>

#include "engine/files.h"
#include "engine/log.h"
#include "persistence/save_store.h"

namespace {

namespace fs = std::filesystem;
using persistence::SaveStore;
using Bytes = std::vector<std::uint8_t>;

constexpr int kEntries = 1000;

// A data folder of its own for one benchmark run.
struct TempData {
    fs::path root;
    TempData() {
        std::string pattern = (fs::temp_directory_path() / "wispwood-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data())) std::abort();
        root = pattern;
        engine::log::setEcho(false);
        engine::files::setDataFolder(root / "data");
        SaveStore::ResetForTests();
    }
    ~TempData() {
        SaveStore::ResetForTests();
        std::error_code ec;
        fs::remove_all(root, ec);
    }
};

void setFlags() {
    for (int i = 0; i < kEntries; ++i) SaveStore::SetEntry<bool>("flag" + std::to_string(i), i % 3 == 0);
    SaveStore::SetEntry<int>("round", 1);
}

// ---------- the store ----------

// One entry changed, then written: what a game does at a checkpoint.
void BM_SaveStoreWrite1000(benchmark::State& state) {
    TempData tmp;
    setFlags();
    std::size_t bytes = SaveStore::MainDocumentText().size();
    int round = 0;
    for (auto _ : state) {
        SaveStore::SetEntry<int>("round", 1 + (++round & 1));
        if (!SaveStore::SaveData()) {
            state.SkipWithError("save failed");
            break;
        }
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(bytes));
}
BENCHMARK(BM_SaveStoreWrite1000)->Unit(benchmark::kMicrosecond);

// As after a restart: the store found, read and an entry taken from it. The store keeps a flat
// file's text and builds no tree; the entry taken is one of the last, so its lookup goes
// through nearly all of that text, as a game's first read does.
void BM_SaveStoreRead1000(benchmark::State& state) {
    TempData tmp;
    setFlags();
    std::size_t bytes = SaveStore::MainDocumentText().size();
    if (!SaveStore::SaveData()) state.SkipWithError("save failed");
    for (auto _ : state) {
        SaveStore::ResetForTests();
        SaveStore::Load();
        benchmark::DoNotOptimize(SaveStore::GetEntry<bool>("flag999"));
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(bytes));
}
BENCHMARK(BM_SaveStoreRead1000)->Unit(benchmark::kMicrosecond);

void BM_SaveStoreWriteRead1000(benchmark::State& state) {
    TempData tmp;
    setFlags();
    std::size_t bytes = SaveStore::MainDocumentText().size();
    for (auto _ : state) {
        if (!SaveStore::SaveData()) {
            state.SkipWithError("save failed");
            break;
        }
        SaveStore::ResetForTests();  // as after a restart: the next call reads the file
        SaveStore::Load();
        benchmark::DoNotOptimize(SaveStore::GetEntry<bool>("flag999"));
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(bytes));
}
BENCHMARK(BM_SaveStoreWriteRead1000)->Unit(benchmark::kMicrosecond);

// As after a restart, then a checkpoint: the store read, one entry taken, one changed and
// written. A read store builds its XML tree only at the first change, so this pays for it; its
// bare counterpart is the write-and-read pair.
void BM_SaveStoreReadChangeWrite1000(benchmark::State& state) {
    TempData tmp;
    setFlags();
    std::size_t bytes = SaveStore::MainDocumentText().size();
    if (!SaveStore::SaveData()) state.SkipWithError("save failed");
    int round = 0;
    for (auto _ : state) {
        SaveStore::ResetForTests();
        SaveStore::Load();
        benchmark::DoNotOptimize(SaveStore::GetEntry<bool>("flag999"));
        SaveStore::SetEntry<int>("round", 1 + (++round & 1));
        if (!SaveStore::SaveData()) {
            state.SkipWithError("save failed");
            break;
        }
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(bytes));
}
BENCHMARK(BM_SaveStoreReadChangeWrite1000)->Unit(benchmark::kMicrosecond);

// Every entry of a full store set again (each one found by name), as a game saving its state.
void BM_SaveStoreSetEntries1000(benchmark::State& state) {
    TempData tmp;
    setFlags();
    bool v = false;
    for (auto _ : state) {
        v = !v;
        for (int i = 0; i < kEntries; ++i) SaveStore::SetEntry<bool>("flag" + std::to_string(i), v);
    }
    state.SetItemsProcessed(std::int64_t(state.iterations()) * kEntries);
}
BENCHMARK(BM_SaveStoreSetEntries1000)->Unit(benchmark::kMicrosecond);

// The same value texts into the same text nodes, held in an array: no lookup by name.
void BM_BareSetTextNodes1000(benchmark::State& state) {
    pugi::xml_document doc;
    pugi::xml_node root = doc.append_child("saves");
    std::vector<pugi::xml_node> texts;
    for (int i = 0; i < kEntries; ++i)
        texts.push_back(root.append_child(("flag" + std::to_string(i)).c_str()).append_child(pugi::node_pcdata));
    bool v = false;
    for (auto _ : state) {
        v = !v;
        for (int i = 0; i < kEntries; ++i) {
            std::string name = "flag" + std::to_string(i);
            benchmark::DoNotOptimize(name.data());
            texts[std::size_t(i)].set_value(SaveStore::ValueText(v).c_str());
        }
    }
    state.SetItemsProcessed(std::int64_t(state.iterations()) * kEntries);
}
BENCHMARK(BM_BareSetTextNodes1000)->Unit(benchmark::kMicrosecond);

// ---------- bare: the same bytes and the same durable file steps ----------

Bytes aes(const Bytes& in, const unsigned char* key, bool encrypt) {
    Bytes out(in.size() + 16);
    int n1 = 0, n2 = 0;
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    EVP_CipherInit_ex(ctx, EVP_aes_128_cbc(), nullptr, key, key, encrypt ? 1 : 0);
    EVP_CIPHER_CTX_set_padding(ctx, 0);
    EVP_CipherUpdate(ctx, out.data(), &n1, in.data(), int(in.size()));
    EVP_CipherFinal_ex(ctx, out.data() + n1, &n2);
    EVP_CIPHER_CTX_free(ctx);
    out.resize(std::size_t(n1 + n2));
    return out;
}

bool syncFolder(const fs::path& folder) {
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

// The store's plaintext padded to whole blocks, a folder, and the two names it alternates.
struct Bare {
    TempData tmp;
    std::string text;
    Bytes plain;
    fs::path folder;
    fs::path names[2];
    int current = 0;
    const unsigned char key[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};

    Bare() {
        setFlags();
        text = SaveStore::MainDocumentText();
        plain.assign(text.begin(), text.end());
        plain.resize((plain.size() + 15) / 16 * 16, 0);
        folder = tmp.root / "baseline";
        fs::create_directories(folder);
        names[0] = folder / "123456";
        names[1] = folder / "-654321";
    }

    bool write() {
        Bytes enc = aes(plain, key, true);
        const fs::path& next = names[1 - current];
        fs::path part = next;
        part += ".tmp";
        int fd = ::open(part.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0) return false;
        bool ok = ::write(fd, enc.data(), enc.size()) == ssize_t(enc.size()) && ::fsync(fd) == 0;
        ok = ::close(fd) == 0 && ok;
        ok = ok && ::rename(part.c_str(), next.c_str()) == 0 && syncFolder(folder);
        ::unlink(names[current].c_str());  // absent at the first write
        current = 1 - current;
        return ok && syncFolder(folder);
    }

    bool read() {
        std::string found;
        if (DIR* d = ::opendir(folder.c_str())) {
            while (dirent* e = ::readdir(d))
                if (e->d_name[0] != '.') found = e->d_name;
            ::closedir(d);
        }
        if (found.empty()) return false;
        int fd = ::open((folder / found).c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return false;
        struct stat st {};
        ::fstat(fd, &st);
        Bytes back(std::size_t(st.st_size));
        bool ok = ::read(fd, back.data(), back.size()) == ssize_t(back.size());
        ::close(fd);
        benchmark::DoNotOptimize(aes(back, key, false));
        return ok;
    }
};

void BM_BareCipherAndAtomicFileWrite1000(benchmark::State& state) {
    Bare bare;
    for (auto _ : state) {
        if (!bare.write()) {
            state.SkipWithError("write failed");
            break;
        }
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(bare.text.size()));
}
BENCHMARK(BM_BareCipherAndAtomicFileWrite1000)->Unit(benchmark::kMicrosecond);

void BM_BareFileAndDecipherRead1000(benchmark::State& state) {
    Bare bare;
    if (!bare.write()) state.SkipWithError("write failed");
    for (auto _ : state) {
        if (!bare.read()) {
            state.SkipWithError("read failed");
            break;
        }
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(bare.text.size()));
}
BENCHMARK(BM_BareFileAndDecipherRead1000)->Unit(benchmark::kMicrosecond);

void BM_BareCipherAndAtomicFile1000(benchmark::State& state) {
    Bare bare;
    for (auto _ : state) {
        if (!bare.write() || !bare.read()) {
            state.SkipWithError("write or read failed");
            break;
        }
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(bare.text.size()));
}
BENCHMARK(BM_BareCipherAndAtomicFile1000)->Unit(benchmark::kMicrosecond);

}  // namespace
