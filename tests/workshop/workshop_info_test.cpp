// Workshop type display settings name record types in content; record types are engine
// types that type references resolve to and that lead back to the record type.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/content.h"
#include "engine/gameobject.h"
#include "engine/log.h"
#include "workshop/workshop_data.h"
#include "workshop/workshop_info.h"

using namespace Moonfern::Wispwood::Workshop;

namespace workshopinfotest {

class InfoRecord : public Workshop_Data {
    WW_WORKSHOP_RECORD(InfoRecord)
};
WW_REGISTER_WORKSHOP_RECORD(InfoRecord, Workshop_Data, void, (Workshop_Data_Attribute{"Info Workshop", true}))

class InfoHolder : public engine::Component {
    WW_TYPE(InfoHolder)
public:
    void visit(engine::Visitor& v) override { WW_FIELD(v, workshops); }
    std::vector<WorkshopInfo> workshops;
};
WW_REGISTER(InfoHolder, "Tests.InfoHolder", engine::Component)

TEST(WorkshopInfo, ContentNamesRecordTypesThatResolveToTheirEngineType) {
    const engine::TypeInfo& record = InfoRecord::staticRecordType().Type();
    EXPECT_EQ(record.fullName, "Moonfern.Wispwood.Workshop.InfoRecord");
    EXPECT_TRUE(record.derivesFrom(Workshop_Data::staticRecordType().Type()));
    EXPECT_FALSE(record.create);  // records are not engine objects
    EXPECT_EQ(WorkshopRecords::FromType(&record), &InfoRecord::staticRecordType());
    EXPECT_EQ(WorkshopRecords::FromType(&engine::Transform::staticType()), nullptr);

    engine::log::setEcho(false);
    engine::log::clear();
    engine::GameObject go("Config");
    auto* h = go.addComponent<InfoHolder>();
    engine::content::readFields(
        *h,
        nlohmann::json{{"workshops",
                        {{{"type", "InfoRecord"}, {"backgroundColor", "#ff000080"}, {"transitionNumber", 2}},
                         {{"type", "Moonfern.Wispwood.Workshop.Workshop_Data"}}}}},
        "config.json", "/fields");
    EXPECT_TRUE(engine::log::lines().empty());
    ASSERT_EQ(h->workshops.size(), 2u);
    EXPECT_TRUE(h->workshops[0].type == record);
    EXPECT_TRUE(h->workshops[0].type == "InfoRecord");  // as the menu matches an item's type text
    EXPECT_EQ(h->workshops[0].transitionNumber, 2);
    EXPECT_FLOAT_EQ(h->workshops[0].backgroundColor.r, 1);
    EXPECT_FLOAT_EQ(h->workshops[1].backgroundColor.g, 1);  // white by default
    EXPECT_TRUE(h->workshops[1].type == Workshop_Data::staticRecordType().Type());

    // The type field offers the record types only.
    bool sawRecord = false;
    for (auto& [t, name] : WorkshopInfo::TypeAttribute().Candidates()) {
        EXPECT_TRUE(WorkshopRecords::FromType(t)) << t->fullName;
        sawRecord = sawRecord || t == &record;
    }
    EXPECT_TRUE(sawRecord);
}

}  // namespace workshopinfotest
