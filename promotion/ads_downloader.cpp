/*
 * Fetches a promotion manifest, fills a folder on disk with the pictures and videos it names, and
 * turns them into a popup panel and a menu stamp. Control runs from the stamp's start through the
 * manifest request to a choice between fetching only absent files and wiping the folder to fetch
 * all. Each finished transfer lowers a shared counter, and at zero the panel is filled from disk
 * and marked ready. The stamp waits on that ready flag and does not listen for an event, so it
 * also works when the panel was ready beforehand. The stored hash decides whether cached files
 * still belong to the manifest.
 */
#include "promotion/ads_downloader.h"

#include <algorithm>
#include <system_error>

#include "engine/files.h"
#include "engine/log.h"
#include "engine/md5.h"
#include "engine/net/picture.h"
#include "engine/net/web.h"
#include "engine/prefs.h"
#include "engine/scene.h"
#include "engine/settings.h"
#include "engine/ui/image.h"
#include "engine/ui/raw_image.h"
#include "engine/ui/selectable.h"
#include "engine/video/video_player.h"
#include "services/coroutine_holder.h"
#include "toolkit/links/gate.h"
#include "toolkit/links/launch_link.h"

namespace Moonfern::Ads {

WW_REGISTER(AdsDownloader, "Moonfern.Ads.AdsDownloader", Tools::PopUpBase)
WW_REGISTER(AdsStamp, "Moonfern.Ads.AdsStamp", engine::Component)

namespace fs = std::filesystem;

void AppIdentifier::visit(engine::Visitor& v) { WW_FIELD(v, identifiers); }

// Visits the configured fields and object references only. Runtime state such as isReady, the
// counter and the loaded sprites is left out, and Load rebuilds what the panel shows.
void AdsDownloader::visit(engine::Visitor& v) {
    PopUpBase::visit(v);
    WW_FIELD(v, _link);
    WW_FIELD(v, AdsContentlocalPath);
    WW_FIELD(v, PlayerPrefHash_Key);
    WW_FIELD(v, appIdentifiers);
    WW_FIELD(v, videoScreen);
    WW_FIELD(v, videoAdLink);
    WW_FIELD(v, adsVideoPlayer);
    WW_FIELD(v, app_Icons);
}

// The root object outlives scene changes, so transfers in progress and the loaded sprites remain
// available to a stamp in a later scene.
void AdsDownloader::Init() {
    engine::scenes::dontDestroyOnLoad(gameObject()->root());
    PopUpBase::Init();
}

std::string AdsDownloader::RunningApplication() {
    return engine::settings::getString(APPLICATION_SETTING, "org.wispwood.app");
}

fs::path AdsDownloader::CacheFolder() const { return engine::files::dataFolder() / AdsContentlocalPath; }

void AdsDownloader::DownloadManifest() {
    // After a failed download the panel waits for the next run: coming back to the menu
    // must not fetch everything again.
    if (isReady || _asking || _downloadFailed) return;
    // A base address set on the object wins over the one in the settings.
    const std::string base = _link.empty() ? engine::settings::getString(SERVER_SETTING, "") : _link;
    if (base.empty()) {
        engine::log::info("No promotion server set (\"" + std::string(SERVER_SETTING) + "\" in settings.json)");
        UseCachedManifest();
        return;
    }
    _asking = true;
    _failed = false;
    // The reply can arrive after the panel is destroyed, so the callback holds a Ref and tests it
    // before touching any member.
    engine::Ref<AdsDownloader> self(this);
    engine::net::getText(base + "/manifest.json", [self](engine::net::TextResult& r) {
        if (!self) return;
        self->_asking = false;
        self->OnManifestText(r.ok, r.text, r.error);
    });
}

// Decides which manifest is used and how much is fetched. A failed request, an empty reply and an
// unparsable text all end in UseCachedManifest; otherwise the hash picks the route, and the
// manifest text and its hash are then saved.
void AdsDownloader::OnManifestText(bool ok, const std::string& text, const std::string& error) {
    if (!ok) engine::log::info("error downloading manifest : " + error);
    _currentAdsManifest.reset();
    if (ok && !text.empty()) {
        std::string why;
        _currentAdsManifest = ParseManifest(text, &why);
        if (!_currentAdsManifest)
            engine::log::warning("Promotion manifest from the server is not usable (" + why + "); the cached one is used if any");
    }
    if (!_currentAdsManifest) {
        UseCachedManifest();
        return;
    }
    // The hash covers the raw text, so even a change of spacing in the manifest counts as new
    // content and causes a full download.
    const std::string hash = engine::md5Hex(text);
    const std::string stored = engine::prefs::getString(PlayerPrefHash_Key);
    const fs::path manifestFile = CacheFolder() / "manifest.json";
    if (!CacheFolderSafe()) return;
    // With no stored hash there is nothing to compare, so files already there are kept. On a first
    // run the folder does not exist yet, and CheckMissingFiles itself passes on to
    // DownloadEverything.
    if (stored.empty() || stored == hash) {
        CheckMissingFiles();
    } else {
        DownloadEverything();
    }
    // After a refusal neither the manifest nor the hash is saved, so the next run compares against
    // the same old hash and makes the same choice again.
    if (_failed) return;
    // Written on every run whose text differs from the cached one, the first run included,
    // so a later offline run finds it.
    if (engine::files::readText(manifestFile) != text) {
        std::string werr;
        if (!engine::files::writeAtomic(manifestFile, text, &werr)) {
            engine::log::error("Cannot write " + manifestFile.string() + ": " + werr);
            return;
        }
    }
    // The hash is saved after the manifest file because UseCachedManifest takes a non-empty hash
    // as the sign that a manifest was kept. It does not wait for the transfers; files still absent
    // at the next run are found by CheckMissingFiles.
    if (stored != hash) {
        engine::prefs::setString(PlayerPrefHash_Key, hash);
        engine::prefs::save();
    }
}

bool AdsDownloader::CacheFolderSafe() {
    const fs::path relative = fs::path(AdsContentlocalPath).lexically_normal();
    // The empty test comes first because the first element of an empty path must not be read.
    // Normalising exposes disguised forms: "AdsContent/.." becomes ".", the data folder itself,
    // which DownloadEverything would then wipe.
    if (AdsContentlocalPath.empty() || relative.is_absolute() || relative == "." || *relative.begin() == ".." ||
        !engine::files::isInside(CacheFolder(), engine::files::dataFolder())) {
        Refuse("the cache folder \"" + AdsContentlocalPath + "\" is not a folder inside the data folder");
        return false;
    }
    return true;
}

// Works from the last saved manifest when the server gave none. Files absent from the cache are
// still requested, since the web addresses are in the saved text.
void AdsDownloader::UseCachedManifest() {
    const fs::path file = CacheFolder() / "manifest.json";
    if (engine::prefs::getString(PlayerPrefHash_Key).empty() || !CacheFolderSafe()) return;
    auto text = engine::files::readText(file);
    if (!text) return;
    std::string why;
    _currentAdsManifest = ParseManifest(*text, &why);
    if (!_currentAdsManifest) {
        engine::log::warning("Cached promotion manifest " + file.string() + " is not usable: " + why);
        return;
    }
    CheckMissingFiles();
}

// Needs a parsed manifest and a folder that passed CacheFolderSafe. Fetches only the planned files
// not on disk.
void AdsDownloader::CheckMissingFiles() {
    const fs::path folder = CacheFolder();
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) {
        DownloadEverything();
        return;
    }
    _problemWithAssetsCount = 0;
    const auto missing = MissingFiles(CachePlan(*_currentAdsManifest, appIdentifiers.size()), folder);
    // The full count is set before the first transfer starts, so an early completion cannot bring
    // it to zero while others are still to be requested.
    _problemWithAssetsCount = int(missing.size());
    for (const CacheEntry& e : missing) {
        Download(e);
        if (_failed) return;
    }
    // With nothing missing no completion callback will come, so the panel is loaded from here.
    if (_problemWithAssetsCount <= 0) Load();
}

