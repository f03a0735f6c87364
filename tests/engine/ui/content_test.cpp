// The UI components as content names them: types, enums, records and references from JSON,
// then laid out and scrolled once live.
#include <nlohmann/json.hpp>

#include "engine/content.h"
#include "engine/engine.h"
#include "engine/ui/layout_group.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/selectable.h"
#include "support/render_fixture.h"

namespace rendertest {
namespace {

using nlohmann::json;

class UiContent : public RenderFixture {};

TEST_F(UiContent, AScrollingRowFromJson) {
    json tree = json::parse(R"({
      "name": "Menu", "rect": {"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
      "components": [
        {"type": "Engine.UI.Canvas", "fields": {"sortingOrder": 3, "renderMode": "ScreenSpaceOverlay"}},
        {"type": "Engine.UI.GraphicRaycaster"},
        {"type": "Engine.UI.ScrollRect", "fields": {"content": "Menu/Row", "vertical": false,
                                                   "movementType": "Clamped", "decelerationRate": 0.5}}
      ],
      "children": [
        {"name": "Row", "rect": {"anchorMin": [0, 0], "anchorMax": [0, 1], "pivot": [0, 0.5], "sizeDelta": [10, 0]},
         "components": [
           {"type": "Engine.UI.HorizontalLayoutGroup", "fields": {
              "padding": {"left": 4, "right": 6}, "spacing": 2, "childAlignment": "MiddleLeft",
              "childForceExpandWidth": false, "childForceExpandHeight": false}},
           {"type": "Engine.UI.ContentSizeFitter", "fields": {"horizontalFit": "PreferredSize"}}
         ],
         "children": [
           {"name": "A", "rect": {"sizeDelta": [30, 20]},
            "components": [{"type": "Engine.UI.Image", "fields": {"imageType": "Sliced", "fillCenter": false}},
                           {"type": "Engine.UI.Button", "fields": {"transition": "None",
                              "colors": {"pressedColor": [1, 0, 0, 1], "fadeDuration": 0}, "targetGraphic": "Menu/Row/A"}}]},
           {"name": "B", "rect": {"sizeDelta": [40, 20]},
            "components": [{"type": "Engine.UI.LayoutElement", "fields": {"preferredWidth": 50, "layoutPriority": 2}},
                           {"type": "Engine.UI.RawImage", "fields": {"uvRect": {"x": 0.5, "width": 0.5}}}]}
         ]}
      ]
    })");
    auto built = engine::content::buildTree(tree, "menu.json", "/");
    ASSERT_TRUE(built);
    // Any line in the log here counts as a failure, so a complaint about the JSON shows up with
    // its text even when a tree was built.
    for (auto& l : engine::log::lines()) ADD_FAILURE() << l.text;
    // The prefab owns the built tree for the rest of the test; instantiate() is given a bare
    // pointer to its root.
    auto prefab = std::make_unique<engine::Prefab>();
    prefab->root = std::move(built);
    auto* menu = engine::instantiate(prefab->root.get());
    ASSERT_TRUE(menu);
    auto* row = menu->find("Row");
    auto* a = row->find("A");
    auto* scroll = menu->getComponent<engine::ui::ScrollRect>();
    ASSERT_TRUE(scroll);
    // The reference "Menu/Row" has to lead to the row of the instantiated copy, not to the one in
    // the prefab.
    EXPECT_EQ(scroll->content.get(), row->rectTransform());
    EXPECT_EQ(scroll->movementType, engine::ui::ScrollRect::MovementType::Clamped);
    auto* g = row->getComponent<engine::ui::HorizontalLayoutGroup>();
    EXPECT_EQ(g->padding.left, 4);
    EXPECT_EQ(g->childAlignment, engine::ui::TextAnchor::MiddleLeft);
    auto* b = a->getComponent<engine::ui::Button>();
    EXPECT_EQ(b->transition, engine::ui::Selectable::Transition::None);
    EXPECT_EQ(b->colors.pressedColor, (Color{1, 0, 0, 1}));
    // The path names an object, and the button's target is the Image found on it.
    EXPECT_EQ(b->target(), a->getComponent<engine::ui::Image>());
    EXPECT_EQ(a->getComponent<engine::ui::Image>()->imageType, engine::ui::Image::Type::Sliced);

    // The 50 comes from the LayoutElement; axis 0 is the width. The row still uses B's own width
    // of 40, as the sum below shows.
    EXPECT_FLOAT_EQ(engine::ui::preferredSize(row->find("B"), 0), 50);
    engine::app::step();  // the layout pass: 4 + 30 + 2 + 40 + 6 wide (the row keeps the children's sizes)
    auto r = engine::ui::screenRect(row);
    ASSERT_TRUE(r);
    EXPECT_FLOAT_EQ(r->w, 82);
    // Padding 4, A's 30 and the spacing 2 come before B: 36. The row itself still begins at x 0.
    EXPECT_EQ(engine::ui::screenRect(row->find("B"))->x, 36);
    // Position 1 lines the row's right edge up with the right edge of the 80 wide view. The row is
    // 2 wider, so its left edge moves to -2, and no further step is needed for that.
    scroll->setHorizontalNormalizedPosition(1);
    EXPECT_FLOAT_EQ(engine::ui::screenRect(row)->x, 80 - 82);
    // Writing the fields back must keep the nested padding record, with the 6 read from the JSON.
    auto written = engine::content::writeFields(*g);
    EXPECT_EQ(written["padding"]["right"], 6);
}

}  // namespace
}  // namespace rendertest
