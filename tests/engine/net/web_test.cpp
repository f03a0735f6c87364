// Web requests against a loopback server: results, failures, files kept atomically,
// redirects, timeouts, cancelling and many requests at once.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <thread>

#include "engine/files.h"
#include "engine/log.h"
#include "engine/net/picture.h"
#include "engine/net/web.h"
#include "loopback_server.h"
#include "support/case_name.h"
#include "support/loop_fixture.h"
#include "support/mapped_library.h"

namespace fs = std::filesystem;
using namespace engine;

namespace {

// Starts requests on the test's thread and polls until their callbacks have stored a result, while
// a server thread in the same process plays the other side. The main fixture sets up normal,
// broken, slow and redirecting routes and a temporary folder for downloads. Callbacks run only
// inside a poll and mostly write to locals captured by reference, so the helpers wait for the
// answer, and TearDown cancels what is left before it stops the server. Status codes and library
// files are parameterised cases on that fixture, and a second fixture leaves the polling to the
// frame loop.
std::string bigBody() {
    std::string s(1 << 20, '\0');
    // The first term alone repeats every 256 bytes, so two swapped 64 KB blocks would look the
    // same. Adding i / 977 shifts the pattern as it goes: the byte at 0 is 0, while the one at
    // 65536 gets 67 added.
    for (std::size_t i = 0; i < s.size(); ++i) s[i] = char((i * 131 + i / 977) & 0xff);
    return s;
}

std::string readAll(const fs::path& p) {
    // A file that cannot be opened reads as an empty string.
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Lists folders as well as files, at every depth, by their path relative to the folder. A folder
// that does not exist gives an empty set, so callers need not check first.
std::set<std::string> namesIn(const fs::path& folder) {
    std::set<std::string> out;
    if (!fs::exists(folder)) return out;
    for (auto& e : fs::recursive_directory_iterator(folder)) out.insert(fs::relative(e.path(), folder).string());
    return out;
}

// A port nothing listens on: bound, then let go.
int closedPort() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system pick a free one, and getsockname then tells which. If either call
    // fails the result stays 0, which the caller checks.
    a.sin_port = 0;
    socklen_t len = sizeof a;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0)
        port = ntohs(a.sin_port);
    ::close(fd);
    return port;
}

// A 3 x 2 picture whose every pixel differs, alpha included.
std::unique_ptr<Texture> samplePicture() {
    auto t = std::make_unique<Texture>(3, 2);
    // Each channel is a whole number over 255, so a PNG gives it back exactly. Pixel (2, 1) is red
    // 160, green 110, blue 51 and alpha 155.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            t->SetPixel(x, y, Color{(40.f + 60 * x) / 255, (200.f - 90 * y) / 255, (17.f * (x + y)) / 255, (255.f - 50 * x) / 255});
    return t;
}

