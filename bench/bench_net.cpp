// Web requests: the per-frame poll with nothing in flight against an empty loop (every
// frame pays it), and a 1 MB file download from loopback through the request queue against
// a bare blocking download of the same file to a temporary name renamed at the end.
#include <benchmark/benchmark.h>

#include <curl/curl.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/log.h"
#include "engine/net/web.h"
#include "tests/engine/net/loopback_server.h"

namespace {

namespace fs = std::filesystem;

// Four benchmarks in two pairs. The first pair runs the same counting loop with and without a
// poll, so their difference is the price of an idle poll. The second pair fetches one
// 1,048,576-byte body from a server in this process, once with a bare curl handle and once through
// the queue, both writing into a temporary folder. The server, body and folder live in one
// fixture, made at first use and removed at exit.
constexpr std::size_t kFileBytes = 1 << 20;

// The route's handler captures this, so a Fixture must not be copied or moved once built. It
// aborts if the server or the folder can't be had, as no download could be measured then.
struct Fixture {
    ww::test::LoopbackServer server;
    std::string body;
    fs::path folder;
    Fixture() {
        engine::log::setEcho(false);
        body.resize(kFileBytes);
        // 131 is odd, so the low byte takes all 256 values before repeating: 0, 131, 6, 137 and so
        // on.
        for (std::size_t i = 0; i < body.size(); ++i) body[i] = char((i * 131) & 0xff);
        server.routes().Get("/file", [this](const httplib::Request&, httplib::Response& res) {
            res.set_content(body, "application/octet-stream");
        });
        if (!server.start()) std::abort();
        // mkdtemp overwrites the six X's in place, hence a writable string that is read back as
        // the folder's name.
        std::string pattern = (fs::temp_directory_path() / "wispwood-bench-net-XXXXXX").string();
        if (!mkdtemp(pattern.data())) std::abort();
        folder = pattern;
    }
    ~Fixture() {
        std::error_code ec;
        fs::remove_all(folder, ec);
    }
};

// Both download benchmarks call this before their timed loop, so starting the server is not
// measured.
Fixture& fixture() {
    static Fixture f;
    return f;
}

void BM_EmptyFrameLoop(benchmark::State& state) {
    int frame = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(++frame);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_EmptyFrameLoop);

void BM_NetPollIdle(benchmark::State& state) {
    engine::net::cancelAll();
    int frame = 0;
    for (auto _ : state) {
        engine::net::poll();
        benchmark::DoNotOptimize(++frame);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_NetPollIdle);

// curl expects the number of bytes taken. A short write returns less than size * count, which
// makes curl end the transfer with an error.
size_t writeFile(char* data, size_t size, size_t count, void* user) {
    return std::fwrite(data, size, count, static_cast<std::FILE*>(user)) * size;
}

void BM_BareCurlDownload1MB(benchmark::State& state) {
    Fixture& f = fixture();
    const std::string url = f.server.url("/file");
    const fs::path target = f.folder / "bare.bin", temp = f.folder / ".bare.bin.part";
    for (auto _ : state) {
        // A new handle in each pass has no open connection to reuse, so connecting is part of the
        // measured time.
        CURL* e = curl_easy_init();
        std::FILE* out = std::fopen(temp.c_str(), "wb");
        curl_easy_setopt(e, CURLOPT_URL, url.c_str());
        curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, writeFile);
        curl_easy_setopt(e, CURLOPT_WRITEDATA, out);
        CURLcode rc = curl_easy_perform(e);
        // Closing flushes what stdio still buffers, so the file is complete before it is renamed.
        std::fclose(out);
        curl_easy_cleanup(e);
        if (rc != CURLE_OK) {
            state.SkipWithError(curl_easy_strerror(rc));
            break;
        }
        fs::rename(temp, target);
    }
    state.SetBytesProcessed(std::int64_t(state.iterations() * kFileBytes));
}
BENCHMARK(BM_BareCurlDownload1MB)->Unit(benchmark::kMillisecond);

void BM_NetFileDownload1MB(benchmark::State& state) {
    Fixture& f = fixture();
    const std::string url = f.server.url("/file");
    const fs::path target = f.folder / "queued.bin";
    for (auto _ : state) {
        bool done = false, ok = false;
        // The callback writes to locals by reference, so this pass must not end before done is
        // set; the loop below sees to that.
        engine::net::getFile(url, target, [&](engine::net::FileResult& r) {
            done = true;
            ok = r.ok;
        });
        // A frame loop with nothing else to do: poll, then sleep until the socket has data.
        while (!done) {
            engine::net::poll();
            // Tested again because the poll just made may have finished the download; waiting then
            // would add idle time to the result.
            if (!done) engine::net::waitForActivity(100);
        }
        if (!ok) {
            state.SkipWithError("download failed");
            break;
        }
    }
    state.SetBytesProcessed(std::int64_t(state.iterations() * kFileBytes));
}
BENCHMARK(BM_NetFileDownload1MB)->Unit(benchmark::kMillisecond);

}  // namespace
