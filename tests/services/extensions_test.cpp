// List, tree and text helpers, and the stack that can remove from its middle.
#include <algorithm>
#include <array>
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "services/coroutine_holder.h"
#include "services/extensions.h"
#include "services/stack_list.h"
#include "services_fixture.h"

namespace extensionstest {

using namespace Moonfern::Tools;
using servicestest::ServicesTest;

// Always draws the lowest (or highest) allowed value and records what it was asked for.
struct EdgeRandom : IRandomSource {
    bool highest = false;
    // Pairs are kept in call order, so a test can check both how many draws were made and the
    // bounds of each.
    std::vector<std::pair<std::size_t, std::size_t>> asked;
    // Both bounds are inclusive: hi itself is a legal answer, so a caller picking an index passes
    // the last index and not the size.
    std::size_t Range(std::size_t lo, std::size_t hi) override {
        asked.emplace_back(lo, hi);
        return highest ? hi : lo;
    }
};

// With i running from the front, the draw for position i covers i to the last index, and the last
// position needs none. Drawing the lowest value swaps each item with itself, so three items stay
// in order and the requests are {0, 2} and {1, 2}.
TEST(ExtensionsIList, ShuffleDrawsFromTheRestOfTheList) {
    EdgeRandom lowest;
    std::vector<int> v{0, 1, 2};
    Extensions_IList::Shuffle(v, lowest);
    EXPECT_EQ(v, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(lowest.asked, (std::vector<std::pair<std::size_t, std::size_t>>{{0, 2}, {1, 2}}));

    EdgeRandom highest;
    highest.highest = true;
    std::array<int, 3> a{0, 1, 2};
    Extensions_IList::Shuffle(a, highest);
    // Drawing 2 for position 0 turns 0,1,2 into 2,1,0; drawing 2 again for position 1 gives 2,0,1.
    EXPECT_EQ(a, (std::array<int, 3>{2, 0, 1}));

    std::vector<int> none, one{7};
    Extensions_IList::Shuffle(none, lowest);
    Extensions_IList::Shuffle(one, lowest);
    EXPECT_EQ(one, std::vector<int>{7});
    // The count still includes the two draws of the first shuffle in this test, so 2 means that
    // the empty and the one-item list added none.
    EXPECT_EQ(lowest.asked.size(), 2u);  // nothing drawn for lists under two items
}

TEST(ExtensionsIList, SeededShuffleIsARepeatablePermutation) {
    std::vector<int> a(50), b(50);
    for (int i = 0; i < 50; ++i) a[std::size_t(i)] = b[std::size_t(i)] = i;
    // Two generators are needed because a shuffle uses up numbers; sharing one would give the
    // second list a different sequence.
    Random r1(42), r2(42);
    Extensions_IList::Shuffle(a, r1);
    Extensions_IList::Shuffle(b, r2);
    EXPECT_EQ(a, b);
    // Sorting a copy shows that no item was lost or doubled, while a keeps its shuffled order for
    // the last check.
    std::vector<int> sorted = a;
    std::sort(sorted.begin(), sorted.end());
    for (int i = 0; i < 50; ++i) EXPECT_EQ(sorted[std::size_t(i)], i);
    // The sorted list equals the starting order, so this shows that something moved. It depends on
    // the seed, since the identity is also a valid permutation.
    EXPECT_NE(a, sorted);
}

TEST(ExtensionsIList, FindAndFindIndexGiveTheFirstMatch) {
    std::vector<std::string> v{"owl", "fox", "owl", "elk"};
    // "owl" stands at 0 and 2, so an answer of 0 shows that the search runs from the front. No
    // match gives -1.
    EXPECT_EQ(Extensions_IList::FindIndex(v, std::string("owl")), 0);
    EXPECT_EQ(Extensions_IList::FindIndex(v, std::string("elk")), 3);
    EXPECT_EQ(Extensions_IList::FindIndex(v, std::string("bat")), -1);
    // FindIndex also takes a predicate in place of a value; here "fox" at index 1 is the one word
    // starting with f.
    EXPECT_EQ(Extensions_IList::FindIndex(v, [](const std::string& s) { return s.size() == 3 && s[0] == 'f'; }), 1);
    EXPECT_EQ(Extensions_IList::FindIndex(v, [](const std::string&) { return false; }), -1);
    EXPECT_TRUE(Extensions_IList::Contains(v, std::string("fox")));
    EXPECT_FALSE(Extensions_IList::Contains(v, std::string("bat")));

    std::string* found = Extensions_IList::Find(v, [](const std::string& s) { return s[0] == 'o'; });
    // Comparing addresses shows that Find returns the item inside the list and not a copy. The
    // check must stop the test on failure, because the next line writes through the pointer.
    ASSERT_EQ(found, &v[0]);
    *found = "bee";
    EXPECT_EQ(v[0], "bee");
    EXPECT_EQ(Extensions_IList::Find(v, [](const std::string& s) { return s.empty(); }), nullptr);
}

TEST(ExtensionsIList, SwapForEachAndGetRandom) {
    std::deque<int> d{1, 2, 3};
    // A deque is used so that the helpers are also exercised on a container without contiguous
    // storage.
    Extensions_IList::Swap(d, 0, 2);
    EXPECT_EQ(d, (std::deque<int>{3, 2, 1}));
    int sum = 0;
    // Items are passed by reference: the sum reads 3, 2 and 1 before each is set to 0, and the
    // zeros are then visible in the deque.
    Extensions_IList::ForEach(d, [&](int& x) { sum += x; x = 0; });
    EXPECT_EQ(sum, 6);
    EXPECT_EQ(d, (std::deque<int>{0, 0, 0}));

    std::vector<int> v{10, 20, 30};
    EdgeRandom highest;
    highest.highest = true;
    EXPECT_EQ(Extensions_IList::GetRandom(v, highest), 30);
    // For three items the request is 0 to 2, and the highest draw, 2, picks 30.
    EXPECT_EQ(highest.asked.back(), (std::pair<std::size_t, std::size_t>{0, 2}));
    // Without a source argument the draw can't be predicted, so the check is repeated and tests
    // just that the result belongs to the list.
    for (int i = 0; i < 20; ++i) EXPECT_TRUE(Extensions_IList::Contains(v, Extensions_IList::GetRandom(v)));
    std::vector<int> empty;
    // An empty list has no last index to pass as the upper bound, so the call must throw.
    EXPECT_THROW(Extensions_IList::GetRandom(empty), std::out_of_range);
}

TEST(ExtensionsString, RemoveWhitespaceDropsEveryKind) {
    // The input holds space, tab, newline, carriage return, form feed and vertical tab, with some
    // at the front and some at the end.
    EXPECT_EQ(Extensions_String::RemoveWhitespace(" a b\tc\nd\r\n e\f\v"), "abcde");
    EXPECT_EQ(Extensions_String::RemoveWhitespace(""), "");
    EXPECT_EQ(Extensions_String::RemoveWhitespace("   "), "");
}

TEST(StackListTest, PushPopPeekAndRemoveFromTheMiddle) {
    StackList<std::string> s;
    EXPECT_THROW(s.Pop(), std::out_of_range);
    EXPECT_THROW(s.Peek(), std::out_of_range);
    // "story" goes in twice so that Remove has to choose between two equal items.
    for (const char* x : {"menu", "story", "pause", "story"}) s.Push(x);
    EXPECT_EQ(s.Count(), 4u);
    EXPECT_EQ(s.Peek(), "story");
    EXPECT_TRUE(s.Contains("pause"));

    EXPECT_TRUE(s.Remove("story"));  // the lowest one goes
    EXPECT_FALSE(s.Remove("shop"));
    // Iteration runs from the bottom to the top. Removing the upper "story" instead would have
    // left menu, story, pause.
    EXPECT_EQ(std::vector<std::string>(s.begin(), s.end()), (std::vector<std::string>{"menu", "pause", "story"}));
    EXPECT_EQ(s.Pop(), "story");
    EXPECT_EQ(s.Pop(), "pause");
    EXPECT_EQ(s.Count(), 1u);
    // Both copies are gone by now, one through Remove and one through Pop.
    EXPECT_FALSE(s.Contains("story"));
}

// ---------------------------------------------------------------- trees

struct Marker : engine::Component {
    WW_TYPE(Marker)
};

// Fields of every kind a copy must carry.
struct Tuned : engine::Component {
    WW_TYPE(Tuned)
public:
    int level = 0;
    std::string label;
    engine::Vec3 offset;
    std::vector<int> steps;
    // A handle to another object: a copy must refer to the same object, not to a duplicate of it.
    engine::Ref<engine::GameObject> target;
    // A visitor learns of the fields through this list, so a field added to Tuned needs a line
    // here as well as a check in the copy test.
    void visit(engine::Visitor& v) override {
        WW_FIELD(v, level);
        WW_FIELD(v, label);
        WW_FIELD(v, offset);
        WW_FIELD(v, steps);
        WW_FIELD(v, target);
    }
};

// The pointers are assigned by build(), so a test calls it before using them, and again after
// resetting the world.
class TreeTest : public ServicesTest {
protected:
    // A > (B > C, D); `marked` names the objects that get a Marker.
    void build(const std::string& marked) {
        // Parents come before their children, and B before D: the traversal tests rely on siblings
        // being visited in that order.
        a = engine::GameObject::create("A");
        b = engine::GameObject::create("B", a);
        c = engine::GameObject::create("C", b);
        d = engine::GameObject::create("D", a);
        // Each one-letter name is looked up in the string, so "AC" marks A and C, and an empty
        // string marks none.
        for (engine::GameObject* g : {a, b, c, d})
            if (marked.find(g->name()) != std::string::npos) g->addComponent<Marker>();
    }
    engine::GameObject *a = nullptr, *b = nullptr, *c = nullptr, *d = nullptr;
};

// The depth is the number of ancestors that gave a component. For "AC", A is at 0 and hands 1
// down; B has no marker and passes the 1 on unchanged, so C is at 1.
TEST_F(TreeTest, ComponentsHierarchyDepthCountsOnlyLevelsWithAComponent) {
    struct Case {
        const char* marked;
        std::vector<std::pair<std::string, int>> expected;
    };
    const Case cases[] = {
        {"AC", {{"A", 0}, {"C", 1}}},             // B in between adds nothing
        {"BCD", {{"B", 0}, {"C", 1}, {"D", 0}}},  // the unmarked root adds nothing
        {"ABCD", {{"A", 0}, {"B", 1}, {"C", 2}, {"D", 1}}},
        {"", {}},
    };
    for (const auto& cs : cases) {
        SCOPED_TRACE(cs.marked);
        // SetUp runs once per test and not once per case, so the world is emptied and given a new
        // scene here.
        resetAll();
        engine::scenes::createScene("Test");
        build(cs.marked);
        std::vector<std::pair<std::string, int>> seen;
        std::vector<Marker*> got = GetComponentsHierarchy<Marker>(a, [&](Marker* m, int depth) {
            seen.emplace_back(m->gameObject()->name(), depth);
            return true;
        });
        EXPECT_EQ(seen, cs.expected);
        EXPECT_EQ(got.size(), seen.size());
        EXPECT_EQ(GetComponentsHierarchy<Marker>(a), got) << "without a function every one is taken";
    }
}

// A level whose components were all refused adds no depth, and they are not returned.
TEST_F(TreeTest, ComponentsHierarchyDepthCountsOnlyLevelsThatGaveAComponent) {
    build("ABCD");
    std::vector<std::pair<std::string, int>> accepted;
    std::vector<Marker*> got = GetComponentsHierarchy<Marker>(a, [&](Marker* m, int depth) {
        // Refusing A's marker doesn't cut off its subtree: B and D are still offered, at depth 0
        // as if A had none.
        if (m->gameObject() == a) return false;
        accepted.emplace_back(m->gameObject()->name(), depth);
        return true;
    });
    EXPECT_EQ(accepted, (std::vector<std::pair<std::string, int>>{{"B", 0}, {"C", 1}, {"D", 0}}));
    EXPECT_EQ(got, (std::vector<Marker*>{b->getComponent<Marker>(), c->getComponent<Marker>(), d->getComponent<Marker>()}));
    EXPECT_TRUE(GetComponentsHierarchy<Marker>(nullptr).empty());
}

// Each object offers only its first component of the type to the test.
TEST_F(TreeTest, ComponentHierarchyTestsOnlyTheFirstComponentOfEachObject) {
    build("BC");
    // B now holds two markers, and this later one is not what getComponent returns.
    Marker* second = b->addComponent<Marker>();
    Marker* inC = c->getComponent<Marker>();
    // The test would accept B's second marker, but B offers its first, which is refused, so the
    // search goes on to C.
    EXPECT_EQ(GetComponentHierarchy<Marker>(a, [&](Marker* m) { return m == second || m == inC; }), inC);
    EXPECT_EQ(GetComponentHierarchy<Marker>(a), b->getComponent<Marker>());
    EXPECT_EQ(GetComponentHierarchy<Marker>(nullptr), nullptr);
}

TEST_F(TreeTest, CopiesOfAComponentCarryEveryField) {
    build("");
    auto* from = a->addComponent<Tuned>();
    from->level = 3;
    from->label = "bee";
    from->offset = {1, 2, 3};
    from->steps = {4, 5};
    from->target = c;

    auto* into = b->addComponent<Tuned>();
    // GetCopyOf fills the existing component and returns it, while AddComponent below makes a new
    // one on D. Both ways must give the same field values.
    EXPECT_EQ(Extensions_Component::GetCopyOf(into, from), into);
    auto* added = Extensions_GameObject::AddComponent(d, from);
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->gameObject(), d);
    EXPECT_EQ(d->getComponents<Tuned>().size(), 1u);
    for (Tuned* t : {into, added}) {
        EXPECT_EQ(t->level, 3);
        EXPECT_EQ(t->label, "bee");
        EXPECT_EQ(t->offset, (engine::Vec3{1, 2, 3}));
        EXPECT_EQ(t->steps, (std::vector<int>{4, 5}));
        EXPECT_EQ(t->target.get(), c);
    }
    EXPECT_EQ(Extensions_GameObject::AddComponent<Tuned>(nullptr, from), nullptr);
    EXPECT_EQ(Extensions_GameObject::AddComponent<Tuned>(d, nullptr), nullptr);

    engine::Component* other = c->addComponent<Marker>();
    // The log is emptied so that the error found below can come from nothing but the mismatched
    // copy.
    engine::log::clear();
    // The cast gives both arguments the same static type, so the difference between Tuned and
    // Marker is met at run time. The result is nullptr, and the target keeps its old values.
    EXPECT_EQ(Extensions_Component::GetCopyOf(static_cast<engine::Component*>(into), other), nullptr);
    EXPECT_TRUE(engine::log::contains("Type not compatible Exception", engine::LogLevel::Error));
    EXPECT_EQ(into->level, 3);
}

TEST_F(TreeTest, ComponentHierarchyFindsTheFirstMatchDepthFirst) {
    build("BCD");
    Marker* inD = d->getComponent<Marker>();
    EXPECT_EQ(GetComponentHierarchy<Marker>(a, [](Marker*) { return true; }), b->getComponent<Marker>());
    // With the markers of B and C refused, the search finishes B's whole branch before it reaches
    // D.
    EXPECT_EQ(GetComponentHierarchy<Marker>(a, [&](Marker* m) { return m->gameObject() != b && m->gameObject() != c; }), inD);
    EXPECT_EQ(GetComponentHierarchy<Marker>(a, [](Marker*) { return false; }), nullptr);
}

TEST_F(TreeTest, RecursiveActionAndHierarchyPath) {
    build("");
    std::vector<std::string> order, sameOrder;
    Extensions_Transform::RecursiveAction(a, [&](engine::GameObject* g) { order.push_back(g->name()); });
    // Both spellings are callable and must visit in the same order, each parent before its
    // children.
    Extensions_Transform::RecusiveAction(a, [&](engine::GameObject* g) { sameOrder.push_back(g->name()); });
    EXPECT_EQ(order, (std::vector<std::string>{"A", "B", "C", "D"}));
    EXPECT_EQ(sameOrder, order);
    EXPECT_EQ(Extensions_Transform::HierarchyPath(c), "A/B/C");
    EXPECT_EQ(Extensions_Transform::HierarchyPath(a), "A");
}

TEST_F(TreeTest, IsNullSeesFreedObjectsThroughHandles) {
    build("");
    engine::Ref<engine::GameObject> ref(c);
    EXPECT_FALSE(Extensions_object::IsNull(ref));
    // From here c dangles, so the checks go through the handle, which can tell that its object is
    // gone.
    engine::destroyImmediate(c);
    EXPECT_TRUE(Extensions_object::IsNull(ref));
    EXPECT_TRUE(Extensions_object::IsNull(static_cast<engine::Object*>(nullptr)));
}

TEST(ExtensionsObject, ChildrenTypesAreTheConcreteDerivedOnes) {
    auto kids = Extensions_object::GetChildrenTypeOf<MonoSingletonBase>();
    EXPECT_NE(std::find(kids.begin(), kids.end(), &CoroutineHolder::staticType()), kids.end());
    // The listed types must be ones that can be made, hence the check for a create function; the
    // base itself is left out.
    for (const engine::TypeInfo* t : kids) {
        EXPECT_TRUE(t->derivesFrom(MonoSingletonBase::staticType()));
        EXPECT_TRUE(bool(t->create)) << t->fullName;
    }
    EXPECT_EQ(std::find(kids.begin(), kids.end(), &MonoSingletonBase::staticType()), kids.end());
}

}  // namespace extensionstest

// Registration stands outside the namespace, so the class is named in full, followed by its
// registered name and its base type.
WW_REGISTER(extensionstest::Marker, "Moonfern.Tools.Tests.Marker", engine::Component)
WW_REGISTER(extensionstest::Tuned, "Moonfern.Tools.Tests.Tuned", engine::Component)
