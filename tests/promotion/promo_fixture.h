/*
 * Runs a real downloader component against a local HTTP server, so that tests can steer what the
 * server answers and look at the cache that results. SetUp renders the pictures, reads the
 * manifest and film, installs the routes, starts the server and only then publishes the manifest,
 * whose text needs the server's address. A test usually builds a panel with makePanel, steps it
 * with run and checks requests or files; restart imitates a new process. The handlers run on the
 * server's threads, so what they share with the test and what changes during it is kept under one
 * mutex.
 */
#pragma once
// A promotion panel built the way its content builds it, against a loopback content server
// that serves the demo manifest and pictures of tests/fixtures/promotion/server.
#include <SDL.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "engine/files.h"
#include "engine/log.h"
#include "engine/net/picture.h"
#include "engine/net/web.h"
#include "engine/prefs.h"
#include "engine/render/sprite.h"
#include "engine/scene.h"
#include "engine/settings.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/raw_image.h"
#include "engine/ui/selectable.h"
#include "engine/url.h"
#include "engine/video/video_player.h"
#include "engine/net/loopback_server.h"
#include "promotion/ads_downloader.h"
#include "support/loop_fixture.h"
#include "toolkit/links/launch_link.h"

namespace ww::test {

// Binary mode keeps films and pictures byte for byte. A file that cannot be opened gives an empty
// string, not an error.
inline std::string ReadFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Every file under `folder`, relative to it.
inline std::set<std::string> FilesIn(const std::filesystem::path& folder) {
    std::set<std::string> out;
    std::error_code ec;
    // A cache that was never written counts as empty; the directory iterator below would throw on
    // a missing folder.
    if (!std::filesystem::exists(folder, ec)) return out;
    for (auto& e : std::filesystem::recursive_directory_iterator(folder))
        if (e.is_regular_file()) out.insert(std::filesystem::relative(e.path(), folder).generic_string());
    return out;
}

class PromoFixture : public LoopFixture {
protected:
    static constexpr const char* RUNNING = "org.wispwood.stories";

    void SetUp() override {
        LoopFixture::SetUp();
        engine::prefs::reload();
        engine::url::clearOpened();
        engine::scenes::createScene("T");
        engine::settings::set(Moonfern::Ads::AdsDownloader::APPLICATION_SETTING, RUNNING);
        const auto dir = std::filesystem::path(WISPWOOD_SOURCE_DIR) / "tests/fixtures/promotion/server";
        // The pictures are stored under their bare names, which the picture route looks up: a
        // request for `/promo/pics/app2.png` is answered from `pictures_["app2"]`.
        for (const char* name : {"stamp", "app0", "app1", "app2", "app3"}) pictures_[name] = SvgAsPng(dir / (std::string(name) + ".svg"));
        manifest_ = ReadFile(dir / "manifest.json");
        film_ = ReadFile(dir / "trailer.mp4");
        // Routes are installed before the server starts, so no request can arrive ahead of its
        // handler.
        routes();
        // A fatal failure here ends SetUp, and googletest then skips the test body.
        ASSERT_TRUE(server_.start());
        serve(manifest_);
    }
    void TearDown() override {
        // Requests still in flight are dropped before the server they talk to stops.
        engine::net::cancelAll();
        server_.stop();
        engine::settings::set(Moonfern::Ads::AdsDownloader::SERVER_SETTING, nullptr);
        LoopFixture::TearDown();
    }

