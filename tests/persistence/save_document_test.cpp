// The store's document kept in memory across writes: the text it writes, entries found after
// rewrites and clears, and what a fresh store (or any XML reader) finds in a written file.
#include <sys/stat.h>

#include <functional>
#include <sstream>

#include "persistence/save.h"
#include "persistence/save_fixture.h"
#include "support/case_name.h"

namespace savetest {
namespace {

using Moonfern::Wispwood::Workshop::Save;
using persistence::SaveStore;

// What the XML library itself writes for `text` parsed: the store's written text must be
// exactly that, whichever way it was produced.
std::string librarySerialised(const std::string& text) {
    pugi::xml_document doc;
    // pugixml drops the declaration unless parse_declaration is given, and would then write a bare
    // version-only one on saving. Keeping it makes the encoding and standalone attributes part of
    // the comparison.
    pugi::xml_parse_result r =
        doc.load_buffer(text.data(), text.size(), pugi::parse_default | pugi::parse_declaration, pugi::encoding_utf8);
    // The message can equal no well-formed document, so a caller's comparison fails and shows the
    // parser's reason.
    if (!r) return std::string("unparsable: ") + r.description();
    std::ostringstream out;
    doc.save(out, "  ", pugi::format_default, pugi::encoding_utf8);
    return out.str();
}

struct TextCase {
    const char* name;
    std::string stored;  // a plain document planted as the store file; empty: a new store
    // Runs after `stored` is planted and before the document text is first asked for.
    std::function<void()> edit;
    friend void PrintTo(const TextCase& c, std::ostream* os) { *os << c.name; }
};

// Must stay above kTextCases: its rows are built from this string, and globals of one source file
// are initialised in the order they are defined.
const std::string kDeclaration = "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"yes\"?>\n";

const TextCase kTextCases[] = {
    {"NewEmptyStore", "", [] {}},
    {"EveryValueType", "",
     [] {
         Save::SetEntryBool("flag", true);
         Save::SetEntry<int>("count", -17);
         Save::SetEntry<float>("ratio", 0.25f);
         Save::SetEntry<double>("big", 1e300);
         Save::SetEntry<std::string>("word", "plain");
     }},
    {"StringsWithMarkupQuotesAndControls", "",
     [] {
         Save::SetEntry<std::string>("markup", "<a href=\"x\">&amp; 'q'</a> ]]>");
         // A bare line feed, a CR LF pair and a lone carriage return together, since an XML parser
         // turns unescaped carriage returns into line feeds.
         Save::SetEntry<std::string>("lines", "one\ntwo\r\nthree\rfour");
         Save::SetEntry<std::string>("tabbed", "a\tb");
         // XML 1.0 has no place for this character, yet the store must still write what the
         // library writes for it.
         Save::SetEntry<std::string>("control", "bell\x07");
         Save::SetEntry<std::string>("utf8", "Märchen 名前 🌲");
         Save::SetEntry<std::string>("empty", "");
         Save::SetEntry<std::string>("spaces", "   ");
     }},
    {"EntryRewrittenWithOtherTypes", "",
     [] {
         // One name goes through three value types, so each write has to replace the old text,
         // including the longer string before the final number.
         Save::SetEntryBool("x", true);
         Save::SetEntry<std::string>("x", "now words & more");
         Save::SetEntry<int>("x", 3);
     }},
    {"ForeignNestingCommentsAndAttributes",
     kDeclaration + "<!-- kept --><saves owner=\"a &quot;b&quot;\"><group kind=\"k\"><flag>" + escaped(boolText(true)) +
         "</flag></group><empty/><mixed>text<b>bold</b>tail</mixed><raw><![CDATA[<x>]]></raw></saves>\n",
     [] { Save::SetEntryBool("later", false); }},
    {"ForeignRootWithoutDeclaration", "<saves><flag>" + escaped(boolText(false)) + "</flag></saves>",
     [] { Save::SetEntryBool("flag", true); }},
    {"EntryOfAForeignFileHoldingAnEmptyText", kDeclaration + "<saves><blank></blank><gone /></saves>",
     [] { Save::SetEntry<std::string>("gone", ""); }},
};

class SaveWrittenTextTest : public SaveTest, public ::testing::WithParamInterface<TextCase> {};

TEST_P(SaveWrittenTextTest, IsWhatTheXmlLibraryWritesAndReadsBackTheSame) {
    const TextCase& c = GetParam();
    // The planted file must exist before the first use of the store, which SetUp has just reset.
    // Its folder is made here because the fixture creates only the data folder above it. The name
    // "31" appears twice because the file name is part of the key.
    if (!c.stored.empty()) {
        fs::create_directories(saveFolder());
        writeStoreFile(saveFolder() / "31", defaultKey("31"), c.stored);
    }
    c.edit();
    std::string text = SaveStore::MainDocumentText();
    // Parsing the text and saving it again must change nothing. This is checked here on the
    // document in memory, and below on the decrypted file.
    EXPECT_EQ(text, librarySerialised(text));

    ASSERT_TRUE(Save::SaveData());
    // Decrypting goes through onlyStore, so this also checks that saving over a planted file left
    // one store file and not two.
    std::string stored = storedText(saveFolder());
    EXPECT_EQ(stored, librarySerialised(stored));
    EXPECT_EQ(SaveStore::MainDocumentText(), stored);

    // Drops the document in memory, so the text that follows can only come from reading the file
    // back.
    SaveStore::ResetForTests();
    EXPECT_EQ(SaveStore::MainDocumentText(), stored);
}

INSTANTIATE_TEST_SUITE_P(Documents, SaveWrittenTextTest, ::testing::ValuesIn(kTextCases), ww::test::CaseName);

TEST_F(SaveTest, ManyEntriesWrittenAreAllReadByAFreshStoreAndAnyXmlReader) {
    const int n = 1000;
    for (int i = 0; i < n; ++i) {
        Save::SetEntryBool("flag" + std::to_string(i), i % 3 == 0);
        Save::SetEntry<int>("n" + std::to_string(i), i * 7);
        // Markup characters in each string make a missed escape break the parse below; entry 7
        // holds "<7&>".
        Save::SetEntry<std::string>("s" + std::to_string(i), "<" + std::to_string(i) + "&>");
    }
    // Rewrites half of the numbers, so n998 goes from 6986 to -998 while n999 keeps 6993. The
    // child count of 3000 below shows that these 500 writes added no elements.
    for (int i = 0; i < n; i += 2) Save::SetEntry<int>("n" + std::to_string(i), -i);
    ASSERT_TRUE(Save::SaveData());

    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string(storedText(saveFolder()).c_str()));
    // The root is the last child whether or not the parser kept the declaration, which comes
    // before it.
    pugi::xml_node root = doc.last_child();
    EXPECT_EQ(std::distance(root.children().begin(), root.children().end()), 3 * n);
    // 998 leaves remainder 2 when divided by 3 and 999 leaves 0, so the last two flags cover both
    // values.
    EXPECT_EQ(root.child("flag998").text().get(), boolText(false));
    EXPECT_EQ(root.child("flag999").text().get(), boolText(true));

