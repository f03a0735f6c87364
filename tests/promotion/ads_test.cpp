// The promotion panel against a loopback content server: the cache it keeps, the running
// application's row, offline runs, failed downloads and manifests that try to escape.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/md5.h"
#include "promo_fixture.h"
#include "support/case_name.h"

namespace {

using namespace Moonfern::Ads;
namespace fs = std::filesystem;

// Exercises the address, manifest and cache-plan functions directly, then drives whole panel runs
// against a loopback server. A fixture test usually builds a panel with makePanel, lets run carry
// it through its downloads, and compares isReady with the cached files, the server's requests and
// the log. Tests of a second run call restart and build a new panel, so what carries over is the
// cache on disk and the stored manifest hash. HasLine matches the start of any line logged so far,
// and takeRequests reads the server's record, so several tests empty one or the other between
// steps to tie a check to the latest run.
bool HasLine(engine::LogLevel level, const std::string& start) {
    for (const auto& l : engine::log::lines())
        if (l.level == level && l.text.rfind(start, 0) == 0) return true;
    return false;
}

// ---- addresses and the cache plan ----------------------------------------------------

struct ExtensionCase {
    const char* name;
    const char* address;
    AssetKind kind;
    // An empty string means the type is not accepted. The table expects that for videos alone,
    // since a picture with an unknown or missing extension falls back to ".png".
    const char* extension;
};
const ExtensionCase kExtensions[] = {
    {"Png", "https://h.example/a/b.png", AssetKind::Picture, ".png"},
    {"JpgUpperCase", "https://h.example/a/B.JPG", AssetKind::Picture, ".jpg"},
    {"Jpeg", "http://h.example/b.jpeg", AssetKind::Picture, ".jpeg"},
    {"QueryIgnored", "https://h.example/b.jpg?x=../../y.mp4", AssetKind::Picture, ".jpg"},
    {"FragmentIgnored", "https://h.example/b.png#../c.jpeg", AssetKind::Picture, ".png"},
    {"OnlyLastSegment", "https://h.example/dir.jpg/picture", AssetKind::Picture, ".png"},
    {"DotInHostOnly", "https://h.jpg", AssetKind::Picture, ".png"},
    {"OtherPictureTypeKeptAsPng", "https://h.example/b.gif", AssetKind::Picture, ".png"},
    {"DotsAreNoExtension", "https://h.example/a/..", AssetKind::Picture, ".png"},
    {"SlashInExtension", "https://h.example/a.png/../../x", AssetKind::Picture, ".png"},
    {"Mp4", "https://h.example/v/film.MP4", AssetKind::Video, ".mp4"},
    {"VideoOtherType", "https://h.example/v/film.webm", AssetKind::Video, ""},
    {"VideoQueryNotExtension", "https://h.example/v/film?f=.mp4", AssetKind::Video, ""},
    {"VideoLongerExtension", "https://h.example/v/film.mp4.sh", AssetKind::Video, ""},
};
class ExtensionTest : public ::testing::TestWithParam<ExtensionCase> {};
TEST_P(ExtensionTest, TakesOnlyKnownExtensionsOfTheLastSegment) {
    EXPECT_EQ(AssetExtension(GetParam().address, GetParam().kind), GetParam().extension);
}
// The last argument supplies each case's test name suffix, which GoogleTest requires to be unique
// and free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(Addresses, ExtensionTest, ::testing::ValuesIn(kExtensions), ww::test::CaseName);

TEST(AdsAddressTest, OnlyWebAddressesWithAHost) {
    for (const char* yes : {"http://a.example/x", "HTTPS://a.example", "https://127.0.0.1:8/x"}) EXPECT_TRUE(IsWebAddress(yes)) << yes;
    for (const char* no : {"", "file:///etc/passwd", "javascript:alert(1)", "ftp://a.example/x", "https://", "http:///x",
                           "mailto:a@b.example", "/local/path.png", "httpx://a"})
        EXPECT_FALSE(IsWebAddress(no)) << no;
}

// Valid JSON is not enough: a field of the wrong type, even one nested in a single button, rejects
// the whole manifest instead of being skipped. Each refusal also has to fill in the reason.
TEST(AdsManifestTest, BadTextOrShapeIsNoManifest) {
    for (const char* bad : {"", "{not json", "[1,2]", "{\"stamp\": 4}", "{\"buttons\": 5}", "{\"buttons\": [3]}",
                            "{\"buttons\": [{\"image\": []}]}", "{\"videos\": [1]}", "{\"videos\": \"a.mp4\"}"}) {
        std::string why;
        EXPECT_FALSE(ParseManifest(bad, &why)) << bad;
        EXPECT_FALSE(why.empty()) << bad;
    }
    // The unknown key "more" is ignored, so a server can add fields without making older readers
    // refuse the manifest.
    auto m = ParseManifest(R"({"stamp": "s", "buttons": [{"image": "i", "googleLink": "g"}], "videos": ["v"], "more": 1})");
    ASSERT_TRUE(m);
    EXPECT_EQ(m->stamp, "s");
    ASSERT_EQ(m->buttons.size(), 1u);
    EXPECT_EQ(m->buttons[0].image, "i");
    EXPECT_EQ(m->buttons[0].googleLink, "g");
    EXPECT_EQ(m->videos, std::vector<std::string>{"v"});
}

// The limit of 3 cuts both lists of 50 to rows 0 to 2. Row 1 then drops out of each, its picture
// for want of an address and its video for its ".avi" type. The remaining files keep their row
// numbers, giving 0 and 2 and not 0 and 1, so a file name still tells which row it belongs to.
TEST(AdsManifestTest, PlanIsBoundedByTheTableAndNamesOnlyFixedFiles) {
    AdsManifest m;
    m.stamp = "https://h.example/s.jpeg";
    for (int i = 0; i < 50; ++i) m.buttons.push_back({"https://h.example/" + std::to_string(i) + ".png", "", "", ""});
    for (int i = 0; i < 50; ++i) m.videos.push_back("https://h.example/" + std::to_string(i) + (i == 1 ? ".avi" : ".mp4"));
    m.buttons[1].image.clear();
    std::vector<std::string> files;
    for (const CacheEntry& e : CachePlan(m, 3)) files.push_back(e.file.generic_string());
    // The order matters here, as the vectors are compared element by element: stamp first, then
    // buttons, then videos.
    EXPECT_EQ(files, (std::vector<std::string>{"Stamp/stamp.jpeg", "Buttons/button_image_0.png", "Buttons/button_image_2.png",
                                               "Videos/video0.mp4", "Videos/video2.mp4"}));
}

// ---- against the server --------------------------------------------------------------

using AdsTest = ww::test::PromoFixture;

TEST_F(AdsTest, FirstRunKeepsTheWholeCacheAndTheManifestHash) {
    AdsDownloader* d = makePanel();
    run(d);
    ASSERT_TRUE(d->isReady);
    EXPECT_EQ(ww::test::FilesIn(cache()),
              (std::set<std::string>{"manifest.json", "Stamp/stamp.png", "Buttons/button_image_0.png", "Buttons/button_image_1.jpg",
                                     "Buttons/button_image_2.png", "Buttons/button_image_3.png", "Videos/video0.mp4",
                                     "Videos/video1.mp4"}));
    // The cached manifest is the served text byte for byte, and the stored hash is taken over that
    // same text. Writing a reformatted copy would break the match between file and hash.
    EXPECT_EQ(ww::test::ReadFile(cache() / "manifest.json"), served());
    EXPECT_EQ(engine::prefs::getString("PreviousManifestHash"), engine::md5Hex(served()));
    // Pictures named ".jpg" are kept as JPEG, the others as PNG.
    EXPECT_EQ(ww::test::ReadFile(cache() / "Buttons/button_image_1.jpg").substr(0, 2), "\xff\xd8");
    // A PNG file starts with the byte 0x89 followed by the letters "PNG", hence the offset of 1.
    EXPECT_EQ(ww::test::ReadFile(cache() / "Stamp/stamp.png").substr(1, 3), "PNG");
    EXPECT_EQ(ww::test::ReadFile(cache() / "Videos/video1.mp4"), film_) << "videos are kept as received";
    ASSERT_NE(d->stampSprite, nullptr);
    EXPECT_EQ(d->stampSprite->width(), 96);
}

TEST_F(AdsTest, ServerAddressComesFromTheSettings) {
    engine::settings::set(AdsDownloader::SERVER_SETTING, server_.url("/promo"));
    AdsDownloader* d = makePanel();
    // With _link empty the setting is the one source left for the address. The manifest name is
    // appended to it, so the base "/promo" is requested as "/promo/manifest.json".
    d->_link.clear();
    run(d);
    EXPECT_TRUE(d->isReady);
    EXPECT_EQ(takeRequests().front(), "/promo/manifest.json");
}

// Rows are positions in the application table, counted from 0. The test uses them as indexes into
// its own colour and link arrays as well, so those must stay in table order.
struct RowCase {
    const char* name;
    const char* running;
    std::vector<int> iconRows;  // the row each icon shows, in order
    // The expected row of the video: the first one that does not belong to the running
    // application, so 0 unless row 0 is running.
    int videoRow;
};
// GoogleTest finds this overload by argument-dependent lookup and prints the case's name in
// failure messages instead of its raw bytes.
void PrintTo(const RowCase& c, std::ostream* os) { *os << c.name; }

// The fixture already brings GoogleTest's Test base, so the parameter is added through
// WithParamInterface. TestWithParam would bring in that base a second time.
class AdsRowTest : public ww::test::PromoFixture, public ::testing::WithParamInterface<RowCase> {};

// For the case SecondRow, row 1 is running: icon 0 keeps row 0, while icons 1 and 2 move on to
// rows 2 and 3. Link and picture are checked separately because both have to shift together.
TEST_P(AdsRowTest, RunningApplicationIsLeftOutAndLaterRowsShift) {
    const RowCase& c = GetParam();
    engine::settings::set(AdsDownloader::APPLICATION_SETTING, c.running);
    AdsDownloader* d = makePanel(3);
    run(d);
    ASSERT_TRUE(d->isReady);
    const char* fills[] = {"#5fb7ff", "#8ee07a", "#ff9a7a", "#d7a6ff"};
    const char* links[] = {"https://store.example/apps/lantern", "https://store.example/apps/garden",
                           "https://store.example/apps/harbour", "https://store.example/apps/orchard"};
    // Fatal on a mismatch, because the loop below indexes app_Icons by the expected count.
    ASSERT_EQ(d->app_Icons.size(), c.iconRows.size());
    for (std::size_t i = 0; i < c.iconRows.size(); ++i) {
        SCOPED_TRACE("icon " + std::to_string(i));
        const int row = c.iconRows[i];
        engine::GameObject* icon = d->app_Icons[i].get();
        EXPECT_EQ(icon->getComponent<Moonfern::Tools::LaunchLink>()->link, links[row]);
        // The link sits on the icon object itself, the picture on its first child.
        engine::Sprite* shown = icon->child(0)->getComponent<engine::ui::Image>()->sprite.get();
        ASSERT_NE(shown, nullptr);
        // The picture is the row's own: its frame colour tells them apart (JPEG within tolerance).
        auto px = shown->texture()->GetPixel(20, 64);
        ASSERT_TRUE(px);
        // Skips the "#" and reads the rest as one hexadecimal number: "#8ee07a" becomes 0x8ee07a,
        // whose top byte 0x8e is 142, so the red channel scaled to 255 may lie between 130 and
        // 154.
        const unsigned want = std::stoul(std::string(fills[row] + 1), nullptr, 16);
        EXPECT_NEAR(px->r * 255, double(want >> 16), 12);
        EXPECT_NEAR(px->g * 255, double((want >> 8) & 0xff), 12);
        EXPECT_NEAR(px->b * 255, double(want & 0xff), 12);
    }
    // The file keeps the table's row number: when row 0 is running, the panel plays video1.mp4 and
    // there is no renumbering to video0. The link has to come from the same row.
    EXPECT_EQ(d->_videoURL, (cache() / ("Videos/video" + std::to_string(c.videoRow) + ".mp4")).string());
    EXPECT_EQ(d->videoAdLink->link, links[c.videoRow]);
}
// In NotInTable no row is left out, but the panel has three icons, so row 3 is not shown.
const RowCase kRows[] = {
    {"SecondRow", "org.wispwood.stories.hd", {0, 2, 3}, 0},
    {"FirstRow", "org.wispwood.lantern", {1, 2, 3}, 1},
    {"LastRow", "org.wispwood.orchard", {0, 1, 2}, 0},
    {"NotInTable", "org.other.app", {0, 1, 2}, 0},
};
INSTANTIATE_TEST_SUITE_P(Rows, AdsRowTest, ::testing::ValuesIn(kRows), ww::test::CaseName);

TEST_F(AdsTest, IconsWithoutAPictureAreHiddenAndExtraPicturesUnused) {
    // Five icons for three other applications: the last two have nothing to show.
    AdsDownloader* d = makePanel(5);
    run(d);
    ASSERT_TRUE(d->isReady);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(d->app_Icons[std::size_t(i)]->activeSelf(), i < 3) << i;
    // One icon for three: no overrun either way.
    AdsDownloader* small = nullptr;
    // The first panel's run has to end before a second panel with another icon count is made on
    // the same cache.
    restart(d);
    small = makePanel(1);
    run(small);
    ASSERT_TRUE(small->isReady);
    EXPECT_EQ(small->app_Icons[0]->getComponent<Moonfern::Tools::LaunchLink>()->link, "https://store.example/apps/lantern");
}

TEST_F(AdsTest, SecondRunOfflineUsesTheCache) {
    AdsDownloader* d = makePanel();
    run(d);
    ASSERT_TRUE(d->isReady);
    const auto before = ww::test::FilesIn(cache());
    restart(d);
    server_.stop();
    // Emptied so that the manifest error found below must come from the offline run.
    engine::log::clear();
    d = makePanel();
    run(d);
    EXPECT_TRUE(d->isReady);
    EXPECT_TRUE(HasLine(engine::LogLevel::Info, "error downloading manifest : "));
    EXPECT_EQ(ww::test::FilesIn(cache()), before);
    // The third icon still shows row 3, so the links too are restored from the cached manifest and
    // not just the pictures.
    EXPECT_EQ(d->app_Icons[2]->getComponent<Moonfern::Tools::LaunchLink>()->link, "https://store.example/apps/orchard");
    EXPECT_NE(d->stampSprite, nullptr);
}

TEST_F(AdsTest, OfflineWithoutCacheStaysNotReadyWithOneInfoLine) {
    server_.stop();
    AdsDownloader* d = makePanel();
    engine::log::clear();
    run(d);
    EXPECT_FALSE(d->isReady);
    int lines = 0;
    // Counts Info and everything more severe, so a warning or error added to the offline path
    // would fail the test as well. Being offline is an expected state and is reported as
    // information.
    for (const auto& l : engine::log::lines()) lines += l.level >= engine::LogLevel::Info ? 1 : 0;
    EXPECT_EQ(lines, 1);
    EXPECT_TRUE(HasLine(engine::LogLevel::Info, "error downloading manifest : "));
    EXPECT_FALSE(fs::exists(cache()));
}

TEST_F(AdsTest, SameManifestFetchesOnlyMissingFilesAndANewOneReplacesAll) {
    AdsDownloader* d = makePanel();
    run(d);
    ASSERT_TRUE(d->isReady);
    restart(d);
    fs::remove(cache() / "Buttons/button_image_2.png");
    // Drops the requests of the first run, leaving the list to show what the second one asks for.
    takeRequests();
    d = makePanel();
    run(d);
    ASSERT_TRUE(d->isReady);
    // The manifest is fetched again even with a full cache, since its text decides whether the
    // cached files still hold. With the text unchanged, the deleted picture is the one file
    // requested.
    EXPECT_EQ(takeRequests(), (std::vector<std::string>{"/promo/manifest.json", "/promo/pics/app2.png"}));

    restart(d);
    // The new manifest has one button, a stamp of another type and no videos. The cache must
    // shrink to three files, so leftovers such as stamp.png or the higher-numbered buttons have to
    // be removed.
    serve(R"({"stamp": "{server}/pics/stamp.jpg", "buttons": [{"image": "{server}/pics/app3.png", "googleLink": "https://s.example/3"}]})");
    d = makePanel();
    run(d);
    ASSERT_TRUE(d->isReady);
    EXPECT_EQ(ww::test::FilesIn(cache()), (std::set<std::string>{"manifest.json", "Stamp/stamp.jpg", "Buttons/button_image_0.png"}));
    EXPECT_EQ(engine::prefs::getString("PreviousManifestHash"), engine::md5Hex(served()));
    // A manifest without videos still makes the panel ready; the missing video shows as an empty
    // address and a hidden screen.
    EXPECT_TRUE(d->_videoURL.empty());
    EXPECT_FALSE(d->videoScreen->gameObject()->activeSelf()) << "no blank screen without a video";
}

struct FailureCase {
    const char* name;
    const char* path;
    bool cut;  // the body stops half-way instead of a 404
};
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }
class AdsFailureTest : public ww::test::PromoFixture, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(AdsFailureTest, FailedDownloadKeepsThePanelNotReadyUntilANextRunGetsIt) {
    const FailureCase& c = GetParam();
    if (c.cut) cutOn(c.path);
    else failOn(c.path);
    AdsDownloader* d = makePanel();
    run(d);
    EXPECT_FALSE(d->isReady);
    EXPECT_TRUE(HasLine(engine::LogLevel::Error, "Error: "));
    const auto files = ww::test::FilesIn(cache());
    // Index 7 is the first letter after "/promo/": "p" for pics, "v" for videos. A new case under
    // another folder would be taken for a video here.
    const std::string target = c.path[7] == 'p' ? "Buttons/button_image_3.png" : "Videos/video1.mp4";
    EXPECT_EQ(files.count(target), 0u) << "a partial or failed download under its final name";
    // A complete cache holds eight files, so seven means that just the failed one is absent and no
    // temporary file was left behind.
    EXPECT_EQ(files.size(), 7u) << "the rest is kept, nothing half-written beside it";
    EXPECT_EQ(files.count("manifest.json"), 1u);
    // A stamp made again (the menu coming back) does not start it all over in this run.
    takeRequests();
    // Calls the download again within the same session. After a failure it must send no request at
    // all; a retry waits for the restart below.
    d->DownloadManifest();
    frames(3);
    EXPECT_TRUE(takeRequests().empty());

