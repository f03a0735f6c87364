// The one JSON file reader: nesting limit, error lines, and bounded excerpts.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <ostream>

#include "engine/json_file.h"
#include "engine/log.h"

namespace fs = std::filesystem;
using namespace engine;
using nlohmann::json;

namespace {

// Checks JSON reading at three levels: parsing text under a nesting limit, reading files with
// failures sent to the log, and cutting values down to short excerpts. nested() supplies bracket
// runs of a chosen depth, for example "[[[]]]" for 3. The parse tests get their error through an
// argument, while the file tests read the engine log, which their fixture empties first.
std::string nested(int levels, char open = '[', char close = ']') {
    return std::string(std::size_t(levels), open) + std::string(std::size_t(levels), close);
}

TEST(JsonFileParse, NestingUpToTheLimitParsesAndOneMoreIsRefusedWithItsLine) {
    std::string error;
    auto ok = json_file::parse(nested(json_file::kMaxDepth), error);
    ASSERT_TRUE(ok) << error;
    EXPECT_EQ(json_file::depth(*ok), json_file::kMaxDepth);

    EXPECT_FALSE(json_file::parse("{\"a\":\n" + nested(json_file::kMaxDepth), error));
    EXPECT_EQ(error, "line 2: nested deeper than 200 levels");
    // Brackets inside texts, escaped quotes included, are no nesting.
    std::string quoted = "[\"\\\"" + nested(300) + "\"]";
    // If the escaped quote were taken as the end of the text, the 300 brackets after it would
    // count and the parse would fail.
    EXPECT_TRUE(json_file::parse(quoted, error)) << error;
}

TEST(JsonFileParse, ASyntaxErrorGivesTheParsersMessage) {
    std::string error;
    EXPECT_FALSE(json_file::parse("{ nope", error));
    EXPECT_NE(error.find("parse error"), std::string::npos) << error;
}

class JsonFileRead : public ::testing::Test {
protected:
    void SetUp() override {
        log::setEcho(false);
        log::clear();
        // The process id keeps test processes that run at the same time out of each other's
        // folder.
        dir = fs::temp_directory_path() / ("wispwood-json-file-" + std::to_string(::getpid()));
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    fs::path dir;
};

TEST_F(JsonFileRead, FailuresAreLoggedAsFileColonWhat) {
    const fs::path missing = dir / "missing.json";
    EXPECT_FALSE(json_file::read(missing, "cannot read the thing"));
    EXPECT_TRUE(log::contains(missing.string() + ": cannot read the thing", LogLevel::Error));

    log::clear();
    EXPECT_FALSE(json_file::read(missing, ""));  // an optional file
    EXPECT_TRUE(log::lines().empty());

    // The unnamed stream closes at the end of the statement, so the text is in the file before it
    // is read.
    std::ofstream(dir / "bad.json") << "[1,";
    // The third argument stands in for the path in the message.
    EXPECT_FALSE(json_file::read(dir / "bad.json", "cannot read", "pack/bad.json"));
    ASSERT_EQ(log::lines().size(), 1u);
    // rfind with position 0 can match only at the start, so this asks whether the line begins with
    // the given name.
    EXPECT_EQ(log::lines()[0].text.rfind("pack/bad.json: ", 0), 0u) << log::lines()[0].text;

    // "{{" is a syntax error as well, yet the nesting message is expected: the depth limit has to
    // speak before the parser does.
    std::ofstream(dir / "deep.json") << nested(100000, '{', '}');
    log::clear();
    EXPECT_FALSE(json_file::read(dir / "deep.json"));
    EXPECT_TRUE(log::contains((dir / "deep.json").string() + ": line 1: nested deeper than 200 levels", LogLevel::Error));

    std::ofstream(dir / "good.json") << "{\"a\": [1, 2]}";
    auto j = json_file::read(dir / "good.json");
    ASSERT_TRUE(j);
    EXPECT_EQ((*j)["a"][1], 2);
}

struct ExcerptCase {
    const char* name;
    json value;
    // Characters kept from the value's text; the dots that mark a cut come on top.
    std::size_t max;
    std::string expected;
};
// GoogleTest finds this by argument type and shows the case name in its output instead of the raw
// contents.
void PrintTo(const ExcerptCase& c, std::ostream* os) { *os << c.name; }

class Excerpts : public ::testing::TestWithParam<ExcerptCase> {};

TEST_P(Excerpts, ShowTheValueUpToTheLimit) {
    EXPECT_EQ(json_file::excerpt(GetParam().value, GetParam().max), GetParam().expected);
}

// "[1,2,3]" has exactly 7 characters and stays whole; with a fourth element the text has 9, so 7
// are kept and dots follow. Opening quotes and braces count too: a limit of 10 leaves a quote and
// nine letters.
const ExcerptCase kExcerpts[] = {
    {"Number", json(2.5), 80, "2.5"},
    {"ShortObject", json{{"a", 1}, {"b", {true, nullptr}}}, 80, R"({"a":1,"b":[true,null]})"},
    {"ExactlyAtTheLimit", json::array({1, 2, 3}), 7, "[1,2,3]"},
    {"ListCut", json::array({1, 2, 3, 4}), 7, "[1,2,3,..."},
    {"LongTextCut", json(std::string(500, 'x')), 10, "\"xxxxxxxxx..."},
    {"LongKeyCut", json{{std::string(500, 'k'), 1}}, 6, "{\"kkkk..."},
};
// The names become parts of test names, so they must be unique and free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(JsonFile, Excerpts, ::testing::ValuesIn(kExcerpts),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(JsonFileExcerpt, AVeryDeepValueCostsOnlyWhatItShows) {
    json deep = json::array();
    json* at = &deep;
    for (int i = 0; i < 100000; ++i) {
        at->push_back(json::array());
        // Steps into the array just added. Later additions go inside it and never to an outer
        // array, so the pointer stays valid, and the building needs no recursion.
        at = &(*at)[0];
    }
    EXPECT_EQ(json_file::excerpt(deep, 8), "[[[[[[[[...");
    // Counting stops one past the limit, at 201, which is enough to tell that the value is too
    // deep.
    EXPECT_EQ(json_file::depth(deep), json_file::kMaxDepth + 1);
    EXPECT_EQ(json_file::depth(json(3)), 0);
    // The longest way down is object, array, object, empty array, so 4; empty containers count as
    // a level.
    EXPECT_EQ(json_file::depth(json::parse(R"({"a": [1, {"b": []}], "c": {}})")), 4);
}

}  // namespace