void AdsDownloader::DownloadEverything() {
    const fs::path folder = CacheFolder();
    std::error_code ec;
    // File names depend on the row and not on the address, so a changed picture would keep the
    // name "button_image_0.png" and pass for present. Wiping the folder is what forces new content
    // in. It also removes manifest.json, which OnManifestText writes again afterwards.
    fs::remove_all(folder, ec);
    // These names must match the folders CachePlan puts its files in.
    for (const char* sub : {"Stamp", "Buttons", "Videos"}) {
        fs::create_directories(folder / sub, ec);
        if (ec) {
            Refuse("cannot make " + (folder / sub).string() + ": " + ec.message());
            return;
        }
    }
    const auto plan = CachePlan(*_currentAdsManifest, appIdentifiers.size());
    _problemWithAssetsCount = int(plan.size());
    for (const CacheEntry& e : plan) {
        Download(e);
        if (_failed) return;
    }
    if (_problemWithAssetsCount <= 0) Load();
}

void AdsDownloader::Refuse(const std::string& why) {
    _failed = true;
    engine::log::error("Promotion content not kept: " + why);
}

void AdsDownloader::Download(const CacheEntry& entry) {
    const fs::path folder = CacheFolder();
    const fs::path target = folder / entry.file;
    if (!engine::files::isInside(target, folder)) {
        Refuse("\"" + entry.address + "\" would be written outside " + folder.string());
        return;
    }
    // The callbacks below capture the target path by value, because the entry belongs to a list
    // that is gone once the caller returns.
    engine::Ref<AdsDownloader> self(this);
    if (!IsWebAddress(entry.address)) {
        // Not even asked for: only web addresses are fetched. The count stays, so the panel
        // does not become ready in this run.
        engine::log::error("Error: not a web address, " + entry.address);
        _downloadFailed = true;
        return;
    }
    if (entry.kind == AssetKind::Video) {
        engine::net::getFile(entry.address, target, [self](engine::net::FileResult& r) {
            if (!r.ok) engine::log::error("Error: " + r.error + ", " + r.url);
            if (self) self->OneDone(r.ok);
        });
        return;
    }
    engine::net::getPicture(entry.address, [self, target](engine::net::PictureResult& r) {
        bool ok = r.ok && r.picture;
        if (!ok) engine::log::error("Error: " + r.error + ", " + r.url);
        if (ok) {
            std::string err;
            // A picture is decoded before it is saved, so a reply that is not a picture counts as
            // a failure. Saving happens even if the panel has gone, which leaves the file for the
            // next run.
            ok = engine::net::savePicture(*r.picture, target, &err);
            if (!ok) engine::log::error("Error: " + err + ", " + r.url);
        }
        if (self) self->OneDone(ok);
    });
}

