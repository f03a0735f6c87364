// `wispwood --check` over a pack broken in several ways and over the demo pack, and
// `wispwood --list-components` against the type registry and the committed format guide.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <SDL.h>

#include "app/cli.h"
#include "engine/render/media_libraries.h"
#include "engine/asset.h"
#include "engine/object.h"

namespace fs = std::filesystem;

namespace {

struct ProgramRun {
    int status = -1;
    std::string out;
};

// Runs the program with `args`, standard error dropped; its standard output and exit code.
ProgramRun runProgram(const std::string& args) {
    ProgramRun r;
    const std::string cmd = std::string(WISPWOOD_BINARY) + " " + args + " 2>/dev/null";
    FILE* p = ::popen(cmd.c_str(), "r");
    if (!p) return r;
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
    const int st = ::pclose(p);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> v;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) v.push_back(l);
    return v;
}

void write(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << text;
}

class BrokenPack : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("wispwood-check-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        write(dir / "settings.json", R"({"scenes": [{"name": "MoonGarden", "path": "scenes/MoonGarden.json"},
                                                    {"name": "Broken", "path": "scenes/Broken.json"}]})");
        // An unknown component, a picture that is not there and a field of the wrong type,
        // deep in the tree so the object path shows.
        write(dir / "scenes/MoonGarden.json", R"({"objects": [
  {"name": "Camera"},
  {"name": "Story", "children": [
    {"name": "Act1"},
    {"name": "Act2", "children": [
      {"name": "Seed", "components": [
        {"type": "Engine.SpriteRenderer", "fields": {"sprite": "sprites/missing_seed"}},
        {"type": "DragScrpt"}]},
      {"name": "Sprout", "components": [
        {"type": "Engine.SpriteRenderer", "fields": {"sortingOrder": "front"}}]}]}]}]})");
        write(dir / "scenes/Broken.json", "{\"objects\": [\n  {\"name\": \"A\",}\n]}");
        // A template no scene names is checked too, with its own object paths.
        write(dir / "resources/templates/Leaf.json",
              R"({"prefab": {"name": "Leaf", "children": [{"name": "Vein", "components": [
                   {"type": "Engine.SpriteRenderer", "fields": {"flipX": 3}}]}]}})");
    }
    void TearDown() override { fs::remove_all(dir); }
    fs::path dir;
};

TEST_F(BrokenPack, EveryProblemIsOneLineWithFileJsonPathObjectPathAndExitCodeIsOne) {
    const ProgramRun r = runProgram("--check --content " + dir.string());
    EXPECT_EQ(r.status, 1);
    const std::vector<std::string> lines = linesOf(r.out);
    // Exact text where the message is ours; the parser's own wording only by its shape.
    const std::vector<std::string> expected = {
        "scenes/MoonGarden.json: /objects/1/children/1/children/0/components/1 (Story/Act2/Seed): unknown component type 'DragScrpt'",
        "scenes/MoonGarden.json: /objects/1/children/1/children/0/components/0/fields/sprite (Story/Act2/Seed): no Sprite asset at "
        "'sprites/missing_seed'",
        "scenes/MoonGarden.json: /objects/1/children/1/children/1/components/0/fields/sortingOrder (Story/Act2/Sprout): expected a "
        "whole number, got \"front\"",
        "scenes/Broken.json: parse error at line 2, column *",
        "templates/Leaf.json: /prefab/children/0/components/0/fields/flipX (Leaf/Vein): expected a boolean, got 3",
    };
    ASSERT_EQ(lines.size(), expected.size()) << r.out;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const std::string& e = expected[i];
        if (e.back() == '*') {
            EXPECT_EQ(lines[i].rfind(e.substr(0, e.size() - 1), 0), 0u) << lines[i];
            EXPECT_TRUE(std::regex_match(lines[i], std::regex(R"(.*column \d+: syntax error .+)"))) << lines[i];
        } else {
            EXPECT_EQ(lines[i], e);
        }
    }
}

TEST_F(BrokenPack, AMendedPackChecksClean) {
    write(dir / "scenes/MoonGarden.json", R"({"objects": [{"name": "Story", "children": [{"name": "Seed"}]}]})");
    write(dir / "scenes/Broken.json", R"({"objects": []})");
    fs::remove_all(dir / "resources");
    const ProgramRun r = runProgram("--check --content " + dir.string());
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
}

TEST(ContentCheck, TheOptionsAreParsed) {
    std::string err;
    auto o = wispwood::parseArguments({"--check", "--content", "pack"}, err);
    ASSERT_TRUE(o) << err;
    EXPECT_TRUE(o->check);
    EXPECT_FALSE(o->listComponents);
    EXPECT_EQ(o->content, "pack");
    o = wispwood::parseArguments({"--list-components"}, err);
    ASSERT_TRUE(o) << err;
    EXPECT_TRUE(o->listComponents);
    EXPECT_FALSE(o->check);
    for (const char* opt : {"--check", "--list-components"}) EXPECT_NE(wispwood::usage().find(opt), std::string::npos) << opt;
}

TEST(ContentCheck, TheDemoPackChecksClean) {
    const ProgramRun r = runProgram(std::string("--check --content ") + WISPWOOD_SOURCE_DIR + "/content");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out, "");
}

TEST(ContentCheck, AFolderThatIsNoPackIsAnArgumentError) {
    const ProgramRun r = runProgram("--check --content /nonexistent-wispwood-pack");
    EXPECT_EQ(r.status, 2);
}

