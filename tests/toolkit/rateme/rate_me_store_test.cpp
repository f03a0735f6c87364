// The rate-me prompt: remind me later, the review request slots, the stars and where a
// validation leads (mail panel, review flow, store page).
#include <gtest/gtest.h>

#include <memory>

#include "engine/gameobject.h"
#include "engine/log.h"
#include "engine/prefs.h"
#include "engine/ui/image.h"
#include "engine/url.h"
#include "support/case_name.h"
#include "support/leaving_fixture.h"
#include "toolkit/rateme/rate_me_linker.h"
#include "toolkit/rateme/rate_me_store.h"

namespace {

using Moonfern::Tools::IReviewService;
using Moonfern::Tools::RateMe_Linker;
using Moonfern::Tools::RateMeStore;
namespace prefs = engine::prefs;

// Stands in for the platform review with two fixed results, where 0 means success and any other
// value is an error code. The launch counter lives in the fixture because the store takes
// ownership of the fake through a unique_ptr.
class FakeReview final : public IReviewService {
public:
    FakeReview(int request, int launch, int* launches) : request_(request), launch_(launch), launches_(launches) {}
    int RequestReviewFlow() override { return request_; }
    int LaunchReviewFlow() override {
        // Counted before the result is known, so a failed launch leaves 1 while a request that
        // failed earlier leaves 0.
        ++*launches_;
        return launch_;
    }

private:
    int request_, launch_;
    int* launches_;
};

class RateMeStoreTest : public ww::test::LeavingFixture {
protected:
    void SetUp() override {
        LeavingFixture::SetUp();
        root = engine::GameObject::create("RateMe");
        store = root->addComponent<RateMeStore>();
        shown = engine::GameObject::create("Panel", root);
        store->panel = shown;
        // The order matters: the tests address the panels by index, 0 for the requester, 1 for the
        // stars and 2 for the mail.
        for (const char* name : {"Requester", "RateMe", "Mail"}) panels.push_back(engine::GameObject::create(name, shown));
        auto button = [](const char* name, engine::GameObject* parent) {
            return engine::GameObject::create(name, parent)->addComponent<engine::ui::Button>();
        };
        store->rateMeNow = button("RateNow", panels[0]);
        store->remindMeLater = button("Later", panels[0]);
        store->validate = button("Validate", panels[1]);
        store->sendMail = button("WriteToUs", panels[2]);
        store->requesterPanel = panels[0];
        store->rateMePanel = panels[1];
        store->mailPanel = panels[2];
        // Stars are indexed from 0, so index 2 is the third star. fulls is filled in the same
        // order as store->stars, which lets a test compare both by one index.
        for (int i = 0; i < 5; ++i) {
            auto* star = engine::GameObject::create("Star" + std::to_string(i));
            star->setParent(panels[1]);
            star->addComponent<engine::ui::Button>();
            auto* empty = engine::GameObject::create("Empty");
            empty->setParent(star);
            empty->addComponent<engine::ui::Image>();
            auto* full = engine::GameObject::create("StarFull");
            full->setParent(star);
            full->addComponent<engine::ui::Image>();
            store->stars.push_back(star);
            fulls.push_back(full);
        }
        linker = RateMe_Linker::Instance();
        linker->_useRateMe = true;
        linker->_googleLink = "https://store.example/wispwood";
        // Runs only once every reference is set. After this frame the tests expect the pop-up
        // hidden, no star chosen and the buttons answering clicks.
        frames(1);
    }
    void useReview(int request, int launch) {
        RateMeStore::SetReviewService(std::make_unique<FakeReview>(request, launch, &launches));
    }
    // Writes the two keys of a used slot directly, so a test can give it any age. The stamp is
    // year * 1000 + day of the year.
    static void useSlot(int n, int stamp) {
        prefs::setInt("it_" + std::to_string(n) + "_printed", 1);
        prefs::setInt("it_" + std::to_string(n) + "_date", stamp);
    }
    static bool slotUsed(int n) { return prefs::getInt("it_" + std::to_string(n) + "_printed") == 1; }
    // Reads activeSelf, not the state of the parents, so the count holds even while the pop-up is
    // hidden.
    int fullCount() const {
        int n = 0;
        for (auto* f : fulls) n += f->activeSelf() ? 1 : 0;
        return n;
    }