// A failure does not lower the counter. With three files and one failure, the two successes leave
// it at 1, so Load is not reached and DownloadManifest refuses to start again on this object.
void AdsDownloader::OneDone(bool ok) {
    if (!ok) _downloadFailed = true;
    if (!ok || _failed) return;
    if (--_problemWithAssetsCount <= 0) Load();
}

void AdsDownloader::Load() {
    if (!_currentAdsManifest) return;
    const AdsManifest& m = *_currentAdsManifest;
    const fs::path folder = CacheFolder();
    const fs::path relative = fs::path(AdsContentlocalPath);
    const std::string running = RunningApplication();
    // Finds the first row listing the running application by exact text, case included; -1 means
    // none does, and then no button is skipped.
    _indexOfIdentifier = -1;
    for (std::size_t row = 0; row < appIdentifiers.size() && _indexOfIdentifier < 0; ++row) {
        const auto& ids = appIdentifiers[row].identifiers;
        if (std::find(ids.begin(), ids.end(), running) != ids.end()) _indexOfIdentifier = int(row);
    }
    const auto plan = CachePlan(m, appIdentifiers.size());
    // Returns a pointer into the plan, so the plan must stay unchanged while these pointers are in
    // use.
    auto cached = [&](AssetKind kind, int index) -> const CacheEntry* {
        for (const CacheEntry& e : plan)
            if (e.kind == kind && e.index == index) return &e;
        return nullptr;
    };
    auto webLink = [](const std::string& link) {
        if (IsWebAddress(link)) return link;
        if (!link.empty()) engine::log::warning("Promotion link ignored (not a web address): " + link);
        return std::string();
    };

    // The video promotes another application: the second row's when we are the first.
    const int videoRow = _indexOfIdentifier == 0 ? 1 : 0;
    _videoURL.clear();
    if (const CacheEntry* v = cached(AssetKind::Video, videoRow); v && fs::is_regular_file(folder / v->file))
        _videoURL = (folder / v->file).string();
    // No video: no screen (an empty one would be a blank rectangle) and no link under it.
    if (videoScreen) videoScreen->gameObject()->setActive(!_videoURL.empty());
    if (videoAdLink) {
        // The link comes from the button in the same row as the video, so both lists in the
        // manifest must follow the same row order.
        videoAdLink->link = videoRow < int(m.buttons.size()) ? webLink(m.buttons[std::size_t(videoRow)].googleLink) : "";
        if (auto* b = videoAdLink->getComponent<engine::ui::Button>()) b->interactable = !videoAdLink->link.empty();
    }

    _buttonsTextures.clear();
    // Remembers which manifest row each loaded picture came from, as skipped rows shift the rest
    // forward. If we are row 1 of three, rows holds 0 and 2, and the second icon must take its
    // link from button 2.
    std::vector<int> rows;
    for (int row = 0; row < int(std::min(m.buttons.size(), appIdentifiers.size())); ++row) {
        if (row == _indexOfIdentifier) continue;
        const CacheEntry* e = cached(AssetKind::Picture, row);
        if (!e) continue;
        auto sprite = engine::net::loadDataSprite(relative / e->file);
        if (!sprite) continue;
        _buttonsTextures.push_back(std::move(sprite));
        rows.push_back(row);
    }
    for (std::size_t i = 0; i < app_Icons.size(); ++i) {
        engine::GameObject* icon = app_Icons[i].get();
        if (!icon) continue;
        // Icons left over once the pictures run out are hidden.
        if (i >= _buttonsTextures.size()) {
            icon->setActive(false);
            continue;
        }
        icon->setActive(true);
        if (engine::GameObject* child = icon->child(0))
            if (auto* image = child->getComponent<engine::ui::Image>()) image->sprite = _buttonsTextures[i].get();
        if (auto* link = icon->getComponent<Tools::LaunchLink>()) {
            link->link = webLink(m.buttons[std::size_t(rows[i])].googleLink);
            if (auto* b = icon->getComponent<engine::ui::Button>()) b->interactable = !link->link.empty();
        }
    }

    // The raw pointer is cleared first because assigning stampTexture frees the sprite it pointed
    // to. It stays null when no stamp loads, and the panel still becomes ready.
    stampSprite = nullptr;
    if (const CacheEntry* s = cached(AssetKind::Picture, -1))
        if ((stampTexture = engine::net::loadDataSprite(relative / s->file))) stampSprite = stampTexture.get();
    // Set last, since ShowStamp reads stampSprite as soon as it sees this flag.
    isReady = true;
}

