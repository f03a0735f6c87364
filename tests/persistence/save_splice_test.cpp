// The store's two short ways: a write that patches the last written text instead of
// serialising again, and a read that scans a flat file without building a tree. Each must give
// exactly what the full writer and the XML library give, and hand anything unusual to them.
#include <functional>
#include <sstream>

#include "persistence/save.h"
#include "persistence/save_fixture.h"
#include "support/case_name.h"

namespace savetest {
namespace {

using persistence::SaveStore;

// The store's opening line, with its newline. The planted documents below start with it, and
// libraryView rebuilds the same three attributes in the same order, so such a text compares equal
// from its first character.
const std::string kDeclaration = "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"yes\"?>\n";

// Gives the inner text of a string value before the outer document escapes it. Planted entries
// need escaped() around it, or its angle brackets would become nested elements.
std::string stringText(const std::string& v) { return SaveStore::ValueText(v); }

// What the store should hold for a planted text, worked out with the XML library alone: the
// tree it reads, with the declaration the store writes, saved as the store saves.
std::string libraryView(const std::string& text) {
    pugi::xml_document doc;
    // parse_declaration keeps the declaration as a node. Comments are not in parse_default, so
    // they vanish here, and the store is held to dropping them as well.
    if (!doc.load_buffer(text.data(), text.size(), pugi::parse_default | pugi::parse_declaration,
                         pugi::encoding_utf8))
        return "unparsable";
    pugi::xml_node decl = doc.first_child();
    // A text without a declaration has its root element first; one is put before it so that both
    // kinds of input end in the same shape.
    if (decl.type() != pugi::node_declaration) decl = doc.prepend_child(pugi::node_declaration);
    while (decl.first_attribute()) decl.remove_attribute(decl.first_attribute());
    // Attributes are cleared and added again rather than updated, because order matters in a text
    // comparison: a declaration with encoding before version and no standalone still comes out as
    // version, encoding, standalone.
    decl.append_attribute("version") = "1.0";
    decl.append_attribute("encoding") = "utf-8";
    decl.append_attribute("standalone") = "yes";
    std::ostringstream out;
    // The tree already holds a declaration node, so the library adds none of its own.
    doc.save(out, "  ", pugi::format_default, pugi::encoding_utf8);
    return out.str();
}

// An entry's string value as the XML library reads the planted text; nullopt when absent.
std::optional<std::string> libraryValue(const std::string& text, const std::string& name) {
    pugi::xml_document doc;
    if (!doc.load_buffer(text.data(), text.size(), pugi::parse_default | pugi::parse_declaration,
                         pugi::encoding_utf8))
        return std::nullopt;
    // The root is the last child because the declaration comes first and comments after the root
    // were dropped while parsing. Lookup and value decoding use the store's own helpers, so what
    // is compared is how the outer document is read.
    pugi::xml_node e = SaveStore::GetNodeWithName(doc.last_child(), name);
    if (!e) return std::nullopt;
    // An entry that exists but whose inner text cannot be decoded counts as an empty string, not
    // as absent.
    return SaveStore::ParseValueText<std::string>(e.text().get()).value_or("");
}

// ---------- writes: patched text against a fresh full serialisation ----------

struct EditCase {
    const char* name;
    // Each step is followed by a write; after each, the file must hold what the full writer
    // gives for the document then.
    std::vector<std::function<void()>> steps;
    // GoogleTest finds this by argument lookup and prints the name in a failure instead of the raw
    // bytes of the struct.
    friend void PrintTo(const EditCase& c, std::ostream* os) { *os << c.name; }
};

// Changes the store in memory; the file follows when the test calls SaveData after the step.
void set(const std::string& name, const std::string& v) { SaveStore::SetEntry<std::string>(name, v); }

// The steps of a case run in order on one store, so each builds on what the earlier ones wrote. An
// empty step still causes a write: the twelve steps of WriteNumberGainsADigit take the number past
// 9, which moves everything behind it by one character.
const EditCase kEdits[] = {
    {"LongerAndShorterValues",
     {[] {
          set("a", "one");
          set("b", "two");
          set("c", "three");
      },
      [] { set("b", "a good deal longer than it was"); }, [] { set("b", ""); }, [] { set("a", "x"); },
      [] { set("c", "3"); }}},
    {"ValuesThatNeedEscaping",
     {[] {
          set("a", "plain");
          set("b", "plain");
      },
      [] { set("a", "<tag attr=\"q\">&amp; 'x' ]]></tag>"); }, [] { set("b", "a > b && c < d"); },
      [] { set("a", "line\nfeed"); }}},
    {"ControlCharactersGoThroughTheLibraryAndBack",
     {[] { set("a", "plain"); }, [] { set("a", "tab\there"); }, [] { set("a", "bell\x07"); },
      [] { set("a", "plain again"); }, [] { set("a", "plain at last"); }}},
    {"EntriesAddedAndRemoved",
     {[] { set("a", "1"); }, [] { set("b", "2"); },
      [] {
          set("a", "11");
          set("c", "3");
      },
      [] { SaveStore::SaveClear(); }, [] { set("d", "4"); }, [] { set("d", "44"); }}},
    {"OneEntrySetManyTimesBetweenWrites",
     {[] { set("a", "1"); },
      [] {
          // Two hundred changes of one entry make one change for the next write, which has to
          // carry the last value, 199.
          for (int i = 0; i < 200; ++i) set("a", std::to_string(i));
      },
      [] { set("a", "last"); }}},
    {"MoreChangesThanAreTracked",
     {[] {
          for (int i = 0; i < 150; ++i) set("e" + std::to_string(i), "v");
      },
      [] {
          // Changes the even entries, 75 of the 150, in one go. The next step then sets e7, an odd
          // one that still holds its first value.
          for (int i = 0; i < 150; i += 2) set("e" + std::to_string(i), "changed " + std::to_string(i));
      },
      [] { set("e7", "seven"); }}},
    {"WriteNumberGainsADigit",
     {[] { set("a", "1"); }, [] {}, [] {}, [] {}, [] {}, [] {}, [] {}, [] {}, [] {}, [] {}, [] { set("a", "2"); },
      [] {}}},
    {"ChangesAfterARestart",
     {[] {
          set("a", "1");
          set("b", "2");
      },
      [] { SaveStore::ResetForTests(); },
      [] {
          // The change is the first call after the restart, so it meets a store that has not been
          // read yet.
          SaveStore::ResetForTests();
          set("b", "changed after the read");
      },
      [] {
          // As in the step before, but the name is new: there is no stored element to replace, so
          // one has to be added.
          SaveStore::ResetForTests();
          set("z", "new after the read");
      },
      [] {
          SaveStore::ResetForTests();
          // A lookup before the change, which has to return what was written two restarts earlier.
          EXPECT_EQ(SaveStore::GetEntry<std::string>("b"), "changed after the read");
          set("a", "<&>");
      }}},
    {"ChangesAfterARestartReadBeforeTheWrite",
     {[] {
          set("a", "1");
          set("b", "2");
          set("c", "3");
      },
      [] {
          // Three changes wait before anything is looked up, two of them for the same entry.
          SaveStore::ResetForTests();
          set("b", "first");
          set("b", "second, longer");
          set("a", "");
          // Lookups must prefer the waiting change to the stored value, and the later of two
          // changes to the earlier. The entry c was not touched, so its value still comes from the
          // file.
          EXPECT_EQ(SaveStore::GetEntry<std::string>("b"), "second, longer");
          EXPECT_EQ(SaveStore::GetEntry<std::string>("a"), "");
          EXPECT_EQ(SaveStore::GetEntry<std::string>("c"), "3");
      },
      [] {
          SaveStore::ResetForTests();
          set("c", "<&>");
          set("d", "new, so the tree is built with the change in it");
          // The value needs escaping in the file but must come back as it was set.
          EXPECT_EQ(SaveStore::GetEntry<std::string>("c"), "<&>");
      },
      [] {
          SaveStore::ResetForTests();
          set("a", "bell\x07");
      }}},
    {"ManyChangesAfterARestart",
     {[] {
          for (int i = 0; i < 100; ++i) set("e" + std::to_string(i), "v");
      },
      [] {
          SaveStore::ResetForTests();
          // Each of the hundred stored entries is changed before the first lookup; the one checked
          // is the last set.
          for (int i = 0; i < 100; ++i) set("e" + std::to_string(i), "w" + std::to_string(i));
          EXPECT_EQ(SaveStore::GetEntry<std::string>("e99"), "w99");
      }}},
    {"EmptyStoreRestartedAndFilled",
     {[] {}, [] { SaveStore::ResetForTests(); }, [] {
          // The stored root has no entries and is therefore a single self-closing tag. The first
          // entry has to turn it into an opening and a closing tag.
          SaveStore::ResetForTests();
          set("a", "1");
      }}},
};

class SaveSpliceTest : public SaveTest, public ::testing::WithParamInterface<EditCase> {};

TEST_P(SaveSpliceTest, EveryWriteIsWhatTheFullWriterGives) {
    const EditCase& c = GetParam();
    int n = 0;
    for (const auto& step : c.steps) {
        SCOPED_TRACE("step " + std::to_string(++n));
        step();
        // Written even when the step changed nothing, as the write number still moves on.
        ASSERT_TRUE(SaveStore::SaveData());
        const std::string stored = storedText(saveFolder());
        // the tree serialised in full, not through the kept text
        EXPECT_EQ(stored, SaveStore::MainDocumentText());
        // Parsing and saving the file's text must leave it as it is. This catches a patch with
        // wrong escaping or layout, and one that no longer parses, since that gives "unparsable".
        EXPECT_EQ(stored, libraryView(stored));
    }
    // and a fresh store reads it back the same, through the short reader
    const std::string stored = storedText(saveFolder());
    // Memory is dropped so that the text below has to come from the file. It must match in full,
    // write number included: reading does not count as a write.
    SaveStore::ResetForTests();
    EXPECT_EQ(SaveStore::MainDocumentText(), stored);
    EXPECT_FALSE(engine::log::contains("", engine::LogLevel::Error));
}

INSTANTIATE_TEST_SUITE_P(Edits, SaveSpliceTest, ::testing::ValuesIn(kEdits), ww::test::CaseName);

// ---------- reads: the short reader against the XML library ----------

struct ReadCase {
    const char* name;
    std::string stored;
    // Must not be empty, and the first must be a name the store accepts, because the test changes
    // that entry before its second write. This is why the case with a colon in a name lists only
    // b.
    std::vector<std::string> entries;  // names read back through the store
    bool unreadable = false;           // the library refuses it: moved aside as before
    friend void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }
};

// Puts an entry on its own line with the two-space indentation libraryView uses. The text goes in
// as given, so the caller escapes it, or leaves it raw on purpose.
std::string entry(const std::string& name, const std::string& outerText) {
    return "\n  <" + name + ">" + outerText + "</" + name + ">";
}
// The write number is passed as text so that a case can plant one that is no plain number, such as
// +4. The entries should start with a line break, as those from entry do.
std::string flatDoc(const std::string& entries, const std::string& seq = "4") {
    return kDeclaration + "<saves seq=\"" + seq + "\">" + entries + "\n</saves>\n";
}
// Built before main, like the table below. Objects in one source file are initialised in the order
// they are defined, so kDeclaration, this and kReads must stay in that order.
const std::string kA = escaped(stringText("alpha <&> \"q\""));

// A readable case needs no expected values: the library's view of the same text supplies them. The
// NUL in the last case is added as a separate character, since a plain literal would end there
// when converted to a string.
const ReadCase kReads[] = {
    {"AsTheFlatWriterWritesIt", flatDoc(entry("a", kA) + "\n  <b />" + entry("c", escaped(stringText("c")))),
     {"a", "b", "c", "missing"}},
    {"EmptyRoot", kDeclaration + "<saves seq=\"7\" />\n", {"a"}},
    {"NonAsciiNames", flatDoc(entry("Märchen", kA) + entry("名前", escaped(stringText("n")))), {"Märchen", "名前"}},
    {"DuplicateNamesFirstWins", flatDoc(entry("a", kA) + entry("a", escaped(stringText("second")))), {"a"}},
    {"UnknownEntity", flatDoc(entry("a", "&lt;string&gt;x&foo;y&lt;/string&gt;")), {"a"}},
    {"EntityWithoutSemicolon", flatDoc(entry("a", "&lt;string&gt;x&lt y&lt;/string&gt;")), {"a"}},
    {"NumericAndQuoteReferences", flatDoc(entry("a", "&lt;string&gt;&#x41;&quot;&apos;&lt;/string&gt;")), {"a"}},
    {"RawGreaterThan", flatDoc(entry("a", "&lt;string>x&lt;/string>")), {"a"}},
    {"ValueTextWithAQuoteReferenceAfterItsStart",
     flatDoc(entry("a", "&lt;?xml version=\"1.0\" encoding=\"utf-16\"?&gt;\n&lt;string&gt;a&quot;b&lt;/string&gt;")),
     {"a"}},
    {"ValueTextWithARawGreaterThanAfterItsStart",
     flatDoc(entry("a", "&lt;?xml version=\"1.0\" encoding=\"utf-16\"?&gt;\n&lt;string>ab&lt;/string&gt;")), {"a"}},
    {"ValueTextCutShortAfterItsStart", flatDoc(entry("a", "&lt;?xml version=\"1.0\" encoding=\"utf-16\"?&gt;\n&lt;")),
     {"a"}},
    {"Cdata", flatDoc(entry("a", "<![CDATA[<string>x</string>]]>")), {"a"}},
    {"CommentBetweenEntries", flatDoc(entry("a", kA) + "<!-- note -->" + entry("b", kA)), {"a", "b"}},
    {"CommentAfterTheRoot", flatDoc(entry("a", kA)) + "<!-- after -->\n", {"a"}},
    {"RootAttributesInAnotherOrder",
     kDeclaration + "<saves owner=\"me\" seq=\"4\">" + entry("a", kA) + "\n</saves>\n", {"a"}},
    {"SeqBeforeAnotherAttribute", kDeclaration + "<saves seq=\"4\" owner=\"me\">" + entry("a", kA) + "\n</saves>\n",
     {"a"}},
    {"DeclarationAttributesInAnotherOrder",
     "<?xml encoding=\"utf-8\" version=\"1.0\"?>\n<saves seq=\"4\">" + entry("a", kA) + "\n</saves>\n", {"a"}},
    {"SeqTooLargeForItsNumber", flatDoc(entry("a", kA), "99999999999999999999999"), {"a"}},
    {"SeqWithASign", flatDoc(entry("a", kA), "+4"), {"a"}},
    {"EntryAttributes", kDeclaration + "<saves seq=\"4\">\n  <a k=\"v\">" + kA + "</a>\n</saves>\n", {"a"}},
    {"EntryWithoutSpaceBeforeItsSlash", kDeclaration + "<saves seq=\"4\">\n  <a/>" + entry("b", kA) + "\n</saves>\n",
     {"a", "b"}},
    {"EmptyTextBetweenTags", flatDoc(entry("a", "") + entry("b", kA)), {"a", "b"}},
    {"SpacesOnlyText", flatDoc(entry("a", "  \n ") + entry("b", kA)), {"a", "b"}},
    {"TextWithLeadingSpaces", flatDoc(entry("a", "  " + kA)), {"a"}},
    {"CarriageReturns", flatDoc(entry("a", "&lt;string&gt;x\r\ny&lt;/string&gt;")), {"a"}},
    {"TabInText", flatDoc(entry("a", "&lt;string&gt;x\ty&lt;/string&gt;")), {"a"}},
    {"NestedEntries", kDeclaration + "<saves seq=\"4\">\n  <g>" + entry("a", kA) + "</g>\n</saves>\n", {"a", "g"}},
    {"OtherIndentation", kDeclaration + "<saves seq=\"4\">\n\t<a>" + kA + "</a>\n</saves>\n", {"a"}},
    {"NamespaceColonInAName", flatDoc(entry("p:a", kA) + entry("b", kA)), {"b"}},
    {"OtherRootName", kDeclaration + "<store seq=\"4\">" + entry("a", kA) + "\n</store>\n", {"a"}},
    {"MismatchedCloseTag", kDeclaration + "<saves seq=\"4\">\n  <a>" + kA + "</b>\n</saves>\n", {"a"}, true},
    {"UnclosedRoot", kDeclaration + "<saves seq=\"4\">" + entry("a", kA), {"a"}, true},
    {"NulInsideText", flatDoc(entry("a", std::string("&lt;string&gt;x") + '\0' + "y&lt;/string&gt;")), {"a"}, true},
};

class SaveFlatReadTest : public SaveTest, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(SaveFlatReadTest, ReadsAsTheXmlLibraryDoesAndWritesTheSameBack) {
    const ReadCase& c = GetParam();
    fs::create_directories(saveFolder());
    // The key depends on the file's name, so both must use the same one.
    writeStoreFile(saveFolder() / "31", defaultKey("31"), c.stored);
    if (c.unreadable) {
        // as before: set aside and a new empty store
        for (const std::string& name : c.entries) EXPECT_EQ(SaveStore::GetEntry<std::string>(name), "") << name;
        // The lookups above come first because the first of them loads the store and so moves the
        // file.
        EXPECT_TRUE(fs::exists(data_ / "save-unreadable"));
        EXPECT_TRUE(engine::log::contains("is unreadable", engine::LogLevel::Warning));
        return;
    }
    // The store gives an empty string for a missing name, so an absent entry is turned into one on
    // the library's side too.
    for (const std::string& name : c.entries)
        EXPECT_EQ(SaveStore::GetEntry<std::string>(name), libraryValue(c.stored, name).value_or("")) << name;
    // The write number is still the planted one at this point, so this has to come before the
    // first write.
    EXPECT_EQ(SaveStore::MainDocumentText(), libraryView(c.stored));

