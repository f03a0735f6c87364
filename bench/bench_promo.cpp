// The promotion cache check at start-up: reading a manifest of 20 buttons and 5 videos,
// planning its files and finding the missing ones in a full cache, against a plain
// listing of the same cache folder (what any check has to pay for at least).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "promotion/ads_manifest.h"

namespace {

namespace fs = std::filesystem;

struct Cache {
    fs::path folder;
    std::string manifest;
    Cache() {
        std::string pattern = (fs::temp_directory_path() / "wispwood-bench-promo-XXXXXX").string();
        if (!mkdtemp(pattern.data())) std::abort();
        folder = pattern;
        std::string buttons, videos;
        // The comma goes before every entry but the first, which keeps the joined list valid JSON.
        for (int i = 0; i < 20; ++i)
            buttons += std::string(i ? "," : "") + R"({"image": "https://promo.example/pics/app)" + std::to_string(i) +
                       R"(.png", "googleLink": "https://store.example/apps/)" + std::to_string(i) + R"(", "appleLink": "", "amazonLink": ""})";
        for (int i = 0; i < 5; ++i) videos += std::string(i ? "," : "") + R"("https://promo.example/videos/film)" + std::to_string(i) + R"(.mp4")";
        manifest = R"({"stamp": "https://promo.example/pics/stamp.png", "buttons": [)" + buttons + R"(], "videos": [)" + videos + "]}";
        auto m = Moonfern::Ads::ParseManifest(manifest);
        if (!m) std::abort();
        // The plan is made with the same arguments as in the timed check, so the files written
        // here are those it will look for. Their folders come first, since ofstream creates none.
        for (const auto& e : Moonfern::Ads::CachePlan(*m, 20)) {
            fs::create_directories((folder / e.file).parent_path());
            std::ofstream(folder / e.file) << "x";
        }
        std::ofstream(folder / "manifest.json") << manifest;
    }
    ~Cache() {
        std::error_code ec;
        fs::remove_all(folder, ec);
    }
};

// Called before each timed loop, so filling the cache is not measured.
Cache& cache() {
    static Cache c;
    return c;
}

void BM_PromoCacheCheck(benchmark::State& state) {
    Cache& c = cache();
    for (auto _ : state) {
        // Parses the text held in memory, so no file read is timed. The result is used unchecked
        // because the constructor aborts if this same text fails to parse.
        auto m = Moonfern::Ads::ParseManifest(c.manifest);
        auto missing = Moonfern::Ads::MissingFiles(Moonfern::Ads::CachePlan(*m, 20), c.folder);
        if (!missing.empty()) state.SkipWithError("the cache should be full");
        benchmark::DoNotOptimize(missing);
    }
}
BENCHMARK(BM_PromoCacheCheck);

void BM_PromoCacheListingBaseline(benchmark::State& state) {
    Cache& c = cache();
    for (auto _ : state) {
        std::set<std::string> names;
        // The walk yields folders as well as files, hence 27 + 3 = 30. Bare names go into a set,
        // so the count holds as long as no two entries share a name.
        for (auto& e : fs::recursive_directory_iterator(c.folder)) names.insert(e.path().filename().string());
        if (names.size() != 30) state.SkipWithError("the cache should hold 27 files and 3 folders");
        benchmark::DoNotOptimize(names);
    }
}
BENCHMARK(BM_PromoCacheListingBaseline);

}  // namespace
