// Sprite masks: renderers shown only inside or only outside the masks acting on them,
// the custom sorting range that picks those masks, and the cut picture kept while a piece
// moves with its mask.
#include <SDL.h>

#include <nlohmann/json.hpp>

#include "engine/content.h"
#include "engine/render/sorting.h"
#include "engine/render/sprite_mask.h"
#include "support/render_fixture.h"

namespace rendertest {
namespace {

using engine::SpriteMask;
using engine::SpriteMaskInteraction;
using engine::SpriteRenderer;

// The picture is a 20 x 20 red square at the screen centre (screen 30..50 x 20..40); the
// mask a 10 x 10 square in its middle (screen 35..45 x 25..35).
class SpriteMaskFixture : public RenderFixture {
protected:
    void SetUp() override {
        RenderFixture::SetUp();
        // With this camera the origin is at screen (40, 30), one unit is 10 pixels and y grows
        // upwards. A mask at x -1.2 is therefore centred on 40 - 12 = 28.
        camera();
    }
    // The position is local, so a mask given a parent moves and turns with it. Cutoff and sorting
    // range keep their defaults unless the test changes them.
    SpriteMask* maskAt(const std::string& name, engine::Sprite* picture, Vec3 position, GameObject* parent = nullptr) {
        auto* go = GameObject::create(name, parent);
        go->transform()->localPosition = position;
        auto* m = go->addComponent<SpriteMask>();
        m->sprite = picture;
        return m;
    }
    // Sets the name that error messages quote, and returns the same sprite so the call can sit
    // inside another.
    engine::Sprite* named(engine::Sprite* s, const std::string& name) {
        s->setName(name);
        return s;
    }
    bool red(int x, int y) { return close(px(x, y), kRed); }
    bool black(int x, int y) { return close(px(x, y), kBlack); }
};

// Disabled switches off the mask component, Inactive its whole object; the cases expect both to
// act like Absent.
enum class MaskState { Absent, Active, Disabled, Inactive };

struct InteractionCase {
    const char* name;
    SpriteMaskInteraction interaction;
    MaskState mask;
    bool centreShown;  // inside the mask
    bool edgeShown;    // on the picture, outside the mask
};

void PrintTo(const InteractionCase& c, std::ostream* os) { *os << c.name; }

class MaskInteractions : public SpriteMaskFixture, public ::testing::WithParamInterface<InteractionCase> {};

// Sample points sit one pixel either side of the mask's lower left corner at (35, 25): (36, 26)
// inside and (34, 24) outside. A cut that is shifted or grown by a couple of pixels fails one of
// them.
TEST_P(MaskInteractions, ShowThePictureWhereTheModeSays) {
    const InteractionCase& c = GetParam();
    SpriteRenderer* r = spriteAt("Picture", solid(20, 20, {1, 0, 0, 1}), {0, 0, 0});
    r->maskInteraction = c.interaction;
    if (c.mask != MaskState::Absent) {
        SpriteMask* m = maskAt("Mask", solid(10, 10), {0, 0, 0});
        // The mask is switched off before the first frame, so no cut made with an active mask can
        // be left over.
        if (c.mask == MaskState::Disabled) m->setEnabled(false);
        if (c.mask == MaskState::Inactive) m->gameObject()->setActive(false);
    }
    engine::render::renderFrame();
    EXPECT_EQ(red(40, 30), c.centreShown);
    EXPECT_EQ(red(36, 26), c.centreShown) << "just inside the mask's corner";
    EXPECT_EQ(red(34, 24), c.edgeShown) << "just outside the mask's corner";
    EXPECT_EQ(red(31, 38), c.edgeShown);
    EXPECT_TRUE(black(28, 30)) << "nothing beside the picture";
}

INSTANTIATE_TEST_SUITE_P(
    Modes, MaskInteractions,
    ::testing::Values(InteractionCase{"NoneWithoutMask", SpriteMaskInteraction::None, MaskState::Absent, true, true},
                      InteractionCase{"NoneIgnoresMask", SpriteMaskInteraction::None, MaskState::Active, true, true},
                      InteractionCase{"InsideWithoutMaskShowsNothing", SpriteMaskInteraction::VisibleInsideMask, MaskState::Absent, false, false},
                      InteractionCase{"InsideMask", SpriteMaskInteraction::VisibleInsideMask, MaskState::Active, true, false},
                      InteractionCase{"InsideDisabledMask", SpriteMaskInteraction::VisibleInsideMask, MaskState::Disabled, false, false},
                      InteractionCase{"InsideInactiveMask", SpriteMaskInteraction::VisibleInsideMask, MaskState::Inactive, false, false},
                      InteractionCase{"OutsideWithoutMaskShowsAll", SpriteMaskInteraction::VisibleOutsideMask, MaskState::Absent, true, true},
                      InteractionCase{"OutsideMask", SpriteMaskInteraction::VisibleOutsideMask, MaskState::Active, false, true},
                      InteractionCase{"OutsideDisabledMask", SpriteMaskInteraction::VisibleOutsideMask, MaskState::Disabled, true, true}),
    [](const ::testing::TestParamInfo<InteractionCase>& i) { return std::string(i.param.name); });

// (27, 30) and (53, 30) each lie in just one mask. Both are red only if the masks add up;
// requiring every mask to cover a point would hide both.
TEST_F(SpriteMaskFixture, SeveralMasksShowTheirUnionAndTheCutoffIsStrict) {
    SpriteRenderer* r = spriteAt("Picture", solid(40, 20, {1, 0, 0, 1}), {0, 0, 0});  // screen 20..60 x 20..40
    r->maskInteraction = SpriteMaskInteraction::VisibleInsideMask;
    maskAt("Left", solid(6, 6), {-1.2f, 0, 0});                  // screen 25..31
    maskAt("Right", solid(6, 6), {1.2f, 0, 0});                  // screen 49..55
    maskAt("Faint", solid(6, 6, {1, 1, 1, 0.2f}), {0, 0, 0});    // alpha at the cutoff: does not count
    SpriteMask* half = maskAt("Half", solid(4, 4, {1, 1, 1, 0.25f}), {0, -0.7f, 0});  // screen 38..42 x 21..25
    // 0.25 is above the default cutoff of 0.2 but below 0.3, so this mask stops counting while the
    // others keep their own limit.
    half->alphaCutoff = 0.3f;
    engine::render::renderFrame();
    EXPECT_TRUE(red(27, 30));
    EXPECT_TRUE(red(53, 30));
    EXPECT_TRUE(black(40, 30)) << "alpha 0.2 is not above the cutoff 0.2";
    EXPECT_TRUE(black(40, 23)) << "each mask has its own cutoff";
    // Changing the cutoff alone must be enough to redo the cut at the next frame: 0.25 is now
    // above 0.2, so (40, 23) shows.
    half->alphaCutoff = 0.2f;
    engine::render::renderFrame();
    EXPECT_TRUE(red(40, 23));
    // Lies between Left, which ends at 31, and Faint, which starts at 37, so no mask covers it.
    EXPECT_TRUE(black(35, 30));
}

TEST_F(SpriteMaskFixture, MasksActInWorldSpaceOnFlippedRotatedAndScaledPictures) {
    // The mask covers the right half of the picture on screen, whatever the picture's flips.
    SpriteRenderer* r = spriteAt("Picture", solid(20, 20, {1, 0, 0, 1}), {0, 0, 0});
    r->maskInteraction = SpriteMaskInteraction::VisibleInsideMask;
    // The mask is off centre on purpose. If the cut were made in the picture's own space without
    // undoing its flip, flipX would show the left half instead of the right.
    maskAt("Mask", solid(10, 20), {0.5f, 0, 0});  // screen 40..50 x 20..40
    for (auto [fx, fy] : {std::pair{false, false}, {true, false}, {false, true}, {true, true}}) {
        r->flipX = fx;
        r->flipY = fy;
        engine::render::renderFrame();
        EXPECT_TRUE(red(45, 25) && red(45, 35)) << fx << fy;
        EXPECT_TRUE(black(35, 25) && black(35, 35)) << fx << fy;
    }
    // Turned a quarter and drawn twice as large: screen 20..60 x 10..50; still the mask's part only.
    r->flipX = r->flipY = false;
    r->transform()->localRotation = engine::Quat::euler({0, 0, 90});
    // Scales the picture but not the mask, which still covers 40..50 x 20..40. The cut has to map
    // each picture pixel through rotation and scale to find its place under the mask.
    r->transform()->localScale = {2, 2, 1};
    engine::render::renderFrame();
    EXPECT_TRUE(red(45, 30));
    // Right of, left of and below the mask, yet all on the enlarged picture, so black comes from
    // the cut.
    EXPECT_TRUE(black(52, 30) && black(38, 30) && black(45, 15));
}

// Range back (Default, 0) < position <= front (Drag, 0): layers compare first, then orders.
struct RangeCase {
    const char* name;
    const char* layer;
    int order;
    // Whether the mask acts on a renderer with this layer and order.
    bool masked;
};
void PrintTo(const RangeCase& c, std::ostream* os) { *os << c.name; }

class MaskRange : public SpriteMaskFixture, public ::testing::WithParamInterface<RangeCase> {};

// Asks the same question twice, once by drawing and once through actsOn(), so the rule and the
// rendering can't drift apart.
TEST_P(MaskRange, OnlyRenderersInTheBandAreMasked) {
    const RangeCase& c = GetParam();
    // The place in this list ranks the layers: Drag comes after Default, whatever the orders
    // within them.
    engine::settings::set("sortingLayers", {"Default", "Drag"});
    SpriteRenderer* r = spriteAt("Picture", solid(20, 20, {1, 0, 0, 1}), {0, 0, 0});
    r->maskInteraction = SpriteMaskInteraction::VisibleInsideMask;
    r->sortingLayerName = c.layer;
    r->sortingOrder = c.order;
    SpriteMask* m = maskAt("Mask", solid(10, 10), {0, 0, 0});
    m->isCustomRangeActive = true;
    m->backSortingLayerName = "Default";
    // The back end is excluded and the front end included. (Default, 100000) is past (Default, 0)
    // and still before (Drag, 0), so it is masked; (Drag, 1) is past the front, so it is not.
    m->backSortingOrder = 0;
    m->frontSortingLayerName = "Drag";
    m->frontSortingOrder = 0;
    engine::render::renderFrame();
    // Out of the band no mask acts, so the inside-only picture shows nothing at all.
    EXPECT_EQ(red(40, 30), c.masked);
    // On the picture but outside the mask, so it is black both when the mask acts and when nothing
    // shows.
    EXPECT_TRUE(black(32, 22));
    // actsOn() takes the layer's index, not its name.
    EXPECT_EQ(m->actsOn(engine::render::sortingLayerIndex(c.layer), c.order), c.masked);
}

INSTANTIATE_TEST_SUITE_P(Band, MaskRange,
                         ::testing::Values(RangeCase{"AtTheBackIsOutside", "Default", 0, false},
                                           RangeCase{"JustAboveTheBack", "Default", 1, true},
                                           RangeCase{"HighOrderOnALowerLayer", "Default", 100000, true},
                                           RangeCase{"LowOrderOnTheFrontLayer", "Drag", -100000, true},
                                           RangeCase{"TheFrontItself", "Drag", 0, true},
                                           RangeCase{"JustAboveTheFront", "Drag", 1, false},
                                           RangeCase{"BelowTheBack", "Default", -1, false}),
                         [](const ::testing::TestParamInfo<RangeCase>& i) { return std::string(i.param.name); });

TEST_F(SpriteMaskFixture, WithoutCustomRangeEveryLayerIsMasked) {
    engine::settings::set("sortingLayers", {"Default", "Drag"});
    SpriteMask* m = maskAt("Mask", solid(10, 10), {0, 0, 0});
    // If this counted, Default at -50 would lie behind the back end and the first check below
    // would fail.
    m->backSortingOrder = 5;  // ignored without the range
    for (auto [layer, order] : {std::pair{"Default", -50}, {"Drag", 50}}) {
        EXPECT_TRUE(m->actsOn(engine::render::sortingLayerIndex(layer), order)) << layer << order;
    }
}

// A puzzle piece: the picture and its mask are children of one object.
class MaskedPiece : public SpriteMaskFixture {
protected:
    // Picture and mask hang under one parent at the same spot, so moving the parent leaves their
    // relative placement alone. That placement is what the kept cut depends on, and the tests
    // below change it or hold it fixed.
    void SetUp() override {
        SpriteMaskFixture::SetUp();
        piece_ = GameObject::create("Piece");
        auto* pic = GameObject::create("Sprite", piece_);
        picture_ = pic->addComponent<SpriteRenderer>();
        picture_->sprite = solid(20, 20, {1, 0, 0, 1});
        picture_->maskInteraction = SpriteMaskInteraction::VisibleInsideMask;
        // Kept in a field so that a test can change its pixels later.
        maskPicture_ = solid(10, 10);
        mask_ = maskAt("Mask", maskPicture_, {0, 0, 0}, piece_);
    }
    GameObject* piece_ = nullptr;
    SpriteRenderer* picture_ = nullptr;
    engine::Sprite* maskPicture_ = nullptr;
    SpriteMask* mask_ = nullptr;
};

TEST_F(MaskedPiece, TheCutHoldsWhilePictureAndMaskMoveTogether) {
    engine::render::renderFrame();
    // The first frame makes the first cut; the counts below build on this 1.
    ASSERT_EQ(picture_->maskRebuilds(), 1u);
    ASSERT_TRUE(red(40, 30));
    // Dragged along odd fractions of a unit, turned a little and back, for many frames.
    for (int f = 1; f <= 30; ++f) {
        // Each step is 1.37 pixels across and 0.71 up, so the piece keeps landing between whole
        // pixels. Rounding differences in the world positions must not look like a changed
        // placement.
        piece_->transform()->localPosition = {0.137f * float(f) - 2, 0.071f * float(f) - 1, 0};
        engine::render::renderFrame();
    }
    EXPECT_EQ(picture_->maskRebuilds(), 1u) << "moving the whole piece keeps the cut";
    // Where the piece ended: centre (2.11, 1.13) units = screen (61.1, 41.3).
    EXPECT_TRUE(red(61, 41));
    // The picture now covers about 51..71 x 31..51 and the mask 56..66 x 36..46, so this point is
    // on the picture but masked off.
    EXPECT_TRUE(black(53, 33)) << "the masked-off corner moved with the piece";
    piece_->transform()->localRotation = engine::Quat::euler({0, 0, 30});
    engine::render::renderFrame();
    // World rotations change here while the mask's rotation relative to the picture does not.
    EXPECT_EQ(picture_->maskRebuilds(), 1u) << "turning the whole piece keeps the cut";
}

TEST_F(MaskedPiece, APieceOfALargePictureKeepsOnlyThePieceInItsCut) {
    picture_->sprite = solid(60, 60, {1, 0, 0, 1});  // three times the screen's height
    // A quarter unit is 2.5 pixels, so the mask's edges fall in the middle of picture pixels. The
    // 10-pixel mask then touches 11 pixels each way, which is why the cut may be a little larger
    // than 10 but not larger than 12.
    mask_->transform()->localPosition = {0.25f, 0.25f, 0};
    engine::render::renderFrame();
    engine::Texture* cut = picture_->maskCut();
    // Stops the test here, since the lines below read through the pointer.
    ASSERT_NE(cut, nullptr);
    EXPECT_LE(cut->width(), 12);
    EXPECT_LE(cut->height(), 12);
    EXPECT_GE(cut->width(), 10);
    EXPECT_TRUE(red(38, 28) && red(46, 36));  // mask at screen 37.5..47.5 x 27.5..37.5
    // Left of, right of, below and above the mask, all well inside the 60-pixel picture.
    EXPECT_TRUE(black(36, 30) && black(49, 30) && black(40, 26) && black(40, 39));
    picture_->maskInteraction = SpriteMaskInteraction::VisibleOutsideMask;
    engine::render::renderFrame();
    // Here pixels far from the mask stay visible, so the cut can't be trimmed to the mask's
    // bounds.
    EXPECT_EQ(picture_->maskCut()->width(), 60) << "outside the mask the whole picture can show";
    EXPECT_TRUE(red(36, 30) && black(42, 32));
}

// The rebuild count runs on through the whole test, so the order of the steps matters: each change
// must add exactly one.
TEST_F(MaskedPiece, TheCutIsRedoneWhenTheMaskMovesOrChanges) {
    engine::render::renderFrame();
    ASSERT_EQ(picture_->maskRebuilds(), 1u);
    // The mask slides 0.5 units right inside the piece: screen 40..50.
    mask_->transform()->localPosition = {0.5f, 0, 0};
    engine::render::renderFrame();
    EXPECT_EQ(picture_->maskRebuilds(), 2u);
    EXPECT_TRUE(red(47, 30));
    // Was inside the mask at 35..45 and is outside it at 40..50.
    EXPECT_TRUE(black(37, 30));
    // The picture alone moves: relative placement changes too.
    picture_->transform()->localPosition = {0.5f, 0, 0};
    engine::render::renderFrame();
    EXPECT_EQ(picture_->maskRebuilds(), 3u);
    // The picture now covers 35..55 and the mask still 40..50, so this point is in both.
    EXPECT_TRUE(red(41, 30));
    // New pixels in the mask picture.
    engine::Texture* t = maskPicture_->texture();
    // Nothing moves here, so a check of placement alone would miss the change; the cut must also
    // notice new pixels in the mask's texture.
    ASSERT_TRUE(t->SetPixel(0, 0, Color::clear()));
    t->Apply();
    engine::render::renderFrame();
    EXPECT_EQ(picture_->maskRebuilds(), 4u);
    // A second mask joins (screen 36..40); the same frame drawn again changes nothing.
    EXPECT_TRUE(black(37, 30));
    // This mask is not under the piece, so masks elsewhere in the scene act on the picture too.
    maskAt("Other", solid(4, 4), {-0.2f, 0, 0});
    engine::render::renderFrame();
    engine::render::renderFrame();
    // Two frames were drawn but the count rose by one, so an unchanged set of masks costs no
    // second rebuild.
    EXPECT_EQ(picture_->maskRebuilds(), 5u);
    EXPECT_TRUE(red(37, 30));
    // Another picture in the mask.
    mask_->sprite = solid(2, 2);
    engine::render::renderFrame();
    EXPECT_EQ(picture_->maskRebuilds(), 6u);
    // The new 2 x 2 mask covers just 44..46 x 29..31, so a point the old mask showed is now cut.
    EXPECT_TRUE(black(47, 30));
}

// When the pixels can't be read no cut is possible; the picture is then drawn whole, and the log
// names the object and the picture to blame.
TEST_F(SpriteMaskFixture, UnreadablePicturesAreNamedInAnErrorAndDrawnUnmasked) {
    engine::log::clear();
    // The parent puts a full path, 'Piece/Mask', into the message.
    GameObject* piece = GameObject::create("Piece");
    auto* r = GameObject::create("Sprite", piece)->addComponent<SpriteRenderer>();
    r->sprite = solid(20, 20, {1, 0, 0, 1});
    r->maskInteraction = SpriteMaskInteraction::VisibleInsideMask;
    engine::Sprite* locked = named(solid(10, 10), "locked_mask");
    // This mask would cover only 35..45 x 25..35, so red at (32, 22) below shows that it was left
    // out altogether.
    locked->texture()->setReadable(false);
    maskAt("Mask", locked, {0, 0, 0}, piece);
    engine::render::renderFrame();
    EXPECT_TRUE(engine::log::contains("'Piece/Mask'", engine::LogLevel::Error));
    EXPECT_TRUE(engine::log::contains("'locked_mask' is not readable", engine::LogLevel::Error));
    EXPECT_TRUE(red(40, 30) && red(32, 22)) << "the whole picture, uncut";
    // The problem is still there in the next frame, so an equal line count means the message is
    // not repeated.
    std::size_t lines = engine::log::lines().size();
    engine::render::renderFrame();
    EXPECT_EQ(engine::log::lines().size(), lines) << "said once, not every frame";

    // An unreadable masked picture: named too.
    engine::log::clear();
    auto* other = spriteAt("Locked", named(solid(20, 20, {0, 1, 0, 1}), "locked_picture"), {0, 0, 1});
    // Draws it above the red picture, which covers the same screen area.
    other->sortingOrder = 1;
    other->maskInteraction = SpriteMaskInteraction::VisibleOutsideMask;
    other->sprite->texture()->setReadable(false);
    engine::render::renderFrame();
    EXPECT_TRUE(engine::log::contains("'Locked': picture 'locked_picture' is not readable", engine::LogLevel::Error));
    // The centre is under the mask, so a working outside cut would hide it. Green shows that the
    // picture was drawn uncut.
    EXPECT_TRUE(close(px(40, 30), kGreen));
}

TEST(SpriteMaskContent, FieldsAndTheInteractionReadByNameOrNumberAndDumpByName) {
    // This test has no fixture, so it readies the world itself before building objects.
    ww::test::QuietEmptyWorld();
    auto tree = engine::content::buildTree(nlohmann::json::parse(R"({"name": "Piece", "components": [
        {"type": "Engine.SpriteMask", "fields": {"alphaCutoff": 0.5, "isCustomRangeActive": true,
          "frontSortingLayerName": "Drag", "frontSortingOrder": 7, "backSortingOrder": -3}}],
      "children": [
        {"name": "A", "components": [{"type": "Engine.SpriteRenderer", "fields": {"maskInteraction": "VisibleOutsideMask"}}]},
        {"name": "B", "components": [{"type": "Engine.SpriteRenderer", "fields": {"maskInteraction": 1}}]},
        {"name": "C", "components": [{"type": "Engine.SpriteRenderer"}]}]})"),
                                             "piece.json", "/");
    // Everything below reads through the tree, so a failed build ends the test here.
    ASSERT_TRUE(tree);
    auto* m = tree->getComponent<SpriteMask>();
    ASSERT_NE(m, nullptr);
    EXPECT_FLOAT_EQ(m->alphaCutoff, 0.5f);
    EXPECT_TRUE(m->isCustomRangeActive);
    EXPECT_EQ(m->frontSortingLayerName, "Drag");
    EXPECT_EQ(m->frontSortingOrder, 7);
    // Left out of the JSON above, so it must keep its default.
    EXPECT_EQ(m->backSortingLayerName, "Default");
    EXPECT_EQ(m->backSortingOrder, -3);
    EXPECT_EQ(m->sortingOrder, 0);
    // SeveralMasksShowTheirUnionAndTheCutoffIsStrict relies on this default for its alpha 0.2
    // mask.
    EXPECT_FLOAT_EQ(SpriteMask().alphaCutoff, 0.2f);
    auto* a = tree->find("A")->getComponent<SpriteRenderer>();
    EXPECT_EQ(a->maskInteraction, SpriteMaskInteraction::VisibleOutsideMask);
    // Read from the number 1 in the JSON, which must stay the value of VisibleInsideMask.
    EXPECT_EQ(tree->find("B")->getComponent<SpriteRenderer>()->maskInteraction, SpriteMaskInteraction::VisibleInsideMask);
    EXPECT_EQ(tree->find("C")->getComponent<SpriteRenderer>()->maskInteraction, SpriteMaskInteraction::None);
    // Written as a name, so the saved text can be read back by the same rule as A's field.
    EXPECT_EQ(engine::content::writeFields(*a).at("maskInteraction"), "VisibleOutsideMask");
    EXPECT_EQ(engine::content::writeFields(*m).at("frontSortingLayerName"), "Drag");
}

}  // namespace
}  // namespace rendertest