    // The manifest served from now on, "{server}" replaced by the server's address.
    void serve(std::string text) {
        // The placeholder is 8 characters long, and the search repeats until none is left, so a
        // manifest may hold it many times. This happens on the local copy before the lock is
        // taken; a handler sees either the old text or the finished new one.
        for (std::size_t at; (at = text.find("{server}")) != std::string::npos;) text.replace(at, 8, server_.url("/promo"));
        std::lock_guard<std::mutex> g(lock_);
        served_ = std::move(text);
    }
    std::string served() {
        // Returns a copy made under the lock, so the handler can go on using it while the test
        // publishes another manifest.
        std::lock_guard<std::mutex> g(lock_);
        return served_;
    }
    // Paths asked for since the last call.
    std::vector<std::string> takeRequests() {
        std::lock_guard<std::mutex> g(lock_);
        // Reading and emptying are one step under the lock, so a request arriving meanwhile lands
        // in the next batch and is not lost.
        return std::exchange(requests_, {});
    }
    // The path must match in full, as in `/promo/pics/app1.png`, and keeps answering 404 until
    // clearFailures.
    void failOn(const std::string& path) {
        std::lock_guard<std::mutex> g(lock_);
        failing_.insert(path);
    }
    void clearFailures() {
        std::lock_guard<std::mutex> g(lock_);
        failing_.clear();
        cutting_.clear();
    }
    // The body of `path` stops half-way and the connection closes.
    void cutOn(const std::string& path) {
        std::lock_guard<std::mutex> g(lock_);
        // Only the video route reads this set; a manifest or picture path put here changes
        // nothing.
        cutting_.insert(path);
    }

    // Promoted applications: the running one is row 1, known by two identifiers.
    static std::vector<Moonfern::Ads::AppIdentifier> Table() {
        // Four rows of which one is the running application leave three to promote, which matches
        // the three icons makePanel builds by default.
        return {{{"org.wispwood.lantern"}}, {{RUNNING, "org.wispwood.stories.hd"}}, {{"org.wispwood.harbour"}}, {{"org.wispwood.orchard"}}};
    }

    Moonfern::Ads::AdsDownloader* makePanel(int icons = 3, std::vector<Moonfern::Ads::AppIdentifier> table = Table()) {
        auto* root = engine::GameObject::create("AdsPanel");
        root->addComponent<engine::RectTransform>();
        root->addComponent<engine::ui::Canvas>();
        root->addComponent<engine::ui::CanvasScaler>();
        // The downloader sits on the root and the panel is a child of it, so hiding the panel does
        // not switch off the object that carries the downloader.
        auto* d = root->addComponent<Moonfern::Ads::AdsDownloader>();
        auto* panel = uiObject("Panel", root);
        d->panel = panel;
        auto* video = uiObject("Video", panel);
        d->videoScreen = video->addComponent<engine::ui::RawImage>();
        video->addComponent<engine::ui::Button>();
        d->adsVideoPlayer = video->addComponent<engine::VideoPlayer>();
        d->videoAdLink = video->addComponent<Moonfern::Tools::LaunchLink>();
        for (int i = 0; i < icons; ++i) {
            auto* icon = uiObject("Icon" + std::to_string(i), panel);
            icon->addComponent<engine::ui::Button>();
            icon->addComponent<Moonfern::Tools::LaunchLink>();
            uiObject("Picture", icon)->addComponent<engine::ui::Image>();
            d->app_Icons.push_back(icon);
        }
        d->appIdentifiers = std::move(table);
        d->_link = server_.url("/promo");
        // The fields above are filled before this frame, so the component's first frame already
        // finds its panel, icons, table and link.
        frames(1);
        return d;
    }

    // Asks for the manifest and steps until the panel is ready or nothing is in flight.
    void run(Moonfern::Ads::AdsDownloader* d) {
        d->DownloadManifest();
        // The wait below also ends when nothing is in flight, which would be true at once if the
        // request had not started yet; the frame gives it time to.
        frames(1);
        // A fatal failure leaves only this helper, not the calling test, which goes on with its
        // own checks.
        ASSERT_TRUE(untilWall([&] { return d->isReady || engine::net::inFlight() == 0; }));
        frames(1);
    }

    // A new process: the panel gone, preferences read back from their file.
    void restart(Moonfern::Ads::AdsDownloader*& d) {
        // Saving comes before the reload further down, as reading the file back would otherwise
        // lose values held only in memory.
        engine::prefs::save();
        engine::destroy(d->gameObject());
        // Destruction is carried out at the end of a frame, so one has to pass before the panel is
        // really gone.
        frames(1);
        engine::prefs::reload();
        // The pointer is taken by reference so that the caller's own copy is cleared and cannot be
        // used after the object is freed.
        d = nullptr;
    }

