// Pictures decoded from bytes, re-encoded as PNG and JPEG, kept in and loaded from the data folder.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "engine/files.h"
#include "engine/log.h"
#include "engine/net/picture.h"

namespace fs = std::filesystem;
using namespace engine;

namespace {

// Every pixel different, alpha included.
std::unique_ptr<Texture> patterned(int w, int h) {
    auto t = std::make_unique<Texture>(w, h);
    // Each channel is a whole number divided by 255, so it fits a byte exactly. Pixel (2, 1) gets
    // red 74, green 53, blue 2 + 11 = 13 and alpha 255 - 3 = 252. Since 37 and 53 are odd, red
    // differs between columns and green between rows up to a size of 256.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            t->SetPixel(x, y, Color{float((x * 37) % 256) / 255, float((y * 53) % 256) / 255,
                                    float((x * y + 11) % 256) / 255, float(255 - (x + y) % 200) / 255});
    return t;
}

// Smooth and opaque, which JPEG keeps closely.
std::unique_ptr<Texture> gradient(int w, int h) {
    auto t = std::make_unique<Texture>(w, h);
    // Red grows to the right and green with y while blue stays at one half, so a mirrored picture
    // or swapped channels give clearly different values.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) t->SetPixel(x, y, Color{float(x) / float(w), float(y) / float(h), 0.5f, 1});
    return t;
}

// The length is compared first because std::equal reads as many bytes as the head has, which would
// run past the end of a shorter buffer.
bool startsWith(const std::vector<std::uint8_t>& bytes, std::initializer_list<std::uint8_t> head) {
    return bytes.size() >= head.size() && std::equal(head.begin(), head.end(), bytes.begin());
}

const std::initializer_list<std::uint8_t> kPngHead = {0x89, 'P', 'N', 'G'};
const std::initializer_list<std::uint8_t> kJpegHead = {0xFF, 0xD8, 0xFF};

TEST(PictureCodec, PngRoundTripKeepsEveryPixel) {
    auto original = patterned(17, 9);  // odd sizes: no row padding hides a stride fault
    std::string error;
    auto png = net::encodePng(*original, &error);
    ASSERT_TRUE(png) << error;
    EXPECT_TRUE(startsWith(*png, kPngHead));
    auto back = net::decodePicture(png->data(), png->size(), &error);
    ASSERT_TRUE(back) << error;
    EXPECT_EQ(back->width(), 17);
    EXPECT_EQ(back->height(), 9);
    // Exact float equality is fair here: PNG loses nothing, and the pattern holds only values a
    // byte can store.
    EXPECT_EQ(back->GetPixels(), original->GetPixels());
}

TEST(PictureCodec, JpegRoundTripIsCloseAndOpaque) {
    auto original = gradient(40, 24);
    std::string error;
    auto jpeg = net::encodeJpeg(*original, 95, &error);
    ASSERT_TRUE(jpeg) << error;
    EXPECT_TRUE(startsWith(*jpeg, kJpegHead));
    auto back = net::decodePicture(jpeg->data(), jpeg->size(), &error);
    ASSERT_TRUE(back) << error;
    // The sizes are asserted, not just expected, because the loop below uses one index for both
    // pixel lists.
    ASSERT_EQ(back->width(), 40);
    ASSERT_EQ(back->height(), 24);
    auto a = original->GetPixels(), b = back->GetPixels();
    float worst = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        worst = std::max({worst, std::fabs(a[i].r - b[i].r), std::fabs(a[i].g - b[i].g), std::fabs(a[i].b - b[i].b)});
        EXPECT_EQ(b[i].a, 1.f);
    }
    // The limit is about 0.047. With the rows flipped, green in the first row would be 23/24
    // instead of 0, and with red and blue swapped the left column would be off by one half.
    EXPECT_LT(worst, 12.f / 255) << "rows flipped or channels swapped would be far off";
}

TEST(PictureCodec, BytesThatAreNoPictureAreRefused) {
    const std::string text = "not a picture at all";
    std::vector<std::uint8_t> truncated = *net::encodePng(*patterned(8, 8));
    // The first half keeps the proper PNG start, so a look at the leading bytes is not enough to
    // refuse it.
    truncated.resize(truncated.size() / 2);
    // Pointer and size are tried apart: a good pointer with size 0, and a null pointer that claims
    // 10 bytes.
    struct Case {
        const char* name;
        const void* data;
        std::size_t size;
    } cases[] = {{"text", text.data(), text.size()}, {"empty", text.data(), 0}, {"null", nullptr, 10},
                 {"half a png", truncated.data(), truncated.size()}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new string for each case, so a message left by the case before cannot satisfy the
        // check.
        std::string error;
        EXPECT_FALSE(net::decodePicture(c.data, c.size, &error));
        EXPECT_FALSE(error.empty());
    }
}