    engine::GameObject* root = nullptr;
    engine::GameObject* shown = nullptr;  // the pop-up's panel
    RateMeStore* store = nullptr;
    RateMe_Linker* linker = nullptr;
    std::vector<engine::GameObject*> panels;
    std::vector<engine::GameObject*> fulls;
    int launches = 0;
};

TEST_F(RateMeStoreTest, RemindLaterHidesAndStoresTheDate) {
    EXPECT_FALSE(shown->activeSelf());
    RateMeStore::RequestRateMe();
    ASSERT_TRUE(shown->activeSelf());
    ASSERT_TRUE(panels[0]->activeSelf());
    EXPECT_FALSE(panels[1]->activeSelf());
    store->remindMeLater->onClick.invoke();
    pastQuitDelay();
    EXPECT_FALSE(shown->activeSelf());
    EXPECT_FALSE(panels[0]->activeSelf());
    EXPECT_FALSE(store->IsShown());
    EXPECT_EQ(prefs::getInt("shown"), 1);
    // The stored date is the day of the click, not the day to ask again: 24 December 2026 is day
    // 358, giving 2026 * 1000 + 358.
    EXPECT_EQ(prefs::getInt("delay"), 2026358);
    RateMeStore::ResetPrompt();
    EXPECT_FALSE(prefs::hasKey("shown"));
    EXPECT_FALSE(prefs::hasKey("delay"));
}

// Status 2 marks the prompt as done, and it blocks both ways of asking as well as the check
// itself.
TEST_F(RateMeStoreTest, DonePromptIsNeverShownAgain) {
    prefs::setInt("shown", 2);
    RateMeStore::RequestRateMe();
    RateMeStore::AskRateMe();
    EXPECT_FALSE(shown->activeSelf());
    EXPECT_FALSE(RateMeStore::CheckDisposition());
}

// Choosing index n lights stars 0 to n, so index 2 gives three full stars. A lower choice
// afterwards must also clear the ones above it.
TEST_F(RateMeStoreTest, StarsFillUpToTheChosenOne) {
    EXPECT_EQ(store->clicked, -1);
    EXPECT_EQ(fullCount(), 0);
    store->stars[2]->getComponent<engine::ui::Button>()->onClick.invoke();
    EXPECT_EQ(store->clicked, 2);
    EXPECT_EQ(fullCount(), 3);
    EXPECT_TRUE(fulls[2]->activeSelf());
    EXPECT_FALSE(fulls[3]->activeSelf());
    store->ChooseStar(0);
    EXPECT_EQ(fullCount(), 1);
}

TEST_F(RateMeStoreTest, FewStarsLeadToTheMailPanel) {
    // -1 is no choice at all and counts as few stars. Index 2, three stars, is the highest that
    // still leads to the mail panel; index 3 starts the review. The mail path must not use up a
    // review slot.
    for (int chosen : {-1, 0, 2}) {
        RateMeStore::AskRateMe_NoControl();
        store->ChooseStar(chosen);
        store->Validate();
        EXPECT_TRUE(panels[2]->activeSelf()) << chosen;
        EXPECT_FALSE(panels[1]->activeSelf()) << chosen;
        EXPECT_FALSE(slotUsed(0)) << chosen;
        store->Hide();
    }
}

TEST_F(RateMeStoreTest, ManyStarsRunTheReviewFlow) {
    useReview(0, 0);
    RateMeStore::AskRateMe_NoControl();
    store->ChooseStar(3);
    store->Validate();
    EXPECT_EQ(launches, 1);
    EXPECT_FALSE(shown->activeSelf());
    EXPECT_TRUE(slotUsed(0));
    EXPECT_EQ(prefs::getInt("it_0_date"), 2026358);
    EXPECT_EQ(prefs::getInt("shown"), 2);
    EXPECT_TRUE(engine::url::opened().empty());
}

// A successful review takes one slot, a failed one takes two, and the status stays 0 so the prompt
// is not marked done.
TEST_F(RateMeStoreTest, FailedReviewUsesAFurtherSlotAndKeepsTheStatus) {
    struct Case {
        int request, launch, launches;
    };
    // Error 7 comes first from the request, which must prevent the launch, then from the launch
    // itself after one call.
    for (Case c : {Case{7, 0, 0}, Case{0, 7, 1}}) {
        // Slots, counter and log are cleared each round; otherwise the second case could pass on
        // the slots or the error message left by the first.
        prefs::deleteAll();
        launches = 0;
        engine::log::clear();
        useReview(c.request, c.launch);
        store->ChooseStar(4);
        store->Validate();
        EXPECT_EQ(launches, c.launches);
        EXPECT_TRUE(slotUsed(0));
        EXPECT_TRUE(slotUsed(1));
        EXPECT_FALSE(slotUsed(2));
        EXPECT_EQ(prefs::getInt("shown"), 0);
        EXPECT_TRUE(engine::log::contains("error code 7"));
    }
}

TEST_F(RateMeStoreTest, NoFreeSlotOpensTheStorePage) {
    useReview(0, 0);
    useSlot(0, 2026010);
    useSlot(1, 2026200);
    // Day 359 of 2025 is 364 days before the test's day, so this slot is still taken, by a single
    // day.
    useSlot(2, 2025359);
    store->ChooseStar(4);
    store->Validate();
    EXPECT_EQ(launches, 0);
    ASSERT_EQ(engine::url::opened().size(), 1u);
    EXPECT_EQ(engine::url::opened()[0], "https://store.example/wispwood");
    // Opening the page for lack of a slot leaves the status at 0, unlike the default review below,
    // which ends at 2.
    EXPECT_EQ(prefs::getInt("shown"), 0);
}

TEST_F(RateMeStoreTest, DefaultReviewOpensTheStorePageAndCompletes) {
    store->ChooseStar(4);
    store->Validate();
    ASSERT_EQ(engine::url::opened().size(), 1u);
    EXPECT_EQ(engine::url::opened()[0], "https://store.example/wispwood");
    EXPECT_EQ(prefs::getInt("shown"), 2);
}

struct SlotCase {
    const char* name;
    int stamps[3];  // 0: slot unused
    int free;       // expected free slot, -1 for none
};

// Loading the slots and finding a free one are static calls, so these cases need no pop-up.
class RateMeSlotTest : public ww::test::LeavingFixture, public ::testing::WithParamInterface<SlotCase> {};

TEST_P(RateMeSlotTest, FreeSlot) {
    const SlotCase& c = GetParam();
    for (int n = 0; n < 3; ++n)
        if (c.stamps[n]) {
            prefs::setInt("it_" + std::to_string(n) + "_printed", 1);
            prefs::setInt("it_" + std::to_string(n) + "_date", c.stamps[n]);
        }
    std::vector<RateMeStore::Print> prints = RateMeStore::LoadPrints();
    ASSERT_EQ(prints.size(), 3u);
    EXPECT_EQ(prints[1].name, "it_1");
    // The day is passed in, so the ages in the table are counted from 24 December 2026, stamp
    // 2026358.
    EXPECT_EQ(RateMeStore::FreeSlot(prints, {2026, 12, 24}), c.free);
    if (c.free >= 0) {
        // A slot freed by age is saved as unused.
        EXPECT_FALSE(prints[std::size_t(c.free)].printed);
        EXPECT_EQ(prefs::getInt("it_" + std::to_string(c.free) + "_printed"), 0);
    }
}

// Ages are real days, not differences of stamps: from 2025359 it is 6 days to the year's end plus
// 358, so 364 and still taken, though the stamps differ by 999. One day earlier makes 365 and
// frees the slot.
const SlotCase kSlotCases[] = {
    {"AllUnused", {0, 0, 0}, 0},
    {"FirstUsed", {2026100, 0, 0}, 1},
    {"AllUsedThisYear", {2026010, 2026200, 2026357}, -1},
    {"UsedExactly365DaysAgoIsFree", {2025358, 2026200, 2026357}, 0},
    {"Used364DaysAgoIsNotFree", {2025359, 2026200, 2026357}, -1},
    {"OldSecondSlotIsFree", {2026010, 2024300, 2026357}, 1},
};
INSTANTIATE_TEST_SUITE_P(Slots, RateMeSlotTest, ::testing::ValuesIn(kSlotCases), ww::test::CaseName);

}  // namespace
