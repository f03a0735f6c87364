// The ice-cream scene: what pleases a character, what happens to the ice cream handed
// over, how the creator lays out the ice creams, and the set-ups it refuses.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "actions_fixture.h"
#include "engine/asset.h"
#include "engine/gameobject.h"
#include "engine/log.h"
#include "engine/scene.h"
#include "engine/world.h"
#include "services/random.h"
#include "shell/messages.h"
#include "story/ice_cream.h"
#include "story/interractable.h"

using namespace engine;
using Flavor = IceCreamSelector::Flavor;
using Support = IceCreamSelector::Support;
using Garnish = IceCreamSelector::Garnish;
using IceCreamData = IceCreamSelector::IceCreamData;

namespace storyactionstest {
namespace {

// An ice cream the child hands over by a touch the test reports.
class Handed : public Interractable {
    WW_TYPE(Handed)
public:
    // The test reports the touch itself by calling IsTouched, so there is nothing to do per frame.
    bool wantsUpdate() const override { return false; }
};

// Stands in for the act.
class ActRecorder : public Component, public IMessagesReceiver {
    WW_TYPE(ActRecorder)
public:
    bool wantsUpdate() const override { return false; }
    // Keeps the type of each message in order of arrival, so a test can compare the whole list and
    // notice a repeated or extra message as well as a missing one.
    void ReceiveMessage(const Message& m) override { got.push_back(m.Type()); }
    std::vector<std::string> got;
};

}  // namespace
}  // namespace storyactionstest

// These lines sit between the two namespace blocks, so the types are named in full. Types in the
// unnamed namespace can still be reached this way, because this is the same translation unit.
WW_REGISTER(storyactionstest::Handed, "Tests.Actions.Handed", Interractable)
WW_REGISTER(storyactionstest::ActRecorder, "Tests.Actions.ActRecorder", engine::Component)

