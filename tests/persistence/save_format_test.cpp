// The store file format, checked against an own decryption of the file, and the value text.
#include <climits>
#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

#include "persistence/save.h"
#include "persistence/save_fixture.h"
#include "support/case_name.h"

namespace savetest {
namespace {

using Moonfern::Wispwood::Workshop::Save;
using persistence::SaveStore;

struct DomainCase {
    const char* name;
    const char* domain;  // nullptr: the default
    // The expected halves are written out by hand, so the test does not repeat the splitting rule
    // it checks.
    std::string first;
    std::string second;
    friend void PrintTo(const DomainCase& c, std::ostream* os) { *os << c.name; }
};

class SaveFormatTest : public SaveTest, public ::testing::WithParamInterface<DomainCase> {};

TEST_P(SaveFormatTest, FileDecryptsWithKeyFromSplitDomainText) {
    const DomainCase& c = GetParam();
    // Set before the entry is made and saved, so the file is written under this domain. TearDown
    // puts the setting back to null.
    if (c.domain) engine::settings::set("saveDomainText", c.domain);
    Save::SetEntryBool("flag", true);
    ASSERT_TRUE(Save::SaveData());

    // The file name must be found before decrypting because it goes into the key. storedText can't
    // be used here, as it assumes the default domain.
    std::string name = onlyStore(saveFolder());
    ASSERT_TRUE(looksLikeStore(name)) << name;

    Bytes raw = readAll(saveFolder() / name);
    ASSERT_FALSE(raw.empty());
    EXPECT_EQ(raw.size() % 16, 0u);

    // The key is the MD5 of first half, file name and second half in that order, so the place of
    // the split matters: for "abcdef" and a file "5" the hashed text is "abc5def".
    std::string xml = decryptFile(saveFolder() / name, md5Key(c.first, name, c.second));
    // Finding the text at position 0 with rfind is a starts-with check.
    EXPECT_EQ(xml.rfind("<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"yes\"?>", 0), 0u) << xml;
    // A value is a small XML document of its own, stored as escaped text and not as child
    // elements.
    EXPECT_NE(xml.find("<flag>&lt;?xml version=\"1.0\" encoding=\"utf-16\"?&gt;\n&lt;boolean&gt;true&lt;/"
                       "boolean&gt;</flag>"),
              std::string::npos)
        << xml;
    // Padding is zeros only, and no more than one block short of the content.
    EXPECT_LT(raw.size() - xml.size(), 16u);

    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string(xml.c_str()));
    pugi::xml_node root = doc.last_child();
    EXPECT_STREQ(root.name(), "saves");
    EXPECT_EQ(root.child("flag").text().get(), boolText(true));
}

// An odd length rounds down, so 23 characters split after 11. "Ääbcd" has 5 characters in 7 bytes:
// halving bytes would cut inside the second letter. The tree counts as one character, giving 11 in
// all and a split after 5, where UTF-16 units would give 12 and a split after 6.
INSTANTIATE_TEST_SUITE_P(Domains, SaveFormatTest,
                         ::testing::Values(DomainCase{"Default", nullptr, kDefaultFirst, kDefaultSecond},
                                           // halves count characters, not bytes
                                           DomainCase{"TwoByteChars", "Ääbcd", "Ää", "bcd"},
                                           DomainCase{"FourByteChar", "Zauberwald🌲", "Zaube", "rwald🌲"},
                                           DomainCase{"EvenLength", "abcdef", "abc", "def"}),
                         ww::test::CaseName);

TEST_F(SaveTest, PlaintextOfWholeBlocksGetsNoExtraBlock) {
    // Growing a string entry one character at a time walks the plaintext length through
    // every remainder, so one of the sixteen is an exact multiple of 16.
    bool sawExact = false;
    // Each round rewrites the same entry with a value one byte longer, so sixteen rounds meet each
    // remainder once.
    for (int k = 1; k <= 16; ++k) {
        SCOPED_TRACE(k);
        std::string value(std::size_t(k), 'a');
        Save::SetEntry<std::string>("pad", value);
        ASSERT_TRUE(Save::SaveData());
        std::string name = onlyStore(saveFolder());
        std::size_t fileSize = readAll(saveFolder() / name).size();
        std::size_t plainSize = decryptFile(saveFolder() / name, defaultKey(name)).size();
        // Rounds up to whole blocks: 33 gives 48 / 16 * 16 = 48, while 32 gives 47 / 16 * 16 = 32
        // and no extra block. decryptFile has removed the zeros, so plainSize is the content
        // alone.
        EXPECT_EQ(fileSize, (plainSize + 15) / 16 * 16);
        if (plainSize % 16 == 0) {
            sawExact = true;
            EXPECT_EQ(fileSize, plainSize);
            // Reads the one file that has no padding at all, to show that loading doesn't depend
            // on a trailing zero.
            SaveStore::ResetForTests();
            EXPECT_EQ(Save::GetEntry<std::string>("pad"), value);
        }
    }
    // Fails if no round met the exact case, which would otherwise leave the main check silently
    // unused.
    EXPECT_TRUE(sawExact);
}

TEST_F(SaveTest, EncryptDataPadsWithZerosToWholeBlocks) {
    const Bytes key = defaultKey("12345");
    const struct {
        std::size_t in, out;
    } sizes[] = {{0, 0}, {1, 16}, {15, 16}, {16, 16}, {17, 32}, {31, 32}, {32, 32}};
    for (auto [in, out] : sizes) {
        SCOPED_TRACE(in);
        Bytes plain(in);
        // Gives 1, 8, 15 and so on up to 218 for the longest input. No byte is zero, so content
        // can't be mistaken for padding.
        for (std::size_t i = 0; i < in; ++i) plain[i] = std::uint8_t(i * 7 + 1);
        Bytes enc = Save::EncryptData(plain, key);
        ASSERT_EQ(enc.size(), out);
        Bytes padded = plain;
        padded.resize(out, 0);
        // The expected bytes come from the fixture's own OpenSSL call, which uses the key as the
        // initial vector too.
        EXPECT_EQ(enc, aes(padded, key, true));
        // Decrypting gives back the padding zeros as well; removing them is not its job.
        EXPECT_EQ(Save::DecryptData(enc, key), padded);
    }
}

TEST_F(SaveTest, CipherRefusesBadKeyAndPartialBlocks) {
    // Each call breaks a single rule. Five bytes are fine to encrypt, since they get padded, so
    // only the 15-byte key can be refused here; the third call has a good key but 17 bytes of
    // input.
    EXPECT_TRUE(Save::EncryptData(Bytes(5, 1), Bytes(15, 0)).empty());
    EXPECT_TRUE(Save::DecryptData(Bytes(16, 1), Bytes(17, 0)).empty());
    EXPECT_TRUE(Save::DecryptData(Bytes(17, 1), defaultKey("1")).empty());
    EXPECT_TRUE(engine::log::contains("16 bytes", engine::LogLevel::Error));
    EXPECT_TRUE(engine::log::contains("whole number of blocks", engine::LogLevel::Error));
}

// Names utf-16 although the value text is held in a UTF-8 string, so the name says nothing about
// the bytes that follow it.
const std::string kDecl = "<?xml version=\"1.0\" encoding=\"utf-16\"?>\n";

TEST(SaveValueText, WritesSerialiserForm) {
    // Floats are written in short form, 0.1f as 0.1 and not as its widened double value, and
    // negative zero keeps its sign. A carriage return becomes a character reference because a
    // parser would otherwise turn it into a line feed.
    const std::pair<std::string, std::string> cases[] = {
        {SaveStore::ValueText(true), "<boolean>true</boolean>"},
        {SaveStore::ValueText(false), "<boolean>false</boolean>"},
        {SaveStore::ValueText(0), "<int>0</int>"},
        {SaveStore::ValueText(INT_MIN), "<int>-2147483648</int>"},
        {SaveStore::ValueText(INT_MAX), "<int>2147483647</int>"},
        {SaveStore::ValueText(0.1f), "<float>0.1</float>"},
        {SaveStore::ValueText(1e20f), "<float>1E+20</float>"},
        {SaveStore::ValueText(-0.0f), "<float>-0</float>"},
        {SaveStore::ValueText(std::numeric_limits<float>::infinity()), "<float>INF</float>"},
        {SaveStore::ValueText(-std::numeric_limits<float>::infinity()), "<float>-INF</float>"},
        {SaveStore::ValueText(std::numeric_limits<float>::quiet_NaN()), "<float>NaN</float>"},
        {SaveStore::ValueText(0.1), "<double>0.1</double>"},
        {SaveStore::ValueText(1e300), "<double>1E+300</double>"},
        {SaveStore::ValueText(-2.5), "<double>-2.5</double>"},
        {SaveStore::ValueText(-std::numeric_limits<double>::infinity()), "<double>-INF</double>"},
        {SaveStore::ValueText(std::string()), "<string />"},
        {SaveStore::ValueText(std::string("a<b&c>d")), "<string>a&lt;b&amp;c&gt;d</string>"},
        {SaveStore::ValueText(std::string("one\r\ntwo")), "<string>one&#xD;\ntwo</string>"},
    };
    for (const auto& [got, body] : cases) EXPECT_EQ(got, kDecl + body);
}

TEST(SaveValueText, ReadsOtherWritersForms) {
    EXPECT_EQ(SaveStore::ParseValueText<bool>(
                  "<?xml version=\"1.0\" encoding=\"utf-16\"?>\r\n<boolean>true</boolean>"),
              true);
    // Comparing with false also tells a value of false from a refused text, which would hold no
    // value.
    EXPECT_EQ(SaveStore::ParseValueText<bool>("<boolean>0</boolean>"), false);
    EXPECT_EQ(SaveStore::ParseValueText<int>(
                  kDecl + "<int xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">42</int>"),
              42);
    // Spaces around a number and a leading plus are accepted, whereas the string below must keep
    // each of its spaces.
    EXPECT_EQ(SaveStore::ParseValueText<int>("<int> +7 </int>"), 7);
    EXPECT_EQ(SaveStore::ParseValueText<float>("<float>+1.5E3</float>"), 1500.0f);
    EXPECT_EQ(SaveStore::ParseValueText<double>("<double>\n 2.5e-1 </double>"), 0.25);
    EXPECT_EQ(SaveStore::ParseValueText<double>("<double>-INF</double>"), -std::numeric_limits<double>::infinity());
    EXPECT_EQ(SaveStore::ParseValueText<std::string>("<string/>"), "");
    EXPECT_EQ(SaveStore::ParseValueText<std::string>("<string>  two  spaces </string>"), "  two  spaces ");
    EXPECT_EQ(SaveStore::ParseValueText<std::string>("<string><![CDATA[a<b]]></string>"), "a<b");
}

TEST(SaveValueText, RejectsTextThatIsNotAValueOfTheType) {
    // Covers empty and unclosed text, trailing characters, a doubled sign, a number beyond 32
    // bits, a nested element, and well-formed values of other types.
    const char* notInt[] = {"",
                            "plain words",
                            "<int>12x</int>",
                            "<int>99999999999</int>",
                            "<int></int>",
                            "<int>+-3</int>",
                            "<int><b>5</b></int>",
                            "<int>5",
                            "<double>5</double>",
                            "<boolean>true</boolean>"};
    // The check asks whether any value came back, not whether it is zero.
    for (const char* t : notInt) EXPECT_FALSE(SaveStore::ParseValueText<int>(t)) << t;
    const char* notBool[] = {"<boolean>yes</boolean>", "<boolean>True</boolean>", "<int>1</int>"};
    for (const char* t : notBool) EXPECT_FALSE(SaveStore::ParseValueText<bool>(t)) << t;
    // C's strtof accepts the first three and reads 1.5 from the last, so parsing can't rest on
    // that function alone. 1e99 is beyond the float range and must be refused, not turned into
    // infinity.
    const char* notFloat[] = {"<float>inf</float>", "<float>nan</float>", "<float>0x1p3</float>",
                              "<float>1e99</float>", "<float></float>", "<float>1.5f</float>"};
    for (const char* t : notFloat) EXPECT_FALSE(SaveStore::ParseValueText<float>(t)) << t;
    EXPECT_FALSE(SaveStore::ParseValueText<std::string>("<int>1</int>"));
}

TEST_F(SaveTest, EveryValueTypeSurvivesARestart) {
    // The smallest subnormals are easily lost by a parser that treats reported underflow as
    // failure.
    const float fTiny = std::numeric_limits<float>::denorm_min();
    const double dTiny = std::numeric_limits<double>::denorm_min();
    const std::string texts[] = {"", "   ", "Märchen 🌲", "a<b>&\"c'", "  padded  ", "one\r\ntwo\rthree\n", "\ttab"};
    const int ints[] = {0, -1, INT_MIN, INT_MAX};
    const float floats[] = {0.1f, -0.0f, fTiny, 3.4028235e38f, std::numeric_limits<float>::infinity()};
    const double doubles[] = {0.1, -1e-300, dTiny, 1.7976931348623157e308, -std::numeric_limits<double>::infinity()};

    Save::SetEntryBool("yes", true);
    Save::SetEntryBool("no", false);
    for (std::size_t i = 0; i < std::size(texts); ++i) Save::SetEntry("s" + std::to_string(i), texts[i]);
    for (std::size_t i = 0; i < std::size(ints); ++i) Save::SetEntry("i" + std::to_string(i), ints[i]);
    for (std::size_t i = 0; i < std::size(floats); ++i) Save::SetEntry("f" + std::to_string(i), floats[i]);
    for (std::size_t i = 0; i < std::size(doubles); ++i) Save::SetEntry("d" + std::to_string(i), doubles[i]);
    // NaN is kept out of the tables because it compares unequal to itself, so the equality checks
    // below would fail on it.
    Save::SetEntry("fnan", std::numeric_limits<float>::quiet_NaN());
    Save::SetEntry("dnan", std::numeric_limits<double>::quiet_NaN());
    ASSERT_TRUE(Save::SaveData());
    SaveStore::ResetForTests();

    EXPECT_TRUE(Save::GetEntryBool("yes"));
    EXPECT_FALSE(Save::GetEntryBool("no"));
    for (std::size_t i = 0; i < std::size(texts); ++i)
        EXPECT_EQ(Save::GetEntry<std::string>("s" + std::to_string(i)), texts[i]) << i;
    for (std::size_t i = 0; i < std::size(ints); ++i) EXPECT_EQ(Save::GetEntry<int>("i" + std::to_string(i)), ints[i]);
    for (std::size_t i = 0; i < std::size(floats); ++i) {
        float got = Save::GetEntry<float>("f" + std::to_string(i));
        EXPECT_EQ(got, floats[i]) << i;
        // Needed for -0.0f, which compares equal to 0.0f, so the check above would miss a lost
        // sign.
        EXPECT_EQ(std::signbit(got), std::signbit(floats[i])) << i;
    }
    for (std::size_t i = 0; i < std::size(doubles); ++i)
        EXPECT_EQ(Save::GetEntry<double>("d" + std::to_string(i)), doubles[i]) << i;
    EXPECT_TRUE(std::isnan(Save::GetEntry<float>("fnan")));
    EXPECT_TRUE(std::isnan(Save::GetEntry<double>("dnan")));
    EXPECT_FALSE(engine::log::contains("", engine::LogLevel::Error));
}

TEST_F(SaveTest, UnreadableValueLogsErrorAndGivesDefault) {
    fs::create_directories(saveFolder());
    // The outer document is sound and only single values are bad, so one bad entry must not spoil
    // the others: "good" still reads as 9.
    writeStoreFile(saveFolder() / "77", defaultKey("77"),
                   plainDocument({{"words", "not a value"},
                                  {"broken", kDecl + "<int>12"},
                                  {"typed", kDecl + "<boolean>true</boolean>"},
                                  {"good", kDecl + "<int>9</int>"}}));
    EXPECT_EQ(Save::GetEntry<int>("words"), 0);
    EXPECT_EQ(Save::GetEntry<int>("broken"), 0);
    EXPECT_EQ(Save::GetEntry<int>("typed"), 0);  // written as a flag, read as a number
    EXPECT_EQ(Save::GetEntry<int>("good"), 9);
    // The log must name each entry that failed, in quotes, so a damaged value can be found.
    for (const char* name : {"'words'", "'broken'", "'typed'"})
        EXPECT_TRUE(engine::log::contains(name, engine::LogLevel::Error)) << name;
    EXPECT_FALSE(engine::log::contains("'good'"));
}

TEST_F(SaveTest, LookupIsDepthFirstAndSetNeverDuplicates) {
    // A document from elsewhere with a nested entry of the same name as a top-level one.
    fs::create_directories(saveFolder());
    std::string nested = "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"yes\"?>\n<saves><group><flag>" +
                         escaped(boolText(true)) + "</flag></group><flag>" + escaped(boolText(false)) +
                         "</flag></saves>";
    writeStoreFile(saveFolder() / "5", defaultKey("5"), nested);
    // The nested flag is true and the top-level one false, so the result tells which of them was
    // found.
    EXPECT_TRUE(Save::GetEntryBool("flag"));

    // Changes the same element that the lookup finds, the nested one. It was true in the planted
    // file and must be false below.
    Save::SetEntryBool("flag", false);
    Save::SetEntryBool("saves", true);  // an entry named like the root is an entry, not the root
    Save::SetEntryBool("other", true);
    ASSERT_TRUE(Save::SaveData());

    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string(storedText(saveFolder()).c_str()));
    pugi::xml_node root = doc.last_child();
    EXPECT_STREQ(root.name(), "saves");
    EXPECT_EQ(root.child("group").child("flag").text().get(), boolText(false));
    EXPECT_EQ(root.child("flag").text().get(), boolText(false));
    EXPECT_EQ(root.child("saves").text().get(), boolText(true));
    EXPECT_EQ(root.child("other").text().get(), boolText(true));
    // Counts flags at any depth: the two that were planted, and no third one added by the set.
    EXPECT_EQ(doc.select_nodes("//flag").size(), 2u);
}

TEST(SaveNames, StoreNamesAreCanonicalSigned32BitDecimals) {
    for (const char* good : {"0", "7", "-1", "2147483647", "-2147483648", "1000"})
        EXPECT_TRUE(SaveStore::IsStoreName(good)) << good;
    // One number has just one valid name, so "-0", "007" and "+5" are refused. The range ends are
    // tight: 2147483647 is accepted above and 2147483648 is not.
    for (const char* bad : {"", "-", "-0", "007", "+5", " 5", "5 ", "2147483648", "-2147483649", "99999999999",
                            "123abc", "temp", "x.txt", "12.5", "1e3"})
        EXPECT_FALSE(SaveStore::IsStoreName(bad)) << bad;
}

TEST(SaveNames, EntryNamesAreXmlElementNames) {
    // "xm" and "myxml" mark the edge of the reserved prefix: only names that begin with "xml", in
    // any mix of case, are refused.
    for (const char* good : {"flag", "_x", "a-b.c1", "Märchen", "level_3", "X", "xm", "myxml", "名前"})
        EXPECT_TRUE(SaveStore::IsValidEntryName(good)) << good;
    // A colon is legal in XML names but marks a namespace prefix. The multiplication sign sits
    // among accented letters in Unicode but is not a name character. The last two are malformed
    // UTF-8: 0xFF never occurs in it, and 0xC3 lacks its second byte.
    for (const char* bad : {"", "1abc", "-x", ".x", "a b", "a<b", "a&b", "a:b", "tab\t", "xml", "xmlThing",
                            "XMLdata", "Xml1", "×", "a\xff", "caf\xc3"})
        EXPECT_FALSE(SaveStore::IsValidEntryName(bad)) << bad;
}

}  // namespace
}  // namespace savetest
