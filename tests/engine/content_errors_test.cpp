// Content that is wrong in type, range, shape or depth: reported with file, JSON path and
// the expected type, skipped, and the rest of the scene still loads.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <ostream>

#include <nlohmann/json.hpp>

#include "engine/content.h"
#include "engine/gameobject.h"
#include "engine/log.h"
#include "engine/asset.h"
#include "engine/reflect.h"
#include "engine/render/sprite.h"
#include "engine/render/sprite_renderer.h"
#include "engine/scene.h"

namespace fs = std::filesystem;
using namespace engine;
using nlohmann::json;

namespace {

// The numbers leave a gap, so 2 lies inside the range of Pace and still names none of its values;
// the enum cases below rely on that.
enum class Pace { Slow = 1, Fast = 4 };

// Holds one field for each kind of value the reader handles: whole number, float, vector, colour,
// enumeration and curve. Scene JSON reaches it through its registered name "Tests.FieldProbe".
class FieldProbe : public Component {
    WW_TYPE(FieldProbe)
public:
    void visit(Visitor& v) override {
        WW_FIELD(v, count);
        WW_FIELD(v, speed);
        WW_FIELD(v, offset);
        WW_FIELD(v, tint);
        WW_FIELD(v, pace);
        WW_FIELD(v, ease);
    }
    // The defaults are not zero, so a refused value that cleared the field would show when
    // compared with a fresh probe.
    int count = 7;
    float speed = 1.5f;
    // A vector refused at its last part must not be half written: after [1, 2, 1e300] the y has to
    // be 1 still, not 2.
    Vec3 offset{1, 1, 1};
    Color tint{0.5f, 0.5f, 0.5f, 1};
    Pace pace = Pace::Slow;
    // Starts without keys. A list with one bad key must leave it so, even when an earlier key such
    // as [0, 0] was good.
    Curve ease;
};
WW_REGISTER(FieldProbe, "Tests.FieldProbe", Component)

}  // namespace
// The pairs repeat the numbers of Pace by hand, so a change to one has to be made in the other.
WW_ENUM(Pace, {"Slow", 1}, {"Fast", 4})