class NetTest : public ::testing::Test {
protected:
    void SetUp() override {
        log::setEcho(false);
        log::clear();
        folder_ = fs::temp_directory_path() /
                  ("wispwood-net-" + std::to_string(::getpid()) + "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder_);
        // The name of a parameterised test contains a slash, so the path can be several folders
        // deep and all of them have to be made.
        fs::create_directories(folder_);
        big_ = bigBody();
        auto png = net::encodePng(*samplePicture());
        ASSERT_TRUE(png);
        png_.assign(png->begin(), png->end());

        auto& r = server_.routes();
        r.Get("/hello", [](const httplib::Request&, httplib::Response& res) { res.set_content("Hello, wisp", "text/plain"); });
        r.Get("/echo", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content("n=" + req.get_param_value("n"), "text/plain");
        });
        r.Get(R"(/status/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
            res.status = std::stoi(req.matches[1]);
            // A 204 answer carries no body by definition, so none is set.
            if (res.status != 204) res.set_content("body " + std::string(req.matches[1]), "text/plain");
        });
        // The handlers read png_ and big_ on the server's thread. Both strings are filled before
        // start() and not changed afterwards, so no lock is needed.
        r.Get("/picture.png", [this](const httplib::Request&, httplib::Response& res) { res.set_content(png_, "image/png"); });
        r.Get("/big", [this](const httplib::Request&, httplib::Response& res) { res.set_content(big_, "application/octet-stream"); });
        r.Get("/big-chunked", [this](const httplib::Request&, httplib::Response& res) {
            // Sent without an announced length, in pieces of at most 64 KB: the 1 MB body takes 16
            // of them, and done() marks the end after the last.
            res.set_chunked_content_provider("application/octet-stream", [this](size_t offset, httplib::DataSink& sink) {
                size_t n = std::min<size_t>(64 * 1024, big_.size() - offset);
                sink.write(big_.data() + offset, n);
                if (offset + n == big_.size()) sink.done();
                return true;
            });
        });
        // Says 1 MB, sends 4 KB and hangs up.
        r.Get("/broken", [this](const httplib::Request&, httplib::Response& res) {
            res.set_content_provider(big_.size(), "application/octet-stream", [this](size_t offset, size_t, httplib::DataSink& sink) {
                // The second call comes with offset 4096, and returning false there ends the
                // transfer with most of the announced bytes unsent.
                if (offset > 0) return false;
                sink.write(big_.data(), 4096);
                return true;
            });
        });
        r.Get("/slow", [this](const httplib::Request&, httplib::Response& res) {
            // Waits up to five seconds, far beyond the short timeouts used below, but in steps of
            // 10 ms, so stopping the server at the end of a test does not take the full time.
            for (int i = 0; i < 500 && !server_.stopping(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
            res.set_content("late", "text/plain");
        });
        r.Get("/redirect", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/hello"); });
        r.Get("/redirect-loop", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/redirect-loop"); });
        r.Get("/redirect-file", [this](const httplib::Request&, httplib::Response& res) {
            res.set_redirect("file://" + (folder_ / "secret.txt").string());
        });
        r.Get("/redirect-ftp", [this](const httplib::Request&, httplib::Response& res) {
            // The port is known only after start(), so it is read when the request comes in, not
            // when the route is set.
            res.set_redirect("ftp://127.0.0.1:" + std::to_string(server_.port()) + "/secret.txt");
        });
        // Routes must all be in place by now, because the server thread begins reading them here.
        ASSERT_TRUE(server_.start());
        std::ofstream(folder_ / "secret.txt") << "secret";
    }

    void TearDown() override {
        // Cancelling comes first: it drops callbacks that may refer to locals of the finished
        // test, and then the server can be stopped and the folder removed.
        net::cancelAll();
        server_.stop();
        fs::remove_all(folder_);
    }

    // Polls like the frame loop until `done`, at most `wallSeconds`.
    bool pump(const std::function<bool()>& done, double wallSeconds = 10) {
        auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(wallSeconds);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            net::poll();
            // The condition is tested again right after the poll so that a finished request does
            // not cost another wait. A condition passed in may therefore run twice per round and
            // must allow that.
            if (!done()) net::waitForActivity(20);
        }
        return true;
    }

    // Returns an empty optional after a failed expectation when no answer came in time, so callers
    // assert on the result before reading it.
    std::optional<net::TextResult> text(const std::string& url, const net::RequestOptions& o = {}) {
        std::optional<net::TextResult> got;
        net::getText(url, [&](net::TextResult& r) { got = std::move(r); }, o);
        EXPECT_TRUE(pump([&] { return got.has_value(); })) << url;
        return got;
    }

    // The same wait for a download; the result holds the outcome, and the bytes are read from the
    // target.
    std::optional<net::FileResult> file(const std::string& url, const fs::path& target, const net::RequestOptions& o = {}) {
        std::optional<net::FileResult> got;
        net::getFile(url, target, [&](net::FileResult& r) { got = std::move(r); }, o);
        EXPECT_TRUE(pump([&] { return got.has_value(); })) << url;
        return got;
    }

    // The handlers use the strings declared after the server, which are destroyed before it.
    // TearDown has joined the server thread by then, so no handler is still reading them.
    ww::test::LoopbackServer server_;
    fs::path folder_;
    std::string big_, png_;
};

TEST_F(NetTest, TextArrivesWithItsStatus) {
    auto r = text(server_.url("/hello"));
    ASSERT_TRUE(r);
    EXPECT_TRUE(r->ok) << r->error;
    EXPECT_EQ(r->status, 200);
    EXPECT_EQ(r->text, "Hello, wisp");
    EXPECT_EQ(r->url, server_.url("/hello"));
    // A request leaves the count once its callback has been told.
    EXPECT_EQ(net::inFlight(), 0u);
}

struct StatusCase {
    const char* name;
    int status;
    bool ok;
};

// Makes gtest print the case name instead of the raw bytes of the struct.
void PrintTo(const StatusCase& c, std::ostream* os) { *os << c.name; }

// The parameter interface is added to the existing fixture, because TestWithParam would bring in a
// second ::testing::Test base.
class NetStatusTest : public NetTest, public ::testing::WithParamInterface<StatusCase> {};

TEST_P(NetStatusTest, FourHundredAndAboveFail) {
    const StatusCase& c = GetParam();
    auto r = text(server_.url("/status/" + std::to_string(c.status)));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->ok, c.ok) << r->error;
    EXPECT_EQ(r->status, c.status);
    if (c.ok) {
        EXPECT_EQ(r->text, c.status == 204 ? "" : "body " + std::to_string(c.status));
    } else {
        EXPECT_EQ(r->text, "") << "a failed request hands over no body";
        // The status number must appear in the error text, so that a logged failure explains
        // itself.
        EXPECT_NE(r->error.find(std::to_string(c.status)), std::string::npos) << r->error;
    }
}

const StatusCase kStatusCases[] = {
    {"ok_200", 200, true},       {"no_content_204", 204, true}, {"bad_request_400", 400, false},
    {"not_found_404", 404, false}, {"teapot_418", 418, false},  {"server_error_500", 500, false},
    {"unavailable_503", 503, false},
};
INSTANTIATE_TEST_SUITE_P(Statuses, NetStatusTest, ::testing::ValuesIn(kStatusCases), ww::test::CaseName);

TEST_F(NetTest, PictureIsDecoded) {
    std::optional<net::PictureResult> got;
    net::getPicture(server_.url("/picture.png"), [&](net::PictureResult& r) { got = std::move(r); });
    ASSERT_TRUE(pump([&] { return got.has_value(); }));
    ASSERT_TRUE(got->ok) << got->error;
    ASSERT_TRUE(got->picture);
    // Compared with a freshly built sample, exactly, alpha included.
    EXPECT_EQ(got->picture->GetPixels(), samplePicture()->GetPixels());
}

TEST_F(NetTest, BytesThatAreNoPictureFail) {
    std::optional<net::PictureResult> got;
    // The request itself succeeds with plain text, so the failure has to come from the decoding
    // step.
    net::getPicture(server_.url("/hello"), [&](net::PictureResult& r) { got = std::move(r); });
    ASSERT_TRUE(pump([&] { return got.has_value(); }));
    EXPECT_FALSE(got->ok);
    EXPECT_FALSE(got->picture);
    EXPECT_NE(got->error.find("decode"), std::string::npos) << got->error;
}

TEST_F(NetTest, FileIsWrittenWholeUnderItsName) {
    for (const char* path : {"/big", "/big-chunked"}) {
        SCOPED_TRACE(path);
        fs::path target = folder_ / "cache" / "Videos" / "video0.mp4";  // folders made on the way
        // Removed on each round, so the second download has to make the folders again too.
        fs::remove_all(folder_ / "cache");
        auto r = file(server_.url(path), target);
        ASSERT_TRUE(r);
        EXPECT_TRUE(r->ok) << r->error;
        EXPECT_EQ(r->file, target);
        // Compared inside EXPECT_TRUE so that a failure prints the size and not a megabyte of
        // bytes.
        EXPECT_TRUE(readAll(target) == big_) << "size " << fs::file_size(target);
        // The full listing is compared, so a temporary file left beside the target would show up
        // as an extra name.
        EXPECT_EQ(namesIn(folder_ / "cache"), (std::set<std::string>{"Videos", "Videos/video0.mp4"}));
    }
}

// A download that fails never shows under the final name: an older file stays as it was,
// and no temporary file is left behind.
TEST_F(NetTest, FailedFileLeavesTheOldOneAndNoPart) {
    // Three ways to fail: an error status, a body cut short, and a timeout of 300 ms against a
    // handler that takes up to five seconds. The first two get a minute, so that the time limit is
    // not what ends them.
    struct Case {
        const char* path;
        long timeoutMs;
    } cases[] = {{"/status/404", 60000}, {"/broken", 60000}, {"/slow", 300}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        fs::path dir = folder_ / "keep";
        fs::remove_all(dir);
        fs::create_directories(dir);
        std::ofstream(dir / "stamp.png") << "old picture";
        net::RequestOptions o;
        o.totalTimeoutMs = c.timeoutMs;

        // Watch the folder while the transfer runs: the final name keeps the old bytes throughout.
        std::optional<net::FileResult> got;
        net::getFile(server_.url(c.path), dir / "stamp.png", [&](net::FileResult& r) { got = std::move(r); }, o);
        // The check sits inside the condition, so it runs before and after each poll, also in the
        // round in which the transfer fails.
        ASSERT_TRUE(pump([&] {
            EXPECT_EQ(readAll(dir / "stamp.png"), "old picture");
            return got.has_value();
        }));
        EXPECT_FALSE(got->ok);
        EXPECT_FALSE(got->error.empty());
        EXPECT_EQ(readAll(dir / "stamp.png"), "old picture");
        EXPECT_EQ(namesIn(dir), std::set<std::string>{"stamp.png"});
    }
}

TEST_F(NetTest, RedirectToTheWebIsFollowed) {
    auto r = text(server_.url("/redirect"));
    ASSERT_TRUE(r);
    EXPECT_TRUE(r->ok) << r->error;
    EXPECT_EQ(r->status, 200);
    EXPECT_EQ(r->text, "Hello, wisp");
}

// Only http and https are spoken, asked for directly or reached through a redirect: a
// server must not make the application read its own files.
TEST_F(NetTest, OtherSchemesAreRefused) {
    const std::string secret = "file://" + (folder_ / "secret.txt").string();
    // Two addresses reach the other scheme through a redirect and two ask for it directly. The
    // secret file exists, so a missing file cannot be the reason for refusal.
    for (const std::string& url : {server_.url("/redirect-file"), server_.url("/redirect-ftp"), secret,
                                   std::string("ftp://127.0.0.1:") + std::to_string(server_.port()) + "/x"}) {
        SCOPED_TRACE(url);
        auto r = text(url);
        ASSERT_TRUE(r);
        EXPECT_FALSE(r->ok);
        EXPECT_EQ(r->text, "");
        // The first letter is left out so that the word matches with either a capital or a small
        // letter.
        EXPECT_NE(r->error.find("rotocol"), std::string::npos) << r->error;

        // The download goes through the same check, and here there is no older file, so nothing at
        // all may appear under the target name.
        auto f = file(url, folder_ / "out" / "copy.txt");
        ASSERT_TRUE(f);
        EXPECT_FALSE(f->ok);
        EXPECT_FALSE(fs::exists(folder_ / "out" / "copy.txt"));
    }
}

TEST_F(NetTest, EndlessRedirectsStop) {
    auto r = text(server_.url("/redirect-loop"));
    ASSERT_TRUE(r);
    EXPECT_FALSE(r->ok);
    // Every answer of this route points back to itself, so only a limit on the number of redirects
    // can end the request.
    EXPECT_NE(r->error.find("redirect"), std::string::npos) << r->error;
}

TEST_F(NetTest, SlowServerTimesOut) {
    net::RequestOptions o;
    o.totalTimeoutMs = 300;
    auto t0 = std::chrono::steady_clock::now();
    auto r = text(server_.url("/slow"), o);
    double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    ASSERT_TRUE(r);
    EXPECT_FALSE(r->ok);
    EXPECT_NE(r->error.find("Timeout"), std::string::npos) << r->error;
    // The bound is loose enough for a busy machine, yet below the five seconds after which the
    // handler would answer by itself.
    EXPECT_LT(took, 3.0);
}

// Headless runs ask every poll to wait for the transfers in flight: the answer comes with
// the first poll however slow the server, and a transfer that times out still ends it.
TEST_F(NetTest, FinishingEachPollAnswersWithTheFirstPoll) {
    net::setFinishEachPoll(true);
    std::optional<net::TextResult> slow, late, hello;
    net::RequestOptions o;
    // The slow request gets its own limit of 200 ms, which is what bounds the single poll below.
    o.totalTimeoutMs = 200;
    net::getText(server_.url("/hello"), [&](net::TextResult& r) { hello = std::move(r); });
    net::getText(server_.url("/slow"), [&](net::TextResult& r) { late = std::move(r); }, o);
    net::poll();
    // Switched back before the assertions, since a failing one leaves the test and the setting
    // would carry over into later tests.
    net::setFinishEachPoll(false);
    ASSERT_TRUE(hello && late);
    EXPECT_EQ(hello->text, "Hello, wisp");
    EXPECT_FALSE(late->ok) << "timed out, and told in the same poll";
    EXPECT_EQ(net::inFlight(), 0u);
    // Without it a poll never waits: a slow answer is still in flight after one.
    net::getText(server_.url("/slow"), [&](net::TextResult& r) { slow = std::move(r); }, o);
    net::poll();
    // The request is still running when the test ends; TearDown cancels it, so its callback never
    // touches the local that is gone.
    EXPECT_FALSE(slow);
}

TEST_F(NetTest, UnreachablePortFails) {
    int port = closedPort();
    ASSERT_GT(port, 0);
    auto r = text("http://127.0.0.1:" + std::to_string(port) + "/hello");
    ASSERT_TRUE(r);
    EXPECT_FALSE(r->ok);
    // No HTTP answer was received, so there is no status to report and it stays 0.
    EXPECT_EQ(r->status, 0);
    EXPECT_NE(r->error.find("onnect"), std::string::npos) << r->error;
}

TEST_F(NetTest, OversizedAnswerFails) {
    net::RequestOptions o;
    // The body is 1048576 bytes, about a thousand times the limit. Where no length is announced,
    // the excess can be noticed only while the bytes arrive.
    o.maxBytes = 1000;
    for (const char* path : {"/big", "/big-chunked"}) {  // with and without a length announced
        SCOPED_TRACE(path);
        auto r = text(server_.url(path), o);
        ASSERT_TRUE(r);
        EXPECT_FALSE(r->ok);
        EXPECT_EQ(r->text, "");
        auto f = file(server_.url(path), folder_ / "big.bin", o);
        ASSERT_TRUE(f);
        EXPECT_FALSE(f->ok);
        // The folder also holds secret.txt from SetUp, so only the one name is looked for.
        EXPECT_TRUE(namesIn(folder_).count("big.bin") == 0);
    }
}

TEST_F(NetTest, CancelledRequestIsNeverTold) {
    int told = 0;
    net::RequestId t = net::getText(server_.url("/slow"), [&](net::TextResult&) { ++told; });
    net::RequestId f = net::getFile(server_.url("/slow"), folder_ / "dl" / "late.txt", [&](net::FileResult&) { ++told; });
    // A few rounds let both transfers get under way, so that what is cancelled below is running
    // and not merely queued.
    for (int i = 0; i < 5; ++i) {
        net::poll();
        net::waitForActivity(10);
    }
    EXPECT_EQ(net::inFlight(), 2u);
    EXPECT_TRUE(net::cancel(t));
    EXPECT_TRUE(net::cancel(f));
    EXPECT_FALSE(net::cancel(t)) << "already gone";
    EXPECT_FALSE(net::cancel(12345678));
    EXPECT_EQ(net::inFlight(), 0u);
    // Holds whether the download folder was made or not, as a missing folder lists as empty.
    EXPECT_EQ(namesIn(folder_ / "dl"), std::set<std::string>{}) << "the temporary file goes with it";
    // Polling goes on for at least 100 ms after the cancel, so that a late answer would have the
    // chance to be counted.
    for (int i = 0; i < 20; ++i) {
        net::poll();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(told, 0);
}

// Results ending in the same poll are told one after another; one that a callback
// cancels is not told.
TEST_F(NetTest, CallbackCanCancelAnotherFinishedRequest) {
    std::map<net::RequestId, net::RequestId> other;
    int told = 0;
    auto onDone = [&](net::TextResult& r) {
        ++told;
        net::cancel(other[r.id]);
    };
    net::RequestId a = net::getText(server_.url("/hello"), onDone);
    net::RequestId b = net::getText(server_.url("/hello"), onDone);
    // The ids are known only after both requests have started. Filling the map this late is fine
    // because no callback runs before the first poll.
    other[a] = b;
    other[b] = a;
    // Let both finish on the server before the poll that reads them.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_TRUE(pump([&] { return net::inFlight() == 0; }));
    // Whichever request is told first cancels the other, whether that one has finished or is still
    // running, so the count is one in both situations.
    EXPECT_EQ(told, 1);
}

TEST_F(NetTest, RequestsStartedInACallbackWaitForTheNextPoll) {
    std::optional<net::TextResult> second;
    bool first = false;
    net::getText(server_.url("/hello"), [&](net::TextResult&) {
        first = true;
        // An unknown scheme fails without waiting for any server, so its result would already be
        // there if the same poll were allowed to deliver it.
        net::getText("nonsense://x", [&](net::TextResult& r) { second = std::move(r); });
    });
    ASSERT_TRUE(pump([&] { return first; }));
    // The pump stops as soon as the first callback has run, without polling again, so this looks
    // at the state right after that one poll.
    EXPECT_FALSE(second) << "not told inside the poll that started it";
    net::poll();
    ASSERT_TRUE(second);
    EXPECT_FALSE(second->ok);
}

TEST_F(NetTest, ManyRequestsAtOnce) {
    constexpr int kCount = 40;
    std::map<int, std::string> got;
    std::map<net::RequestId, int> ids;
    for (int i = 0; i < kCount; ++i) {
        // The index is captured by value because the loop variable is gone by the time the
        // callback runs; the maps outlive the requests and are captured by reference.
        net::RequestId id = net::getText(server_.url("/echo?n=" + std::to_string(i)), [&, i](net::TextResult& r) {
            EXPECT_TRUE(r.ok) << r.error;
            got[i] = r.text;
        });
        EXPECT_TRUE(ids.emplace(id, i).second) << "ids are unique";
    }
    // No poll has run yet, so all of them must still count as in flight, even those the server has
    // already answered.
    EXPECT_EQ(net::inFlight(), std::size_t(kCount));
    ASSERT_TRUE(pump([&] { return got.size() == std::size_t(kCount); }, 20));
    // Each answer carries the number its request sent, so results handed to the wrong callback
    // would show here.
    for (int i = 0; i < kCount; ++i) EXPECT_EQ(got[i], "n=" + std::to_string(i));
    EXPECT_EQ(net::inFlight(), 0u);
}

TEST_F(NetTest, NothingIsToldOutsideAPoll) {
    bool told = false;
    net::getText(server_.url("/hello"), [&](net::TextResult&) { told = true; });
    // A malformed address can be refused at once, yet its failure too has to wait for a poll and
    // must not be told from inside getText.
    net::getText("http://[bad", [&](net::TextResult&) { told = true; });
    // Long enough for the loopback server to answer, so that silence is not merely slowness.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(told);
    ASSERT_TRUE(pump([&] { return net::inFlight() == 0; }));
    EXPECT_TRUE(told);
}

// In the running application the frame loop polls: stepping frames alone completes a
// request, its callback on the main thread, also after the loop was shut down and started again.
class NetLoopTest : public LoopFixture {
protected:
    void SetUp() override {
        // The loop is set up before the server and taken down after it, so requests are cancelled
        // while the engine still runs.
        LoopFixture::SetUp();
        server_.routes().Get("/hello", [](const httplib::Request&, httplib::Response& res) { res.set_content("Hello, wisp", "text/plain"); });
        ASSERT_TRUE(server_.start());
    }
    void TearDown() override {
        net::cancelAll();
        server_.stop();
        LoopFixture::TearDown();
    }
    ww::test::LoopbackServer server_;
};

TEST_F(NetLoopTest, FramesCompleteRequestsOnTheMainThread) {
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        std::optional<net::TextResult> got;
        // Starts as the id of no thread, so the comparison below cannot pass unless the callback
        // stored one.
        std::thread::id where;
        net::getText(server_.url("/hello"), [&](net::TextResult& r) {
            where = std::this_thread::get_id();
            got = std::move(r);
        });
        // Nothing in this test calls net::poll(); the answer can arrive only through the frames.
        ASSERT_TRUE(untilWall([&] { return got.has_value(); }));
        EXPECT_TRUE(got->ok) << got->error;
        EXPECT_EQ(got->text, "Hello, wisp");
        EXPECT_EQ(where, std::this_thread::get_id());
        if (run == 0) {  // a new run of the loop: the hook must come back with the next request
            engine::app::shutdown();
            engine::EngineOptions o;
            o.content = std::string(WISPWOOD_SOURCE_DIR) + "/tests/fixtures/" + contentName();
            o.headless = true;
            ASSERT_TRUE(engine::app::init(o));
        }
    }
}

}  // namespace