    restart(d);
    clearFailures();
    d = makePanel();
    run(d);
    EXPECT_TRUE(d->isReady);
    EXPECT_EQ(ww::test::FilesIn(cache()).count(target), 1u);
}
const FailureCase kFailures[] = {
    {"PictureMissing", "/promo/pics/app3.png", false},
    {"VideoMissing", "/promo/videos/trailer1.mp4", false},
    {"VideoCutShort", "/promo/videos/trailer1.mp4", true},
};
INSTANTIATE_TEST_SUITE_P(Downloads, AdsFailureTest, ::testing::ValuesIn(kFailures), ww::test::CaseName);

TEST_F(AdsTest, BadManifestFromTheServerFallsBackToTheCache) {
    AdsDownloader* d = makePanel();
    serve("{\"stamp\": \"{server}/pics/stamp.png\", \"buttons\": [");
    run(d);
    // Nothing has been cached yet, so there is no older manifest to fall back on, and the unusable
    // text itself must not create the cache folder.
    EXPECT_FALSE(d->isReady);
    EXPECT_TRUE(HasLine(engine::LogLevel::Warning, "Promotion manifest from the server is not usable"));
    EXPECT_FALSE(fs::exists(cache()));

    restart(d);
    serve(manifest_);
    d = makePanel();
    run(d);
    ASSERT_TRUE(d->isReady);
    restart(d);
    serve("<html>maintenance</html>");
    d = makePanel();
    run(d);
    EXPECT_TRUE(d->isReady) << "the cached manifest serves";
    // The stored hash still belongs to the cached manifest. Had the hash of the maintenance page
    // been saved, it would no longer describe the file on disk.
    EXPECT_EQ(engine::prefs::getString("PreviousManifestHash"), engine::md5Hex(ww::test::ReadFile(cache() / "manifest.json")));
}

TEST_F(AdsTest, HostileManifestWritesNothingOutsideTheCache) {
    // Joins 5000 copies of the item with commas, putting the copy's number in place of its first
    // "#". The mark is gone before the text is served, so it does not act as a URL fragment.
    auto list = [](const std::string& item) {
        std::string out;
        for (int i = 0; i < 5000; ++i) {
            std::string one = item;
            one.replace(one.find("#"), 1, std::to_string(i));
            out += (i ? "," : "") + one;
        }
        return out;
    };
    // The raw string needs the delimiter x because the text contains a closing parenthesis
    // followed by a quote, which would end a plain raw string early.
    const std::string dotted = list(R"x({"image": "{server}/pics/app0.png/../../../../evil#.png", "googleLink": "javascript:alert(1)"})x");
    const std::string queried = list(R"x({"image": "{server}/pics/app0.png?f=../../../evil#.jpg", "googleLink": "file:///etc/passwd"})x");
    // The part before the query ends in ".mp4", so these entries are accepted, yet the file names
    // come from the row number: the first four are kept as video0.mp4 to video3.mp4.
    const std::string videos = list(R"("{server}/videos/x.mp4?f=../../../../evil#.mp4")");
    serve(R"({"stamp": "file:///etc/passwd", "buttons": [)" + dotted + R"(], "videos": [)" + videos + "]}");
    AdsDownloader* d = makePanel();
    run(d);
    // The stamp's address is no web address and is never asked for; the dotted pictures
    // resolve to nothing on the server: the panel stays not ready.
    EXPECT_FALSE(d->isReady);
    // Looks through the whole data folder, not just the cache, so a file written one level too
    // high would be found.
    for (const std::string& f : ww::test::FilesIn(dataDir_))
        EXPECT_TRUE(f == "prefs.json" || f.rfind("AdsContent/", 0) == 0) << f;
    EXPECT_EQ(ww::test::FilesIn(cache()), (std::set<std::string>{"manifest.json", "Videos/video0.mp4", "Videos/video1.mp4",
                                                                 "Videos/video2.mp4", "Videos/video3.mp4"}));
    // Four rows in the table: four pictures and four videos asked for, not thousands.
    EXPECT_EQ(takeRequests().size(), 1u + 4u + 4u);
    // The deepest escape climbs four folders from the cache's own: at most to the folders
    // above the data folder, which other runs share, so only their own entries are read.
    for (const auto& above : {dataDir_.parent_path(), dataDir_.parent_path().parent_path()}) {
        std::error_code ec;
        // The error_code overloads end the loop on a folder that cannot be read, where the plain
        // iterator would throw.
        for (std::filesystem::directory_iterator it(above, ec), end; !ec && it != end; it.increment(ec))
            EXPECT_EQ(it->path().filename().string().find("evil"), std::string::npos) << it->path();
    }

    // Query strings neither name the file nor its type; the links are no web addresses and stay shut.
    restart(d);
    serve(R"({"stamp": "{server}/pics/stamp.png?x=/../../evil.mp4", "buttons": [)" + queried + "]}");
    d = makePanel();
    run(d);
    ASSERT_TRUE(d->isReady);
    EXPECT_EQ(ww::test::FilesIn(cache()),
              (std::set<std::string>{"manifest.json", "Stamp/stamp.png", "Buttons/button_image_0.png",
                                     "Buttons/button_image_1.png", "Buttons/button_image_2.png", "Buttons/button_image_3.png"}));
    auto* link = d->app_Icons[0]->getComponent<Moonfern::Tools::LaunchLink>();
    EXPECT_TRUE(link->link.empty());
    // A refused address leaves the link empty, and the button is disabled along with it.
    EXPECT_FALSE(d->app_Icons[0]->getComponent<engine::ui::Button>()->interactable);
    EXPECT_TRUE(d->videoAdLink->link.empty());
    // Called directly to bypass the disabled button: even a positive result must open nothing
    // while the link is empty.
    link->ControlResult(true);
    EXPECT_TRUE(engine::url::opened().empty());
}

TEST_F(AdsTest, CacheFolderOutsideTheDataFolderIsRefused) {
    // One path climbs out of the data folder and one is absolute. The empty path and "." both mean
    // the data folder itself, which is refused too, as the cache must be a folder of its own below
    // it.
    for (const char* path : {"../escape", "/tmp/promo-abs", "", "."}) {
        SCOPED_TRACE(path);
        AdsDownloader* d = makePanel();
        d->AdsContentlocalPath = path;
        run(d);
        EXPECT_FALSE(d->isReady);
        EXPECT_TRUE(HasLine(engine::LogLevel::Error, "Promotion content not kept: "));
        EXPECT_FALSE(fs::exists(dataDir_.parent_path() / "escape"));
        EXPECT_FALSE(fs::exists(fs::path("/tmp/promo-abs")));
        // For the empty path and "." a manifest would land directly in the data folder, where the
        // two checks above would not notice it.
        EXPECT_EQ(ww::test::FilesIn(dataDir_).count("manifest.json"), 0u);
        restart(d);
        // Without this, the error line of one path would satisfy the check for the next.
        engine::log::clear();
    }
}

// ---- the stamp -----------------------------------------------------------------------

TEST_F(AdsTest, StampHiddenUntilReadyThenShowsAndOpensThePanel) {
    AdsDownloader* d = makePanel();
    auto* go = uiObject("Stamp", nullptr);
    go->addComponent<engine::ui::Button>();
    auto* picture = uiObject("Picture", go);
    auto* image = picture->addComponent<engine::ui::Image>();
    // The object stays inactive until the stamp has its image and its parental setting, so it
    // first becomes active fully set up.
    go->setActive(false);
    auto* stamp = go->addComponent<AdsStamp>();
    stamp->_stampImage = image;
    stamp->parentalControl = false;
    go->setActive(true);
    frames(1);
    EXPECT_FALSE(picture->activeSelf());
    stamp->DisplayAdsPanel();
    EXPECT_FALSE(d->IsShown()) << "nothing opens before the panel is ready";
    // The test does not call run, so it waits on the clock for the downloads to finish while the
    // stamp is already there. The frames after it let the stamp notice the change.
    ASSERT_TRUE(untilWall([&] { return d->isReady; }));
    frames(2);
    EXPECT_TRUE(picture->activeSelf());
    // Compares pointers: the stamp shows the panel's own sprite, not a second copy of the picture.
    EXPECT_EQ(image->sprite.get(), d->stampSprite);
    // Goes through the button's click event, which also proves that the stamp has connected itself
    // to the button; the earlier attempt called the method directly.
    go->getComponent<engine::ui::Button>()->onClick.invoke();
    EXPECT_TRUE(d->IsShown());
}

}  // namespace

namespace {

using namespace Moonfern::Ads;

// ---- the video -----------------------------------------------------------------------

TEST_F(AdsTest, DisplayPlaysTheCachedVideoFromItsFirstFrameAndHidingStopsIt) {
    AdsDownloader* d = makePanel();
    run(d);
    ASSERT_TRUE(d->isReady);
    engine::VideoPlayer* player = d->adsVideoPlayer.get();
    d->Display();
    frames(2);
    ASSERT_TRUE(player->isPlaying());
    EXPECT_EQ(player->url, (cache() / "Videos/video0.mp4").string());
    // The screen shows the player's own picture object, so new frames appear without being copied
    // over.
    EXPECT_EQ(d->videoScreen->texture.get(), player->sprite());
    seconds(0.5);
    EXPECT_GT(player->frame(), 0);
    d->ManualHide();
    // Hiding takes delayQuit seconds to complete; the extra 0.1 carries the clock past that point
    // before the state is checked.
    seconds(d->delayQuit + 0.1);
    EXPECT_FALSE(d->IsShown());
    EXPECT_FALSE(player->isPlaying());
    EXPECT_EQ(player->frame(), 0);

    // Shown again: from the first frame, not where it stopped.
    d->Display();
    frames(1);
    EXPECT_TRUE(player->isPlaying());
    // One frame has passed since the panel was shown, so the player may already be at frame 1.
    // Resuming after the half second played earlier would give a higher number.
    EXPECT_LE(player->frame(), 1);
}

TEST_F(AdsTest, UnplayableVideoLeavesThePanelShownWithoutPicture) {
    // The first row is ours, so the second row's video shows: not a film at all.
    engine::settings::set(AdsDownloader::APPLICATION_SETTING, "org.wispwood.lantern");
    // Both videos download without error, so the panel becomes ready. That the second is not a
    // film comes to light when it is played.
    serve(R"({"stamp": "{server}/pics/stamp.png", "videos": ["{server}/videos/trailer0.mp4", "{server}/videos/broken.mp4"]})");
    AdsDownloader* d = makePanel();
    run(d);
    ASSERT_TRUE(d->isReady);
    engine::log::clear();
    d->Display();
    frames(2);
    EXPECT_TRUE(d->IsShown());
    EXPECT_FALSE(d->adsVideoPlayer->isPlaying());
    // The message has to begin with the file's full path, which names the video that failed.
    EXPECT_TRUE(HasLine(engine::LogLevel::Error, (cache() / "Videos/video1.mp4").string()));
    // The screen must hold no texture after the failure, so no stale or empty picture is drawn.
    EXPECT_EQ(d->videoScreen->texture.get(), nullptr);
}

}  // namespace
