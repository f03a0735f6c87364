// One declared field copied between two records: only that field changes, lists and nested
// records come whole, and a field the other side lacks or types otherwise is refused.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/content.h"
#include "engine/reflect.h"

namespace copyfieldtest {
namespace {

// Pairs a number with a list, so that copying `inner` or `more` has to go below the first level.
struct Inner {
    int level = 0;
    std::vector<std::string> tags;
    void visit(engine::Visitor& v) {
        WW_FIELD(v, level);
        WW_FIELD(v, tags);
    }
};

// One field for each shape: number, list, record, list of records and text. The order in visit is
// the order the fieldNames test expects.
struct Record {
    float speed = 0;
    std::vector<int> steps;
    Inner inner;
    std::vector<Inner> more;
    std::string label;
    void visit(engine::Visitor& v) {
        WW_FIELD(v, speed);
        WW_FIELD(v, steps);
        WW_FIELD(v, inner);
        WW_FIELD(v, more);
        WW_FIELD(v, label);
    }
};

// Same names, other types.
struct Other {
    int speed = 7;
    std::string label = "other";
    void visit(engine::Visitor& v) {
        WW_FIELD(v, speed);
        WW_FIELD(v, label);
    }
};

// Takes the target first, while copyField takes the source first, so the two visitors are swapped
// here. `from` is not const because visit is not.
template <class A, class B>
bool copy(A& into, B& from, const std::string& field) {
    return engine::copyField([&](engine::Visitor& v) { from.visit(v); }, [&](engine::Visitor& v) { into.visit(v); },
                             field);
}

// Each field differs from its default and from what the targets below hold, so a copy that did
// nothing is noticed.
Record source() {
    Record r;
    r.speed = 2.5f;
    r.steps = {1, 2, 3};
    r.inner = {4, {"moon", "owl"}};
    r.more = {{1, {"a"}}, {2, {"b", "c"}}};
    r.label = "garden";
    return r;
}

TEST(CopyField, CopiesOnlyTheNamedFieldWhole) {
    Record from = source();
    struct Case {
        const char* field;
        // A plain function pointer suffices because the lambdas capture nothing; both records come
        // in as arguments, target first.
        void (*check)(const Record&, const Record&);
    };
    const Case cases[] = {
        {"speed", [](const Record& t, const Record& f) { EXPECT_EQ(t.speed, f.speed); }},
        {"steps", [](const Record& t, const Record& f) { EXPECT_EQ(t.steps, f.steps); }},
        {"inner", [](const Record& t, const Record& f) {
             EXPECT_EQ(t.inner.level, f.inner.level);
             EXPECT_EQ(t.inner.tags, f.inner.tags);
         }},
        {"more", [](const Record& t, const Record& f) {
             ASSERT_EQ(t.more.size(), 2u);
             // Looks at the second item, so copying only the first, or items without their tags,
             // would fail.
             EXPECT_EQ(t.more[1].tags, f.more[1].tags);
         }},
        {"label", [](const Record& t, const Record& f) { EXPECT_EQ(t.label, f.label); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        // A new target for each case, or fields copied by earlier cases would upset the checks
        // below.
        Record into;
        into.steps = {9, 9};  // a list outside the field keeps its items
        into.more = {{5, {"x"}}};
        into.label = "kept";
        ASSERT_TRUE(copy(into, from, c.field));
        c.check(into, from);
        const std::string f = c.field;
        // The copied field is left out of these checks; the others must still hold what was set
        // above, or the default.
        if (f != "steps") {
            EXPECT_EQ(into.steps, (std::vector<int>{9, 9}));
        }
        if (f != "more") {
            EXPECT_EQ(into.more.size(), 1u);
        }
        if (f != "label") {
            EXPECT_EQ(into.label, "kept");
        }
        if (f != "speed") {
            EXPECT_EQ(into.speed, 0);
        }
    }
}

TEST(CopyField, RefusesAFieldThatIsMissingOrTypedOtherwise) {
    Record from = source();
    Other other;
    EXPECT_FALSE(copy(other, from, "speed")) << "float into int";
    // Neither the 2 of a rounded 2.5 nor a reset to 0 is accepted: a refused copy leaves the
    // target alone.
    EXPECT_EQ(other.speed, 7);
    EXPECT_FALSE(copy(other, from, "steps")) << "the target has no such field";
    EXPECT_FALSE(copy(from, other, "steps")) << "the source has no such field";
    // A field of the same name and type still copies, though the two records are of different
    // types.
    EXPECT_TRUE(copy(other, from, "label"));
    EXPECT_EQ(other.label, "garden");
}

TEST(CopyField, NamesTheTopLevelFieldsInOrder) {
    Record r;
    // The `level` and `tags` of Inner are not listed, although the visit passes through `inner`.
    EXPECT_EQ(engine::fieldNames([&](engine::Visitor& v) { r.visit(v); }),
              (std::vector<std::string>{"speed", "steps", "inner", "more", "label"}));
}

}  // namespace
}  // namespace copyfieldtest
