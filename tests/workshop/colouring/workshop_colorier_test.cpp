// The colouring workshop set up by the workshop player from a record and played with the
// mouse through the touch manager: the pens and areas it deals (from a copy of the record's
// colour codes), what a press on a pen or an area does (right, wrong, finished pen, no pen),
// presses hit-tested on an area's outline rather than its box, areas left out of play and
// boards with nothing to do, the move-in and move-out with their sounds.
#include <gtest/gtest.h>
#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "engine/asset.h"
#include "engine/audio/audio.h"
#include "engine/engine.h"
#include "engine/input/input.h"
#include "engine/log.h"
#include "engine/physics/collider2d.h"
#include "engine/render/camera.h"
#include "engine/render/particles.h"
#include "engine/render/renderer.h"
#include "engine/render/sprite.h"
#include "engine/render/sprite_renderer.h"
#include "services/random.h"
#include "support/audio_log.h"
#include "support/case_name.h"
#include "support/loop_fixture.h"
#include "support/workshop_fixture.h"
#include "toolkit/actions/interaction.h"
#include "toolkit/audio/audio_banks.h"
#include "toolkit/audio/pooled_audio_manager.h"
#include "toolkit/touch/touch_event_manager.h"
#include "workshop/callback_touchable.h"
#include "workshop/colouring/workshop_colorier_game_manager.h"
#include "workshop/workshop_asset.h"
#include "workshop/workshop_player.h"

