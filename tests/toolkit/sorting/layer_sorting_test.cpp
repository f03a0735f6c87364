// Orders in layer that follow position, and the layer-name table.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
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
    // Eighths scale to exact halves and whole numbers, of both signs: the same as nearbyint.
    for (int k = -800; k <= 800; ++k) {
        const float x = float(k) / 8.0f;
        EXPECT_EQ(LayerSorting::Offset(D::LeftToRight, {x, 0, 0}), int(std::nearbyint(x * 100.0f))) << x;
        EXPECT_EQ(LayerSorting::Offset(D::DownToUp, {0, x, 0}), -int(std::nearbyint(x * 100.0f))) << x;
    }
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

// The sorting asks for a frame only when it has catching up to do: after its object or a
// parent moved, or a new layer was set; a still one lets the window sleep.
TEST_F(LayerSortingTest, OnlyAMoveOrANewLayerAsksForAFrame) {
    auto* parent = GameObject::create("Shelf");
    auto* root = GameObject::create("Piece", parent);
    root->setActive(false);
    auto* a = sprite(root, "A", 0);
    auto* ls = root->addComponent<LayerSorting>();
    root->setActive(true);
    for (int i = 0; i < 4; ++i) app::step();
    EXPECT_TRUE(app::nextFrameNeeded().onEventOnly()) << "still";

    struct Case {
        const char* name;
        std::function<void()> change;
        int order;
        const char* layer;
        bool asks = true;
    } cases[] = {
        {"moved", [&] { root->transform()->localPosition = {1, 0, 0}; }, 100, "Default"},
        {"parent moved", [&] { parent->transform()->localPosition = {2, 0, 0}; }, 300, "Default"},
        {"new layer", [&] { ls->SetNewSortingLayer(render::sortingLayerId("Drag")); }, 300, "Drag"},
        {"moved to where it is", [&] { root->transform()->localPosition = {1, 0, 0}; }, 300, "Drag", false},
        {"moved again", [&] { root->transform()->localPosition = {0, 0, 0}; }, 200, "Drag"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.change();
        EXPECT_EQ(app::nextFrameNeeded().isNow(), c.asks);
        app::step();
        EXPECT_EQ(a->sortingOrder, c.order);
        EXPECT_EQ(a->sortingLayerName, c.layer);
        EXPECT_TRUE(app::nextFrameNeeded().onEventOnly()) << "caught up";
    }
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

// Many sorted objects, some under a moving parent; after a change to one of them, every
// renderer has the order a fresh computation gives (own order plus the object's offset)
// and the object's layer, moved or not. Equal positions give equal offsets.
TEST_F(LayerSortingTest, AfterOneOfManyMovesEveryOrderIsWhatAFullComputationGives) {
    struct Scene {
        GameObject* holder = nullptr;
        std::vector<GameObject*> pieces;
        std::vector<LayerSorting*> sortings;
        std::vector<std::vector<SpriteRenderer*>> renderers;
    };
    auto build = [&] {
        Scene sc;
        sc.holder = GameObject::create("Holder");
        for (int i = 0; i < 12; ++i) {
            GameObject* parent = i % 3 == 0 ? sc.holder : nullptr;
            auto* go = parent ? GameObject::create("Piece", parent) : GameObject::create("Piece");
            go->setActive(false);
            go->transform()->localPosition = {float(i % 4) * 0.5f, float(i), 0};  // x repeats: equal keys
            sc.renderers.push_back({sprite(go, "A", 0), sprite(go, "B", 2), sprite(go, "C", -1)});
            auto* ls = go->addComponent<LayerSorting>();
            ls->direction = i % 2 ? LayerSorting::Direction::LeftToRight : LayerSorting::Direction::DownToUp;
            go->setActive(true);
            sc.pieces.push_back(go);
            sc.sortings.push_back(ls);
        }
        app::step();
        return sc;
    };
    const int own[] = {0, 2, -1};
    auto check = [&](Scene& sc) {
        for (std::size_t i = 0; i < sc.pieces.size(); ++i) {
            int offset = LayerSorting::Offset(sc.sortings[i]->direction, sc.pieces[i]->transform()->position());
            std::string layer = render::sortingLayerName(sc.sortings[i]->sortingLayer.id);
            for (std::size_t r = 0; r < 3; ++r) {
                EXPECT_EQ(sc.renderers[i][r]->sortingOrder, own[r] + offset) << "piece " << i << " renderer " << r;
                EXPECT_EQ(sc.renderers[i][r]->sortingLayerName, layer) << "piece " << i << " renderer " << r;
            }
        }
    };
    struct Case {
        const char* name;
        std::function<void(Scene&)> change;
    } cases[] = {
        {"nothing moves", [](Scene&) {}},
        {"one piece moves", [](Scene& sc) { sc.pieces[5]->transform()->localPosition = {3.25f, -2, 0}; }},
        {"one moves onto another's place", [](Scene& sc) {
             sc.pieces[7]->transform()->localPosition = sc.pieces[2]->transform()->localPosition.get();
         }},
        {"the parent of some moves", [](Scene& sc) { sc.holder->transform()->localPosition = {-1.5f, 4, 0}; }},
        {"the parent turns", [](Scene& sc) { sc.holder->transform()->setLocalEulerAngles({0, 0, 90}); }},
        {"a piece moves under the parent", [](Scene& sc) {
             sc.holder->transform()->localPosition = {2, 2, 0};
             sc.pieces[4]->setParent(sc.holder, true);
             sc.holder->transform()->localPosition = {-2, 0, 0};
         }},
        {"moved and moved back in one frame", [](Scene& sc) {
             sc.pieces[1]->transform()->localPosition = {9, 9, 0};
             sc.pieces[1]->transform()->localPosition = {0.5f, 1, 0};
         }},
        {"a new layer without moving", [](Scene& sc) { sc.sortings[8]->SetNewSortingLayer(render::sortingLayerId("Drag")); }},
        {"a renderer's layer changed elsewhere while its piece moves", [](Scene& sc) {
             sc.renderers[10][1]->sortingLayerName = "Background";
             sc.pieces[10]->transform()->localPosition = {-4, 0, 0};
         }},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        world::reset();
        scenes::createScene("T");
        Scene sc = build();
        check(sc);
        c.change(sc);
        app::step();
        check(sc);
        app::step();  // and nothing drifts at the next frame
        check(sc);
    }
}

// A layer name changed by other code into one of the same length is still set back at the
// next move, wherever the names differ; a renderer destroyed meanwhile is left alone.
TEST_F(LayerSortingTest, ANameOfTheSameLengthChangedElsewhereIsSetBack) {
    settings::set("sortingLayers", nlohmann::json::array({"Default", "Background", "Drag", "UI", "ForegroundEffects"}));
    struct Case {
        const char* layer;
        const char* changedTo;
    };
    const Case cases[] = {
        {"Default", "Xefault"},  {"Default", "Defxult"},  {"Default", "Defaulx"},          // 4..7 letters
        {"Background", "Xackground"}, {"Background", "Backgrounx"}, {"Background", "Backxround"},  // 8..16
        {"UI", "Ux"},            {"Drag", "Drax"},        {"Drag", "xrag"},
        {"ForegroundEffects", "ForegroundEffectx"}, {"ForegroundEffects", "XoregroundEffects"},  // longer
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.layer) + " -> " + c.changedTo);
        world::reset();
        scenes::createScene("T");
        auto* root = GameObject::create("Piece");
        root->setActive(false);
        auto* a = sprite(root, "A", 1);
        auto* gone = sprite(root, "Gone", 2);
        auto* b = sprite(root, "B", 3);
        auto* ls = root->addComponent<LayerSorting>();
        ls->sortingLayer.id = render::sortingLayerId(c.layer);
        root->setActive(true);
        ASSERT_EQ(a->sortingLayerName, c.layer);
        a->sortingLayerName = c.changedTo;
        destroyImmediate(gone->gameObject());
        root->transform()->localPosition = {1, 0, 0};
        app::step();
        EXPECT_EQ(a->sortingLayerName, c.layer);
        EXPECT_EQ(a->sortingOrder, 101);
        EXPECT_EQ(b->sortingOrder, 103);
    }
}

