// Save store cost against its floor: the same bytes encrypted, written atomically, read back
// and decrypted with no XML, no name drawing and no old-file removal.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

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
}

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

void BM_BareCipherAndAtomicFile1000(benchmark::State& state) {
    TempData tmp;
    setFlags();
    std::string text = SaveStore::MainDocumentText();
    Bytes plain(text.begin(), text.end());
    plain.resize((plain.size() + 15) / 16 * 16, 0);
    const unsigned char key[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    fs::path file = tmp.root / "baseline" / "123456";
    for (auto _ : state) {
        Bytes enc = aes(plain, key, true);
        if (!engine::files::writeAtomic(file, enc.data(), enc.size())) {
            state.SkipWithError("write failed");
            break;
        }
        auto back = engine::files::readBytes(file);
        if (!back) {
            state.SkipWithError("read failed");
            break;
        }
        benchmark::DoNotOptimize(aes(*back, key, false));
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(text.size()));
}
BENCHMARK(BM_BareCipherAndAtomicFile1000)->Unit(benchmark::kMicrosecond);

}  // namespace