// The network library (and the two dozen it brings) is opened by the first request, not at start.
TEST_F(NetTest, TheNetworkLibraryOpensWithTheFirstRequest) {
    // Alone in its process (as ctest runs it) nothing has asked for a download yet.
    if (::testing::UnitTest::GetInstance()->test_to_run_count() == 1) {
        // SetUp has already encoded a picture and started the loopback server by now, and neither
        // of these may pull the library in.
        EXPECT_FALSE(ww::test::LibraryMapped("libcurl.so")) << "mapped before any request";
        EXPECT_FALSE(net::libraryOpened());
    }
    auto r = text(server_.url("/hello"));
    ASSERT_TRUE(r);
    EXPECT_TRUE(r->ok) << r->error;
    // Checked from two sides: what the network code reports about itself, and what is really
    // mapped into the process.
    EXPECT_TRUE(net::libraryOpened());
    EXPECT_TRUE(ww::test::LibraryMapped("libcurl.so"));
}

struct LibraryCase {
    const char* name;
    const char* file;
    const char* error;  // what each request's failure says
};

void PrintTo(const LibraryCase& c, std::ostream* os) { *os << c.name; }

// The two rows fail at different steps. The first file does not exist, so opening it fails; the
// second is a real library that opens but lacks the first function looked up. That row needs
// libz.so.1 on the machine.
const LibraryCase kLibraryCases[] = {
    {"missing", "libwispwood-no-such-network.so.4", "cannot open libwispwood-no-such-network.so.4"},
    {"not_the_network_library", "libz.so.1", "libz.so.1 has no curl_global_init"},
};