// While no sprite renderer's name is written anywhere the sorting does not read them; every
// way of writing one is seen at the next move, in a row of changes on one scene, each set
// back by a single frame. Lines keep their own name check.
TEST_F(LayerSortingTest, EveryWayOfChangingANameIsSetBackAtTheNextMove) {
    auto* root = GameObject::create("Piece");
    root->setActive(false);
    auto* a = sprite(root, "A", 1);
    auto* b = sprite(root, "B", 2);
    auto* line = GameObject::create("Line", root)->addComponent<LineRenderer>();
    auto* ls = root->addComponent<LayerSorting>();
    ls->sortingLayer.id = render::sortingLayerId("Background");
    root->setActive(true);
    // A second sorting over its own sprite, which writes names of its own.
    auto* other = GameObject::create("Other");
    other->setActive(false);
    auto* c = sprite(other, "C", 0);
    auto* otherSorting = other->addComponent<LayerSorting>();
    other->setActive(true);
    app::step();
    ASSERT_EQ(a->sortingLayerName, "Background");
    ASSERT_EQ(c->sortingLayerName, "Default");

    struct Case {
        const char* name;
        std::function<void()> change;
        std::function<std::string()> changed;  // the name to set back
    } cases[] = {
        {"assigned", [&] { a->sortingLayerName = "Drag"; }, [&] { return std::string(a->sortingLayerName); }},
        {"assigned on the second renderer", [&] { b->sortingLayerName = "Default"; }, [&] { return std::string(b->sortingLayerName); }},
        {"read from content", [&] { content::readFields(*b, {{"sortingLayerName", "Drag"}}, "test.json", "/fields"); },
         [&] { return std::string(b->sortingLayerName); }},
        {"assigned from another renderer's name", [&] { a->sortingLayerName = c->sortingLayerName; },
         [&] { return std::string(a->sortingLayerName); }},
        {"assigned, then the other sorting writes its own", [&] {
             a->sortingLayerName = "Drag";
             otherSorting->SetNewSortingLayer(render::sortingLayerId("Drag"));
             app::step();  // the other sorting applies its layer; this one has not moved
         }, [&] { return std::string(a->sortingLayerName); }},
        {"a line's name", [&] { line->sortingLayerName = "Drag"; }, [&] { return line->sortingLayerName; }},
    };
    float x = 0;
    for (auto& cs : cases) {
        SCOPED_TRACE(cs.name);
        cs.change();
        EXPECT_NE(cs.changed(), "Background") << "the change took";
        x += 1;
        root->transform()->localPosition = {x, 0, 0};
        app::step();
        EXPECT_EQ(a->sortingLayerName, "Background");
        EXPECT_EQ(b->sortingLayerName, "Background");
        EXPECT_EQ(line->sortingLayerName, "Background");
        EXPECT_EQ(a->sortingOrder, 1 + int(x) * 100);
    }
    EXPECT_EQ(c->sortingLayerName, "Drag") << "the other sorting's own names stand";
}

