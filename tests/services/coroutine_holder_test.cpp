// The routine holder in the running loop: per-frame functions, their removal, errors,
// registration rules, and the holder's life across scene changes.
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/content.h"
#include "services/coroutine_holder.h"
#include "services_fixture.h"

namespace holdertest {

using namespace Moonfern::Tools;
using servicestest::ServicesTest;
using Poolable = CoroutineHolder::Poolable;

class HolderTest : public ServicesTest {
protected:
    // A function that counts its calls and returns `result(callNumber)`.
    Poolable counting(int& calls, std::function<bool(int)> result = [](int) { return true; }) {
        return Poolable([&calls, result] { return result(++calls); });
    }
};

TEST_F(HolderTest, AFunctionReturningFalseOnItsThirdCallIsCalledThreeTimes) {
    int calls = 0;
    CoroutineHolder::HoldPoolable(counting(calls, [](int n) { return n < 3; }));
    frames(6);
    EXPECT_EQ(calls, 3);
    EXPECT_TRUE(CoroutineHolder::enumerators.empty());
    EXPECT_TRUE(CoroutineHolder::running);
}

TEST_F(HolderTest, RemovingOneDoesNotSkipTheNextInTheSameFrame) {
    int first = 0, second = 0;
    CoroutineHolder::HoldPoolable(counting(first, [](int) { return false; }));
    Poolable keeps = counting(second);
    CoroutineHolder::HoldPoolable(keeps);
    frames(1);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 1);
    EXPECT_EQ(CoroutineHolder::enumerators, std::vector<Poolable>{keeps});
}

TEST_F(HolderTest, AThrowingFunctionIsCalledOnceAndLogged) {
    int throws = 0, after = 0;
    CoroutineHolder::HoldPoolable(Poolable([&]() -> bool {
        ++throws;
        throw std::runtime_error("lantern went out");
    }));
    CoroutineHolder::HoldPoolable(counting(after));
    frames(3);
    EXPECT_EQ(throws, 1);
    EXPECT_EQ(after, 3);
    EXPECT_EQ(infoLinesWith("Coroutine Catcher :\n"), 1);
    EXPECT_TRUE(engine::log::contains("Coroutine Catcher :\nlantern went out", engine::LogLevel::Info));
}

TEST_F(HolderTest, AFunctionIsRegisteredOnceAndReleasedOnlyWhenThere) {
    int calls = 0;
    Poolable p = counting(calls);
    Poolable copy = p;
    CoroutineHolder::HoldPoolable(p);
    CoroutineHolder::HoldPoolable(copy);
    CoroutineHolder::HoldPoolable(Poolable());  // empty: ignored
    EXPECT_EQ(CoroutineHolder::enumerators.size(), 1u);
    frames(2);
    EXPECT_EQ(calls, 2);

    // Another handle to an identical lambda is another function.
    EXPECT_FALSE(CoroutineHolder::ReleasePoolable(counting(calls)));
    EXPECT_TRUE(CoroutineHolder::ReleasePoolable(copy));
    EXPECT_FALSE(CoroutineHolder::ReleasePoolable(p));
    frames(2);
    EXPECT_EQ(calls, 2);
}

