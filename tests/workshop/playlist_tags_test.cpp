// Category sets over the playlist categories, as content writes them.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/content.h"
#include "engine/gameobject.h"
#include "engine/log.h"
#include "toolkit/property/enum_flags.h"
#include "workshop/playlist_tags.h"

using namespace engine;
using Moonfern::Tools::Property::EnumFlags;
using Moonfern::Wispwood::Workshop::PlaylistTags;
using nlohmann::json;

namespace {

// Carries a single flag set, so that the content reader and writer have a real field to work on.
class TaggedProbe : public Component {
    WW_TYPE(TaggedProbe)
public:
    // Content knows the field by the name tags, the key used in the JSON below.
    void visit(Visitor& v) override { WW_ENUM_FLAGS(v, tags, PlaylistTags); }
    EnumFlags tags;
};
WW_REGISTER(TaggedProbe, "Tests.TaggedProbe", Component)

TEST(PlaylistTags, BitsAreThePositionsAndStoryIsBitSix) {
    EnumFlags f;
    EXPECT_EQ(f.ToString<PlaylistTags>(), "( ... )");
    f.Set(PlaylistTags::Tulio);
    f.Set(PlaylistTags::Story);  // value 20, bit 6
    // Bit 0 for Tulio and bit 6 for Story; the enum value 20 does not set bit 20.
    EXPECT_EQ(f.raw(), 0b1000001u);
    EXPECT_EQ(f.ToString<PlaylistTags>(), "Tulio, Story");
    // Bits 1 to 5, so the names at both ends are absent.
    EXPECT_EQ(EnumFlags(0b0111110).ToString<PlaylistTags>(), "Renard, Cochon, Ecureuil, Lapin, Loup");
}

TEST(PlaylistTags, ContentNamesTheCategories) {
    log::setEcho(false);
    log::clear();
    GameObject go("Item");
    auto* p = go.addComponent<TaggedProbe>();
    content::readFields(*p, json{{"tags", {"Story", "Loup"}}}, "playlist.json", "/fields");
    EXPECT_EQ(p->tags.raw(), 0b1100000u);
    // Names are written in bit order, Loup at 5 before Story at 6, not in the order they were
    // read.
    EXPECT_EQ(content::writeFields(*p)["tags"], json::array({"Loup", "Story"}));
    // A plain number is taken as the raw bits: 65 = 64 + 1.
    content::readFields(*p, json{{"tags", 65}}, "playlist.json", "/fields");
    EXPECT_TRUE(p->tags.IsSet(PlaylistTags::Tulio) && p->tags.IsSet(PlaylistTags::Story));
    EXPECT_FALSE(log::contains("playlist.json", LogLevel::Error));
    log::setEcho(true);
}

}  // namespace