namespace {

// build() writes the scene file and loads it, and the findings come back through the log, which
// errors() reads. The log and the content folder are global, so SetUp sets both anew for each
// test.
class ContentErrors : public ::testing::Test {
protected:
    void SetUp() override {
        log::setEcho(false);
        // Several tests compare the whole error text, so lines left by an earlier test in the same
        // process would break them.
        log::clear();
        // The process id keeps test processes that run side by side from writing into, or
        // deleting, each other's folder.
        dir = fs::temp_directory_path() / ("wispwood-content-errors-" + std::to_string(::getpid()));
        // An ofstream makes no folders, so without this the write in build() would fail.
        fs::create_directories(dir / "scenes");
        content::setFolder(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    // Builds a scene whose objects are `objects` (JSON text) and returns whether it loaded.
    bool build(const std::string& objects) {
        // The stream is a temporary, destroyed at the end of this statement; the file is therefore
        // flushed and closed before buildScene reads it. `objects` has to be a whole JSON list,
        // brackets included.
        std::ofstream(dir / "scenes/s.json") << R"({"objects": )" << objects << "}";
        return content::buildScene(scene, "scenes/s.json");
    }
    // Keeps the order of the log and ends each error with a newline. An empty result means no
    // error was logged, and a comparison with the full text needs the trailing newline.
    std::string errors() const {
        std::string all;
        for (auto& l : log::lines())
            if (l.level == LogLevel::Error) all += l.text + "\n";
        return all;
    }

    fs::path dir;
    // GoogleTest makes a new fixture object for each test, so build() always starts from an empty
    // scene here.
    Scene scene{-1, "S", "scenes/s.json", -1};
};

// The pointers refer to string literals, so nothing is owned. `expected` is searched for inside
// the errors and may leave out the start or end of a line, as "/fields/count (P): ..." does.
struct WrongCase {
    const char* name;
    const char* object;    // the first object of the scene
    const char* expected;  // a part of the error line
};
// GoogleTest finds this by argument type when it prints a parameter; without it, it would show the
// raw bytes of the struct.
void PrintTo(const WrongCase& c, std::ostream* os) { *os << c.name; }

class WrongValues : public ContentErrors, public ::testing::WithParamInterface<WrongCase> {};

// The faulty object comes first and a good one second, so a load that gave up at the error would
// lose "After" and fail the count.
TEST_P(WrongValues, AreReportedWithPathAndTypeAndTheRestLoads) {
    const WrongCase& c = GetParam();
    // A wrong value costs only itself: build() has to report success even though an error is
    // logged.
    ASSERT_TRUE(build(std::string("[") + c.object +
                      R"(, {"name": "After", "components": [{"type": "Tests.FieldProbe", "fields": {"count": 3}}]}])"));
    EXPECT_NE(errors().find(c.expected), std::string::npos) << "errors:\n" << errors();
    // Asserted, not just expected, because the next line indexes the second root.
    ASSERT_EQ(scene.rootCount(), 2u);
    GameObject* after = scene.rootObjects()[1];
    EXPECT_EQ(after->name(), "After");
    ASSERT_TRUE(after->getComponent<FieldProbe>());
    EXPECT_EQ(after->getComponent<FieldProbe>()->count, 3);
    // A refused field keeps its default.
    if (auto* p = scene.rootObjects()[0]->getComponent<FieldProbe>()) {
        // A fresh probe supplies the defaults, so their numbers are not repeated here. Cases whose
        // first object has no probe, such as NameNumber, skip this block.
        FieldProbe fresh;
        EXPECT_EQ(p->count, fresh.count);
        EXPECT_EQ(p->speed, fresh.speed);
        EXPECT_EQ(p->offset, fresh.offset);
        // For [1, 1, 1e300] a half-written colour would show here as 1 instead of 0.5.
        EXPECT_EQ(p->tint.r, fresh.tint.r);
        EXPECT_EQ(p->pace, fresh.pace);
        EXPECT_TRUE(p->ease.keys.empty());
    }
}

// Joins adjacent string literals, so `fields` must itself be a literal. The object is named "P",
// which is why these errors say (P), while the unnamed objects above them appear as (GameObject).
#define PROBE(fields) R"({"name": "P", "components": [{"type": "Tests.FieldProbe", "fields": )" fields "}]}"
// The numbers are picked to parse as JSON and fail only at the field: 3000000000 is above the
// 2147483647 of a 32-bit int, and -1e39 is beyond a float's limit of about 3.4e38 though a double
// holds it.
const WrongCase kWrong[] = {
    {"NameNumber", R"({"name": 5})", "scenes/s.json: /objects/0/name: expected a text, got 5"},
    {"ActiveText", R"({"active": "yes"})", "scenes/s.json: /objects/0/active (GameObject): expected a boolean, got \"yes\""},
    {"LayerObject", R"({"layer": {"n": 1}})", "scenes/s.json: /objects/0/layer (GameObject): no physics layer {\"n\":1}"},
    {"LayerHuge", R"({"layer": 1e20})", "scenes/s.json: /objects/0/layer (GameObject): no physics layer 1e+20"},
    {"ComponentsObject", R"({"components": {"type": "x"}})", "/objects/0/components (GameObject): expected a list, got {\"type\":\"x\"}"},
    {"ChildrenNumber", R"({"children": 3})", "scenes/s.json: /objects/0/children (GameObject): expected a list, got 3"},
    {"ChildNotObject", R"({"children": ["x"]})", "/objects/0/children/0 (GameObject): an object must be a JSON object, got \"x\""},
    {"EnabledNumber", R"({"components": [{"type": "Tests.FieldProbe", "enabled": 1}]})",
     "/objects/0/components/0/enabled (GameObject): expected a boolean, got 1"},
    {"FieldsList", R"({"components": [{"type": "Tests.FieldProbe", "fields": [1]}]})",
     "/objects/0/components/0/fields (GameObject): expected an object, got [1]"},
    {"IntFraction", PROBE(R"({"count": 2.5})"), "/fields/count (P): expected a whole number, got 2.5"},
    {"IntBeyondRange", PROBE(R"({"count": 3000000000})"), "/fields/count (P): expected a whole number, got 3000000000"},
    {"IntFloatBeyondRange", PROBE(R"({"count": 1e300})"), "/fields/count (P): expected a whole number, got 1e+300"},
    {"IntText", PROBE(R"({"count": "four"})"), "/fields/count (P): expected a whole number, got \"four\""},
    {"FloatBeyondRange", PROBE(R"({"speed": -1e39})"), "/fields/speed (P): expected a number, got -1e+39"},
    {"VectorTextPart", PROBE(R"({"offset": [1, "a"]})"), "/fields/offset (P): expected [x, y, z], got [1,\"a\"]"},
    {"VectorPartBeyondRange", PROBE(R"({"offset": [1, 2, 1e300]})"), "/fields/offset (P): expected [x, y, z]"},
    {"ColourBadHex", PROBE(R"({"tint": "#ggHHii"})"), "/fields/tint (P): expected a colour"},
    {"ColourSignedHex", PROBE(R"({"tint": "#-1-1-1"})"), "/fields/tint (P): expected a colour"},
    {"ColourPartBeyondRange", PROBE(R"({"tint": [1, 1, 1e300]})"), "/fields/tint (P): expected a colour"},
    {"EnumUnknownNumber", PROBE(R"({"pace": 2})"), "/fields/pace (P): expected an enumeration name, got 2"},
    {"EnumList", PROBE(R"({"pace": ["Fast"]})"), "/fields/pace (P): expected an enumeration name, got [\"Fast\"]"},
    {"CurveKeyBeyondRange", PROBE(R"({"ease": [[0, 0], [1, 1e300]]})"), "/fields/ease (P): expected a list of curve keys"},
};
#undef PROBE
// The name becomes part of the test's name, so each one in the table must be unique and made of
// letters, digits or underscores only.
INSTANTIATE_TEST_SUITE_P(Content, WrongValues, ::testing::ValuesIn(kWrong),
                         [](const auto& info) { return std::string(info.param.name); });

// The accepted side of EnumUnknownNumber: 4 is a listed number and gives Fast without an error,
// where 2 is refused.
TEST_F(ContentErrors, EnumByNumberMustBeOneOfItsValues) {
    ASSERT_TRUE(build(R"([{"components": [{"type": "Tests.FieldProbe", "fields": {"pace": 4}}]}])"));
    EXPECT_EQ(scene.rootObjects()[0]->getComponent<FieldProbe>()->pace, Pace::Fast);
    EXPECT_EQ(errors(), "");
}

// A transform given as a component used to replace the object's own while the "transform"
// fields still pointed at the old one.
TEST_F(ContentErrors, TransformAsAComponentIsRefusedAndTheTransformEntryStillApplies) {
    // T has both a transform entry and refused transform components with other numbers; the probe
    // after them shows that the rest of the list is still read. R tries the reverse, a plain
    // transform on an object with a rect.
    ASSERT_TRUE(build(R"([{"name": "T", "transform": {"localPosition": [1, 2, 3]},
        "components": [{"type": "Engine.RectTransform", "fields": {"localPosition": [4, 5, 6]}},
                       {"type": "Engine.Transform"},
                       {"type": "Tests.FieldProbe", "fields": {"count": 9}}]},
      {"name": "R", "rect": {"sizeDelta": [10, 20]}, "components": [{"type": "Engine.Transform"}]}])"));
    GameObject* t = scene.rootObjects()[0];
    EXPECT_EQ(t->rectTransform(), nullptr);
    // A position of 4, 5, 6 would mean that the fields of the refused component were applied after
    // all.
    EXPECT_EQ(t->transform()->localPosition, (Vec3{1, 2, 3}));
    ASSERT_TRUE(t->getComponent<FieldProbe>());
    EXPECT_EQ(t->getComponent<FieldProbe>()->count, 9);
    GameObject* r = scene.rootObjects()[1];
    ASSERT_NE(r->rectTransform(), nullptr);
    EXPECT_EQ(r->rectTransform()->sizeDelta, (Vec2{10, 20}));
    const std::string e = errors();
    // Each part is looked up on its own, so the test does not fix the order of the three errors.
    for (const char* part : {"scenes/s.json: /objects/0/components/0/type (T): 'Engine.RectTransform' cannot be a component",
                             "scenes/s.json: /objects/0/components/1/type (T): 'Engine.Transform' cannot be a component",
                             "scenes/s.json: /objects/1/components/0/type (R): 'Engine.Transform' cannot be a component"})
        EXPECT_NE(e.find(part), std::string::npos) << part << "\nerrors:\n" << e;
}

TEST_F(ContentErrors, AnErrorShowsOnlyAShortExcerptOfABigValue) {
    std::string big = "[";
    for (int i = 0; i < 5000; ++i) big += std::to_string(i) + ",";
    // The last 0 closes the list without a trailing comma, which JSON forbids. The whole text is
    // about 24,000 characters long.
    big += "0]";
    ASSERT_TRUE(build(R"([{"layer": )" + big + "}]"));
    const std::string prefix = "scenes/s.json: /objects/0/layer (GameObject): no physics layer ";
    // Exactly one line may be logged, which also makes the index below valid.
    ASSERT_EQ(log::lines().size(), 1u);
    const std::string& line = log::lines()[0].text;
    // With a start position of 0, rfind matches only at the very beginning, so the substr below
    // cuts off exactly the prefix.
    ASSERT_EQ(line.rfind(prefix, 0), 0u) << line;
    // The excerpt is 80 characters and then three dots: the bracket, 20 for "0," to "9,", and 59
    // for 10 to 29 with the commas between them.
    EXPECT_EQ(line.substr(prefix.size()), "[0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21,22,23,24,25,26,27,28,29...");
}

TEST_F(ContentErrors, ASceneNestedTooDeeplyIsRefusedNamingTheFile) {
    const std::string deep = std::string(60000, '[') + std::string(60000, ']');
    EXPECT_FALSE(build(R"([{"layer": )" + deep + "}]"));
    EXPECT_EQ(scene.rootCount(), 0u);
    EXPECT_NE(errors().find("scenes/s.json: line 1: nested deeper than 200 levels"), std::string::npos) << errors();
}

// Builds a chain n1, n2 and so on, one child each; `levels` counts the root, so 1 gives the root
// alone.
json nestedObjects(int levels) {
    json root = {{"name", "n1"}};
    json* at = &root;
    for (int i = 2; i <= levels; ++i) {
        (*at)["children"] = json::array({json{{"name", "n" + std::to_string(i)}}});
        // The pointer stays good because the list it points into is never resized afterwards;
        // later rounds only add to the child itself.
        at = &(*at)["children"][0];
    }
    return root;
}
// Counts the root as 1 and follows first children only, which is enough for the chains of
// nestedObjects. `g` must not be null.
int treeDepth(const GameObject* g) {
    int d = 1;
    while (g->childCount() > 0) g = g->child(0), ++d;
    return d;
}

TEST_F(ContentErrors, ObjectTreesStopAtAHundredLevels) {
    auto full = content::buildTree(nestedObjects(100), "t.json", "/prefab");
    ASSERT_TRUE(full);
    EXPECT_EQ(treeDepth(full.get()), 100);
    EXPECT_EQ(errors(), "");

    // One level too many costs only the deepest object: the tree is still returned, 100 deep.
    auto cut = content::buildTree(nestedObjects(101), "t.json", "/prefab");
    ASSERT_TRUE(cut);
    EXPECT_EQ(treeDepth(cut.get()), 100);
    std::string path = "/prefab";
    // The root is level 1, so level 101 lies 100 steps down. The names stop at n100, the parent,
    // because the refused object was never made.
    for (int i = 0; i < 100; ++i) path += "/children/0";
    std::string names = "n1";
    for (int i = 2; i <= 100; ++i) names += "/n" + std::to_string(i);
    EXPECT_NE(errors().find("t.json: " + path + " (" + names + "): objects nested deeper than 100 levels"), std::string::npos)
        << errors();
}

TEST_F(ContentErrors, FieldsThatAreNoObjectAreReported) {
    FieldProbe p;
    // Called without a scene or an object, so the error carries no name in brackets.
    content::readFields(p, json::array({1, 2}), "d.json", "/fields");
    EXPECT_EQ(errors(), "d.json: /fields: expected an object, got [1,2]\n");
    EXPECT_EQ(p.count, 7);
}

}  // namespace

namespace {
// Each error inside an object names it by its path from the root, next to the JSON path,
// whether it is found while the tree is built or while the fields are read.
TEST_F(ContentErrors, ErrorsNameTheObjectByItsPathFromTheRoot) {
    // Camera and Act1 come first so that Story and Act2 have index 1; a path that always used 0
    // would not match.
    ASSERT_TRUE(build(R"([{"name": "Camera"}, {"name": "Story", "children": [{"name": "Act1"}, {"name": "Act2", "children": [
        {"name": "Seed", "components": [{"type": "Tests.FieldProbe", "fields": {"count": "two"}}, {"type": "DragScrpt"}]}]}]}])"));
    // The unknown type of component 1 comes before the bad field of component 0, since the
    // components are made first and their fields read afterwards.
    EXPECT_EQ(errors(),
              "scenes/s.json: /objects/1/children/1/children/0/components/1 (Story/Act2/Seed): unknown component type 'DragScrpt'\n"
              "scenes/s.json: /objects/1/children/1/children/0/components/0/fields/count (Story/Act2/Seed): expected a whole "
              "number, got \"two\"\n");
    log::clear();
    // The path of names starts at the root of this tree, Leaf, and the JSON path at the given
    // "/prefab".
    auto t = content::buildTree(json::parse(R"({"name": "Leaf", "children": [{"name": "Vein", "wet": true}]})"), "templates/Leaf.json",
                                "/prefab");
    ASSERT_TRUE(t);
    EXPECT_EQ(errors(), "templates/Leaf.json: /prefab/children/0/wet (Leaf/Vein): unknown field 'wet'\n");
}
}  // namespace

namespace {
// A missing picture is reported and still drawn, as a stand-in; a missing data asset of a
// type without a stand-in stays empty.
TEST_F(ContentErrors, AMissingPictureIsReportedAndGetsTheStandIn) {
    ASSERT_TRUE(build(R"([{"name": "Seed", "components": [{"type": "Engine.SpriteRenderer", "fields": {"sprite": "sprites/gone"}}]}])"));
    EXPECT_EQ(errors(), "scenes/s.json: /objects/0/components/0/fields/sprite (Seed): no Sprite asset at 'sprites/gone'\n");
    auto* r = scene.rootObjects()[0]->getComponent<SpriteRenderer>();
    ASSERT_TRUE(r);
    ASSERT_TRUE(r->sprite);
    EXPECT_EQ(r->sprite->name(), "missing picture");
    // Compares pointers: the field holds the very object standIn returns, not a copy of it.
    EXPECT_EQ(r->sprite.get(), resources::standIn(Sprite::staticType()));
    EXPECT_EQ(resources::standIn(ScriptableObject::staticType()), nullptr);
}
}  // namespace