// A renderer freed while the sorting holds it is dropped at the next move, however many
// frames later that is; the others keep following.
TEST_F(LayerSortingTest, ARendererFreedBetweenMovesIsLeftAlone) {
    auto* root = GameObject::create("Piece");
    root->setActive(false);
    auto* a = sprite(root, "A", 1);
    auto* gone = sprite(root, "Gone", 2);
    auto* b = sprite(root, "B", 3);
    root->addComponent<LayerSorting>();
    root->setActive(true);
    app::step();
    destroy(gone);
    app::step();  // freed here, nothing moved
    app::step();
    root->transform()->localPosition = {2, 0, 0};
    app::step();
    EXPECT_EQ(a->sortingOrder, 201);
    EXPECT_EQ(b->sortingOrder, 203);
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

namespace {
using Moonfern::Tools::CoroutineHolder;
using Moonfern::Tools::PoolableFunction;

// Sorters registered one after another share one holder function; a function registered
// between them keeps its place in the order, so what it reads of the orders in a frame is
// what it read with one function per sorter.
TEST_F(LayerSortingTest, SortersInARowShareAFunctionAndOthersKeepTheirPlaceBetween) {
    auto piece = [&](const char* name) {
        auto* root = GameObject::create(name);
        auto* r = sprite(root, "R", 0);
        root->addComponent<LayerSorting>();
        return std::pair{root, r};
    };
    const std::size_t before = CoroutineHolder::enumerators.size();
    auto [a, ra] = piece("A");
    auto [b, rb] = piece("B");
    EXPECT_EQ(CoroutineHolder::enumerators.size(), before + 1);
    std::vector<int> seen;  // the orders the function between them reads, frame by frame
    PoolableFunction between([&, ra = ra] {
        seen.push_back(ra->sortingOrder);
        return true;
    });
    CoroutineHolder::HoldPoolable(between);
    auto [c, rc] = piece("C");
    EXPECT_EQ(CoroutineHolder::enumerators.size(), before + 3);
    PoolableFunction after([&, rc = rc] {
        seen.push_back(rc->sortingOrder);
        return true;
    });
    CoroutineHolder::HoldPoolable(after);
    // A, B and C all move; A is sorted before the function reads it, C after.
    app::step();
    seen.clear();
    for (GameObject* g : {a, b, c}) g->transform()->localPosition = {1, 0, 0};
    PoolableFunction readC([&, rc = rc] {
        seen.push_back(rc->sortingOrder);
        return false;
    });
    CoroutineHolder::ReleasePoolable(between);
    CoroutineHolder::ReleasePoolable(after);
    // Read C from between A's walk and C's: still the order before the move.
    CoroutineHolder::enumerators.insert(CoroutineHolder::enumerators.begin() + std::ptrdiff_t(before + 1), readC);
    app::step();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], 0);
    EXPECT_EQ(rb->sortingOrder, 100);
    EXPECT_EQ(rc->sortingOrder, 100);
}

