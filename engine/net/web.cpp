/*
 * Runs web requests side by side on one curl multi handle. The get functions fill a Request;
 * start() configures it and puts it among the live ones, or among the pending ones when setup
 * failed. poll() advances the transfers, moves the ended ones to the done queue and runs their
 * callbacks one at a time. The shared State has no lock, so these functions must be called from
 * one thread. A Request owns its curl handle and temporary file, and destroying it releases both.
 */
#include "engine/net/web.h"

#include <cstdio>
#include <deque>
#include <map>
#include <system_error>

#include <curl/curl.h>

#include "engine/engine.h"
#include "engine/log.h"
#include "engine/net/picture.h"
#include "engine/shared_library.h"

namespace engine::net {
namespace {

namespace fs = std::filesystem;

// The network library and the two dozen it brings in (TLS, Kerberos, LDAP...) are opened by
// the first request, not with the program: most runs download nothing, and every library
// linked in slows the first window. Members drop the "curl_" of their names, whose checked
// variants are macros.
#define WW_CURL_FUNCTIONS(X)                                                                   \
    X(global_init) X(multi_init) X(multi_cleanup) X(multi_add_handle) X(multi_remove_handle)   \
    X(multi_perform) X(multi_info_read) X(multi_poll) X(easy_init) X(easy_cleanup)            \
    X(easy_setopt) X(easy_getinfo) X(easy_strerror)

constexpr const char* kCurlLibrary = "libcurl.so.4";

struct CurlLibrary {
// decltype does not evaluate its operand, so each pointer gets the exact type from curl's header
// without the program linking to the function.
#define WW_CURL_MEMBER(fn) decltype(&::curl_##fn) fn = nullptr;
    WW_CURL_FUNCTIONS(WW_CURL_MEMBER)
#undef WW_CURL_MEMBER
    std::string problem;  // why it could not be opened; empty once it is
};

std::unique_ptr<CurlLibrary> openCurl(const std::string& file) {
    auto l = std::make_unique<CurlLibrary>();
    void* handle = shared_library::open(file, l->problem);
    // An object comes back even on failure, with null function pointers and the reason in
    // `problem`; callers must test `problem`, not the pointer.
    if (!handle) return l;
// Builds the exported name from the member's: multi_init is looked up as "curl_multi_init".
#define WW_CURL_LOAD(fn) shared_library::find(handle, file, "curl_" #fn, l->fn, l->problem);
    WW_CURL_FUNCTIONS(WW_CURL_LOAD)
#undef WW_CURL_LOAD
    return l;
}

enum class Kind { Text, Picture, File };

// One transfer and what it owns. curl keeps raw pointers to this object and to its errbuf, so it
// stays at one heap address while its unique_ptr moves between the queues.
struct Request {
    RequestId id = 0;
    Kind kind = Kind::Text;
    std::string url;
    CURL* easy = nullptr;
    std::string body;                // text and picture bodies
    std::FILE* out = nullptr;        // file bodies
    fs::path target, temp;
    std::int64_t maxBytes = 0;
    // Counted apart from `body`, since file downloads never fill that.
    std::int64_t received = 0;
    bool tooLarge = false;
    bool writeFailed = false;
    CURLcode code = CURLE_OK;
    std::string startError;          // set when the request never reached the library
    char errbuf[CURL_ERROR_SIZE] = {};
    TextCallback onText;
    PictureCallback onPicture;
    FileCallback onFile;

    ~Request();
};

struct State {
    // Set after the first attempt even when opening failed. Declared first so that it is destroyed
    // last: requests left in the queues still need it to free their handles.
    std::unique_ptr<CurlLibrary> curl;  // opened by the first request
    std::string curlFile = kCurlLibrary;
    CURLM* multi = nullptr;
    RequestId next = 1;
    std::map<RequestId, std::unique_ptr<Request>> live;   // in the multi handle
    std::deque<std::unique_ptr<Request>> pending;         // failed to start, told at the next poll
    std::deque<std::unique_ptr<Request>> done;            // ended, callbacks still to run
    // Watches the int held by the hook's lambda; it expires when the hook is dropped.
    std::weak_ptr<int> hookAlive;
    bool finishEachPoll = false;

    ~State() { closeMulti(); }