namespace storyactionstest {
namespace {

class IceCreamTest : public StoryActionsFixture {
protected:
    // The base set-up has to run before the scene is created; each test then starts in a new
    // scene.
    void SetUp() override {
        StoryActionsFixture::SetUp();
        scenes::createScene("Story");
    }
};

// The flavour has to match in any case. Support and garnish count when the wish names them, and
// None in the wish accepts whatever is given.
TEST_F(IceCreamTest, PleasedByTheFlavourAndWhatTheWishNames) {
    struct Case {
        IceCreamData liked, given;
        bool pleased;
    };
    // Row one fails on the support alone, Cone against Stick. Row two passes although a Cherry was
    // added, since the wish leaves the garnish at None. Row four passes with a Cup because the
    // support is the part left open, and row five fails there on the garnish.
    const Case cases[] = {
        {{Support::Cone, Flavor::Red, Garnish::None}, {Support::Stick, Flavor::Red, Garnish::None}, false},
        {{Support::Cone, Flavor::Red, Garnish::None}, {Support::Cone, Flavor::Red, Garnish::Cherry}, true},
        {{Support::Cone, Flavor::Red, Garnish::None}, {Support::Cone, Flavor::Blue, Garnish::None}, false},
        {{Support::None, Flavor::Yellow, Garnish::Cherry}, {Support::Cup, Flavor::Yellow, Garnish::Cherry}, true},
        {{Support::None, Flavor::Yellow, Garnish::Cherry}, {Support::Cup, Flavor::Yellow, Garnish::Orange}, false},
        {{Support::None, Flavor::Blue, Garnish::None}, {Support::Stick, Flavor::Blue, Garnish::Sticks}, true},
    };
    // The row index is streamed into the failure text, as the rows carry no label.
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(IceCreamSelector::Pleases(cases[i].liked, cases[i].given), cases[i].pleased) << i;
}

// Follows one hand-over from start to end: the touch picks the ice cream's data, moves the object
// into the hands, sets one of two triggers, tells the act, and switches the selector off. It runs
// once for a wrong ice cream and once for a right one.
TEST_F(IceCreamTest, HandedIceCreamGoesToTheCharacterWhoReacts) {
    struct Case {
        const char* label;
        IceCreamData given;
        bool happy;
    };
    const Case cases[] = {
        {"red on a stick", {Support::Stick, Flavor::Red, Garnish::None}, false},
        {"red in a cone with a cherry", {Support::Cone, Flavor::Red, Garnish::Cherry}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        auto* act = GameObject::create("Act");
        auto* rec = act->addComponent<ActRecorder>();
        auto* ice = GameObject::create("Ice");
        // Starts well away from the hands, so the position check further down can tell a real move
        // from a mere change of parent.
        ice->transform()->localPosition = {4, -2, 0};
        auto* handed = ice->addComponent<Handed>();
        ice->addComponent<IceCreamInfo>()->info = c.given;
        // A second trigger that nobody touches. With onlyOne set, the first hand-over has to be
        // enough without it.
        auto* other = GameObject::create("Other")->addComponent<Handed>();

        auto* bear = animated("Bear", false);
        auto* hands = GameObject::create("Hands", bear);
        hands->transform()->localPosition = {0, 1, 0};
        // The selector's fields are filled before the bear is made active and a frame is run, so
        // its start-up sees the finished set-up.
        auto* sel = bear->addComponent<IceCreamSelector>();
        sel->likedIce = {Support::Cone, Flavor::Red, Garnish::None};
        sel->iceCreamDestination = hands->transform();
        sel->pleased = "Happy";
        sel->displeased = "Sad";
        sel->triggers.push_back({handed, nullptr});
        sel->triggers.push_back({other, nullptr});
        sel->target = act;
        bear->setActive(true);
        frames(1);
        // The test assigned neither of these two: onlyOne is true without being asked for, and the
        // animator was found on the selector's own object.
        EXPECT_TRUE(sel->onlyOne);
        EXPECT_EQ(sel->animator.get(), bear->getComponent<Animator>());

        sel->IsTouched(handed);  // the first handed over meets the condition
        EXPECT_EQ(sel->data.get(), ice->getComponent<IceCreamInfo>());
        EXPECT_EQ(ice->parent(), hands);
        // The hands are at (0, 1, 0) under the bear, so the ice cream has to end at x 0, y 1. Had
        // it kept its old (4, -2) as an offset from the hands, it would be at (4, -1).
        EXPECT_NEAR(ice->transform()->position().y, 1, 1e-5);
        EXPECT_NEAR(ice->transform()->position().x, 0, 1e-5);
        EXPECT_EQ(triggered(bear, "Happy"), c.happy);
        // Exactly one of the two reactions may be set, so the displeased trigger is checked as the
        // opposite of the pleased one.
        EXPECT_EQ(triggered(bear, "Sad"), !c.happy);
        // The act gets a single "Win" in both rows: a displeased character completes the scene
        // too.
        EXPECT_EQ(rec->got, std::vector<std::string>{"Win"});
        EXPECT_FALSE(sel->enabled());
        // By now the ice cream hangs under the bear's hands, so it is destroyed before the bear.
        // In the other order its pointer could already be dangling when its turn came.
        for (auto* go : {act, ice, other->gameObject(), bear}) destroyImmediate(go);
    }
}

// "Disable" and "Enable" act on the character's active state. Another name, such as "Happy", shows
// a hidden character and sets that trigger on its animator.
TEST_F(IceCreamTest, ReactionTriggersShowOrHideTheCharacter) {
    auto* bear = animated("Bear", false);
    auto* sel = bear->addComponent<IceCreamSelector>();
    bear->setActive(true);
    frames(1);
    sel->PlayAnimation("Disable");
    EXPECT_FALSE(bear->activeSelf());
    sel->PlayAnimation("Enable");
    EXPECT_TRUE(bear->activeSelf());
    bear->setActive(false);
    // The event is sent while the bear is inactive and still has to reach the selector, otherwise
    // a hidden character could not be brought back this way. The lambda is called on the spot just
    // to build the argument.
    animation_events::send(*bear, "PlayAnimation", [] {
        AnimationEventArg a;
        a.stringParameter = "Happy";
        return a;
    }());
    EXPECT_TRUE(bear->activeSelf());
    EXPECT_TRUE(triggered(bear, "Happy"));

    // Without an animator: a warning on the first frame, and reactions do nothing.
    auto* cat = GameObject::create("Cat");
    auto* lone = cat->addComponent<IceCreamSelector>();
    frames(1);
    EXPECT_TRUE(log::contains("Can't find animator on the gameobject for iceCream animation.", LogLevel::Warning));
    // With no animator even "Disable" is ignored, so the cat stays visible.
    lone->PlayAnimation("Disable");
    EXPECT_TRUE(cat->activeSelf());
}

TEST_F(IceCreamTest, SetFlavorTintsTheScoopByteByByte) {
    struct Case {
        Flavor f;
        Color c;
    };
    // The channels are compared exactly: yellow is red and green at 255 with blue at 0, and alpha
    // is 1 in each row. The rows share one info, so every call also has to overwrite the colour
    // before it.
    const Case cases[] = {
        {Flavor::Blue, {0, 0, 255, 1}}, {Flavor::Yellow, {255, 255, 0, 1}}, {Flavor::Red, {255, 0, 0, 1}}};
    auto* go = GameObject::create("Ice");
    auto* scoop = GameObject::create("Scoop", go)->addComponent<SpriteRenderer>();
    auto* info = go->addComponent<IceCreamInfo>();
    info->flavorSprite = scoop;
    for (const auto& c : cases) {
        info->SetFlavor(c.f);
        EXPECT_EQ(info->info.flav, c.f);
        EXPECT_EQ(scoop->color, c.c);
    }
}

// Slots are filled in pairs, one pair per character. The first of a pair carries the flavour that
// character likes, the second a different one, and the two come from different templates.
TEST_F(IceCreamTest, CreatorOffersTheLikedFlavourAndAnotherFromTwoTemplates) {
    // The rules must hold whatever is drawn, so the scene is loaded again under six seeds.
    for (std::uint64_t seed : {1u, 2u, 3u, 4u, 5u, 6u}) {
        SCOPED_TRACE(seed);
        // Seeding comes before the load, so that the draws made while the scene starts up follow
        // from the seed.
        Moonfern::Tools::Random::Shared().Seed(seed);
        Scene* s = scenes::loadSceneNow("Ice");
        ASSERT_TRUE(s);
        frames(1);
        auto* creator = world::findObjectOfType<IceCreamCreator>();
        ASSERT_TRUE(creator);
        // The flavour names and the name-to-flavour map have to agree, in this order.
        EXPECT_EQ(creator->str, (std::vector<std::string>{"Blue", "Yellow", "Red"}));
        EXPECT_EQ(creator->flavorString.at("Yellow"), Flavor::Yellow);
        const Flavor liked[2] = {Flavor::Red, Flavor::Blue};
        for (int pair = 0; pair < 2; ++pair) {
            std::set<std::string> templates;
            for (int k = 0; k < 2; ++k) {
                // Pair 1 with k 0 gives slot 2, the first slot of the second character.
                GameObject* slot = creator->instancedIceCream[std::size_t(pair * 2 + k)].get();
                ASSERT_TRUE(slot);
                EXPECT_TRUE(slot->activeSelf());
                ASSERT_EQ(slot->childCount(), 1u);
                GameObject* copy = slot->child(0);
                // The names go into a set, so two copies of one template would leave a single
                // entry and fail the size check after the loop.
                templates.insert(copy->name());
                const Vec3 at = copy->transform()->position(), want = slot->transform()->position();
                EXPECT_NEAR(at.x, want.x, 1e-5);
                EXPECT_NEAR(at.y, want.y, 1e-5);
                auto* info = copy->getComponent<IceCreamInfo>();
                ASSERT_TRUE(info);
                if (k == 0) EXPECT_EQ(info->info.flav, liked[pair]);
                else EXPECT_NE(info->info.flav, liked[pair]);
                // The copy's scoop, not the template's, shows the flavour.
                EXPECT_EQ(info->flavorSprite->gameObject()->parent(), copy);
                // An alpha of 1 keeps the tinted scoop opaque.
                EXPECT_EQ(info->flavorSprite->color.a, 1);
            }
            EXPECT_EQ(templates.size(), 2u);
        }
        EXPECT_TRUE(log::contains("Cat (IceCreamSelector)", LogLevel::Info));
    }
}

class IceCreamCreatorSetUp : public IceCreamTest {
protected:
    // A creator set up before it goes live, as content would be.
    IceCreamCreator* creator(const std::vector<std::string>& templates, std::size_t slots, bool additional) {
        auto* go = GameObject::create("Shop");
        // The shop stays inactive while it is being filled. A test starts the creator by
        // activating the shop, after making any further changes.
        go->setActive(false);
        auto* c = go->addComponent<IceCreamCreator>();
        // A new creator comes with four slots, which are cleared below so that a test can choose
        // its own number.
        EXPECT_EQ(c->instancedIceCream.size(), 4u);
        for (auto& t : templates) c->prefabsIceCreams.push_back(resources::load<Prefab>(t));
        c->instancedIceCream.clear();
        for (std::size_t i = 0; i < slots; ++i) {
            // Slots and bear are children of the shop, so destroying the shop clears up the whole
            // set-up.
            auto* slot = GameObject::create("Slot" + std::to_string(i), go);
            c->instancedIceCream.push_back(slot);
        }
        auto* bear = GameObject::create("Bear", go);
        c->destination = bear->addComponent<IceCreamSelector>();
        c->destination->likedIce.flav = Flavor::Yellow;
        // Naming a second destination asks for a second pair of ice creams. The same bear serves
        // for both, since these tests look at the number of slots and not at who is served.
        if (additional) c->additionalDestination = c->destination;
        return c;
    }
    // Counts what was placed in the slots, taking an empty slot reference as zero.
    static int copies(IceCreamCreator* c) {
        int n = 0;
        for (auto& s : c->instancedIceCream) n += s ? int(s->childCount()) : 0;
        return n;
    }
};

// With fewer than two templates nothing is laid out. With too few slots, the pairs that fit are
// still made.
TEST_F(IceCreamCreatorSetUp, TooFewTemplatesOrSlotsAreRefused) {
    struct Case {
        const char* label;
        std::vector<std::string> templates;
        std::size_t slots;
        bool additional;
        int copies;
        const char* error;
    };
    // In the last row the slots are 0, 1 and 2. The first pair takes 0 and 1, which makes two
    // copies; the second needs 2 and 3, so it is refused as a whole and slot 2 stays empty.
    const Case cases[] = {
        {"one template", {"ice/Cone"}, 4, false, 0, "needs at least two ice-cream templates, has 1"},
        {"no template", {}, 4, true, 0, "needs at least two ice-cream templates, has 0"},
        {"three slots for two pairs", {"ice/Cone", "ice/Cup"}, 3, true, 2, "no slots 2 and 3 among 3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Without this, an error logged by the row before could satisfy the check of this one.
        log::clear();
        auto* cr = creator(c.templates, c.slots, c.additional);
        cr->gameObject()->setActive(true);
        frames(1);
        EXPECT_EQ(copies(cr), c.copies);
        EXPECT_TRUE(log::contains(c.error, LogLevel::Error));
        destroyImmediate(cr->gameObject());
    }
}

// A template lacking IceCreamInfo is reported, but its copy stays in its slot and the other copy
// of the pair is still completed.
TEST_F(IceCreamCreatorSetUp, TemplateWithoutInfoKeepsItsCopyWithoutAFlavour) {
    auto* cr = creator({"ice/Plain", "ice/Stick"}, 4, false);
    cr->gameObject()->setActive(true);
    frames(1);
    EXPECT_EQ(copies(cr), 2);
    bool found = false;
    // rfind with position 0 matches only at the start of the line, so text may follow the fixed
    // part of the message.
    for (auto& l : log::lines())
        if (l.level == LogLevel::Error && l.text.rfind("IceCream Object don't have IceCreamInfo !\n\n\n", 0) == 0) found = true;
    EXPECT_TRUE(found);
    // The other copy still got its flavour.
    int flavoured = 0;
    // Counting the copies that have an info avoids relying on which of the two slots got which
    // template.
    for (int k = 0; k < 2; ++k)
        if (auto* info = cr->instancedIceCream[std::size_t(k)]->child(0)->getComponent<IceCreamInfo>()) {
            ++flavoured;
            EXPECT_TRUE(info->info.flav != Flavor(0));
        }
    EXPECT_EQ(flavoured, 1);
}

}  // namespace
}  // namespace storyactionstest
