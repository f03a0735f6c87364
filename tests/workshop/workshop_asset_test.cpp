// The effective record of a workshop asset: its own record without a template, a fresh
// record with the overridden fields from the asset and the rest from the template, chains,
// template records of another type, and broken chains.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/asset.h"
#include "engine/content.h"
#include <nlohmann/json.hpp>
#include "engine/log.h"
#include "support/fresh_state.h"
#include "support/loop_fixture.h"
#include "workshop/workshop_asset.h"

namespace workshopassettest {

using namespace Moonfern::Wispwood::Workshop;

// A mini-game record with fields the base lacks.
class TestPiecesRecord : public Workshop_Data {
    WW_WORKSHOP_RECORD(TestPiecesRecord)
public:
    // The base fields are visited first, so the added ones come last in the field order. The
    // registry test below relies on this when it expects `pieces` at index 16.
    void visit(engine::Visitor& v) override {
        Workshop_Data::visit(v);
        WW_FIELD(v, pieces);
        WW_FIELD(v, words);
    }
    // The default differs from the 6 expected for the Typed asset, so a merge that left the field
    // alone would be noticed.
    int pieces = 2;
    std::vector<std::string> words;
};
// The void argument means that this record type names no game manager. The attribute stands in its
// own parentheses because the preprocessor would otherwise split it at the comma inside the
// braces.
WW_REGISTER_WORKSHOP_RECORD(TestPiecesRecord, Workshop_Data, void, (Workshop_Data_Attribute{"Pieces Test", true}))

class WorkshopAssetTest : public LoopFixture {
protected:
    std::string contentName() const override { return "workshop"; }
    void SetUp() override {
        LoopFixture::SetUp();
        // A fatal failure in the base set-up returns from that function but not from this one, so
        // it has to be checked before going on.
        if (HasFatalFailure()) return;
        ww::test::ResetServices();
        // The playable list and its ready flag are static and outlive a test. They are reset
        // together: a flag left set would make the emptied list look complete.
        Workshop_Asset::cachedPlayable.clear();
        Workshop_Asset::cachedPlayableReady = false;
        // Cleared last, so that messages from the set-up cannot satisfy or spoil the log checks of
        // a test.
        engine::log::clear();
    }
    void TearDown() override {
        LoopFixture::TearDown();
        ww::test::ResetServices();
    }
    static Workshop_Asset* Asset(const std::string& name) {
        return engine::resources::load<Workshop_Asset>("Workshop_Asset/" + name);
    }
    static bool Logged(const std::string& part) { return engine::log::contains(part, engine::LogLevel::Error); }
};

TEST_F(WorkshopAssetTest, WithoutATemplateTheAssetsOwnRecordIsShared) {
    Workshop_Asset* base = Asset("Base");
    ASSERT_TRUE(base);
    // Both sides are the same pointer, not equal copies, so a change made through the returned
    // record would change the asset.
    EXPECT_EQ(base->GetWorkshopData(), base->data);
    EXPECT_FLOAT_EQ(base->data->moveInSpeed, 0.9f);
    EXPECT_FLOAT_EQ(base->data->transition_logo_idle, 1) << "unset fields keep their defaults";
    EXPECT_EQ(base->data->RecordType().name, "Workshop_Data");
}

// Where each field of a merged record comes from.
TEST_F(WorkshopAssetTest, MergedRecordsTakeOnlyOverriddenPrefixedFieldsFromTheAsset) {
    struct Case {
        const char* asset;
        const char* why;
        float moveInSpeed, moveOutSpeed, win, logoIdle;
        const char* winInteraction;
    };
    // Child overrides the move-in speed with 0.1 and takes the other values from its template.
    // GrandChild also ends at 0.1, though its own record says 0.3, because that field is not
    // validly overridden there; its winning interaction is. An override needs a listed entry with
    // the "data." prefix and the flag set.
    const std::vector<Case> cases = {
        {"Child", "one template", 0.1f, 0.8f, 4, 1, "base-win"},
        // moveOutSpeed: its entry lacks "data."; transition_workshop_win: isOverride false;
        // transition_logo_idle: set but not listed.
        {"GrandChild", "a chain of two templates", 0.1f, 0.8f, 4, 1, "own-win"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.asset) + ": " + c.why);
        Workshop_Asset* a = Asset(c.asset);
        ASSERT_TRUE(a);
        std::shared_ptr<Workshop_Data> r = a->GetWorkshopData();
        ASSERT_TRUE(r);
        // Merging must not write into the asset's own record, since the asset and any others that
        // use it as a template read from it again.
        EXPECT_NE(r, a->data) << "a fresh record";
        EXPECT_EQ(&r->RecordType(), &a->data->RecordType());
        EXPECT_FLOAT_EQ(r->moveInSpeed, c.moveInSpeed);
        EXPECT_FLOAT_EQ(r->moveOutSpeed, c.moveOutSpeed);
        EXPECT_FLOAT_EQ(r->transition_workshop_win, c.win);
        EXPECT_FLOAT_EQ(r->transition_logo_idle, c.logoIdle);
        EXPECT_EQ(r->interactionTypeOnWin.value, c.winInteraction);
    }
    // After the merge the asset still holds its own 0.3. This shows that the 0.1 above came from
    // the template and was not written back.
    EXPECT_FLOAT_EQ(Asset("GrandChild")->data->moveInSpeed, 0.3f);
    EXPECT_FALSE(engine::log::contains("", engine::LogLevel::Error));
}