TEST(PictureCodec, FormatFollowsTheName) {
    // Only the last extension counts, in any letter case, and a name without a dot has none: jpg
    // alone is not a JPEG name.
    struct Case {
        const char* name;
        bool jpeg;
    } cases[] = {{"a.jpg", true}, {"a.JPEG", true}, {"b.jpeg", true}, {"a.png", false},
                 {"a", false},    {"jpg", false},   {"a.jpg.png", false}};
    for (const Case& c : cases) EXPECT_EQ(net::wantsJpeg(c.name), c.jpeg) << c.name;
}

class DataPictureTest : public ::testing::Test {
protected:
    void SetUp() override {
        log::setEcho(false);
        log::clear();
        dir_ = fs::temp_directory_path() /
               ("wispwood-pic-" + std::to_string(::getpid()) + "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        // The data folder is one level below the test's own folder, which leaves room for a file
        // that exists but lies outside it.
        fs::create_directories(dir_ / "data");
        saved_ = files::dataFolder();
        files::setDataFolder(dir_ / "data");
    }
    void TearDown() override {
        files::setDataFolder(saved_);
        fs::remove_all(dir_);
    }
    fs::path dir_, saved_;
};

TEST_F(DataPictureTest, SavedPictureLoadsBackAsASprite) {
    auto original = patterned(12, 7);
    // One name for each format, both in subfolders, the second with its extension in capitals.
    for (const char* name : {"AdsContent/Buttons/button_image_0.png", "AdsContent/Stamp/stamp.JPG"}) {
        SCOPED_TRACE(name);
        fs::path file = files::dataFolder() / name;
        fs::create_directories(file.parent_path());
        std::string error;
        ASSERT_TRUE(net::savePicture(*original, file, &error)) << error;
        auto bytes = files::readBytes(file);
        ASSERT_TRUE(bytes);
        EXPECT_TRUE(startsWith(*bytes, net::wantsJpeg(name) ? kJpegHead : kPngHead));

        auto sprite = net::loadDataSprite(name);
        ASSERT_TRUE(sprite);
        ASSERT_TRUE(sprite->texture());
        EXPECT_EQ(sprite->texture()->width(), 12);
        EXPECT_EQ(sprite->texture()->height(), 7);
        // JPEG changes colours slightly and drops alpha, so only the PNG is compared pixel by
        // pixel.
        if (!net::wantsJpeg(name)) {
            EXPECT_EQ(sprite->texture()->GetPixels(), original->GetPixels());
        }
    }
}

TEST_F(DataPictureTest, PicturesOutsideTheDataFolderOrMissingAreRefused) {
    // This file really exists, so the two paths that lead to it cannot be refused for being
    // missing.
    std::ofstream(dir_ / "outside.png", std::ios::binary) << "x";
    for (const fs::path& p : {fs::path("../outside.png"), dir_ / "outside.png", fs::path("missing.png"), fs::path()}) {
        SCOPED_TRACE(p.string());
        // Cleared for each path, so the last line checked below was logged by this load.
        log::clear();
        EXPECT_FALSE(net::loadDataSprite(p));
        ASSERT_FALSE(log::lines().empty());
        EXPECT_EQ(log::lines().back().level, LogLevel::Error);
    }
}

TEST_F(DataPictureTest, FailedSaveKeepsTheOldPicture) {
    fs::path file = files::dataFolder() / "stamp.png";
    // The temporary stream closes at the end of the statement, so the old bytes are on disk before
    // the save is tried.
    std::ofstream(file, std::ios::binary) << "old";
    Texture empty;  // no pixels: nothing to encode
    std::string error;
    EXPECT_FALSE(net::savePicture(empty, file, &error));
    // The message has to name the file, so that a log line alone tells which picture failed.
    EXPECT_NE(error.find("stamp.png"), std::string::npos) << error;
    EXPECT_EQ(*files::readText(file), "old");
}

}  // namespace
