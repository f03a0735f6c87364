// The picture and font libraries are opened by the first picture and text, not with the
// program; when one cannot be opened pictures and texts fail with the reason and the rest runs.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/engine.h"
#include "engine/gameobject.h"
#include "engine/log.h"
#include "engine/net/picture.h"
#include "engine/render/media_libraries.h"
#include "engine/render/picture_decoder.h"
#include "engine/render/renderer.h"
#include "engine/render/sprite.h"
#include "engine/render/sprite_renderer.h"
#include "engine/scene.h"
#include "engine/ui/text.h"
#include "engine/world.h"
#include "support/case_name.h"
#include "support/fresh_state.h"
#include "support/mapped_library.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
namespace media = engine::media;

constexpr const char* kFont = "/usr/share/fonts/truetype/andika/Andika-Regular.ttf";

void write(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

int warningsWith(const std::string& part) {
    int n = 0;
    for (auto& l : engine::log::lines())
        if (l.level == engine::LogLevel::Warning && l.text.find(part) != std::string::npos) ++n;
    return n;
}

// A headless run of a pack whose scene "Pics" shows four SVG pictures.
class MediaLibraryTest : public ::testing::Test {
protected:
    void SetUp() override {
        ww::test::QuietEmptyWorld();
        dir_ = fs::temp_directory_path() / ("wispwood-media-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        json objects = json::array();
        objects.push_back({{"name", "Main Camera"},
                           {"transform", {{"localPosition", {0, 0, -10}}}},
                           {"components", {{{"type", "Camera"}, {"fields", {{"orthographicSize", 4}}}}}}});
        for (int i = 0; i < 4; ++i) {
            std::string pic = "sprites/dot" + std::to_string(i);
            write(dir_ / "resources" / (pic + ".svg"),
                  "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"16\" height=\"16\"><rect width=\"16\" height=\"16\" fill=\"#3080f0\"/></svg>");
            objects.push_back({{"name", "P" + std::to_string(i)},
                               {"components", {{{"type", "SpriteRenderer"}, {"fields", {{"sprite", pic}}}}}}});
        }
        write(dir_ / "scenes" / "Pics.json", json{{"objects", objects}}.dump(1));
        write(dir_ / "settings.json", json{{"scenes", {{{"name", "Pics"}, {"path", "scenes/Pics.json"}}}}}.dump(1));
        start();
    }

    void start() {
        engine::EngineOptions o;
        o.content = dir_;
        o.headless = true;
        o.width = 80;
        o.height = 60;
        // The program's own order: the engine, then the screen.
        ASSERT_TRUE(engine::app::init(o));
        ASSERT_TRUE(engine::render::init(o));
        engine::resources::setFolder(dir_ / "resources");
    }

    // A new run in the same process: nothing kept of the pictures made before.
    void restart() {
        engine::render::shutdown();
        engine::app::shutdown();
        engine::pictures::reset();
        engine::world::reset();
        start();
    }

    void TearDown() override {
        media::useImageLibraryFile("");
        media::useFontLibraryFile("");
        engine::render::shutdown();
        engine::app::shutdown();
        engine::pictures::reset();
        engine::world::reset();
        fs::remove_all(dir_);
    }

    // The widths of the scene's sprites once its pictures, decoded on two workers, are in.
    std::vector<int> loadPictures() {
        engine::pictures::configure({engine::pictures::Pace::Frames, 2, 4});
        engine::scenes::loadScene("Pics");
        for (int i = 0; i < 600 && !engine::scenes::isLoaded("Pics"); ++i) engine::app::step();
        engine::pictures::joinAll();
        std::vector<int> widths;
        if (auto* scene = engine::scenes::getSceneByName("Pics"))
            for (auto* root : scene->rootObjects())
                if (auto* r = root->getComponent<engine::SpriteRenderer>()) widths.push_back(r->sprite ? r->sprite->width() : -1);
        return widths;
    }

    fs::path dir_;
};

TEST_F(MediaLibraryTest, TheLibrariesOpenWithTheFirstPictureAndTheFirstText) {
    // Alone in its process (as ctest runs it) a headless start with a frame drawn has decoded
    // and written nothing.
    engine::app::step();
    if (::testing::UnitTest::GetInstance()->test_to_run_count() == 1) {
        EXPECT_FALSE(ww::test::LibraryMapped("libSDL2_image")) << "opened before any picture";
        EXPECT_FALSE(ww::test::LibraryMapped("libSDL2_ttf")) << "opened before any text";
        EXPECT_FALSE(ww::test::LibraryMapped("libfreetype")) << "opened before any text";
        EXPECT_FALSE(media::imagesOpened());
        EXPECT_FALSE(media::fontsOpened());
    }
    EXPECT_EQ(loadPictures(), std::vector<int>(4, 16));
    EXPECT_TRUE(media::imagesOpened());
    EXPECT_TRUE(ww::test::LibraryMapped("libSDL2_image"));

    EXPECT_GT(engine::ui::measureText(kFont, "Wisp", 20, 0).x, 0);
    EXPECT_TRUE(media::fontsOpened());
    EXPECT_TRUE(ww::test::LibraryMapped("libSDL2_ttf"));
}

struct LibraryCase {
    const char* name;
    const char* file;
    const char* error;  // what each failure says
};

void PrintTo(const LibraryCase& c, std::ostream* os) { *os << c.name; }

const LibraryCase kPictureCases[] = {
    {"missing", "libwispwood-no-such-picture-library.so.0", "cannot open libwispwood-no-such-picture-library.so.0"},
    {"not_the_picture_library", "libz.so.1", "libz.so.1 has no IMG_Init"},
};

const LibraryCase kFontCases[] = {
    {"missing", "libwispwood-no-such-font-library.so.0", "cannot open libwispwood-no-such-font-library.so.0"},
    {"not_the_font_library", "libz.so.1", "libz.so.1 has no TTF_Init"},
};

class PictureLibraryTest : public MediaLibraryTest, public ::testing::WithParamInterface<LibraryCase> {};
class FontLibraryTest : public MediaLibraryTest, public ::testing::WithParamInterface<LibraryCase> {};

// Pictures decoded on workers show the checker-board and name their file, encoding and
// decoding bytes fail with the reason, which is warned of once; with the library back,
// pictures come again.
TEST_P(PictureLibraryTest, PicturesFailWithTheReasonAndTheRestRunsOn) {
    const LibraryCase& c = GetParam();
    media::useImageLibraryFile(c.file);
    EXPECT_EQ(loadPictures(), std::vector<int>(4, 128)) << "the checker-board for each";
    int named = 0;
    for (auto& l : engine::log::lines())
        named += l.level == engine::LogLevel::Error && l.text.find("dot") != std::string::npos &&
                 l.text.find(c.error) != std::string::npos;
    EXPECT_EQ(named, 4);

    std::string error;
    const unsigned char bytes[] = {0x89, 'P', 'N', 'G', 0, 0, 0, 0};
    EXPECT_EQ(engine::net::decodePicture(bytes, sizeof bytes, &error), nullptr);
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
    EXPECT_FALSE(media::imagesOpened());
    EXPECT_EQ(warningsWith(c.error), 1);
    for (auto& l : engine::log::lines()) {
        if (l.level == engine::LogLevel::Warning && l.text.find(c.error) != std::string::npos) {
            EXPECT_NE(l.text.find("Pictures cannot be read or written"), std::string::npos) << l.text;
        }
    }
    engine::app::step();

    media::useImageLibraryFile("");
    restart();
    EXPECT_EQ(loadPictures(), std::vector<int>(4, 16));
    EXPECT_TRUE(media::imagesOpened());
}

INSTANTIATE_TEST_SUITE_P(Libraries, PictureLibraryTest, ::testing::ValuesIn(kPictureCases), ww::test::CaseName);

// Texts measure empty, warned of once; with the library back they come again.
TEST_P(FontLibraryTest, TextsAreLeftEmptyWithTheReasonAndComeBackWithTheLibrary) {
    const LibraryCase& c = GetParam();
    engine::ui::detail::clearTextCache();
    media::useFontLibraryFile(c.file);
    EXPECT_EQ(engine::ui::measureText(kFont, "Wisp", 20, 0).x, 0);
    EXPECT_EQ(engine::ui::measureText(kFont, "Wisp wood", 20, 40).y, 0);
    EXPECT_FALSE(media::fontsOpened());
    EXPECT_EQ(warningsWith(c.error), 1);
    EXPECT_TRUE(engine::log::contains("Texts cannot be drawn", engine::LogLevel::Warning));

    media::useFontLibraryFile("");
    EXPECT_GT(engine::ui::measureText(kFont, "Wisp", 20, 0).x, 0);
    EXPECT_TRUE(media::fontsOpened());
}

INSTANTIATE_TEST_SUITE_P(Libraries, FontLibraryTest, ::testing::ValuesIn(kFontCases), ww::test::CaseName);

}  // namespace