    std::filesystem::path cache() const { return dataDir_ / "AdsContent"; }

    static engine::GameObject* uiObject(const std::string& name, engine::GameObject* parent) {
        auto* go = engine::GameObject::create(name, parent);
        go->addComponent<engine::RectTransform>();
        return go;
    }

    // Gives an empty string when the drawing does not load or the encoding fails. The texture is
    // built from a duplicate surface, so the sprite keeps its own.
    static std::string SvgAsPng(const std::filesystem::path& svg) {
        auto sprite = engine::Sprite::loadFile(svg);
        if (!sprite) return {};
        auto texture = engine::Texture::fromSurface(SDL_DuplicateSurface(sprite->surface()));
        auto bytes = engine::net::encodePng(*texture);
        return bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
    }

    LoopbackServer server_;
    std::map<std::string, std::string> pictures_;
    std::string manifest_;
    std::string film_;

private:
    void routes() {
        auto& r = server_.routes();
        r.set_pre_routing_handler([this](const httplib::Request& q, httplib::Response&) {
            std::lock_guard<std::mutex> g(lock_);
            // Runs ahead of the routes, so paths that fail or match no route are recorded too.
            // Returning Unhandled lets the normal routing continue.
            requests_.push_back(q.path);
            return httplib::Server::HandlerResponse::Unhandled;
        });
        r.Get("/promo/manifest.json", [this](const httplib::Request& q, httplib::Response& res) {
            if (answerFailure(q.path, res)) return;
            // answerFailure has released the lock by now; served takes it again, which a plain
            // mutex would not allow while it is still held.
            res.set_content(served(), "application/json");
        });
        r.Get(R"(/promo/pics/(\w+)\.\w+)", [this](const httplib::Request& q, httplib::Response& res) {
            if (answerFailure(q.path, res)) return;
            auto it = pictures_.find(q.matches[1]);
            if (it == pictures_.end()) {
                res.status = 404;
                return;
            }
            res.set_content(it->second, "image/png");
        });
        r.Get(R"(/promo/videos/(\w+)\.mp4)", [this](const httplib::Request& q, httplib::Response& res) {
            if (answerFailure(q.path, res)) return;
            // The trailers are a real film, anything else is not.
            const std::string body = std::string(q.matches[1]).rfind("trailer", 0) == 0 ? film_
                                                                 : "not really a film: " + std::string(q.matches[1]) + std::string(4096, '.');
            // Decided once, when the request arrives, so a clearFailures during the transfer does
            // not mend this answer.
            bool cut;
            {
                std::lock_guard<std::mutex> g(lock_);
                cut = cutting_.count(q.path) > 0;
            }
            // The full length is announced either way. When cut, the first call sends half and the
            // next one fails: a body of 4119 bytes stops after 2059, and the client sees a
            // transfer shorter than promised. Otherwise one call sends everything from the offset
            // on. The body is captured by value because the provider runs after the handler has
            // returned.
            res.set_content_provider(body.size(), "video/mp4",
                                     [body, cut](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                         if (cut && offset > 0) return false;
                                         const std::size_t n = cut ? body.size() / 2 : body.size() - offset;
                                         sink.write(body.data() + offset, n);
                                         return true;
                                     });
        });
    }
    // Each route calls this first; true means that the 404 is already set and the handler must
    // return without adding a body.
    bool answerFailure(const std::string& path, httplib::Response& res) {
        std::lock_guard<std::mutex> g(lock_);
        if (!failing_.count(path)) return false;
        res.status = 404;
        return true;
    }

    // Guards the four members below it. The pictures and the film need no lock, as the fixture
    // fills them before the server starts and the handlers only read them.
    std::mutex lock_;
    std::string served_;
    std::vector<std::string> requests_;
    std::set<std::string> failing_, cutting_;
};

}  // namespace ww::test