// The template's record has no `pieces` or `words`, so there is nothing to take from it and the
// asset's values stay. The result is built with the asset's type rather than the template's;
// otherwise the cast would give null and both fields would be lost.
TEST_F(WorkshopAssetTest, FieldsATemplateOfAnotherTypeLacksComeFromTheAsset) {
    Workshop_Asset* a = Asset("Typed");
    ASSERT_TRUE(a);
    ASSERT_EQ(a->data->RecordType().name, "TestPiecesRecord");
    auto r = std::dynamic_pointer_cast<TestPiecesRecord>(a->GetWorkshopData());
    ASSERT_TRUE(r) << "the merged record has the asset's own type";
    EXPECT_EQ(r->pieces, 6);
    EXPECT_EQ(r->words, (std::vector<std::string>{"b", "a"}));
    EXPECT_FLOAT_EQ(r->moveInSpeed, 0.9f) << "shared fields still come from the template";
}

TEST_F(WorkshopAssetTest, BrokenChainsLogTheAssetAndFallBackToItsOwnRecord) {
    Workshop_Asset* missing = Asset("Missing");
    ASSERT_TRUE(missing);
    EXPECT_TRUE(Logged("Workshop_Asset/Missing.json")) << "the loader names the file";
    // With its template unresolved the asset acts as one without a template and shares its own
    // record.
    EXPECT_EQ(missing->GetWorkshopData(), missing->data);

    // Child -> Base -> Child.
    Workshop_Asset* child = Asset("Child");
    Workshop_Asset* base = Asset("Base");
    // The loop is made in memory on the loaded objects. It closes because Child's template is the
    // same Base object that the load returned. The log is cleared afterwards, so the message found
    // below must come from this lookup.
    base->template_ = child;
    engine::log::clear();
    std::shared_ptr<Workshop_Data> r = child->GetWorkshopData();
    ASSERT_TRUE(r);
    EXPECT_TRUE(Logged("Workshop_Asset Workshop_Asset/Child: its template chain loops back to it"));
    EXPECT_FLOAT_EQ(r->moveInSpeed, 0.1f);
    EXPECT_FLOAT_EQ(r->moveOutSpeed, 0.8f) << "the loop is cut at the repeat; Base still served as template";

    // An asset that is its own template leaves nothing to merge once the repeat is cut, so its own
    // record comes back rather than a fresh one.
    base->template_ = base;
    engine::log::clear();
    EXPECT_EQ(base->GetWorkshopData(), base->data);
    EXPECT_TRUE(Logged("Workshop_Asset/Base: its template chain loops back to it"));
}

TEST_F(WorkshopAssetTest, UnknownRecordTypesAreLoggedAndReadAsTheBaseRecord) {
    auto a = std::make_unique<Workshop_Asset>();
    // The asset is built by hand instead of being loaded, so the path that the log message names
    // has to be set here.
    a->resourcePath = "Workshop_Asset/Made";
    engine::content::readFields(*a, nlohmann::json{{"dataType", "NoSuchRecord"}, {"data", {{"moveInSpeed", 0.7}}}}, "made.json", "/fields");
    EXPECT_TRUE(Logged("Workshop_Asset Workshop_Asset/Made: unknown record type 'NoSuchRecord'"));
    ASSERT_TRUE(a->data);
    // The data is still read into a base record after the type lookup fails, so shared fields such
    // as this one survive an unknown type name.
    EXPECT_FLOAT_EQ(a->data->moveInSpeed, 0.7f);
}

TEST_F(WorkshopAssetTest, TheRegistryDescribesRecordTypesFromTheirFieldDeclarations) {
    const WorkshopRecordType* t = WorkshopRecords::Find("TestPiecesRecord");
    ASSERT_TRUE(t);
    EXPECT_TRUE(t->derivesFrom(Workshop_Data::staticRecordType()));
    ASSERT_TRUE(t->attribute);
    EXPECT_EQ(t->attribute->displayType, "Pieces Test");
    EXPECT_TRUE(t->attribute->playable);
    const auto base = Workshop_Data::staticRecordType();
    EXPECT_EQ(base.attribute->displayType, "Data");
    EXPECT_FALSE(base.attribute->playable);
    EXPECT_EQ(Workshop_Data().GameManager(), nullptr);
    std::vector<std::string> f = t->Fields();
    // Sixteen fields come from the base, at indices 0 to 15, and two from the test record. A field
    // added to Workshop_Data shifts these numbers, which then need updating.
    ASSERT_EQ(f.size(), 18u);
    EXPECT_EQ(f.front(), "gameManagerObject");
    EXPECT_EQ(f[5], "interractionWinPlaylist");
    EXPECT_EQ(f[16], "pieces");
    EXPECT_EQ(f[17], "words");
}

// Base and Missing can be loaded, as the tests above show, but do not belong in this list. The
// comparison also fixes the order of the result.
TEST_F(WorkshopAssetTest, GetWorkshopsListsOnlyAssetsMarkedAsWorkshops) {
    std::vector<std::string> names;
    for (Workshop_Asset* a : Workshop_Asset::GetWorkshops()) names.push_back(a->resourcePath);
    EXPECT_EQ(names, (std::vector<std::string>{"Workshop_Asset/Child", "Workshop_Asset/GrandChild", "Workshop_Asset/Typed"}));
}

}  // namespace workshopassettest