    SaveStore::ResetForTests();
    for (int i = 0; i < n; ++i) {
        ASSERT_EQ(Save::GetEntryBool("flag" + std::to_string(i)), i % 3 == 0) << i;
        ASSERT_EQ(Save::GetEntry<int>("n" + std::to_string(i)), i % 2 == 0 ? -i : i * 7) << i;
        ASSERT_EQ(Save::GetEntry<std::string>("s" + std::to_string(i)), "<" + std::to_string(i) + "&>") << i;
    }
    EXPECT_FALSE(engine::log::contains("", engine::LogLevel::Error));
}

TEST_F(SaveTest, LookupsFollowTheDocumentThroughRewritesAndClears) {
    // A nested "flag" comes first depth first; rewriting its holder removes it, and the
    // top-level one must be found from then on.
    fs::create_directories(saveFolder());
    writeStoreFile(saveFolder() / "8", defaultKey("8"),
                   kDeclaration + "<saves><box><flag>" + escaped(boolText(true)) + "</flag></box><flag>" +
                       escaped(boolText(false)) + "</flag></saves>");
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(Save::GetEntryBool("flag")) << i;  // walked, then indexed
    // Setting "box" replaces its whole content with text, the nested flag included. The next
    // lookup must turn false, the value of the top-level flag; a stale reference to the removed
    // element would show up here.
    Save::SetEntry<std::string>("box", "emptied");
    EXPECT_FALSE(Save::GetEntryBool("flag"));
    Save::SetEntryBool("flag", true);
    EXPECT_TRUE(Save::GetEntryBool("flag"));
    EXPECT_EQ(Save::GetEntry<std::string>("box"), "emptied");

    // Entries added after the lookups began, then a clear, then the same names again.
    Save::SetEntry<int>("added", 5);
    EXPECT_EQ(Save::GetEntry<int>("added"), 5);
    Save::SaveClear();
    // After the clear both names read as absent, giving 0 and false. Setting them again must
    // create new elements and not reach for the old ones.
    EXPECT_EQ(Save::GetEntry<int>("added"), 0);
    EXPECT_FALSE(Save::GetEntryBool("flag"));
    Save::SetEntry<int>("added", 6);
    Save::SetEntryBool("flag", true);
    EXPECT_EQ(Save::GetEntry<int>("added"), 6);
    EXPECT_TRUE(Save::GetEntryBool("flag"));

    ASSERT_TRUE(Save::SaveData());
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string(storedText(saveFolder()).c_str()));
    pugi::xml_node root = doc.last_child();
    // Two children means that "box" went with the clear and that neither name set again was
    // duplicated.
    EXPECT_EQ(std::distance(root.children().begin(), root.children().end()), 2);
    EXPECT_EQ(root.child("added").text().get(), SaveStore::ValueText(6));
}

TEST_F(SaveTest, StoreNamedFifoIsKeptUnreadAndDoesNotHangTheLoad) {
    fs::create_directories(saveFolder());
    // The name is a valid store name, so the store takes the pipe for its file. Opening a pipe to
    // read normally blocks until a writer appears, and none does here, so a store that simply
    // opened it would hang the test.
    ASSERT_EQ(::mkfifo((saveFolder() / "42").c_str(), 0644), 0);
    EXPECT_FALSE(Save::GetEntryBool("flag"));
    EXPECT_TRUE(engine::log::contains("Cannot read save file", engine::LogLevel::Error));
    // Saving must fail and leave the pipe in place, not replace it with a regular file.
    EXPECT_FALSE(Save::SaveData());
    EXPECT_TRUE(fs::is_fifo(saveFolder() / "42"));
}

}  // namespace
}  // namespace savetest