    // Handles leave the multi handle first, then the requests free them, and the multi handle goes
    // last. With nothing live and no multi handle it makes no curl call, so it also works when the
    // library was never opened.
    void closeMulti() {
        for (auto& [id, r] : live) curl->multi_remove_handle(multi, r->easy);
        live.clear();
        if (multi) curl->multi_cleanup(multi);
        multi = nullptr;
    }
};

State& st() {
    static State s;
    return s;
}

// Null, with the reason logged once, when the library cannot be opened.
const CurlLibrary* curl() {
    State& s = st();
    // A failed attempt is kept too, so the library is not searched for again at each request;
    // useLibraryFile clears it for a new try.
    if (!s.curl) {
        s.curl = openCurl(s.curlFile);
        if (!s.curl->problem.empty()) log::warning("Downloads fail: " + s.curl->problem);
    }
    return s.curl->problem.empty() ? s.curl.get() : nullptr;
}

// Only called once curl() has opened the library: a request gets its handle from it.
const CurlLibrary& lib() { return *st().curl; }

// Cleans up whatever stage the request reached. A non-empty `temp` means the download was not
// kept, so cancelled and failed ones leave no partial file. The easy handle must already be out of
// the multi handle, which the callers see to before they destroy a live request.
Request::~Request() {
        if (out) std::fclose(out);
        if (!temp.empty()) {
            std::error_code ec;
            fs::remove(temp, ec);
        }
        if (easy) lib().easy_cleanup(easy);
}

CURLM* multi() {
    State& s = st();
    if (!s.multi) {
        // curl's global setup has to come before its other calls; it runs again whenever a new
        // multi handle is made.
        lib().global_init(CURL_GLOBAL_DEFAULT);
        s.multi = lib().multi_init();
    }
    return s.multi;
}

// app::shutdown drops every hook; the next request puts it back.
void ensureHook() {
    // One hook at a time: a second would poll twice per frame.
    if (!st().hookAlive.expired()) return;
    auto alive = std::make_shared<int>(0);
    st().hookAlive = alive;
    app::addHook(Phase::Input, [alive] { poll(); });
    // Transfers move on only when polled.
    static const int needSource = app::addFrameNeed([] { return inFlight() ? FrameNeed::now() : FrameNeed::onEvent(); });
    (void)needSource;
}

// curl calls this for each piece of a body; returning anything but the piece's size aborts the
// transfer. With a limit of 1000 and 600 bytes received, a piece of 500 makes 1100, so it is
// refused and not stored. The flags let failure() name the real cause instead of curl's general
// write error.
size_t onBody(char* data, size_t size, size_t count, void* user) {
    auto* r = static_cast<Request*>(user);
    const size_t n = size * count;
    r->received += std::int64_t(n);
    if (r->maxBytes > 0 && r->received > r->maxBytes) {
        r->tooLarge = true;
        return 0;  // ends the transfer with a write error
    }
    if (r->out) {
        if (std::fwrite(data, 1, n, r->out) != n) {
            r->writeFailed = true;
            return 0;
        }
    } else {
        r->body.append(data, n);
    }
    return n;
}

std::string prepare(Request& r, const RequestOptions& o) {
    const CurlLibrary* c = curl();
    if (!c) return "no downloads: " + st().curl->problem;
    r.easy = c->easy_init();
    if (!r.easy) return "cannot make a request";
    CURL* e = r.easy;
    // easy_setopt is variadic and converts nothing, so each value must already have the type curl
    // expects: hence 1L rather than 1, and the curl_off_t cast.
    auto set = [&](CURLoption option, auto value) { c->easy_setopt(e, option, value); };
    set(CURLOPT_URL, r.url.c_str());
    set(CURLOPT_PRIVATE, &r);
    set(CURLOPT_ERRORBUFFER, r.errbuf);
    set(CURLOPT_WRITEFUNCTION, onBody);
    set(CURLOPT_WRITEDATA, &r);
    set(CURLOPT_NOSIGNAL, 1L);
    // Only the web: no file://, ftp, smb... neither asked for nor reached by a redirect.
    set(CURLOPT_PROTOCOLS_STR, "http,https");
    set(CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    set(CURLOPT_FOLLOWLOCATION, 1L);
    set(CURLOPT_MAXREDIRS, o.maxRedirects);
    set(CURLOPT_SSL_VERIFYPEER, 1L);
    set(CURLOPT_SSL_VERIFYHOST, 2L);
    if (!o.caFile.empty()) set(CURLOPT_CAINFO, o.caFile.c_str());
    set(CURLOPT_CONNECTTIMEOUT_MS, o.connectTimeoutMs);
    set(CURLOPT_TIMEOUT_MS, o.totalTimeoutMs);
    // Lets curl refuse early when the server announces the size; onBody enforces the limit for
    // bodies of unannounced length.
    if (o.maxBytes > 0) set(CURLOPT_MAXFILESIZE_LARGE, curl_off_t(o.maxBytes));
    set(CURLOPT_USERAGENT, "Wispwood/" WISPWOOD_VERSION);
    r.maxBytes = o.maxBytes;

    if (r.kind == Kind::File) {
        std::error_code ec;
        // A bare file name has no parent path: no folder is made and the temporary file lands in
        // the current directory.
        if (!r.target.parent_path().empty()) fs::create_directories(r.target.parent_path(), ec);
        if (ec) return r.target.parent_path().string() + ": cannot make the folder: " + ec.message();
        // For target "maps/a.bin" and id 7 this is "maps/.a.bin.download-7". The same folder keeps
        // the later rename within one file system, and the id keeps two downloads of one target
        // apart.
        r.temp = r.target.parent_path() /
                 ("." + r.target.filename().string() + ".download-" + std::to_string(r.id));
        r.out = std::fopen(r.temp.string().c_str(), "wb");
        if (!r.out) {
            // Nothing was opened, so the destructor must not try to remove it.
            r.temp.clear();
            return r.target.string() + ": cannot write the download";
        }
    }
    // Comes last, after the other steps that can fail: a request with a start error is never in
    // the multi handle, so pending ones can be dropped without removing them from it.
    if (c->multi_add_handle(multi(), e) != CURLM_OK) return "cannot start the request";
    return {};
}

RequestId start(std::unique_ptr<Request> r, const RequestOptions& o) {
    State& s = st();
    r->id = s.next++;
    // Copied out because `r` is moved away before the return.
    const RequestId id = r->id;
    r->startError = prepare(*r, o);
    if (r->startError.empty())
        s.live.emplace(id, std::move(r));
    else
        s.pending.push_back(std::move(r));
    // Needed for a failed start as well, since its callback also runs from poll().
    ensureHook();
    return id;
}

// The failure text of a transfer that ended, or empty when it succeeded.
std::string failure(Request& r, long& status) {
    // Must come first: such a request may have no easy handle to ask. This and the next two checks
    // leave the status at 0.
    if (!r.startError.empty()) return r.startError;
    if (r.tooLarge) return "the answer is larger than " + std::to_string(r.maxBytes) + " bytes";
    if (r.writeFailed) return r.target.string() + ": cannot write the download";
    long code = 0;
    lib().easy_getinfo(r.easy, CURLINFO_RESPONSE_CODE, &code);
    status = code;
    if (r.code != CURLE_OK) {
        std::string text = lib().easy_strerror(r.code);
        // errbuf holds curl's detail for this transfer and may be empty; easy_strerror gives only
        // the general text for the code.
        if (r.errbuf[0]) text += std::string(": ") + r.errbuf;
        return text;
    }
    // curl counts an answered request as a success whatever its status, so a 404 arrives here with
    // CURLE_OK.
    if (code >= 400) return "HTTP status " + std::to_string(code);
    return {};
}

// Turns an ended request into its result and runs the callback. The request has left the queues by
// now, so cancelling its own id from the callback returns false. It is destroyed on return, which
// removes a temporary file that was not kept.
void deliver(std::unique_ptr<Request> r) {
    long status = 0;
    std::string error = failure(*r, status);
    auto fill = [&](Outcome& o) {
        o.id = r->id;
        o.url = r->url;
        o.status = status;
        o.ok = error.empty();
        o.error = error;
    };
    switch (r->kind) {
        case Kind::Text: {
            TextResult res;
            fill(res);
            if (res.ok) res.text = std::move(r->body);
            if (r->onText) r->onText(res);
            break;
        }
        case Kind::Picture: {
            PictureResult res;
            fill(res);
            if (res.ok) {
                std::string why;
                // A good transfer can still fail here: an HTML page sent with status 200 gives ok
                // false while the status stays 200.
                res.picture = decodePicture(r->body.data(), r->body.size(), &why);
                if (!res.picture) {
                    res.ok = false;
                    res.error = "cannot decode the picture: " + why;
                }
            }
            if (r->onPicture) r->onPicture(res);
            break;
        }
        case Kind::File: {
            FileResult res;
            fill(res);
            res.file = r->target;
            if (res.ok) {
                // Closing writes out the buffered bytes, so a full disk may show only now; the
                // result decides whether the file is complete enough to rename.
                bool closed = std::fclose(r->out) == 0;
                // Cleared even when closing failed, or the destructor would close the stream a
                // second time.
                r->out = nullptr;
                std::error_code ec;
                if (closed) fs::rename(r->temp, r->target, ec);
                if (!closed || ec) {
                    res.ok = false;
                    res.error = r->target.string() + ": cannot keep the download" + (ec ? ": " + ec.message() : "");
                } else {
                    r->temp.clear();  // it is the target now
                }
            }
            if (r->onFile) r->onFile(res);
            break;
        }
    }
}

}  // namespace

RequestId getText(const std::string& url, TextCallback done, const RequestOptions& options) {
    auto r = std::make_unique<Request>();
    r->kind = Kind::Text;
    r->url = url;
    r->onText = std::move(done);
    return start(std::move(r), options);
}

RequestId getPicture(const std::string& url, PictureCallback done, const RequestOptions& options) {
    auto r = std::make_unique<Request>();
    r->kind = Kind::Picture;
    r->url = url;
    r->onPicture = std::move(done);
    return start(std::move(r), options);
}

RequestId getFile(const std::string& url, const std::filesystem::path& target, FileCallback done,
                  const RequestOptions& options) {
    auto r = std::make_unique<Request>();
    r->kind = Kind::File;
    r->url = url;
    r->target = target;
    r->onFile = std::move(done);
    return start(std::move(r), options);
}

bool cancel(RequestId id) {
    State& s = st();
    if (auto it = s.live.find(id); it != s.live.end()) {
        // Must precede the erase, which destroys the request and frees its easy handle.
        lib().multi_remove_handle(s.multi, it->second->easy);
        s.live.erase(it);
        return true;
    }
    for (auto* q : {&s.pending, &s.done})
        for (auto it = q->begin(); it != q->end(); ++it)
            if ((*it)->id == id) {
                // Returns at once because the erase invalidates the iterators of the loop.
                q->erase(it);
                return true;
            }
    return false;
}

// Drops the requests without callbacks but keeps the library and the multi handle for later ones.
void cancelAll() {
    State& s = st();
    for (auto& [id, r] : s.live) lib().multi_remove_handle(s.multi, r->easy);
    s.live.clear();
    s.pending.clear();
    s.done.clear();
}

std::size_t inFlight() {
    const State& s = st();
    // Pending and done requests count too, so frames keep coming until their callbacks have run.
    return s.live.size() + s.pending.size() + s.done.size();
}

namespace {
// Moves the transfers that ended to the done queue.
void collectFinished(State& s) {
    int running = 0;
    const CurlLibrary& c = lib();
    // Moves data that is ready and returns without waiting for the network.
    c.multi_perform(s.multi, &running);
    int left = 0;
    while (CURLMsg* m = c.multi_info_read(s.multi, &left)) {
        if (m->msg != CURLMSG_DONE) continue;
        Request* raw = nullptr;
        c.easy_getinfo(m->easy_handle, CURLINFO_PRIVATE, &raw);
        const CURLcode code = m->data.result;  // m is gone once the handle is removed
        c.multi_remove_handle(s.multi, m->easy_handle);
        if (!raw) continue;
        auto it = s.live.find(raw->id);
        if (it == s.live.end()) continue;
        it->second->code = code;
        // Moved out before the erase; erasing first would destroy the request and its body.
        s.done.push_back(std::move(it->second));
        s.live.erase(it);
    }
}
}  // namespace

void setFinishEachPoll(bool on) { st().finishEachPoll = on; }

void poll() {
    State& s = st();
    while (!s.pending.empty()) {
        s.done.push_back(std::move(s.pending.front()));
        s.pending.pop_front();
    }
    if (!s.live.empty()) collectFinished(s);
    // Each transfer has its own timeouts, so this wait ends.
    while (s.finishEachPoll && !s.live.empty()) {
        // Sleeps until there is activity or 100 ms have passed, so the loop does not spin.
        lib().multi_poll(s.multi, nullptr, 0, 100, nullptr);
        collectFinished(s);
    }
    // A callback may start or cancel requests: new ones wait for the next poll, a cancelled
    // one leaves this queue before its turn.
    while (!s.done.empty()) {
        // Taken off the queue before its callback runs, because the callback may change the queue
        // through cancel() or cancelAll().
        auto r = std::move(s.done.front());
        s.done.pop_front();
        deliver(std::move(r));
    }
}

void waitForActivity(int ms) {
    // Also guards the calls below: a live request proves that the library is open.
    if (st().live.empty()) return;
    lib().multi_poll(multi(), nullptr, 0, ms, nullptr);
}

void useLibraryFile(const std::string& file) {
    State& s = st();
    // Requests free their handles through the current library, so they all go before `curl` is
    // reset.
    s.pending.clear();
    s.done.clear();
    if (s.curl && s.curl->problem.empty()) s.closeMulti();
    s.curl.reset();
    s.curlFile = file.empty() ? kCurlLibrary : file;
}

bool libraryOpened() { return st().curl && st().curl->problem.empty(); }

}  // namespace engine::net