void AdsDownloader::Display() {
    PopUpBase::Display();
    // The base class may leave the panel unshown, so playback depends on IsShown. PlayVideo relies
    // on the player, screen and file path tested here.
    if (IsShown() && adsVideoPlayer && videoScreen && !_videoURL.empty()) startCoroutine(PlayVideo());
}

engine::Routine AdsDownloader::PlayVideo() {
    engine::Ref<engine::VideoPlayer> player = adsVideoPlayer;
    player->url = _videoURL;
    // Preparing opens the file and decodes its first frame at once; a failure is logged by
    // the player with the file's name and the panel stays up without a picture.
    if (!player->Prepare()) co_return;
    player->targetImage = videoScreen;
    player->Stop();  // frame 0, on the screen
    player->Play();
}

void AdsDownloader::Hide() {
    PopUpBase::Hide();
    if (adsVideoPlayer && adsVideoPlayer->isPlaying()) adsVideoPlayer->Stop();
}

namespace {
AdsDownloader* Downloader() { return Tools::MonoSingleton<Tools::PopUpBase>::GetInstance<AdsDownloader>(); }

// On the routine holder, so a scene change before the panel is ready does not lose it.
engine::Routine ShowStamp(engine::Ref<engine::ui::Image> image) {
    // Ends too when the stamp goes with its scene before the panel is ready.
    // Readiness comes from downloads, which keep frames coming while they run.
    engine::WaitUntilSet ready{[image] { return !image || AdsStamp::Ready(); }};
    // The wait also ends when the image is gone, so the image is tested again afterwards. Without
    // a stamp sprite the object stays hidden, as start left it.
    co_await ready;
    AdsDownloader* d = Downloader();
    if (image && d && d->stampSprite) {
        image->sprite = d->stampSprite;
        image->gameObject()->setActive(true);
    }
}
}  // namespace

void AdsStamp::visit(engine::Visitor& v) {
    WW_FIELD(v, parentalControl);
    WW_FIELD(v, _stampImage);
}

bool AdsStamp::Ready() {
    AdsDownloader* d = Downloader();
    return d && d->isReady;
}

void AdsStamp::start() {
    if (!_stampImage) _stampImage = getComponent<engine::ui::Image>();
    if (_stampImage) _stampImage->gameObject()->setActive(false);
    if (auto* b = getComponent<engine::ui::Button>()) b->onClick.addListener([this] { DisplayAdsPanel(); });
    Tools::CoroutineHolder::HoldCoroutine(ShowStamp(_stampImage));
    if (AdsDownloader* d = Downloader(); d && !d->isReady) d->DownloadManifest();
}

void AdsStamp::DisplayAdsPanel() {
    // Tested before the parental check so that nobody is asked to pass it for a panel that cannot
    // open.
    if (!Ready()) return;
    Tools::WithParentalCheck(parentalControl, [](bool pass) {
        if (!pass) return;
        // The answer may come later, so the panel is looked up again here and not captured
        // beforehand.
        if (AdsDownloader* d = Downloader()) d->Display();
    });
}

}  // namespace Moonfern::Ads