class NetLibraryTest : public NetTest, public ::testing::WithParamInterface<LibraryCase> {
protected:
    void TearDown() override {
        // Done here as well as in the test, because a failed assertion leaves the test early and
        // later tests would keep the wrong library.
        net::useLibraryFile("");
        NetTest::TearDown();
    }
};

// Every request fails with the reason, which is logged once; once the library is there
// again, downloads work.
TEST_P(NetLibraryTest, ALibraryThatCannotBeOpenedFailsEachRequestWithTheReason) {
    const LibraryCase& c = GetParam();
    // Must take effect even when an earlier test in this process has already opened the real
    // library; libraryOpened() is expected to be false below.
    net::useLibraryFile(c.file);
    auto first = text(server_.url("/hello"));
    auto second = file(server_.url("/hello"), folder_ / "kept" / "hello.txt");
    ASSERT_TRUE(first && second);
    // The two results have different types, so the casts bring them to their shared base and one
    // loop can check both.
    for (const net::Outcome* o : {static_cast<const net::Outcome*>(&*first), static_cast<const net::Outcome*>(&*second)}) {
        EXPECT_FALSE(o->ok);
        EXPECT_NE(o->error.find(c.error), std::string::npos) << o->error;
    }
    EXPECT_FALSE(fs::exists(folder_ / "kept" / "hello.txt"));
    EXPECT_FALSE(net::libraryOpened());
    int warnings = 0;
    for (auto& l : log::lines())
        if (l.level == LogLevel::Warning && l.text.find(c.error) != std::string::npos) ++warnings;
    // Two requests failed but only one warning may be logged. SetUp cleared the record, so lines
    // from earlier tests are not counted.
    EXPECT_EQ(warnings, 1);

    // The failure must not stick: after the file is changed back, the next request has to try
    // opening the library again.
    net::useLibraryFile("");
    auto again = text(server_.url("/hello"));
    ASSERT_TRUE(again);
    EXPECT_TRUE(again->ok) << again->error;
    EXPECT_EQ(again->text, "Hello, wisp");
}

INSTANTIATE_TEST_SUITE_P(Libraries, NetLibraryTest, ::testing::ValuesIn(kLibraryCases), ww::test::CaseName);