TEST_F(HolderTest, ReleasingDuringTheWalkKeepsItInStep) {
    struct Case {
        const char* name;
        int releaser;  // index of the function that releases
        int released;  // index it releases on its first call
        std::vector<int> firstFrame, secondFrame;  // calls per function
    };
    const Case cases[] = {
        {"itself", 1, 1, {1, 1, 1}, {2, 1, 2}},
        {"an earlier one", 1, 0, {1, 1, 1}, {1, 2, 2}},
        {"a later one", 0, 2, {1, 1, 0}, {2, 2, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        resetAll();
        engine::scenes::createScene("Test");
        std::vector<int> calls(3, 0);
        std::vector<Poolable> fns(3);
        for (int i = 0; i < 3; ++i)
            fns[std::size_t(i)] = Poolable([&, i] {
                if (++calls[std::size_t(i)] == 1 && i == c.releaser) {
                    EXPECT_TRUE(CoroutineHolder::ReleasePoolable(fns[std::size_t(c.released)]));
                }
                return true;
            });
        for (auto& f : fns) CoroutineHolder::HoldPoolable(f);
        frames(1);
        EXPECT_EQ(calls, c.firstFrame);
        frames(1);
        EXPECT_EQ(calls, c.secondFrame);
    }
}

TEST_F(HolderTest, AFunctionAddedDuringTheWalkIsCalledInTheSameFrame) {
    int added = 0;
    Poolable late = counting(added);
    int adder = 0;
    CoroutineHolder::HoldPoolable(Poolable([&] {
        ++adder;
        CoroutineHolder::HoldPoolable(late);
        return false;
    }));
    frames(1);
    EXPECT_EQ(adder, 1);
    EXPECT_EQ(added, 1);
    frames(1);
    EXPECT_EQ(added, 2);
}

TEST_F(HolderTest, AbortEndsTheLoopAndTheNextRegistrationStartsAnother) {
    int calls = 0;
    Poolable p = counting(calls);
    CoroutineHolder::HoldPoolable(p);
    frames(1);
    CoroutineHolder::abort = true;
    frames(1);  // this frame's walk still runs, then the loop ends
    EXPECT_EQ(calls, 2);
    EXPECT_FALSE(CoroutineHolder::running);
    EXPECT_FALSE(CoroutineHolder::abort);
    frames(2);
    EXPECT_EQ(calls, 2);

    CoroutineHolder::HoldPoolable(p);  // already registered, but the loop starts again
    EXPECT_TRUE(CoroutineHolder::running);
    EXPECT_EQ(calls, 3);  // the new loop's first walk runs at once
    frames(1);
    EXPECT_EQ(calls, 4);
}

TEST_F(HolderTest, TheHolderSurvivesASceneChange) {
    std::filesystem::path content = root_ / "content";
    std::ofstream(content / "next.json") << R"({"objects": [{"name": "Ground"}]})";
    const std::filesystem::path oldContent = engine::content::folder();
    engine::content::setFolder(content);
    engine::scenes::setBuildList({{"Next", "next.json"}});

    int calls = 0, routineFrames = 0;
    CoroutineHolder::HoldPoolable(counting(calls));
    CoroutineHolder::HoldCoroutine([](int& n) -> engine::Routine {
        while (true) {
            ++n;
            co_await engine::NextFrame{};
        }
    }(routineFrames));
    engine::Ref<CoroutineHolder> holder(CoroutineHolder::Instance());
    frames(1);

    engine::scenes::loadScene("Next");
    frames(2);
    EXPECT_TRUE(engine::scenes::isLoaded("Next"));
    EXPECT_FALSE(engine::scenes::isLoaded("Test"));
    EXPECT_TRUE(holder);
    EXPECT_EQ(CoroutineHolder::Instance(), holder.get());
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(routineFrames, 4);

    engine::scenes::setBuildList({});
    engine::content::setFolder(oldContent);
}

TEST_F(HolderTest, ALostHolderIsReplacedAndTheFunctionsGoOn) {
    int calls = 0;
    CoroutineHolder::HoldPoolable(counting(calls));
    frames(1);
    engine::destroy(CoroutineHolder::Instance()->gameObject());
    frames(2);  // called once more before the end of the frame takes the holder and its loop
    EXPECT_EQ(calls, 2);
    EXPECT_FALSE(CoroutineHolder::running);

    int more = 0;
    CoroutineHolder::HoldPoolable(counting(more));
    EXPECT_NE(CoroutineHolder::Instance(), nullptr);
    EXPECT_EQ(calls, 3);  // the new loop's first walk runs at once
    frames(1);
    EXPECT_EQ(calls, 4);
    EXPECT_EQ(more, 1);
}

// The loop asks the window for a frame only while a registered function has work; the
// functions are called in every frame that runs all the same.
TEST_F(HolderTest, TheLoopAsksForFramesOnlyWhileAFunctionNeedsOne) {
    struct Case {
        const char* name;
        bool withNeed;   // registered with a need callback
        bool needed;     // what it answers
        bool sleeps;     // the loop may sleep
    } cases[] = {
        {"no way to tell", false, false, false},
        {"nothing to do", true, false, true},
        {"work to do", true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int calls = 0;
        bool needed = c.needed;
        Poolable p = c.withNeed ? Poolable([&calls] { return ++calls > 0; }, [&needed] { return needed; })
                                : counting(calls);
        CoroutineHolder::HoldPoolable(p);
        frames(4);  // past the first frames every new component asks for
        EXPECT_EQ(calls, 4);
        EXPECT_EQ(engine::app::nextFrameNeeded().onEventOnly(), c.sleeps);
        if (c.sleeps) {
            needed = true;  // something moved in a frame: the next one is needed
            EXPECT_TRUE(engine::app::nextFrameNeeded().isNow());
        }
        EXPECT_TRUE(CoroutineHolder::ReleasePoolable(p));
        frames(1);
        EXPECT_TRUE(engine::app::nextFrameNeeded().onEventOnly()) << "nothing registered";
    }
}

TEST_F(HolderTest, AThrowingNeedAsksForAFrame) {
    int calls = 0;
    Poolable p([&calls] { return ++calls > 0; }, []() -> bool { throw std::runtime_error("broken"); });
    CoroutineHolder::HoldPoolable(p);
    frames(4);
    EXPECT_TRUE(engine::app::nextFrameNeeded().isNow());
    EXPECT_TRUE(CoroutineHolder::ReleasePoolable(p));
}

}  // namespace holdertest
