// Orders in layer that follow position, and the layer-name table.
#include <gtest/gtest.h>

#include <stdexcept>
#include <nlohmann/json.hpp>

#include "engine/engine.h"
#include "engine/gameobject.h"
#include "engine/log.h"
#include "engine/render/line_renderer.h"
#include "engine/render/particles.h"
#include "engine/render/sorting.h"
#include "engine/render/sprite_renderer.h"
#include "engine/content.h"
#include "engine/scene.h"
#include "engine/settings.h"
#include "engine/time.h"
#include "engine/world.h"
#include "support/fresh_state.h"
#include "toolkit/sorting/layer_sorting.h"

using namespace engine;
using Moonfern::Tools::LayerMaskEnum;
using Moonfern::Tools::LayerMaskShared;
using Moonfern::Tools::LayerSorting;
using Moonfern::Tools::SortingLayerEnum;

namespace {

TEST(LayerSortingOffset, RoundsHalvesToEvenInEachDirection) {
    using D = LayerSorting::Direction;
    struct Case {
        D direction;
        Vec3 position;
        int offset;
    } cases[] = {
        {D::LeftToRight, {1.234f, 0, 0}, 123}, {D::LeftToRight, {0.125f, 0, 0}, 12}, {D::LeftToRight, {0.375f, 0, 0}, 38},
        {D::RightToLeft, {0.375f, 0, 0}, -38}, {D::UpToDown, {0, -2.5f, 0}, -250}, {D::DownToUp, {0, 1.0f, 0}, -100},
        {D::FrontToBack, {0, 0, 0.5f}, -50},   {D::BackToFront, {0, 0, 0.5f}, 50},
    };
    for (auto& c : cases) EXPECT_EQ(LayerSorting::Offset(c.direction, c.position), c.offset) << int(c.direction);
}

class LayerSortingTest : public ::testing::Test {
protected:
    void SetUp() override {
        log::setEcho(false);
        world::reset();
        Time::reset();
        ww::test::FreshSingletons();
        settings::set("sortingLayers", nlohmann::json::array({"Default", "Background", "Drag"}));
        scenes::createScene("T");
    }
    void TearDown() override { world::reset(); }
    SpriteRenderer* sprite(GameObject* parent, const char* name, int order) {
        auto* r = GameObject::create(name, parent)->addComponent<SpriteRenderer>();
        r->sortingOrder = order;
        return r;
    }
};

TEST_F(LayerSortingTest, SpritesFollowTheObjectAndTheNewLayer) {
    auto* root = GameObject::create("Piece");
    root->setActive(false);
    root->transform()->localPosition = {-2, 0, 0};
    auto* a = sprite(root, "A", 5);
    auto* b = sprite(root, "B", 0);
    auto* skipped = sprite(root, "Skip", 3);
    auto* ls = root->addComponent<LayerSorting>();
    ls->sortingLayer.id = render::sortingLayerId("Background");
    ls->ignore.push_back(skipped);
    root->setActive(true);
    EXPECT_EQ(a->sortingOrder, -195);
    EXPECT_EQ(b->sortingOrder, -200);
    EXPECT_EQ(a->sortingLayerName, "Background");
    EXPECT_EQ(skipped->sortingOrder, 3);
    root->transform()->localPosition = {1, 0, 0};
    app::step();
    EXPECT_EQ(a->sortingOrder, 105);
    // A new layer applies at the next update even without moving.
    ls->SetNewSortingLayer(render::sortingLayerId("Drag"));
    EXPECT_EQ(a->sortingLayerName, "Background");
    app::step();
    EXPECT_EQ(a->sortingLayerName, "Drag");
    EXPECT_EQ(a->sortingOrder, 105);
}

// Particle systems and line renderers draw by layer and order too: they must move with the sprites.
TEST_F(LayerSortingTest, ParticlesAndLinesAreSortedWithTheSprites) {
    auto* root = GameObject::create("Smoke");
    root->setActive(false);
    root->transform()->localPosition = {-2, 0, 0};
    auto* a = sprite(root, "A", 5);
    auto* ps = GameObject::create("Puff", root)->addComponent<ParticleSystem>();
    ps->sortingOrder = 2;
    auto* line = GameObject::create("Trail", a->gameObject())->addComponent<LineRenderer>();
    line->sortingOrder = 7;
    auto* skippedLine = GameObject::create("Skip", root)->addComponent<LineRenderer>();
    skippedLine->sortingOrder = 3;
    auto* ls = root->addComponent<LayerSorting>();
    ls->sortingLayer.id = render::sortingLayerId("Background");
    ls->ignore.push_back(skippedLine);
    root->setActive(true);
    EXPECT_EQ(a->sortingOrder, -195);
    EXPECT_EQ(ps->sortingOrder, -198);
    EXPECT_EQ(line->sortingOrder, -193);
    EXPECT_EQ(ps->sortingLayerName, "Background");
    EXPECT_EQ(line->sortingLayerName, "Background");
    EXPECT_EQ(skippedLine->sortingOrder, 3);
    EXPECT_EQ(skippedLine->sortingLayerName, "Default");
    root->transform()->localPosition = {1, 0, 0};
    ls->SetNewSortingLayer(render::sortingLayerId("Drag"));
    app::step();
    EXPECT_EQ(ps->sortingOrder, 102);
    EXPECT_EQ(line->sortingOrder, 107);
    EXPECT_EQ(ps->sortingLayerName, "Drag");
    EXPECT_EQ(line->sortingLayerName, "Drag");
}

TEST_F(LayerSortingTest, SelfDestructAppliesOnceAndLeavesTheOrders) {
    auto* root = GameObject::create("Once");
    root->setActive(false);
    root->transform()->localPosition = {0.5f, 0, 0};
    auto* a = sprite(root, "A", 1);
    auto* ls = root->addComponent<LayerSorting>();
    ls->selfDestructAfterInit = true;
    Ref<LayerSorting> ref(ls);
    root->setActive(true);
    app::step();
    EXPECT_FALSE(ref);
    root->transform()->localPosition = {3, 0, 0};
    app::step();
    EXPECT_EQ(a->sortingOrder, 51);
}

TEST_F(LayerSortingTest, DisabledSortingStopsFollowing) {
    auto* root = GameObject::create("P");
    auto* a = sprite(root, "A", 0);
    auto* ls = root->addComponent<LayerSorting>();
    ls->setEnabled(false);
    root->transform()->localPosition = {2, 0, 0};
    app::step();
    EXPECT_EQ(a->sortingOrder, 0);
}

class LayerHolder : public Component {
    WW_TYPE(LayerHolder)
public:
    void visit(Visitor& v) override { WW_FIELD(v, layer); }
    SortingLayerEnum layer;
};
WW_REGISTER(LayerHolder, "Tests.LayerHolder", Component)

// Content gives a layer by name or by its hashed id; a name that is no layer is an error
// naming the file and the field, and the layer stays as it was.
TEST_F(LayerSortingTest, ALayerFieldTakesANameOrAnId) {
    struct Case {
        const char* fields;
        const char* layer;
        int index;
        bool error;
    } cases[] = {
        {R"({"layer": {"name": "Drag"}})", "Drag", 2, false},
        {R"({"layer": {"name": "Background"}})", "Background", 1, false},
        {R"({"layer": {"index": 2, "id": ID}})", "Drag", 2, false},
        {R"({"layer": {"name": "Nowhere"}})", "Default", 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fields);
        log::clear();
        std::string text = c.fields;
        if (auto at = text.find("ID"); at != std::string::npos) text.replace(at, 2, std::to_string(render::sortingLayerId("Drag")));
        auto* h = GameObject::create("Holder")->addComponent<LayerHolder>();
        content::readFields(*h, nlohmann::json::parse(text), "card.json", "/fields");
        EXPECT_EQ(render::sortingLayerName(h->layer.id), c.layer);
        EXPECT_EQ(h->layer.index, c.index);
        EXPECT_EQ(log::contains("card.json: /fields/layer/name", LogLevel::Error), c.error);
    }
}

TEST(LayerMaskSharedTable, NamesLayersAndMasks) {
    LayerMaskShared::SetMask(std::vector<std::string>{"Default", "Pieces", "Targets"});
    EXPECT_EQ(LayerMaskShared::NameToLayer("Targets"), 2);
    EXPECT_THROW(LayerMaskShared::NameToLayer("Nope"), std::runtime_error);
    EXPECT_EQ(LayerMaskShared::LayerToName(1), "Pieces");
    EXPECT_EQ(LayerMaskShared::LayerToName(-1), "");
    EXPECT_EQ(LayerMaskShared::LayerToName(7), "");
    log::setEcho(false);
    log::clear();
    EXPECT_EQ(LayerMaskShared::LayerToName(40), "");
    EXPECT_TRUE(log::contains("Layer index out of bounds", LogLevel::Error));
    EXPECT_EQ(LayerMaskShared::GetMask({"Pieces", "Targets"}), 6);
    LayerMaskShared::SetMask(std::nullopt);
    EXPECT_EQ(LayerMaskShared::NameToLayer("Default"), 0);
    EXPECT_EQ((LayerMaskEnum{0, 33}.BitMask()), 2);
}

}  // namespace