    // A write straight after the read, and one after a change, as the full writer would.
    for (int round = 0; round < 2; ++round) {
        // Where the name is not in the planted text, as with the empty root, this adds an entry
        // instead of changing one.
        if (round == 1) SaveStore::SetEntry<std::string>(c.entries.front(), "changed");
        ASSERT_TRUE(SaveStore::SaveData());
        const std::string stored = storedText(saveFolder());
        EXPECT_EQ(stored, SaveStore::MainDocumentText());
        EXPECT_EQ(stored, libraryView(stored));
    }
    SaveStore::ResetForTests();
    EXPECT_EQ(SaveStore::GetEntry<std::string>(c.entries.front()), "changed");
}

INSTANTIATE_TEST_SUITE_P(Files, SaveFlatReadTest, ::testing::ValuesIn(kReads), ww::test::CaseName);

// The second and later lookups of a store still only read go through an index: they must find
// what the first one (a walk) finds, the first of a name included.
TEST_F(SaveTest, LookupsOfAStoreOnlyReadFindTheFirstEntryOfEachName) {
    fs::create_directories(saveFolder());
    std::string entries;
    for (int i = 0; i < 50; ++i) entries += entry("e" + std::to_string(i), escaped(stringText(std::to_string(i))));
    // Stands after the fifty others. An index that let later entries overwrite earlier ones would
    // return this text for e3 instead of 3.
    entries += entry("e3", escaped(stringText("later duplicate")));
    writeStoreFile(saveFolder() / "31", defaultKey("31"), flatDoc(entries));
    // Only the very first lookup, for e49, is the walk; the 99 that follow use the index.
    for (int pass = 0; pass < 2; ++pass)
        for (int i = 49; i >= 0; --i)
            ASSERT_EQ(SaveStore::GetEntry<std::string>("e" + std::to_string(i)), std::to_string(i)) << i;
    EXPECT_EQ(SaveStore::GetEntry<std::string>("e50"), "");
    // a write with nothing changed keeps every entry as it was read
    ASSERT_TRUE(SaveStore::SaveData());
    // The file was planted with the default number 4, so one write makes it 5. The second e3 must
    // still be there, although no lookup returns it.
    EXPECT_EQ(storedText(saveFolder()), libraryView(flatDoc(entries, "5")));
}

}  // namespace
}  // namespace savetest