// Sorters disabled, destroyed or enabled by another holder function in the frame: the ones
// gone are left alone from then on, a new one is sorted in that same frame, the rest go on.
TEST_F(LayerSortingTest, SortersLeavingAndJoiningInAFrameAreWhatOneFunctionEachGives) {
    std::vector<GameObject*> roots;
    std::vector<SpriteRenderer*> renderers;
    std::vector<LayerSorting*> sorters;
    PoolableFunction first([&] {
        if (Time::frameCount < 2) return true;
        sorters[1]->setEnabled(false);
        destroy(roots[2]);
        roots[4]->setActive(true);
        return false;
    });
    CoroutineHolder::HoldPoolable(first);
    for (int i = 0; i < 5; ++i) {
        auto* root = GameObject::create("P" + std::to_string(i));
        if (i == 4) root->setActive(false);
        renderers.push_back(sprite(root, "R", 0));
        sorters.push_back(root->addComponent<LayerSorting>());
        roots.push_back(root);
    }
    app::step();
    while (Time::frameCount < 2) app::step();
    for (int i : {0, 1, 3, 4}) roots[std::size_t(i)]->transform()->localPosition = {2, 0, 0};  // 2 is destroyed
    app::step();
    EXPECT_EQ(renderers[0]->sortingOrder, 200);
    EXPECT_EQ(renderers[1]->sortingOrder, 0);  // disabled before its turn
    EXPECT_EQ(renderers[3]->sortingOrder, 200);
    EXPECT_EQ(renderers[4]->sortingOrder, 200);  // enabled and sorted in the same frame
    // The survivors keep following; the disabled one comes back where the list ends.
    sorters[1]->setEnabled(true);
    for (int i : {0, 1, 3, 4}) roots[std::size_t(i)]->transform()->localPosition = {-1, 0, 0};
    app::step();
    for (int i : {0, 1, 3, 4}) EXPECT_EQ(renderers[std::size_t(i)]->sortingOrder, -100) << i;
    // All gone: no function is left behind.
    for (int i : {0, 1, 3, 4}) sorters[std::size_t(i)]->setEnabled(false);
    EXPECT_TRUE(CoroutineHolder::enumerators.empty());
}
}  // namespace
