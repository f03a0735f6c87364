// Flag sets: bit arithmetic, names, and the flag fields read from and written to content.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/content.h"
#include "engine/gameobject.h"
#include "engine/log.h"
#include "toolkit/property/enum_flags.h"

using namespace engine;
using Moonfern::Tools::Property::EnumFlags;
using Moonfern::Tools::Property::EnumMask;
using nlohmann::json;

namespace {

// Positions and values differ on purpose: the bit must follow the position.
enum class Pet { Cat = 3, Dog = 1, Owl = 40 };

}  // namespace
// Cat takes bit 0, Dog bit 1 and Owl bit 2. Reordering the members would change the meaning of
// sets stored as numbers, while sets stored as names would still read correctly.
WW_ENUM(Pet, {"Cat", 3}, {"Dog", 1}, {"Owl", 40})

namespace {

// Carries a 64-bit set, a 32-bit mask and a plain number. Reading, writing and copying are all
// tested through its one visit method, so a field left out there would be missed by all three.
class FlagsHolder : public Component {
    WW_TYPE(FlagsHolder)
public:
    void visit(Visitor& v) override {
        WW_ENUM_FLAGS(v, pets, Pet);
        WW_ENUM_MASK(v, mask, Pet);
        // Visited after the flag fields, so a test can tell whether a bad flag name stops the rest
        // of the object from loading.
        WW_FIELD(v, after);
    }
    EnumFlags pets;
    EnumMask mask;
    int after = 0;
};
WW_REGISTER(FlagsHolder, "Tests.FlagsHolder", Component)

TEST(EnumFlags, SetClearToggleAndTheBitModulo64) {
    EnumFlags f;
    EXPECT_EQ(f.raw(), 0u);
    f.Set(0);
    f.Set(63);
    EXPECT_TRUE(f.IsSet(0));
    EXPECT_TRUE(f.IsSet(63));
    EXPECT_FALSE(f.IsSet(1));
    // Bit 63 and bit 0 together; a shift done in 32 bits could not give this value.
    EXPECT_EQ(f.raw(), 0x8000000000000001u);
    f.USet(0);
    EXPECT_FALSE(f.IsSet(0));
    f.USet(5);  // clearing a clear bit changes nothing
    EXPECT_EQ(f.raw(), 0x8000000000000000u);
    // Inverse works both ways here: bit 63 was set and goes off, bit 2 was clear and comes on,
    // which leaves 4.
    f.Inverse(63);
    f.Inverse(2);
    EXPECT_EQ(f.raw(), 0x4u);

    EnumFlags m;
    m.Set(70);  // 70 modulo 64
    EXPECT_TRUE(m.IsSet(6));
    EXPECT_EQ(m.raw(), 64u);
    m.Set(-1);  // wraps to the top bit, no undefined shift
    EXPECT_TRUE(m.IsSet(63));
}

TEST(EnumFlags, CombiningAndComparing) {
    // With 6 and 3, the shared bit is 2 and the union is 7. The third set exists so that equality
    // is checked between two separate objects.
    EnumFlags a(0b0110), b(0b0011), same(0b0110);
    EXPECT_EQ(a & b, 0b0010u);
    EXPECT_EQ(a | b, 0b0111u);
    EXPECT_EQ((a & EnumFlags(0b1000)), 0u);  // no category in common
    EXPECT_TRUE(a == same);
    EXPECT_FALSE(a != same);
    EXPECT_TRUE(a != b);
    // Comparison with a plain number has to work with the number on either side.
    EXPECT_TRUE(std::uint64_t(6) == a);
    EXPECT_TRUE(a == std::uint64_t(6));
    EXPECT_TRUE(std::uint64_t(7) != a);
}

TEST(EnumFlags, MembersPickTheirPositionNotTheirValue) {
    EnumFlags f;
    f.Set(Pet::Owl);  // value 40, position 2
    EXPECT_EQ(f.raw(), 4u);
    EXPECT_TRUE(f.IsSet(Pet::Owl));
    EXPECT_FALSE(f.IsSet(Pet::Dog));
    // Cat is position 0, so flipping it on adds 1 to Owl's 4 and gives 5.
    f.Inverse(Pet::Cat);
    EXPECT_EQ(f.raw(), 5u);
    f.USet(Pet::Owl);
    EXPECT_EQ(f.raw(), 1u);
    // A value outside the enum has no position. The -1 must be checked before it is passed on as a
    // bit number, since Set(-1) turns on the top bit.
    EXPECT_EQ(EnumFlags::PositionOf(static_cast<Pet>(99)), -1);
}

TEST(EnumFlags, ToStringNamesSetMembersInOrder) {
    EXPECT_EQ(EnumFlags().ToString<Pet>(), "( ... )");
    // Bits 0 and 2 are set, so Dog in the middle is skipped and the separator stands only between
    // names that are written.
    EXPECT_EQ(EnumFlags(0b101).ToString<Pet>(), "Cat, Owl");
    EXPECT_EQ(EnumFlags(0b010).ToString<Pet>(), "Dog");
    EXPECT_EQ(EnumFlags(0b1000).ToString<Pet>(), "( ... )");  // a bit without a member
}

TEST(EnumMask, ThirtyTwoBitsModulo32) {
    EnumMask m;
    m.Set(33);  // 33 modulo 32
    EXPECT_EQ(m.raw(), 2);
    m.Set(31);
    EXPECT_TRUE(m.IsSet(31));
    // The raw value is signed, so bit 31 makes it negative; the cast lets it be compared as a bit
    // pattern, bit 31 plus bit 1.
    EXPECT_EQ(unsigned(m.raw()), 0x80000002u);
    // Bit 1 is still set from position 33, so flipping it clears it, and clearing bit 31 then
    // empties the mask.
    m.Inverse(1);
    m.USet(31);
    EXPECT_EQ(m.raw(), 0);
    EXPECT_TRUE(EnumMask(3) == EnumMask(3));
    EXPECT_TRUE(3 == EnumMask(3));
    EXPECT_EQ(EnumMask(6) & EnumMask(3), 2);
    EXPECT_EQ(EnumMask(6) | EnumMask(3), 7);
    EXPECT_EQ(EnumMask(5).ToString<Pet>(), "Cat, Owl");
}

class FlagFields : public ::testing::Test {
protected:
    // The tests provoke errors and count them, so echoing is turned off and the log starts empty.
    // TearDown turns echoing back on for the tests that follow.
    void SetUp() override {
        log::setEcho(false);
        log::clear();
        go = std::make_unique<GameObject>("Holder");
        holder = go->addComponent<FlagsHolder>();
    }
    void TearDown() override { log::setEcho(true); }
    // Keeps only error lines, in the order logged, so messages of other levels do not upset the
    // counts and e[0] is the first bad entry.
    std::vector<std::string> errors() const {
        std::vector<std::string> out;
        for (auto& l : log::lines())
            if (l.level == LogLevel::Error) out.push_back(l.text);
        return out;
    }
    std::unique_ptr<GameObject> go;
    // Points into the object owned by go and is valid only as long as go lives.
    FlagsHolder* holder = nullptr;
};

TEST_F(FlagFields, ReadByNamesByNumberOrOneName) {
    struct Case {
        const char* what;
        json value;
        std::uint64_t bits;
    };
    const Case cases[] = {
        {"list of names", json::array({"Owl", "Cat"}), 0b101},
        {"empty list", json::array(), 0},
        {"number", 6, 6},
        {"top bit", std::uint64_t(1) << 63, std::uint64_t(1) << 63},
        {"one name", "Dog", 0b010},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        log::clear();
        // Starts with eight bits on, so each case proves that reading replaces the set and does
        // not add to it; the empty list must bring it down to 0.
        holder->pets = EnumFlags(0xff);
        content::readFields(*holder, json{{"pets", c.value}}, "pets.json", "/fields");
        EXPECT_EQ(holder->pets.raw(), c.bits);
        // The message after << is built only when the check fails, so front() is not called on an
        // empty list.
        EXPECT_TRUE(errors().empty()) << errors().front();
    }
}

TEST_F(FlagFields, BadNamesAreReportedWithFileAndPlaceAndLeftOut) {
    // Entry 1 is an unknown name and entry 2 is a number inside a list of names; both are errors.
    // Cat and Owl remain, 1 + 4 = 5.
    content::readFields(*holder, json{{"pets", json::array({"Cat", "Unicorn", 3, "Owl"})}, {"after", 9}}, "zoo.json",
                        "/objects/0/fields");
    EXPECT_EQ(holder->pets.raw(), 0b101u);  // the good names still count
    EXPECT_EQ(holder->after, 9);            // and the fields after it still load
    auto e = errors();
    ASSERT_EQ(e.size(), 2u);
    EXPECT_NE(e[0].find("zoo.json: /objects/0/fields/pets/1"), std::string::npos) << e[0];
    EXPECT_NE(e[0].find("Unicorn"), std::string::npos) << e[0];
    EXPECT_NE(e[1].find("zoo.json: /objects/0/fields/pets/2"), std::string::npos) << e[1];
}

TEST_F(FlagFields, WrongShapesLeaveTheFieldAsItWas) {
    // A negative number, a fraction, an object and a boolean are each refused as a whole, with a
    // single error that names the field.
    for (json bad : {json(-1), json(1.5), json::object(), json(true)}) {
        SCOPED_TRACE(bad.dump());
        log::clear();
        // A starting value other than 0 shows the difference between a field left alone and one
        // reset to empty.
        holder->pets = EnumFlags(3);
        content::readFields(*holder, json{{"pets", bad}}, "zoo.json", "/fields");
        EXPECT_EQ(holder->pets.raw(), 3u);
        auto e = errors();
        ASSERT_EQ(e.size(), 1u);
        EXPECT_NE(e[0].find("zoo.json: /fields/pets"), std::string::npos) << e[0];
    }
}

TEST_F(FlagFields, WrittenAsNamesUnlessABitHasNoName) {
    holder->pets = EnumFlags(0b101);
    holder->mask = EnumMask(2);
    json out = content::writeFields(*holder);
    EXPECT_EQ(out["pets"], json::array({"Cat", "Owl"}));
    EXPECT_EQ(out["mask"], json::array({"Dog"}));
    // Bits 0 and 3 make 9. Writing just "Cat" would lose bit 3 on the next read.
    holder->pets = EnumFlags(0b1001);  // bit 3 has no member: the number keeps it
    out = content::writeFields(*holder);
    EXPECT_EQ(out["pets"], json(9));

    // What is written reads back the same.
    auto other = std::make_unique<GameObject>("Other");
    auto* copy = other->addComponent<FlagsHolder>();
    // This round trip covers both forms at once: pets is now a number, while mask is still a list
    // of names.
    content::readFields(*copy, out, "round.json", "/fields");
    EXPECT_EQ(copy->pets, holder->pets);
    EXPECT_EQ(copy->mask, holder->mask);
}

TEST_F(FlagFields, CopiedWithTheComponent) {
    // The shift binds before the bitwise or, so bits 63, 2 and 0 are set, and a copy that narrowed
    // the value would lose the top one.
    holder->pets = EnumFlags(std::uint64_t(1) << 63 | 5);
    holder->mask = EnumMask(4);
    holder->after = 2;
    auto other = std::make_unique<GameObject>("Other");
    auto* copy = other->addComponent<FlagsHolder>();
    engine::copyFields(*copy, *holder);
    EXPECT_EQ(copy->pets, holder->pets);
    EXPECT_EQ(copy->mask, holder->mask);
    EXPECT_EQ(copy->after, 2);
}

}  // namespace