namespace workshopcolouringtest {

using ww::test::LogText;

using namespace Moonfern::Wispwood::Workshop;
using engine::Color;
using engine::Vec2;
using engine::Vec3;
using Moonfern::Tools::InteractionController;

// Colours are compared exactly throughout, so the constants below are shared by the plans, the
// record and the expectations.
constexpr Color kRed{1, 0, 0, 1};
constexpr Color kBlue{0, 0, 1, 1};
constexpr Color kYellow{1, 1, 0, 1};
constexpr Color kGreen{0, 1, 0, 1};  // no colour code
constexpr Color kGrey{0.5f, 0.5f, 0.5f, 1};
// The colour that areas in play are given at set-up, and so the sign of an area not yet coloured.
constexpr Color kWhite{1, 1, 1, 1};

// Turns a colour into a letter for compact expectations. Green and grey both give '?', so a test
// that must tell such colours apart has to compare the colour itself.
char Letter(Color c) {
    if (c == kRed) return 'R';
    if (c == kBlue) return 'B';
    if (c == kYellow) return 'Y';
    if (c == kWhite) return 'W';
    return '?';
}

// Describes one area of a test drawing. color is the answer the area expects, and inside is where
// the tests click; for a triangle or an L the centre of the box would lie on the edge of the
// outline, so the point is given by hand.
struct AreaPlan {
    std::string name;
    Color color;
    Vec3 at;
    std::vector<Vec2> outline;  // local points of its polygon collider
    Vec3 inside;                // a scene point inside the outline
};

const std::vector<Vec2> kSquare{{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
// The two halves of one square, split on its rising diagonal.
const std::vector<Vec2> kLowerLeft{{-1, -1}, {1, -1}, {-1, 1}};
// Has the same bounding box as the lower-left half. Two areas with these outlines at one position
// can be told apart by the outline alone.
const std::vector<Vec2> kUpperRight{{1, -1}, {1, 1}, {-1, 1}};
// Not convex: an L whose upper-right quarter is missing.
const std::vector<Vec2> kEll{{-1, -1}, {1, -1}, {1, 0}, {0, 0}, {0, 1}, {-1, 1}};

// Two red areas, one blue and one yellow: red needs two touches before its pen is finished, the
// other colours one. "Low" and "High" share a position and fill one square between them.
std::vector<AreaPlan> DefaultAreas() {
    return {
        {"Square", kRed, {-4, 0, 0}, kSquare, {-4, 0, 0}},
        {"Low", kRed, {0, 0, 0}, kLowerLeft, {-0.5f, -0.5f, 0}},
        {"High", kBlue, {0, 0, 0}, kUpperRight, {0.5f, 0.5f, 0}},
        {"Ell", kYellow, {4, 0, 0}, kEll, {3.5f, -0.5f, 0}},
    };
}

// The entry names a pen's selectors refer to. They also end the keys counted in fired, for example
// "R good".
const char* const kPenInteractions[] = {"select", "unselect", "finished", "bad", "good"};

// Builds a pen template and a drawing in code, lets the workshop player set the board up from a
// record, and plays it with mouse events. Tests queue the events in pending, a hook hands them to
// the input system, and the interactions they cause are counted in fired.
class ColouringTest : public ww::test::WorkshopBoardFixture {
protected:
    std::string contentName() const override { return "pool"; }

    void SetUp() override {
        // defaultSource is static and outlives a test, so it is cleared before the new scene is
        // set up.
        Moonfern::Tools::PooledAudioManager::defaultSource.reset();
        SetUpScene({.seed = 1, .touchBeforePlayer = true});
        if (HasFatalFailure()) return;
        for (const char* s : {"dot", "star", "heart"}) symbols[s] = MakeSprite(s);
        penTemplate = MakePen();
        // Feeds the queued events in the Input phase, so a click takes the same way as a real one.
        // Emptying the queue delivers each event once; the returned id is kept to take the hook
        // off again.
        hook = engine::app::addHook(engine::Phase::Input, [this] {
            for (SDL_Event& e : pending) engine::input::handleEvent(e);
            pending.clear();
        });
        // Whatever the set-up played or logged is dropped, so the tests compare just what they
        // caused.
        engine::audio::clearPlayLog();
        engine::log::clear();
    }
    void TearDown() override {
        // The hook captures the fixture and has to be gone before the base takes the scene down.
        engine::app::removeHook(hook);
        WorkshopBoardFixture::TearDown();
    }

    engine::Sprite* MakeSprite(const std::string& name) { return ww::test::NamedSprite(name); }
    // Appends one named entry per string. The names are what a selector's value is matched with.
    static void AddEntries(InteractionController* c, std::initializer_list<const char*> names) {
        for (const char* n : names) {
            c->resources.emplace_back();
            c->resources.back().name.value = n;
        }
    }

    // A pen with a body tinted in its colour, a symbol, an effect and the five interactions.
    engine::Prefab* MakePen() {
        // The prefab is assembled by hand and then passed to the resource registry, which takes
        // over the unique_ptr; the pointer returned stays usable for the records.
        auto p = std::make_unique<engine::Prefab>();
        p->root = std::make_unique<engine::GameObject>("Pen");
        engine::GameObject* root = p->root.get();
        // Pens are 1 wide and the record sets them 1.5 apart, which leaves a gap of 0.5, so a
        // click on one pen cannot hit its neighbour.
        root->addComponent<engine::BoxCollider2D>()->size = {1, 1.5f};
        auto* controller = root->addComponent<InteractionController>();
        for (const char* n : kPenInteractions) AddEntries(controller, {n});
        auto* pen = root->addComponent<WorkshopColorier_Pen>();
        pen->controller = controller;
        pen->interactionSelect.value = "select";
        pen->interactionUnselect.value = "unselect";
        pen->interactionColorFinished.value = "finished";
        pen->interactionBadArea.value = "bad";
        pen->interactionGoodArea.value = "good";
        auto* body = new engine::GameObject("Body");
        auto* symbol = new engine::GameObject("Symbol");
        auto* fx = new engine::GameObject("Fx");
        // attachChild takes over the object, while the raw pointer goes on being used below to add
        // its component.
        root->attachChild(std::unique_ptr<engine::GameObject>(body));
        root->attachChild(std::unique_ptr<engine::GameObject>(symbol));
        root->attachChild(std::unique_ptr<engine::GameObject>(fx));
        pen->spritesToColorSwap.emplace_back(body->addComponent<engine::SpriteRenderer>());
        pen->shape = symbol->addComponent<engine::SpriteRenderer>();
        auto* particles = fx->addComponent<engine::ParticleSystem>();
        // Neither started on its own nor looped, so an effect found playing was started by a
        // touch.
        particles->playOnAwake = false;
        particles->loop = false;
        pen->fxColorier = particles;
        return static_cast<engine::Prefab*>(engine::resources::add(std::move(p)));
    }

    // A drawing whose "Root" holds one area per plan, each with a polygon collider on its
    // fill, a symbol child and a "wrong" interaction; the drawing plays "win".
    engine::Prefab* MakeBoard(const std::vector<AreaPlan>& areas, const char* rootName = "Root") {
        // The name of the node that holds the areas can be changed, which gives a drawing whose
        // areas are not found.
        auto p = std::make_unique<engine::Prefab>();
        p->root = std::make_unique<engine::GameObject>("Drawing");
        engine::GameObject* drawing = p->root.get();
        AddEntries(drawing->addComponent<InteractionController>(), {"win"});
        auto* root = new engine::GameObject(rootName);
        drawing->attachChild(std::unique_ptr<engine::GameObject>(root));
        for (const AreaPlan& s : areas) {
            auto* go = new engine::GameObject(s.name);
            root->attachChild(std::unique_ptr<engine::GameObject>(go));
            go->transform()->localPosition = s.at;
            auto* fill = go->addComponent<engine::SpriteRenderer>();
            // The fill's colour in the prefab says which pen is right. Set-up matches it with the
            // colour codes and then paints the area white.
            fill->color = s.color;
            // The collider follows the outline of the plan, so hits can be tested on the shape and
            // not on its box.
            go->addComponent<engine::PolygonCollider2D>()->points = s.outline;
            auto* controller = go->addComponent<InteractionController>();
            AddEntries(controller, {"wrong"});
            auto* code = new engine::GameObject("Code");
            go->attachChild(std::unique_ptr<engine::GameObject>(code));
            auto* area = go->addComponent<WorkshopColorier_AreaToDraw>();
            area->sprite = fill;
            area->code = code->addComponent<engine::SpriteRenderer>();
            area->controller = controller;
            area->interactionColorWrong.value = "wrong";
        }
        return static_cast<engine::Prefab*>(engine::resources::add(std::move(p)));
    }

    // Makes a new drawing on each call, so a test may change the prefab in its record without
    // touching another one; the pen template is shared within the test.
    std::shared_ptr<WorkshopColorier_GameManager_Data> Record(const std::vector<AreaPlan>& areas = DefaultAreas()) {
        auto r = std::make_shared<WorkshopColorier_GameManager_Data>();
        r->colorBoardPrefab = MakeBoard(areas);
        r->colorpenPrefab = penTemplate;
        // Red, blue, yellow is the order the record must still have after the pens have been
        // shuffled.
        r->colorCode = {{kRed, symbols["dot"]}, {kBlue, symbols["star"]}, {kYellow, symbols["heart"]}};
        // The offset is measured from the upper edge of the view. With the edge at y 4 the pens
        // stand at 3.2, and a padding of 1.5 puts three of them at x -1.5, 0 and 1.5.
        r->penVerticalOffset = -0.8f;
        r->penPadding = 1.5f;
        r->moveInSpeed = 40;
        r->moveOutSpeed = 40;
        return r;
    }
    // The name given here comes back in the expected log messages as "Colour Test".
    Workshop_Asset* Asset(std::shared_ptr<Workshop_Data> record) {
        return ww::test::MakeWorkshopAsset(std::move(record), "Colour Test");
    }

    // Set up by the player as the last of its playlist; every interaction noted by what
    // fired it: "<pen colour letter> <entry>", "<area name> wrong", "drawing win".
    WorkshopColorier_GameManager* SetUpBoard(Workshop_Asset* asset) {
        player->SetupGameManager(asset, true, false, true);
        // Gives null when the player has made no colouring manager; the callers assert on it
        // before using the board.
        auto* m = dynamic_cast<WorkshopColorier_GameManager*>(player->gameManager.get());
        if (!m) return nullptr;
        // Skips a missing controller. The key is built outside the listener and captured by value,
        // because the entry's name and the loop variable are not available later.
        auto listen = [this](InteractionController* c, const std::string& who) {
            if (!c) return;
            for (auto& r : c->resources) {
                const std::string key = who + " " + r.name.value;
                r.events.AddListener([this, key] { ++fired[key]; });
            }
        };
        // Pens are keyed by the letter of their colour and not by index, because the shuffle
        // decides which index a colour gets.
        for (int k = 0; k < m->penCount(); ++k)
            listen(m->PenAt(k)->controller.get(), std::string(1, Letter(m->ColorCodes()[std::size_t(k)].color)));
        for (auto& a : m->_pieces)
            if (a) listen(a->controller.get(), a->gameObject()->name());
        // A record without a drawing leaves no board to listen to.
        if (m->_board) listen(m->_board->getComponent<InteractionController>(), "drawing");
        return m;
    }
    // Starts the move-in and waits up to 5 seconds for the input to unlock, then runs two more
    // frames before the first click. A failed ASSERT leaves this helper, not the calling test.
    void PlayToTheGame(WorkshopColorier_GameManager* m) {
        m->Play();
        ASSERT_TRUE(until([&] { return !m->IsInputLocked(); }, 5));
        frames(2);
    }

    // Goes from the scene to window pixels through the main camera. The camera's y grows upwards
    // and SDL's downwards, so y is turned over: with a height of 600, a point at 200 becomes 400.
    // Rounding to whole pixels shifts the point slightly.
    SDL_Event Mouse(Uint32 type, Vec3 world) const {
        const Vec3 s = engine::Camera::main()->worldToScreenPoint(world);
        SDL_Event e{};
        e.type = type;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.x = int(std::lround(s.x));
        e.button.y = int(std::lround(float(engine::render::screenHeight()) - s.y));
        return e;
    }
    // A mouse press and release at a scene point, each fed at the start of a frame.
    void Click(Vec3 world) {
        // Press and release are fed in separate frames, so the press is handled before the release
        // arrives. The extra frame after the release gives work done at the end of a frame its
        // turn.
        pending.push_back(Mouse(SDL_MOUSEBUTTONDOWN, world));
        frames(1);
        pending.push_back(Mouse(SDL_MOUSEBUTTONUP, world));
        frames(2);
    }
    // Finds a pen by colour, since its index changes with the shuffle. When two codes share a
    // colour the first one is returned, and null when there is none.
    WorkshopColorier_Pen* PenOf(WorkshopColorier_GameManager* m, char colour) {
        for (int k = 0; k < m->penCount(); ++k)
            if (Letter(m->ColorCodes()[std::size_t(k)].color) == colour) return m->PenAt(k);
        return nullptr;
    }
    // Looks through the areas the manager made, not those of the prefab, so the state read is that
    // of the board in play. Null means that no area has this name.
    WorkshopColorier_AreaToDraw* Area(WorkshopColorier_GameManager* m, const std::string& name) {
        for (auto& a : m->_pieces)
            if (a && a->gameObject()->name() == name) return a.get();
        return nullptr;
    }
    // Knows the default plans alone; an area added by a test needs its point given directly. An
    // unknown name is recorded as a failure and the origin is returned, so the test runs on.
    Vec3 Inside(const std::string& name) {
        for (const AreaPlan& s : DefaultAreas())
            if (s.name == name) return s.inside;
        ADD_FAILURE() << "no area " << name;
        return {};
    }
    // The letter of the current pen, or '-' when the current index names no pen, as after a colour
    // has been finished. The pen's id is its index in the dealt colour codes.
    char Current(WorkshopColorier_GameManager* m) {
        WorkshopColorier_Pen* p = m->PenAt(m->currentPenIndex());
        return p ? Letter(m->ColorCodes()[std::size_t(p->id)].color) : '-';
    }

    engine::Prefab* penTemplate = nullptr;
    std::map<std::string, engine::Sprite*> symbols;
    std::map<std::string, int> fired;
    // The id from addHook, kept for TearDown.
    int hook = 0;
    std::vector<SDL_Event> pending;
};

// ---------------------------------------------------------------- the board dealt

TEST_F(ColouringTest, OnePenPerColourCodeInARowAtTheTopAndEveryAreaWhiteWithItsSymbol) {
    // Looks at the board straight after set-up, before the move-in: each pen must agree with the
    // colour code of its own index, and each area with the code its colour was matched to.
    auto record = Record();
    WorkshopColorier_GameManager* m = SetUpBoard(Asset(record));
    ASSERT_TRUE(m);
    ASSERT_EQ(m->penCount(), 3);
    EXPECT_TRUE(m->IsInputLocked()) << "nothing counts before the move-in";
    const std::map<char, engine::Sprite*> symbolOf{{'R', symbols["dot"]}, {'B', symbols["star"]}, {'Y', symbols["heart"]}};
    std::string colours;
    for (int k = 0; k < 3; ++k) {
        WorkshopColorier_Pen* pen = m->PenAt(k);
        ASSERT_TRUE(pen);
        const char c = Letter(m->ColorCodes()[std::size_t(k)].color);
        colours += c;
        EXPECT_EQ(pen->id, k);
        EXPECT_EQ(Letter(pen->spritesToColorSwap[0]->color), c) << "pen " << k;
        EXPECT_EQ(Letter(pen->fxColorier->startColor), c) << "pen " << k;
        EXPECT_EQ(pen->shape->sprite.get(), symbolOf.at(c)) << "pen " << k;
        EXPECT_FALSE(pen->isColorCompleted());
        // A row 1.5 apart centred on the top middle of the view, 0.8 below its edge.
        EXPECT_NEAR(m->GetPosition(k).x, 1.5f * (float(k) - 1), 1e-5) << "pen " << k;
        EXPECT_NEAR(m->GetPosition(k).y, 3.2f, 1e-5) << "pen " << k;
        // The pens on the board are copies, so colouring one leaves the template as it was.
        EXPECT_NE(pen->gameObject(), penTemplate->root.get());
    }
    // The order is left to the shuffle, so the letters are sorted before they are compared;
    // another test deals with the order itself.
    std::sort(colours.begin(), colours.end());
    EXPECT_EQ(colours, "BRY");
    EXPECT_EQ(m->currentPenIndex(), 0);
    // Twice the half height 4 times the aspect 1.3333 gives about 10.67, the distance the pieces
    // wait above their places.
    EXPECT_NEAR(m->_positionAboveScreenToStay, 2 * 4 * 1.3333334f, 1e-5);

    ASSERT_EQ(m->_pieces.size(), 4u);
    const std::map<std::string, char> expects{{"Square", 'R'}, {"Low", 'R'}, {"High", 'B'}, {"Ell", 'Y'}};
    for (auto& a : m->_pieces) {
        const std::string name = a->gameObject()->name();
        SCOPED_TRACE(name);
        // Stops here on a negative id, which would otherwise be used as an index in the next line.
        ASSERT_GE(a->colorID, 0);
        EXPECT_EQ(Letter(m->ColorCodes()[std::size_t(a->colorID)].color), expects.at(name));
        EXPECT_EQ(a->sprite->color, kWhite);
        EXPECT_EQ(a->code->sprite.get(), symbolOf.at(expects.at(name)));
        EXPECT_TRUE(a->code->gameObject()->activeSelf());
        // MakeBoard adds no such component, so set-up must have made the area touchable.
        EXPECT_TRUE(a->sprite->gameObject()->getComponent<CallbackTouchable>());
        EXPECT_FALSE(a->isCompleted());
        EXPECT_EQ(a->manager.get(), m);
    }
    // The record keeps its own order: it is shared by every play of it.
    ASSERT_EQ(record->colorCode.size(), 3u);
    EXPECT_EQ(record->colorCode[0].color, kRed);
    EXPECT_EQ(record->colorCode[1].color, kBlue);
    EXPECT_EQ(record->colorCode[2].color, kYellow);
}

// The pens are dealt from a shuffled copy: a seed gives the same row every time, other seeds
// other rows, and the record is never reordered.
TEST_F(ColouringTest, PenOrderRepeatsWithItsSeedVariesAcrossSeedsAndLeavesTheRecordAlone) {
    auto record = Record();
    auto* asset = Asset(record);
    auto order = [&](int seed) {
        // The generator is shared, so it is seeded right before each set-up; otherwise the draws
        // of the previous board would shift the order.
        Moonfern::Tools::Random::Shared().Seed(seed);
        WorkshopColorier_GameManager* m = SetUpBoard(asset);
        std::string s;
        for (int k = 0; m && k < m->penCount(); ++k) s += Letter(m->ColorCodes()[std::size_t(k)].color);
        // Takes the board down and lets a frame pass before the next one is set up in the same
        // scene.
        if (m) m->CleanUp();
        frames(1);
        return s;
    };
    std::map<std::string, int> seen;
    for (int seed = 1; seed <= 8; ++seed) {
        const std::string first = order(seed);
        // Deals twice with the same seed. The second row has to repeat the first although a board
        // was set up and removed in between.
        EXPECT_EQ(order(seed), first) << "seed " << seed;
        ++seen[first];
        EXPECT_EQ(record->colorCode[0].color, kRed);
        EXPECT_EQ(record->colorCode[1].color, kBlue);
        EXPECT_EQ(record->colorCode[2].color, kYellow);
    }
    // Three colours have six orders. Asking for two different ones among eight seeds proves that
    // the seed matters without fixing what a particular seed gives.
    EXPECT_GE(seen.size(), 2u) << "eight seeds dealt one order only";
}

// ---------------------------------------------------------------- pens and areas

struct Step {
    char pen;          // press the pen of this colour, or 0
    const char* area;  // else press inside this area
};
struct StateCase {
    // A case is a list of presses, the state of one area afterwards and the feedback of the whole
    // board.
    const char* name;
    std::vector<Step> steps;
    const char* area;  // the area looked at afterwards
    char fill;         // its colour letter
    bool completed;
    char current;      // the current pen's colour, '-' for none
    // Letters of the finished pens in the fixed order R, B, Y, whatever order they were dealt in.
    std::string finishedPens;
    std::map<std::string, int> feedback;  // every "good", "bad", "finished" and "wrong" played
};
// Lets GoogleTest print the case by name instead of by its bytes.
void PrintTo(const StateCase& c, std::ostream* os) { *os << c.name; }

// Red has two areas, so "Square" plays "good" and "Low" then plays "finished" in its place. Yellow
// has one area, so its first right touch goes to "finished" with no "good" at all. After a pen is
// finished no pen is current, and touches on areas have no effect until another is picked.
const StateCase kStateCases[] = {
    {"RightPenCompletesTheAreaAndHidesItsSymbol", {{'R', nullptr}, {0, "Square"}}, "Square", 'R', true, 'R', "",
     {{"R good", 1}}},
    {"WrongPenColoursTheAreaAndPlaysBothWrongFeedbacks", {{'B', nullptr}, {0, "Square"}}, "Square", 'B', false, 'B', "",
     {{"B bad", 1}, {"Square wrong", 1}}},
    {"AWrongAreaTouchedWithAnotherWrongPenIsRecoloured",
     {{'B', nullptr}, {0, "Square"}, {'Y', nullptr}, {0, "Square"}}, "Square", 'Y', false, 'Y', "",
     {{"B bad", 1}, {"Y bad", 1}, {"Square wrong", 2}}},
    {"TheWrongColourStaysUntilTheRightPenComes", {{'B', nullptr}, {0, "Square"}, {'R', nullptr}, {0, "Square"}}, "Square",
     'R', true, 'R', "", {{"B bad", 1}, {"Square wrong", 1}, {"R good", 1}}},
    {"TheLastAreaOfAColourFinishesItsPenAndLeavesNoPen", {{'R', nullptr}, {0, "Square"}, {0, "Low"}}, "Low", 'R', true,
     '-', "R", {{"R good", 1}, {"R finished", 1}}},
    {"AfterAColourIsFinishedAreasIgnoreTouchesUntilAPenIsPicked",
     {{'R', nullptr}, {0, "Square"}, {0, "Low"}, {0, "High"}}, "High", 'W', false, '-', "R",
     {{"R good", 1}, {"R finished", 1}}},
    {"AFinishedPenCannotBePickedAgain", {{'R', nullptr}, {0, "Square"}, {0, "Low"}, {'R', nullptr}, {0, "High"}}, "High",
     'W', false, '-', "R", {{"R good", 1}, {"R finished", 1}}},
    {"ACompletedAreaIgnoresEveryPen", {{'R', nullptr}, {0, "Square"}, {'B', nullptr}, {0, "Square"}}, "Square", 'R', true,
     'B', "", {{"R good", 1}}},
    {"APickedPenColoursItsOnlyAreaAndFinishesAtOnce", {{'Y', nullptr}, {0, "Ell"}}, "Ell", 'Y', true, '-', "Y",
     {{"Y finished", 1}}},
};

class ColouringStateTest : public ColouringTest, public ::testing::WithParamInterface<StateCase> {};

// Plays the steps as mouse clicks, then compares the area, the current pen, the finished pens and
// the feedback. No case finishes all three colours, so the board must not be won at the end.
TEST_P(ColouringStateTest, PressesThroughTheMouse) {
    const StateCase& c = GetParam();
    WorkshopColorier_GameManager* m = SetUpBoard(Asset(Record()));
    ASSERT_TRUE(m);
    PlayToTheGame(m);
    for (const Step& s : c.steps) {
        if (s.pen) {
            WorkshopColorier_Pen* pen = PenOf(m, s.pen);
            ASSERT_TRUE(pen);
            // Read at the time of the click, when the move-in has brought the pen to its place.
            Click(pen->transform()->position());
        } else {
            Click(Inside(s.area));
        }
    }
    WorkshopColorier_AreaToDraw* a = Area(m, c.area);
    ASSERT_TRUE(a);
    EXPECT_EQ(Letter(a->sprite->color), c.fill);
    EXPECT_EQ(a->isCompleted(), c.completed);
    EXPECT_EQ(a->code->gameObject()->activeSelf(), !c.completed) << "the symbol goes with completion";
    EXPECT_EQ(Current(m), c.current);
    std::string finished;
    for (char colour : {'R', 'B', 'Y'})
        if (PenOf(m, colour)->isColorCompleted()) finished += colour;
    EXPECT_EQ(finished, c.finishedPens);
    // Selecting and unselecting is left out because the pen selected at the start depends on the
    // shuffle. The rest is compared as a whole map, so feedback that was not expected fails the
    // case too.
    std::map<std::string, int> feedback;
    for (auto& [key, count] : fired)
        if (key.find(" select") == std::string::npos && key.find(" unselect") == std::string::npos) feedback[key] = count;
    EXPECT_EQ(feedback, c.feedback);
    EXPECT_FALSE(m->_isAlreadyWin);
}

INSTANTIATE_TEST_SUITE_P(Cases, ColouringStateTest, ::testing::ValuesIn(kStateCases), ww::test::CaseName);

// Pen 0 can have any of the three colours, so the expectations are worked out from its colour: the
// square takes it in each case but is completed only if it is red.
TEST_F(ColouringTest, BeforeAnyPenIsPickedPenZeroColours) {
    WorkshopColorier_GameManager* m = SetUpBoard(Asset(Record()));
    ASSERT_TRUE(m);
    PlayToTheGame(m);
    // The listeners were attached before Play, so the select at the end of the move-in is counted.
    EXPECT_EQ(fired["" + std::string(1, Current(m)) + " select"], 1) << "the move-in ends selecting pen 0";
    const Color pen0 = m->ColorCodes()[0].color;
    Click(Inside("Square"));
    EXPECT_EQ(Area(m, "Square")->sprite->color, pen0);
    EXPECT_EQ(Area(m, "Square")->isCompleted(), pen0 == kRed);
}

// Picking another pen unselects the current one (a finished one is not unselected);
// presses on pens count even while the board's input is locked.
TEST_F(ColouringTest, PickingAPenUnselectsTheCurrentOneAndWorksWhileInputIsLocked) {
    WorkshopColorier_GameManager* m = SetUpBoard(Asset(Record()));
    ASSERT_TRUE(m);
    ASSERT_TRUE(m->IsInputLocked());
    frames(2);
    const char first = Current(m);
    // Blue, unless blue is current, and then yellow; so the pen clicked differs from the current
    // one for each possible order.
    const char other = first == 'B' ? 'Y' : 'B';
    // The pens still wait above the view here, which puts the click outside the window with a
    // negative y. The press has to find the pen by its scene position.
    Click(PenOf(m, other)->transform()->position());
    EXPECT_EQ(Current(m), other) << "locked input does not stop pens";
    EXPECT_EQ(fired[std::string(1, first) + " unselect"], 1);
    EXPECT_EQ(fired[std::string(1, other) + " select"], 1);
    Click(PenOf(m, other)->transform()->position());
    EXPECT_EQ(fired[std::string(1, other) + " select"], 1) << "the current pen pressed again does nothing";
    EXPECT_EQ(PenOf(m, other)->IdInterraction(), -1) << "the mouse's pointer id";
    // The same lock that lets pens through holds areas back, so the blue area stays white
    // whichever pen is current.
    Click(Inside("High"));
    EXPECT_EQ(Area(m, "High")->sprite->color, kWhite) << "areas wait for the move-in";

    PlayToTheGame(m);
    Click(PenOf(m, 'Y')->transform()->position());
    Click(Inside("Ell"));  // finishes yellow: no pen is current
    ASSERT_TRUE(PenOf(m, 'Y')->isColorCompleted());
    // Drops what has been counted so far, so that the two checks below see just the step from no
    // pen to red.
    fired.clear();
    Click(PenOf(m, 'R')->transform()->position());
    EXPECT_EQ(fired["R select"], 1);
    // With yellow finished there is no current pen left to unselect, so picking red must play
    // nothing on yellow.
    EXPECT_EQ(fired["Y unselect"], 0);
}

// ---------------------------------------------------------------- hit-testing on the outline

TEST_F(ColouringTest, APressInsideAnAreasBoxButOutsideItsOutlineMissesIt) {
    WorkshopColorier_GameManager* m = SetUpBoard(Asset(Record()));
    ASSERT_TRUE(m);
    PlayToTheGame(m);
    Click(PenOf(m, 'B')->transform()->position());
    fired.clear();

    // (0.5, 0.5) lies in the box of the lower-left half but on the upper-right one.
    const Vec3 onDiagonalNeighbour{0.5f, 0.5f, 0};
    // The box of the collider is asked first, to prove that the chosen point really lies in the
    // box of the wrong area; otherwise the test would pass without testing the outline.
    auto* lowCollider = Area(m, "Low")->getComponent<engine::PolygonCollider2D>();
    ASSERT_TRUE(lowCollider);
    const engine::Rect box = lowCollider->bounds();
    ASSERT_TRUE(box.contains({onDiagonalNeighbour.x, onDiagonalNeighbour.y})) << "the point must be in the box";
    Click(onDiagonalNeighbour);
    EXPECT_EQ(Area(m, "Low")->sprite->color, kWhite) << "the box of the lower half was hit";
    EXPECT_EQ(Area(m, "High")->sprite->color, kBlue) << "the neighbour under the finger";
    EXPECT_TRUE(Area(m, "High")->isCompleted());

    // The missing quarter of the L: in its box, on nothing at all.
    Click(PenOf(m, 'Y')->transform()->position());
    // The pen's own select is dropped, so an empty map afterwards means that the click in the
    // notch triggered no interaction at all.
    fired.clear();
    // The L stands at (4, 0), so this is its local point (0.5, 0.5), in the quarter cut out of the
    // square.
    const Vec3 inTheNotch{4.5f, 0.5f, 0};
    ASSERT_TRUE(Area(m, "Ell")->getComponent<engine::PolygonCollider2D>()->bounds().contains({inTheNotch.x, inTheNotch.y}));
    Click(inTheNotch);
    EXPECT_EQ(Area(m, "Ell")->sprite->color, kWhite);
    EXPECT_TRUE(fired.empty()) << "something played for a press on nothing";
    // Its upper arm is part of it.
    Click({3.5f, 0.5f, 0});
    // (3.5, 0.5) is the local point (-0.5, 0.5), inside the L. The yellow pen was still current,
    // so the miss before did not use it up.
    EXPECT_TRUE(Area(m, "Ell")->isCompleted());
}

// ---------------------------------------------------------------- areas left out, the win

struct LeftOutCase {
    // An area can be left out in two ways: its colour has no code, which is logged, or the record
    // lists it in toIgnore, which is silent.
    const char* name;
    Color color;
    std::vector<Color> toIgnore;
    bool logsNotFound;
    // The letter expected at set-up and again after a click. For '?' the colour itself is compared
    // as well, because the letter does not tell which colour it stands for.
    char staysAs;
};
void PrintTo(const LeftOutCase& c, std::ostream* os) { *os << c.name; }

const LeftOutCase kLeftOut[] = {
    {"AColourWithNoCodeLogsAndStaysWhite", kGreen, {}, true, 'W'},
    {"AnIgnoredColourKeepsItsColourSilently", kGrey, {kGrey}, false, '?'},
};

class ColouringLeftOutTest : public ColouringTest, public ::testing::WithParamInterface<LeftOutCase> {};

// An area that takes no part is untouchable, and the rest of the drawing can still be won.
TEST_P(ColouringLeftOutTest, TheAreaTakesNoPartAndTheDrawingCanStillBeWon) {
    const LeftOutCase& c = GetParam();
    std::vector<AreaPlan> areas = DefaultAreas();
    // The square reaches from y -3.5 to -1.5, clear of the other areas, which end at -1, so a
    // click on its centre can hit nothing else.
    areas.push_back({"Odd", c.color, {0, -2.5f, 0}, kSquare, {0, -2.5f, 0}});
    auto record = Record(areas);
    record->toIgnore = c.toIgnore;
    WorkshopColorier_GameManager* m = SetUpBoard(Asset(record));
    ASSERT_TRUE(m);
    EXPECT_EQ(engine::log::contains("Color not found in base for object Odd"), c.logsNotFound) << LogText();
    WorkshopColorier_AreaToDraw* odd = Area(m, "Odd");
    ASSERT_TRUE(odd);
    EXPECT_FALSE(odd->isInPlay());
    // Without this component a touch does not reach the area, which is how it stays out of play.
    EXPECT_FALSE(odd->getComponent<CallbackTouchable>());
    EXPECT_EQ(Letter(odd->sprite->color), c.staysAs);
    if (c.staysAs == '?') {
        EXPECT_EQ(odd->sprite->color, c.color);
    }

    PlayToTheGame(m);
    Click(Inside("Square"));  // whichever pen is current: touches on the odd area must not count
    Click({0, -2.5f, 0});
    EXPECT_EQ(Letter(odd->sprite->color), c.staysAs);
    // Colours the drawing pen by pen, going by the code each area was matched to. "Square" may
    // already be done if red was the current pen; the second click on it then changes nothing.
    for (char colour : {'R', 'B', 'Y'}) {
        Click(PenOf(m, colour)->transform()->position());
        for (const char* name : {"Square", "Low", "High", "Ell"})
            if (Letter(m->ColorCodes()[std::size_t(Area(m, name)->colorID)].color) == colour) Click(Inside(name));
    }
    // The odd area is still uncoloured at this point, so it cannot be among those the win waits
    // for.
    EXPECT_TRUE(m->IsWorkshopWin());
    EXPECT_TRUE(m->_isAlreadyWin);
    EXPECT_EQ(fired["drawing win"], 1);
    EXPECT_TRUE(until([&] { return player->isGameOver; }, 6));
}

INSTANTIATE_TEST_SUITE_P(Cases, ColouringLeftOutTest, ::testing::ValuesIn(kLeftOut), ww::test::CaseName);

// ---------------------------------------------------------------- boards with nothing to do

struct EmptyCase {
    // A record that leaves nothing to play. spoil is a plain function pointer, so the lambdas in
    // the table may not capture anything.
    const char* name;
    void (*spoil)(WorkshopColorier_GameManager_Data&);
    const char* logged;  // part of the message naming the record
};
void PrintTo(const EmptyCase& c, std::ostream* os) { *os << c.name; }

const EmptyCase kEmpty[] = {
    {"NoDrawing", [](WorkshopColorier_GameManager_Data& d) { d.colorBoardPrefab.reset(); },
     "Colouring workshop \"Colour Test\": data.colorBoardPrefab names no drawing"},
    {"NoPenTemplate", [](WorkshopColorier_GameManager_Data& d) { d.colorpenPrefab.reset(); },
     "Colouring workshop \"Colour Test\": data.colorpenPrefab names no pen template"},
    {"NoColourCode", [](WorkshopColorier_GameManager_Data& d) { d.colorCode.clear(); },
     "Colouring workshop \"Colour Test\": data.colorCode is empty"},
    {"EveryAreaIgnored", [](WorkshopColorier_GameManager_Data& d) { d.toIgnore = {kRed, kBlue, kYellow}; },
     "Colouring workshop \"Colour Test\": no area to colour"},
};

class ColouringEmptyTest : public ColouringTest, public ::testing::WithParamInterface<EmptyCase> {};

// An empty board is not won during set-up but after the move-in, and it must then end the game by
// itself, because there is nothing a player could touch to win it.
TEST_P(ColouringEmptyTest, IsWonAfterTheMoveInSoThePlaylistGoesOn) {
    const EmptyCase& c = GetParam();
    auto record = Record();
    // Changes the record before it goes into the asset, so set-up meets it in the spoiled state.
    c.spoil(*record);
    WorkshopColorier_GameManager* m = SetUpBoard(Asset(record));
    ASSERT_TRUE(m);
    EXPECT_FALSE(m->_isAlreadyWin) << "not before the move-in";
    m->Play();
    EXPECT_TRUE(until([&] { return m->_isAlreadyWin; }, 3)) << LogText();
    EXPECT_TRUE(engine::log::contains(c.logged)) << LogText();
    EXPECT_TRUE(until([&] { return player->isGameOver; }, 6));
}

INSTANTIATE_TEST_SUITE_P(Cases, ColouringEmptyTest, ::testing::ValuesIn(kEmpty), ww::test::CaseName);

TEST_F(ColouringTest, ADrawingWithoutRootHasNothingToColour) {
    auto record = Record();
    // The areas exist but under a node called "Areas", so none is found and the board counts as
    // one with nothing to do.
    record->colorBoardPrefab = MakeBoard(DefaultAreas(), "Areas");
    WorkshopColorier_GameManager* m = SetUpBoard(Asset(record));
    ASSERT_TRUE(m);
    EXPECT_TRUE(m->_pieces.empty());
    EXPECT_TRUE(engine::log::contains("has no child \"Root\"")) << LogText();
    m->Play();
    EXPECT_TRUE(until([&] { return m->_isAlreadyWin; }, 3));
}

// A colour that no area asks for would leave a pen that can never finish.
TEST_F(ColouringTest, APenOfAColourNoAreaWantsStartsFinished) {
    std::vector<AreaPlan> areas = DefaultAreas();
    areas.pop_back();  // no yellow area
    WorkshopColorier_GameManager* m = SetUpBoard(Asset(Record(areas)));
    ASSERT_TRUE(m);
    EXPECT_TRUE(PenOf(m, 'Y')->isColorCompleted());
    // The yellow pen may be dealt at index 0; the current pen must then be another one, and it
    // must not be missing either.
    EXPECT_NE(Current(m), 'Y');
    EXPECT_NE(Current(m), '-');
    EXPECT_TRUE(engine::log::contains("the pen starts finished")) << LogText();
}

// Record faults that leave a playable board: each logged with the record's name.
struct FaultCase {
    // Unlike the empty boards, these must stay playable: the fault is logged as an error and
    // areasInPlay tells how many areas still have to be coloured.
    const char* name;
    void (*spoil)(WorkshopColorier_GameManager_Data&);
    const char* logged;
    int areasInPlay;
};
void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }

// The first case appends a second red code, which makes four codes for three colours. The second
// takes the symbol from the blue code, whose pen is then still usable.
const FaultCase kFaults[] = {
    {"TheSameColourTwice", [](WorkshopColorier_GameManager_Data& d) { d.colorCode.push_back(d.colorCode[0]); },
     "Colouring workshop \"Colour Test\": data.colorCode holds the same colour twice", 4},
    {"AColourCodeWithoutSymbol", [](WorkshopColorier_GameManager_Data& d) { d.colorCode[1].code.reset(); },
     "has no symbol sprite; its pen shows none", 4},
};

class ColouringFaultTest : public ColouringTest, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(ColouringFaultTest, IsLoggedAndTheBoardStillPlays) {
    const FaultCase& c = GetParam();
    auto record = Record();
    c.spoil(*record);
    WorkshopColorier_GameManager* m = SetUpBoard(Asset(record));
    ASSERT_TRUE(m);
    EXPECT_TRUE(engine::log::contains(c.logged, engine::LogLevel::Error)) << LogText();
    // Counts the areas that take part, as an area left out by the fault would make the win below
    // easier without being noticed.
    const int inPlay = int(std::count_if(m->_pieces.begin(), m->_pieces.end(), [](auto& a) { return a->isInPlay(); }));
    EXPECT_EQ(inPlay, c.areasInPlay);
    PlayToTheGame(m);
    // Goes by index and colorID instead of by letter, because two pens may have the same colour. A
    // pen already finished is passed over, and the areas are clicked with the pen they were
    // matched to.
    for (int k = 0; k < m->penCount(); ++k) {
        if (m->PenAt(k)->isColorCompleted()) continue;
        Click(m->PenAt(k)->transform()->position());
        for (auto& a : m->_pieces)
            if (a->colorID == k) Click(Inside(a->gameObject()->name()));
    }
    EXPECT_TRUE(m->_isAlreadyWin);
}

INSTANTIATE_TEST_SUITE_P(Cases, ColouringFaultTest, ::testing::ValuesIn(kFaults), ww::test::CaseName);

TEST_F(ColouringTest, AnAreaWithoutFillIsLeftOutAndNamed) {
    // Uses the default plans, in which "Ell" is the one yellow area; losing it also leaves the
    // yellow pen without work.
    std::vector<AreaPlan> areas = DefaultAreas();
    auto record = Record(areas);
    // The drawing's last area loses its fill reference.
    engine::GameObject* root = record->colorBoardPrefab->root->findChild("Root");
    // Edits the prefab before set-up copies it. Record made this drawing for this test, so no
    // other test sees the change.
    root->findChild("Ell")->getComponent<WorkshopColorier_AreaToDraw>()->sprite.reset();
    WorkshopColorier_GameManager* m = SetUpBoard(Asset(record));
    ASSERT_TRUE(m);
    EXPECT_TRUE(engine::log::contains("Colouring workshop \"Colour Test\": the area \"Ell\" of the drawing \"Drawing\" has no fill sprite"))
        << LogText();
    EXPECT_FALSE(Area(m, "Ell")->isInPlay());
    EXPECT_TRUE(PenOf(m, 'Y')->isColorCompleted()) << "no area is left for yellow";
}

// ---------------------------------------------------------------- move-in, move-out, sounds

TEST_F(ColouringTest, TheDrawingAndPensMoveInWithRisingSoundsAndOnlyTheDrawingMovesOut) {
    auto* bank = engine::resources::load<Moonfern::Tools::AudioClipBank>("banks/Plain");
    ASSERT_TRUE(bank);
    auto record = Record();
    record->audioCollectorIn = Moonfern::Tools::DataEnum_AudioClipBank(bank, "one");
    record->audioCollectorOut = Moonfern::Tools::DataEnum_AudioClipBank(bank, "one");
    // Drawing and pens use different clips, so their sounds can be counted separately in the play
    // log.
    record->audioItemIn = Moonfern::Tools::DataEnum_AudioClipBank(bank, "two");
    // With three pens the pitches are 0.5 + 0.6 * k / 3, that is 0.5, 0.7 and 0.9. The maximum 1.1
    // belongs to k = 3 and is not reached.
    record->pitchAudioItemInMin = 0.5f;
    record->pitchAudioItemInMax = 1.1f;
    record->boardVerticalOffset = -0.5f;
    WorkshopColorier_GameManager* m = SetUpBoard(Asset(record));
    ASSERT_TRUE(m);
    m->isLastWorkshopOfPlaylist = false;  // so the drawing moves out after the win
    const Vec3 boardAt{0, -0.5f, 0};
    // Set up and waiting above the view, the drawing's place kept.
    EXPECT_NEAR((m->_boardOldTransform - boardAt).length(), 0, 1e-5);
    // The drawing waits above the view by the same distance as the pens, while _boardOldTransform
    // keeps the place it has to come down to.
    EXPECT_NEAR(m->_board->transform()->position().y, -0.5f + m->_positionAboveScreenToStay, 1e-4);
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(m->PenAt(k)->transform()->position().y, 3.2f + m->_positionAboveScreenToStay, 1e-4);
    // Taken in game time just before Play, to limit the whole move-in, pens included, to 1.3
    // seconds.
    const double start = engine::Time::time;
    m->Play();
    ASSERT_TRUE(until([&] { return !m->IsInputLocked(); }, 5));
    EXPECT_LE(engine::Time::time - start, 1.3) << "the move-in keeps to its time";
    // The drawing comes in as one piece, so its clip plays once and at the normal pitch.
    EXPECT_EQ(ww::test::PlayedPitches("one"), (std::vector<float>{1}));
    const std::vector<float> items = ww::test::PlayedPitches("two");
    ASSERT_EQ(items.size(), 3u);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(items[std::size_t(k)], 0.5f + 0.6f * float(k) / 3, 1e-5) << "pen " << k;
    EXPECT_NEAR((m->_board->transform()->position() - boardAt).length(), 0, 1e-4);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR((m->PenAt(k)->transform()->position() - m->GetPosition(k)).length(), 0, 1e-4);

    // Declares the win directly; the colouring itself does not matter for the move-out.
    m->Win();
    EXPECT_TRUE(until([&] { return player->isGameOver; }, 6));
    // The log is not cleared in between, so the list holds the sound of the way in and that of the
    // way out.
    EXPECT_EQ(ww::test::PlayedPitches("one"), (std::vector<float>{1, 1}));
    // The drawing leaves downwards, to about -0.5 - 10.67 = -11.17, while the pens are still at
    // their places.
    EXPECT_NEAR(m->_board->transform()->position().y, -0.5f - m->_positionAboveScreenToStay, 1e-3);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR((m->PenAt(k)->transform()->position() - m->GetPosition(k)).length(), 0, 1e-4);
}

// The particle effect plays at the end of the frame of the touch, where the finger was.
TEST_F(ColouringTest, TheCurrentPensEffectPlaysWhereTheAreaWasTouched) {
    WorkshopColorier_GameManager* m = SetUpBoard(Asset(Record()));
    ASSERT_TRUE(m);
    PlayToTheGame(m);
    Click(PenOf(m, 'B')->transform()->position());
    engine::ParticleSystem* fx = PenOf(m, 'B')->fxColorier.get();
    // Confirms that picking the pen does not start the effect, so the check after the next click
    // is about the area's touch.
    ASSERT_FALSE(fx->isPlaying());
    // Half a unit off the centre of the square in both directions, so an effect placed at the
    // area's centre would fail. The pen is blue and the area red, which shows that the effect
    // plays for a wrong colour too.
    Click({-3.5f, 0.5f, 0});  // the square, wrongly
    EXPECT_TRUE(fx->isPlaying());
    // The tolerance covers the rounding of the click to whole pixels.
    EXPECT_NEAR(fx->transform()->position().x, -3.5f, 0.02f);
    EXPECT_NEAR(fx->transform()->position().y, 0.5f, 0.02f);
}

}  // namespace workshopcolouringtest
