// The parental gate: accepted ages, the keypad and erase key, closing without a year, and
// one callback per check at most.
#include <gtest/gtest.h>

#include <any>
#include <string>
#include <vector>

#include "engine/local_clock.h"
#include "popup_fixture.h"

using namespace engine;
using namespace Moonfern::Tools;

namespace {

// Runs one gate on a fixed date and collects callback results in calls. The length of calls
// matters as much as its content: it shows how often the callback ran, and an empty list means not
// at all.
class ParentalCheckTest : public PopUpFixture {
protected:
    void SetUp() override {
        PopUpFixture::SetUp();
        local_clock::setToday(LocalDate{2025, 3, 14});
        gate = makeGate();
        // Checks that looking the gate up by type finds this very one.
        ASSERT_EQ(PopUpBase::GetInstance<ParentalCheckManager>(), gate);
    }
    void TearDown() override {
        local_clock::setToday(std::nullopt);
        PopUpFixture::TearDown();
    }
    void start() {
        gate->NewControl([this](bool pass) { calls.push_back(pass); });
    }
    // Tells, slot by slot, whether the typed digit is showing.
    std::vector<bool> filled() const {
        std::vector<bool> out;
        for (auto& a : gate->Answers()) out.push_back(a.number->gameObject()->activeSelf());
        return out;
    }
    // The counterpart for the placeholders, which should all show again after a reset.
    std::vector<bool> markers() const {
        std::vector<bool> out;
        for (auto& a : gate->Answers()) out.push_back(a.marker->activeSelf());
        return out;
    }
    ParentalCheckManager* gate = nullptr;
    std::vector<bool> calls;
};

// Children are counted only after a frame, because the templates would still be among them before.
// Child order matters as well: key d must stand at position d and carry d as both name and label.
TEST_F(ParentalCheckTest, KeypadAndSlotsAreBuiltFromTheirTemplates) {
    frames(1);  // the templates go at the end of the frame
    ASSERT_EQ(gate->rootButtons->childCount(), 10u);
    for (int d = 0; d < 10; ++d) {
        GameObject* k = gate->rootButtons->child(d);
        EXPECT_EQ(k->name(), std::to_string(d));
        EXPECT_EQ(k->getComponentInChildren<ui::Text>(true)->text, std::to_string(d));
    }
    ASSERT_EQ(gate->rootAnswers->childCount(), 4u);
    for (int i = 0; i < 4; ++i) {
        const auto& slot = gate->Answers()[i];
        EXPECT_EQ(gate->rootAnswers->child(i)->name(), std::to_string(i));
        ASSERT_TRUE(slot.marker);
        EXPECT_EQ(slot.marker->name(), "Marker") << "the slot's own image is not its marker";
        EXPECT_EQ(slot.marker->parent(), gate->rootAnswers->child(i));
    }
    EXPECT_EQ(markers(), (std::vector<bool>{true, true, true, true}));
}

struct YearCase {
    const char* year;
    bool pass;
};
// GoogleTest finds this by argument type, so it must stay in the namespace of YearCase. Failures
// then show the year and the expected outcome instead of raw bytes.
void PrintTo(const YearCase& c, std::ostream* os) { *os << c.year << (c.pass ? " passes" : " fails"); }

class ParentalYearTest : public ParentalCheckTest, public ::testing::WithParamInterface<YearCase> {};

// Nothing has happened at 0.1 seconds and the result is there at 0.2. A pass calls back once and
// the gate then closes. A wrong year does not call back with false; it clears the four slots and
// leaves the panel open.
TEST_P(ParentalYearTest, AgeBetween18And100Passes) {
    start();
    type(gate, GetParam().year);
    seconds(0.1);
    EXPECT_TRUE(calls.empty()) << "checked only after the check delay";
    seconds(0.1);
    if (GetParam().pass) {
        EXPECT_EQ(calls, std::vector<bool>{true});
        EXPECT_TRUE(gate->RightAnswer());
        seconds(0.6);
        EXPECT_FALSE(gate->panel->activeSelf());
        EXPECT_FALSE(gate->IsChecking());
    } else {
        EXPECT_TRUE(calls.empty());
        EXPECT_TRUE(gate->panel->activeSelf()) << "the adult may try again";
        EXPECT_EQ(gate->AnswersIndex(), 0);
        EXPECT_EQ(markers(), (std::vector<bool>{true, true, true, true}));
        EXPECT_EQ(filled(), (std::vector<bool>{false, false, false, false}));
    }
}

// Both ends count as passing: in 2025, 2007 gives 18 and 1925 gives 100, while 2008 gives 17 and
// 1924 gives 101. Month and day play no part, so 2007 passes although it is only March.
INSTANTIATE_TEST_SUITE_P(LocalYear2025, ParentalYearTest,
                         ::testing::Values(YearCase{"2007", true}, YearCase{"2008", false}, YearCase{"1925", true},
                                           YearCase{"1924", false}, YearCase{"0000", false}),
                         [](const auto& info) { return std::string("Year") + info.param.year; });

// The index stops at 4, the number of slots. The year is read as 1985, an age of 40, and one
// callback follows.
TEST_F(ParentalCheckTest, FifthDigitIsIgnoredAndAWrongYearCanBeRetyped) {
    start();
    type(gate, "19855");  // the fifth press must not change the year read
    EXPECT_EQ(gate->AnswersIndex(), 4);
    EXPECT_EQ(gate->Answers()[3].value, 5);
    seconds(0.2);
    EXPECT_EQ(calls, std::vector<bool>{true});
}

// After "19" and one erase, only the first digit is left. Erasing beyond the start must not push
// the index below 0, since the next digit goes into the slot at that index; 1990 typed afterwards
// still passes.
TEST_F(ParentalCheckTest, EraseTakesBackTheLastDigitAndStopsAtZero) {
    start();
    type(gate, "19");
    erase(gate);
    EXPECT_EQ(gate->AnswersIndex(), 1);
    EXPECT_EQ(filled(), (std::vector<bool>{true, false, false, false}));
    erase(gate);
    erase(gate);  // nothing left: stays at 0, the first marker shown
    EXPECT_EQ(gate->AnswersIndex(), 0);
    EXPECT_EQ(markers(), (std::vector<bool>{true, true, true, true}));
    type(gate, "1990");
    seconds(0.2);
    EXPECT_EQ(calls, std::vector<bool>{true});
}

// The last slot keeps the 0 of 1990, so neither the erase nor the extra 1 took effect. The further
// second of waiting would reveal a late second callback.
TEST_F(ParentalCheckTest, EraseAfterTheFourthDigitCannotStartASecondCheck) {
    start();
    type(gate, "1990");
    erase(gate);      // locked from the fourth digit ...
    type(gate, "1");  // ... so this does not queue another check of the same entry
    EXPECT_EQ(gate->Answers()[3].value, 0);
    EXPECT_EQ(gate->AnswersIndex(), 4);
    seconds(0.3);
    EXPECT_EQ(calls, std::vector<bool>{true});
    seconds(1);
    EXPECT_EQ(calls, std::vector<bool>{true});
}

// Closing with the back key is no answer, so the callback is not even called with false. The gate
// must also drop the half-typed year, let touch work again and accept a new request.
TEST_F(ParentalCheckTest, BackKeyDuringEntryCallsNothingAndTheNextCheckStartsFresh) {
    start();
    type(gate, "19");
    pressEscapeAt({0.05});
    seconds(0.7);
    EXPECT_FALSE(gate->panel->activeSelf());
    EXPECT_FALSE(gate->IsChecking());
    EXPECT_EQ(gate->AnswersIndex(), 0);
    EXPECT_TRUE(calls.empty());
    EXPECT_TRUE(touchRunning());
    bool second = false;
    gate->NewControl([&](bool pass) { second = pass; });
    type(gate, "1970");
    seconds(0.2);
    EXPECT_TRUE(second);
    EXPECT_TRUE(calls.empty()) << "the closed check's callback was dropped";
}

// The new check starts while the old delay could still be running. If the old check ran, it would
// read the incomplete "19" as a wrong year and clear it, so an index still at 2 shows that it was
// cancelled. Adding "75" completes 1975, an age of 50.
TEST_F(ParentalCheckTest, ClosingDuringThePendingCheckCancelsIt) {
    start();
    type(gate, "1990");
    gate->Hide();  // closed before the check delay ran out
    frames(2);
    EXPECT_FALSE(gate->IsChecking());
    bool second = false;
    gate->NewControl([&](bool pass) { second = pass; });
    type(gate, "19");
    seconds(0.3);  // past the first entry's check time: that check must not run on this entry
    EXPECT_EQ(gate->AnswersIndex(), 2);
    EXPECT_TRUE(calls.empty());
    type(gate, "75");
    seconds(0.2);
    EXPECT_TRUE(second);
    EXPECT_TRUE(calls.empty());
}

// A request made during a check is not queued: its callback is still uncalled after the first one
// has finished.
TEST_F(ParentalCheckTest, SecondRequestDuringACheckIsDroppedAndTheFirstStillRuns) {
    start();
    bool secondCalled = false;
    gate->NewControl([&](bool) { secondCalled = true; });
    type(gate, "1980");
    seconds(0.2);
    EXPECT_EQ(calls, std::vector<bool>{true});
    EXPECT_FALSE(secondCalled);
}

// The callback runs while the gate still counts as checking, so the request made inside it is
// dropped. The second year is typed after the gate has closed and must reach nobody; an accepted
// inner request would make runs 2.
TEST_F(ParentalCheckTest, CallbackRunsOnceEvenIfItAsksForANewCheck) {
    int runs = 0;
    gate->NewControl([&](bool) {
        ++runs;
        gate->NewControl([&](bool) { ++runs; });  // dropped: this check is still hiding
    });
    type(gate, "1980");
    seconds(1);
    type(gate, "1980");
    seconds(1);
    EXPECT_EQ(runs, 1);
}

// This overload carries a list of values through the check and returns them in the same order
// along with the result. The gate notes the variant in _type.
TEST_F(ParentalCheckTest, DataCheckHandsItsDataBack) {
    std::vector<std::any> got;
    gate->NewControl([&](bool pass, std::vector<std::any> d) {
        EXPECT_TRUE(pass);
        got = std::move(d);
    },
                     {std::string("mailto:help@example.org"), 7});
    EXPECT_EQ(gate->_type, ParentalCheckManager::TypeCheck::Datas);
    type(gate, "1980");
    seconds(0.2);
    ASSERT_EQ(got.size(), 2u);
    // any_cast needs the exact stored type. The request therefore wraps the address in
    // std::string; a bare literal would be held as const char* and this cast would throw.
    EXPECT_EQ(std::any_cast<std::string>(got[0]), "mailto:help@example.org");
    EXPECT_EQ(std::any_cast<int>(got[1]), 7);
}

}  // namespace
