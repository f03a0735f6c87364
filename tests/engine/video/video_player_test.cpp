// The video player on the real frame loop, headless, with a video of four coloured
// half-second blocks (red, green, blue, yellow; 20 frames of 160 x 90 at 10 fps, B-frames).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>
#include <nlohmann/json.hpp>

#include "engine/content.h"
#include "engine/log.h"
#include "engine/render/renderer.h"
#include "engine/scene.h"
#include "engine/ui/canvas.h"
#include "engine/ui/raw_image.h"
#include "engine/video/video_player.h"
#include "support/loop_fixture.h"
#include "support/mapped_library.h"

namespace {

namespace fs = std::filesystem;
using engine::Color;
using engine::GameObject;
using engine::VideoPlayer;

const std::string kVideo = std::string(WISPWOOD_SOURCE_DIR) + "/tests/fixtures/video/colours.mp4";

struct Rgb {
    int r, g, b;
};
const Rgb kRed{255, 0, 0}, kGreen{0, 255, 0}, kBlue{0, 0, 255}, kYellow{255, 255, 0};

// Lossy coding and limited-range conversion move the flat colours by a few steps.
::testing::AssertionResult near(Color c, Rgb want, int tol = 12) {
    int r = int(c.r * 255 + 0.5f), g = int(c.g * 255 + 0.5f), b = int(c.b * 255 + 0.5f), a = int(c.a * 255 + 0.5f);
    if (std::abs(r - want.r) <= tol && std::abs(g - want.g) <= tol && std::abs(b - want.b) <= tol && a == 255)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got (" << r << "," << g << "," << b << "," << a << ") want (" << want.r << ","
                                         << want.g << "," << want.b << ")";
}

class VideoPlayerTest : public LoopFixture {
protected:
    void SetUp() override {
        LoopFixture::SetUp();
        engine::log::setEcho(false);
        engine::scenes::createScene("Video");
        auto* canvas = GameObject::create("Canvas");
        canvas->addComponent<engine::RectTransform>();
        canvas->addComponent<engine::ui::Canvas>();
        auto* screen = GameObject::create("Screen", canvas);
        auto* rt = screen->addComponent<engine::RectTransform>();
        rt->anchorMin = {0, 0};
        rt->anchorMax = {1, 1};
        rt->sizeDelta = {0, 0};
        image = screen->addComponent<engine::ui::RawImage>();
        player = GameObject::create("Player")->addComponent<VideoPlayer>();
        player->url = kVideo;
        player->targetImage = image;
        engine::log::clear();
    }

    // The colour in the middle of the texture the player shows.
    Color centre() const {
        auto c = player->texture()->GetPixel(80, 45);
        return c ? *c : Color{0, 0, 0, 0};
    }
    // Plays from the start for `s` seconds of game time.
    void playFor(double s) {
        player->Play();
        seconds(s);
    }

    engine::ui::RawImage* image = nullptr;
    VideoPlayer* player = nullptr;
};

// The video libraries (and the fifty they bring) are opened by the first film, not at start.
bool videoLibrariesMapped() { return ww::test::LibraryMapped("libavcodec.so"); }

TEST_F(VideoPlayerTest, TheVideoLibrariesOpenWithTheFirstFilm) {
    // Alone in its process (as ctest runs it) nothing has played a film yet; in a run of the
    // whole program another test may have.
    if (::testing::UnitTest::GetInstance()->test_to_run_count() == 1) {
        EXPECT_FALSE(videoLibrariesMapped()) << "opened before any film played";
    }
    ASSERT_TRUE(player->Prepare());
    EXPECT_TRUE(videoLibrariesMapped());
}

TEST_F(VideoPlayerTest, PrepareOpensTheFileAndShowsFrameZero) {
    EXPECT_FALSE(player->isPrepared());
    EXPECT_EQ(player->frameCount(), 0);
    ASSERT_TRUE(player->Prepare());
    EXPECT_TRUE(player->isPrepared());
    EXPECT_EQ(player->width(), 160);
    EXPECT_EQ(player->height(), 90);
    EXPECT_EQ(player->frameCount(), 20);
    EXPECT_DOUBLE_EQ(player->frameRate(), 10);
    EXPECT_EQ(player->frame(), 0);
    EXPECT_FALSE(player->isPlaying());
    ASSERT_TRUE(player->texture());
    EXPECT_EQ(image->texture.get(), player->sprite());
    EXPECT_EQ(image->texture->width(), 160);
    EXPECT_TRUE(near(centre(), kRed));
    // The whole picture is written, corners included.
    EXPECT_TRUE(near(*player->texture()->GetPixel(0, 0), kRed));
    EXPECT_TRUE(near(*player->texture()->GetPixel(159, 89), kRed));
    for (auto& l : engine::log::lines()) ADD_FAILURE() << l.text;
}

// Frame k shows from k / fps seconds of scaled game time (frames of 1/60 s here).
TEST_F(VideoPlayerTest, PlayAdvancesByScaledGameTime) {
    struct Case {
        const char* name;
        float timeScale;
        double seconds;  // of game time at scale 1, of real time otherwise
        std::int64_t frame;
        Rgb colour;
        bool playing;
    } cases[] = {
        {"first frame held until 0.1 s", 1, 0.05, 0, kRed, true},
        {"second frame at 0.1 s", 1, 0.1, 1, kRed, true},
        {"green block at 0.5 s", 1, 0.5, 5, kGreen, true},
        {"blue block at 1.0 s", 1, 1.0, 10, kBlue, true},
        {"last frame at 1.9 s", 1, 1.95, 19, kYellow, true},
        {"held on the last frame after the end", 1, 2.5, 19, kYellow, false},
        {"half speed: 1 s shows frame 5", 0.5f, 1.0, 5, kGreen, true},
        {"paused game: frame 0 stays", 0, 1.0, 0, kRed, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        player->Stop();
        engine::Time::timeScale = c.timeScale;
        player->Play();
        ASSERT_TRUE(player->isPrepared());
        for (double t = 0; t < c.seconds - 1e-9; t += 1.0 / 60) engine::app::step();
        engine::Time::timeScale = 1;
        EXPECT_EQ(player->frame(), c.frame);
        EXPECT_EQ(player->isPlaying(), c.playing);
        EXPECT_TRUE(near(centre(), c.colour));
    }
}

TEST_F(VideoPlayerTest, StopGoesBackToFrameZero) {
    playFor(1.2);
    ASSERT_EQ(player->frame(), 12);
    ASSERT_TRUE(near(centre(), kBlue));
    player->Stop();
    EXPECT_FALSE(player->isPlaying());
    EXPECT_EQ(player->frame(), 0);
    EXPECT_DOUBLE_EQ(player->time(), 0);
    EXPECT_TRUE(near(centre(), kRed));
    seconds(0.5);  // stopped: nothing moves
    EXPECT_EQ(player->frame(), 0);
    // Playing again starts from frame 0, and a second run decodes the same pictures.
    playFor(0.55);
    EXPECT_EQ(player->frame(), 5);
    EXPECT_TRUE(near(centre(), kGreen));
}

TEST_F(VideoPlayerTest, EndsOrLoops) {
    // Without looping it holds the last frame; Play then starts again from frame 0.
    playFor(3);
    EXPECT_FALSE(player->isPlaying());
    EXPECT_EQ(player->frame(), 19);
    playFor(0.3);
    EXPECT_TRUE(player->isPlaying());
    EXPECT_EQ(player->frame(), 3);
    EXPECT_TRUE(near(centre(), kRed));
    // Looping wraps round: 2.6 s is 0.6 s into the second run, then 1.1 s into the third.
    player->Stop();
    player->isLooping = true;
    playFor(2.6);
    EXPECT_TRUE(player->isPlaying());
    EXPECT_EQ(player->frame(), 6);
    EXPECT_TRUE(near(centre(), kGreen));
    seconds(2.5);
    EXPECT_EQ(player->frame(), 11);
    EXPECT_TRUE(near(centre(), kBlue));
}

TEST_F(VideoPlayerTest, PauseHoldsTheFrame) {
    playFor(0.7);
    player->Pause();
    seconds(1);
    EXPECT_EQ(player->frame(), 7);
    player->Play();
    seconds(0.4);
    EXPECT_EQ(player->frame(), 11);
}

TEST_F(VideoPlayerTest, BadFilesAreLoggedAndNotPrepared) {
    fs::path dir = dataDir_ / "bad";
    fs::create_directories(dir);
    std::ofstream(dir / "text.mp4") << "this is not a video at all\n";
    std::ofstream(dir / "empty.mp4");
    {
        // The container's header without the pictures: it opens but has no frame to show.
        std::ifstream in(kVideo, std::ios::binary);
        std::vector<char> head(900);
        in.read(head.data(), std::streamsize(head.size()));
        std::ofstream(dir / "cut.mp4", std::ios::binary).write(head.data(), in.gcount());
    }
    struct Case {
        const char* name;
        std::string url;
        std::string named;  // the message names this
    } cases[] = {
        {"missing file", (dir / "none.mp4").string(), (dir / "none.mp4").string()},
        {"text file", (dir / "text.mp4").string(), (dir / "text.mp4").string()},
        {"empty file", (dir / "empty.mp4").string(), (dir / "empty.mp4").string()},
        {"header only", (dir / "cut.mp4").string(), (dir / "cut.mp4").string()},
        {"no url", "", "Player"},
    };
    std::vector<std::string> raised;
    player->errorReceived.addListener([&](const std::string& m) { raised.push_back(m); });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        player->url = kVideo;  // a good video prepared first
        ASSERT_TRUE(player->Prepare());
        engine::log::clear();
        raised.clear();
        player->url = c.url;
        EXPECT_FALSE(player->Prepare());
        EXPECT_FALSE(player->isPrepared());
        EXPECT_EQ(player->frameCount(), 0);
        EXPECT_EQ(image->texture.get(), nullptr);  // the old video's picture is gone with it
        bool logged = false;
        for (auto& l : engine::log::lines())
            if (l.level == engine::LogLevel::Error && l.text.find(c.named) != std::string::npos) logged = true;
        EXPECT_TRUE(logged) << "no error naming " << c.named;
        ASSERT_EQ(raised.size(), 1u);
        EXPECT_NE(raised[0].find(c.named), std::string::npos) << raised[0];
        // Playing it tries again, fails again, and the loop goes on.
        player->Play();
        EXPECT_FALSE(player->isPlaying());
        frames(3);
        EXPECT_EQ(raised.size(), 2u);
    }
}

TEST_F(VideoPlayerTest, RelativeUrlsLieInTheDataFolder) {
    fs::create_directories(dataDir_ / "AdsContent" / "Videos");
    fs::copy_file(kVideo, dataDir_ / "AdsContent" / "Videos" / "video0.mp4");
    player->url = "AdsContent/Videos/video0.mp4";
    EXPECT_TRUE(player->Prepare());
    player->url = "file://" + (dataDir_ / "AdsContent" / "Videos" / "video0.mp4").string();
    EXPECT_TRUE(player->Prepare());
    EXPECT_EQ(player->frameCount(), 20);
}

// The raw image on the screen shows the frame being played.
TEST_F(VideoPlayerTest, TheScreenShowsTheFrame) {
    openScreen(160, 90);
    playFor(1.05);
    ASSERT_EQ(player->frame(), 10);
    engine::render::renderFrame();
    auto p = engine::render::readPixel(80, 45);
    EXPECT_TRUE(near(Color{p.r / 255.f, p.g / 255.f, p.b / 255.f, p.a / 255.f}, kBlue));
    player->Stop();
    engine::render::renderFrame();
    p = engine::render::readPixel(20, 20);
    EXPECT_TRUE(near(Color{p.r / 255.f, p.g / 255.f, p.b / 255.f, p.a / 255.f}, kRed));
}

TEST_F(VideoPlayerTest, FromContentPlaysOnAwake) {
    nlohmann::json tree = nlohmann::json::parse(R"({"name": "Promo", "components": [
        {"type": "Engine.VideoPlayer", "fields": {"url": ")" + kVideo + R"(", "targetImage": "Promo/Screen",
                                                 "isLooping": true, "playOnAwake": true}}],
        "children": [{"name": "Screen", "components": [{"type": "Engine.UI.RawImage"}]}]})");
    auto built = engine::content::buildTree(tree, "promo.json", "/");
    ASSERT_TRUE(built);
    auto prefab = std::make_unique<engine::Prefab>();
    prefab->root = std::move(built);
    auto* go = engine::instantiate(prefab->root.get());
    ASSERT_TRUE(go);
    auto* p = go->getComponent<VideoPlayer>();
    auto* screen = go->find("Screen")->getComponent<engine::ui::RawImage>();
    ASSERT_TRUE(p);
    EXPECT_TRUE(p->isLooping);
    EXPECT_EQ(p->targetImage.get(), screen);
    seconds(2.5);
    EXPECT_TRUE(p->isPlaying());
    EXPECT_EQ(p->frame(), 5);
    EXPECT_EQ(screen->texture.get(), p->sprite());
    for (auto& l : engine::log::lines())
        if (l.level >= engine::LogLevel::Warning) ADD_FAILURE() << l.text;
}

}  // namespace