// Each concrete component and data asset type of the program has its own section.
TEST(ComponentList, NamesEveryRegisteredComponentAndDataType) {
    const ProgramRun r = runProgram("--list-components");
    ASSERT_EQ(r.status, 0);
    std::vector<std::string> listed;
    for (auto& l : linesOf(r.out))
        if (l.rfind("### ", 0) == 0) listed.push_back(l.substr(4));
    std::vector<std::string> registered;
    for (const engine::TypeInfo* t : engine::types::all()) {
        // Types that only tests register are not in the program.
        if (!t->create || t->fullName.rfind("Tests.", 0) == 0) continue;
        if (t->isComponent || t->derivesFrom(engine::ScriptableObject::staticType())) registered.push_back(t->fullName);
    }
    std::sort(registered.begin(), registered.end());
    std::vector<std::string> sortedListed = listed;
    std::sort(sortedListed.begin(), sortedListed.end());
    EXPECT_EQ(sortedListed, registered);
    ASSERT_FALSE(registered.empty());
}

TEST(ComponentList, ShowsFieldsWithTypesAndDefaults) {
    const std::string out = runProgram("--list-components").out;
    for (const char* row : {"| `sprite` | Sprite asset (resources path) | `null` |", "| `sortingOrder` | whole number | `0` |",
                            "| `flipX` | boolean | `false` |", "| `color` | colour [r, g, b, a] or \"#rrggbb\" | `[1, 1, 1, 1]` |"})
        EXPECT_NE(out.find(row), std::string::npos) << row;
}

// The committed guide is the hand-written introduction, the marker line, then the list as
// the program prints it.
TEST(ComponentList, TheCommittedFormatGuideIsUpToDate) {
    std::ifstream in(std::string(WISPWOOD_SOURCE_DIR) + "/docs/content-format.md");
    ASSERT_TRUE(in) << "docs/content-format.md is missing";
    std::stringstream text;
    text << in.rdbuf();
    const std::string doc = text.str();
    const std::string marker = "<!-- generated: everything below comes from wispwood --list-components -->\n";
    const auto at = doc.find(marker);
    ASSERT_NE(at, std::string::npos) << "the marker line is missing";
    EXPECT_TRUE(doc.substr(at + marker.size()) == "\n" + runProgram("--list-components").out)
        << "docs/content-format.md is out of date: run scripts/update-content-format";
}

// Headless runs of a broken pack: what the screen shows instead of black.
class BrokenScreens : public BrokenPack {
protected:
    struct Rgb {
        int r, g, b;
    };
    // A screenshot's pixels, (x, y) from the top-left; {-1, -1, -1} when it cannot be read.
    struct Picture {
        explicit Picture(const fs::path& png) {
            if (SDL_Surface* raw = ::engine::media::images()->Load(png.string().c_str())) {
                s = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGBA32, 0);
                SDL_FreeSurface(raw);
            }
        }
        ~Picture() { SDL_FreeSurface(s); }
        Picture(const Picture&) = delete;
        Picture& operator=(const Picture&) = delete;
        Rgb at(int x, int y) const {
            if (!s || x < 0 || y < 0 || x >= s->w || y >= s->h) return {-1, -1, -1};
            const auto* p = static_cast<const Uint8*>(s->pixels) + y * s->pitch + x * 4;
            return {p[0], p[1], p[2]};
        }
        SDL_Surface* s = nullptr;
    };
    fs::path shot(const std::string& scene) {
        const fs::path png = dir / (scene + ".png");
        const ProgramRun r = runProgram("--headless --frames 3 --content " + dir.string() + " --data-dir " + (dir / "data").string() +
                                        " --scene " + scene + " --screenshot " + png.string());
        EXPECT_EQ(r.status, 0);
        return png;
    }
};

TEST_F(BrokenScreens, AMissingPictureShowsAsACheckerBoard) {
    write(dir / "settings.json", R"({"scenes": [{"name": "Hole", "path": "scenes/Hole.json"}]})");
    write(dir / "scenes/Hole.json", R"({"objects": [
      {"name": "Cam", "transform": {"localPosition": [0, 0, -10]},
       "components": [{"type": "Camera", "fields": {"orthographicSize": 1, "backgroundColor": "#000000"}}]},
      {"name": "Seed", "components": [{"type": "Engine.SpriteRenderer", "fields": {"sprite": "sprites/not_there"}}]}]})");
    const Picture png(shot("Hole"));
    // The screen's centre is the picture's centre, where four squares meet: the square
    // just up-left and the one just up-right differ, and neither is the black background.
    const Rgb left = png.at(637, 397), right = png.at(643, 397);
    EXPECT_TRUE((left.r == 255 && left.g == 255 && left.b == 255) || (left.r == 230 && left.g == 0 && left.b == 200))
        << left.r << "," << left.g << "," << left.b;
    EXPECT_FALSE(left.r == right.r && left.g == right.g && left.b == right.b);
}

TEST_F(BrokenScreens, ASceneThatCannotBeReadShowsAnErrorPageNotBlack) {
    const Picture png(shot("Broken"));
    const Rgb corner = png.at(1270, 790);
    EXPECT_EQ(corner.r, 246);
    EXPECT_EQ(corner.g, 236);
    EXPECT_EQ(corner.b, 214);
    // Its text: some dark pixels in the first lines.
    int dark = 0;
    for (int y = 40; y < 120; ++y)
        for (int x = 40; x < 600; x += 2)
            if (const Rgb c = png.at(x, y); c.r >= 0 && c.r < 150) ++dark;
    EXPECT_GT(dark, 50);
}

}  // namespace
