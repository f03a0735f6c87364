// MD5 hash text of known strings (the reference suite) and of bytes that are not text.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "engine/md5.h"
#include "support/case_name.h"

namespace {

// Hashes each text in two ways, straight to hex and through the digest followed by toHex, and
// expects the same hex from both.
struct Md5Case {
    const char* name;
    std::string text;
    const char* hex;
};

// Makes gtest name the case in its output instead of dumping the bytes of the struct.
void PrintTo(const Md5Case& c, std::ostream* os) { *os << c.name; }

class Md5Test : public ::testing::TestWithParam<Md5Case> {};

TEST_P(Md5Test, HexTextOfKnownStrings) {
    const Md5Case& c = GetParam();
    EXPECT_EQ(engine::md5Hex(c.text), c.hex);
    auto d = engine::md5Digest(c.text.data(), c.text.size());
    ASSERT_TRUE(d);
    EXPECT_EQ(engine::toHex(*d), c.hex);
}

// Eighty digits do not fit in one 64-byte MD5 block, so that row runs the block step more than
// once. The zero byte is built with a count because a plain literal would end at it and give an
// empty string.
const Md5Case kCases[] = {
    {"empty", "", "d41d8cd98f00b204e9800998ecf8427e"},
    {"a", "a", "0cc175b9c0f1b6a831c399e269772661"},
    {"abc", "abc", "900150983cd24fb0d6963f7d28e17f72"},
    {"message_digest", "message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
    {"alphabet", "abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
    {"eighty_digits", "12345678901234567890123456789012345678901234567890123456789012345678901234567890",
     "57edf4a22be3c955ac49da2e2107b67a"},
    {"one_zero_byte", std::string(1, '\0'), "93b885adfe0da089cdf634904fd59f71"},
    {"utf8", "\xc3\xa9t\xc3\xa9", "deaf6a1e9612a4d8c221e68ee23d58d2"},
};
INSTANTIATE_TEST_SUITE_P(Known, Md5Test, ::testing::ValuesIn(kCases), ww::test::CaseName);

}  // namespace
