// Scenes from the content pack, bad content, and copies of templates.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "engine/asset.h"
#include "engine/content.h"
#include "engine/engine.h"
#include "engine/gameobject.h"
#include "engine/log.h"
#include "engine/physics/physics.h"
#include "engine/settings.h"
#include "engine/reflect.h"
#include "engine/scene.h"
#include "engine/time.h"
#include "engine/world.h"

namespace fs = std::filesystem;
using namespace engine;

namespace {

// The numbers have gaps on purpose: a reader that used the position of a name in the list instead
// of its value would turn Sleepy into 2, not 7.
enum class Mood { Calm = 0, Happy = 3, Sleepy = 7 };

// A plain struct, not a component. Having a visit() is what lets content fill it as an element of
// a list.
struct Step {
    float delay = 0;
    std::string label;
    void visit(Visitor& v) {
        WW_FIELD(v, delay);
        WW_FIELD(v, label);
    }
};

// Holds one field of each kind that content can fill: numbers, text, colour, vector, enum, list of
// structs, references and curve. The tests read it back after loading or copying.
class Holder : public Component {
    WW_TYPE(Holder)
public:
    // The names given here are the field names in the JSON. A name in a file that is not visited
    // here is reported as unknown.
    void visit(Visitor& v) override {
        WW_FIELD(v, flag);
        WW_FIELD(v, count);
        WW_FIELD(v, speed);
        WW_FIELD(v, title);
        WW_FIELD(v, tint);
        WW_FIELD(v, offset);
        WW_FIELD(v, mood);
        WW_FIELD(v, steps);
        WW_FIELD(v, friendObj);
        WW_FIELD(v, friendHolder);
        WW_FIELD(v, names);
        WW_FIELD(v, ease);
    }
    // Notes whether the reference was already set when the creation hook ran. Checking friendObj
    // after loading could not show that order.
    void awake() override { awakeSawFriend = bool(friendObj); }
    bool flag = false;
    int count = 0;
    float speed = 0;
    std::string title;
    Color tint{};
    Vec3 offset{};
    Mood mood = Mood::Calm;
    std::vector<Step> steps;
    // The same path can fill both kinds of reference: this one takes the object at the path,
    // friendHolder takes the Holder component on it.
    Ref<GameObject> friendObj;
    Ref<Holder> friendHolder;
    std::vector<std::string> names;
    Curve ease;
    // Not visited, so content cannot set it; a true value can come from awake() alone.
    bool awakeSawFriend = false;
};
// Content may name the type in full, "Tests.Holder", or by its last part, "Holder". The tests use
// both.
WW_REGISTER(Holder, "Tests.Holder", Component)
}  // namespace
// Content writes the mood as one of these names. Any other text, such as "Grumpy" below, is an
// error and leaves the field alone.
WW_ENUM(Mood, {"Calm", 0}, {"Happy", 3}, {"Sleepy", 7})

namespace {

// Every test gets its own content folder and a freshly started engine without a window. Tests
// write their scene files after the start, which works because a scene file is read when the scene
// is loaded.
class ContentTest : public ::testing::Test {
protected:
    void SetUp() override {
        log::setEcho(false);
        // Some tests demand a log without errors, so lines from an earlier test must not remain.
        log::clear();
        world::reset();
        // The process id keeps test programs that run at the same time out of each other's
        // folders.
        dir = fs::temp_directory_path() / ("wispwood-content-" + std::to_string(::getpid()));
        // Clears what a run with the same process id may have left behind after ending early.
        fs::remove_all(dir);
        fs::create_directories(dir / "scenes");
        fs::create_directories(dir / "resources");
        // The build list must exist before app::init(). It names one.json and broken.json although
        // neither is there yet; each test writes what it needs.
        write("settings.json", R"({"scenes": [{"name": "One", "path": "scenes/one.json"},
                                               {"name": "Two", "path": "scenes/two.json"},
                                               {"name": "Broken", "path": "scenes/broken.json"}]})");
        write("scenes/two.json", R"({"objects": [{"name": "TwoRoot"}]})");
        EngineOptions o;
        o.content = dir;
        o.headless = true;
        ASSERT_TRUE(app::init(o));
    }
    // The engine is shut down while its content folder still exists, and only then is the folder
    // removed.
    void TearDown() override {
        app::shutdown();
        fs::remove_all(dir);
    }
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // next line loads it. An existing file is replaced; a missing folder is not created.
    void write(const std::string& rel, const std::string& text) { std::ofstream(dir / rel) << text; }
    // Advances the engine by n whole frames, for work that is carried out over frames, such as
    // scene loading.
    void frames(int n) {
        for (int i = 0; i < n; ++i) app::step();
    }
    fs::path dir;
};

// A names "B/C", an object that comes later in the file, so references can be resolved only after
// the whole tree has been built.
TEST_F(ContentTest, FieldsOfEveryKindAreRead) {
    write("scenes/one.json", R"({"objects": [
      {"name": "A", "components": [{"type": "Holder", "fields": {
         "flag": true, "count": 4, "speed": 2.5, "title": "hello", "tint": "#ff000080", "offset": [1, 2],
         "mood": "Sleepy", "steps": [{"delay": 1, "label": "x"}, {"delay": 2}], "friendObj": "B/C",
         "friendHolder": "B/C", "names": ["p", "q"], "ease": [[0, 0, 0, 1], [1, 1, 1, 0]]}}]},
      {"name": "B", "children": [{"name": "C", "components": [{"type": "Tests.Holder"}]}]}]})");
    Scene* s = scenes::loadSceneNow("One");
    ASSERT_TRUE(s);
    auto* h = s->rootObjects()[0]->getComponent<Holder>();
    ASSERT_TRUE(h);
    EXPECT_TRUE(h->flag);
    EXPECT_EQ(h->count, 4);
    EXPECT_FLOAT_EQ(h->speed, 2.5f);
    EXPECT_EQ(h->title, "hello");
    // The last two digits of "#ff000080" are the alpha: hex 80 is 128, divided by 255.
    EXPECT_NEAR(h->tint.a, 128 / 255.f, 1e-6);
    // Two numbers are enough for a vector; the missing z stays 0.
    EXPECT_EQ(h->offset, (Vec3{1, 2, 0}));
    EXPECT_EQ(h->mood, Mood::Sleepy);
    ASSERT_EQ(h->steps.size(), 2u);
    EXPECT_EQ(h->steps[0].label, "x");
    // The second step gives no label. A list element may leave fields out, and they keep their
    // defaults.
    EXPECT_FLOAT_EQ(h->steps[1].delay, 2);
    GameObject* c = s->rootObjects()[1]->find("C");
    EXPECT_EQ(h->friendObj.get(), c);
    EXPECT_EQ(h->friendHolder.get(), c->getComponent<Holder>());
    EXPECT_TRUE(h->awakeSawFriend);  // references resolve before any creation hook
    EXPECT_EQ(h->names, (std::vector<std::string>{"p", "q"}));
    EXPECT_NEAR(h->ease.evaluate(0.5f), 0.5f, 1e-5);
    // A field could hold the right value and still have caused a complaint, so the log is searched
    // for errors too.
    for (auto& l : log::lines()) EXPECT_NE(l.level, LogLevel::Error) << l.text;
}

// One mistake costs only the item that holds it. The scene, the other objects and the other fields
// are still loaded, and every mistake gets its own line.
TEST_F(ContentTest, BadContentIsLoggedWithFileAndPathAndSkipped) {
    write("scenes/one.json", R"({"objects": [
      {"name": "A", "components": [
         {"type": "NoSuchComponent"},
         {"type": "Holder", "fields": {"count": "four", "speed": 1.5, "colour": [1, 1, 1], "mood": "Grumpy",
                                       "friendObj": "Nowhere/Else", "steps": [{"delay": "soon"}]}}]},
      {"name": "B", "shape": "round"}]})");
    Scene* s = scenes::loadSceneNow("One");
    ASSERT_TRUE(s);
    ASSERT_EQ(s->rootCount(), 2u);
    // The Holder is found although the component listed before it has an unknown type.
    auto* h = s->rootObjects()[0]->getComponent<Holder>();
    ASSERT_TRUE(h);
    EXPECT_EQ(h->count, 0);          // wrong type: skipped
    EXPECT_FLOAT_EQ(h->speed, 1.5);  // the rest is read
    EXPECT_EQ(h->mood, Mood::Calm);
    EXPECT_FALSE(h->friendObj);
    // Each message gives the file, the path inside the JSON and, in brackets, the object's name.
    // The numbers in the path count entries in the file, so the Holder is components/1 even though
    // entry 0 was not created.
    const char* expected[] = {
        "scenes/one.json: /objects/0/components/0 (A): unknown component type 'NoSuchComponent'",
        "scenes/one.json: /objects/0/components/1/fields/count (A): expected a whole number",
        "scenes/one.json: /objects/0/components/1/fields/colour (A): unknown field 'colour'",
        "scenes/one.json: /objects/0/components/1/fields/mood (A): unknown value 'Grumpy'",
        "scenes/one.json: /objects/0/components/1/fields/friendObj (A): no object or template at 'Nowhere/Else'",
        "scenes/one.json: /objects/0/components/1/fields/steps/0/delay (A): expected a number",
        "scenes/one.json: /objects/1/shape (B): unknown field 'shape'",
    };
    for (const char* e : expected) EXPECT_TRUE(log::contains(e, LogLevel::Error)) << e;
}

// Fields that hold a template to copy name its file; an object of the tree with that path
// comes first.
TEST_F(ContentTest, AReferenceToATemplateFileGivesItsRoot) {
    // SetUp() makes just "scenes" and "resources", so deeper folders are created here before
    // anything is written into them.
    fs::create_directories(dir / "resources" / "templates");
    fs::create_directories(dir / "resources" / "Shelf");
    write("resources/templates/Card.json", R"({"prefab": {"name": "Card", "components": [{"type": "Holder"}]}})");
    // This template has the same path as the scene object Shelf/Card, which sets up the choice
    // tested with B.
    write("resources/Shelf/Card.json", R"({"prefab": {"name": "Card"}})");
    write("scenes/one.json", R"({"objects": [
      {"name": "A", "components": [{"type": "Holder", "fields": {"friendObj": "templates/Card", "friendHolder": "templates/Card"}}]},
      {"name": "B", "components": [{"type": "Holder", "fields": {"friendObj": "Shelf/Card"}}]},
      {"name": "Shelf", "children": [{"name": "Card"}]}]})");
    Scene* s = scenes::loadSceneNow("One");
    ASSERT_TRUE(s);
    auto* a = s->rootObjects()[0]->getComponent<Holder>();
    // Stops here if the reference is empty, as the lines below go through it.
    ASSERT_TRUE(a && a->friendObj);
    EXPECT_EQ(a->friendObj->name(), "Card");
    EXPECT_EQ(a->friendObj->scene(), nullptr);  // the template itself, outside every scene
    // A reference to a component takes it from the template's root object.
    EXPECT_EQ(a->friendHolder.get(), a->friendObj->getComponent<Holder>());
    auto* b = s->rootObjects()[1]->getComponent<Holder>();
    ASSERT_TRUE(b && b->friendObj);
    // The object of the tree belongs to the scene, while a template has none; this tells which of
    // the two was chosen, as both are named Card.
    EXPECT_EQ(b->friendObj->scene(), s);
    for (auto& l : log::lines()) EXPECT_NE(l.level, LogLevel::Error) << l.text;
}

TEST_F(ContentTest, ObjectsTakeTheirPhysicsLayerByNameOrNumber) {
    // A layer's number is its place in this list, so "Targets" is 2 and the plain number 1 means
    // "Pieces".
    settings::set("physicsLayers", nlohmann::json::array({"Default", "Pieces", "Targets"}));
    write("scenes/one.json", R"({"objects": [{"name": "P", "layer": "Targets"}, {"name": "Q", "layer": 1},
                                              {"name": "R", "layer": "Nope"}]})");
    Scene* s = scenes::loadSceneNow("One");
    ASSERT_TRUE(s);
    EXPECT_EQ(physics::layerOf(s->rootObjects()[0]), 2);
    EXPECT_EQ(physics::layerOf(s->rootObjects()[1]), 1);
    // The unknown name "Nope" leaves the object on layer 0, with an error in the log.
    EXPECT_EQ(physics::layerOf(s->rootObjects()[2]), 0);
    EXPECT_TRUE(log::contains("scenes/one.json: /objects/2/layer (R): no physics layer", LogLevel::Error));
}

// Two different failures: a listed scene whose file cannot be parsed still gives a scene, just an
// empty one, while a name outside the build list gives null.
TEST_F(ContentTest, UnreadableSceneFileIsReportedAndTheSceneStaysEmpty) {
    write("scenes/broken.json", "{ this is not json");
    Scene* s = scenes::loadSceneNow("Broken");
    ASSERT_TRUE(s);
    EXPECT_EQ(s->rootCount(), 0u);
    EXPECT_TRUE(log::contains("broken.json", LogLevel::Error));
    EXPECT_EQ(scenes::loadScene("Missing"), nullptr);
    EXPECT_TRUE(log::contains("'Missing' is not in the build list", LogLevel::Error));
}

TEST_F(ContentTest, SingleAndAdditiveLoadsOverFrames) {
    write("scenes/one.json", R"({"objects": [{"name": "OneRoot", "components": [{"type": "DontDestroyProbe"}]}, {"name": "Plain"}]})");
    std::vector<std::string> unloaded;
    // Collects names in the order the scenes go, which the last part of the test compares.
    scenes::onSceneUnloaded([&](Scene* s) { unloaded.push_back(s->name()); });
    scenes::loadScene("One");
    // loadScene() only asks for the load. The scene is known at once, but its objects arrive with
    // the next frame.
    EXPECT_TRUE(scenes::isValid("One"));
    EXPECT_FALSE(scenes::isLoaded("One"));
    frames(1);
    EXPECT_TRUE(scenes::isLoaded("One"));
    GameObject* keep = world::findObject("OneRoot");
    ASSERT_TRUE(keep);
    // From here on the object no longer goes away with scene One.
    scenes::dontDestroyOnLoad(keep);
    auto op = scenes::loadSceneAsync("Two", LoadSceneMode::Additive);
    ASSERT_TRUE(op);
    frames(1);
    // The asynchronous load is spread over several frames: still open after the first, finished by
    // the fourth.
    EXPECT_FALSE(op->isDone);
    frames(3);
    EXPECT_TRUE(op->isDone);
    // One and Two. The object kept across loads does not add a scene to the count.
    EXPECT_EQ(scenes::sceneCount(), 2u);
    // A single load replaces everything that is loaded, including the earlier copy of the same
    // scene Two.
    scenes::loadScene("Two", LoadSceneMode::Single);
    frames(1);
    EXPECT_EQ(scenes::sceneCount(), 1u);
    // The scenes go in the order in which they were loaded.
    EXPECT_EQ(unloaded, (std::vector<std::string>{"One", "Two"}));
    // The same pointer as before: the object was kept, not created anew. "Plain", its neighbour in
    // the file, was not marked and is gone.
    EXPECT_EQ(world::findObject("OneRoot"), keep);  // survived
    EXPECT_EQ(world::findObject("Plain"), nullptr);
}

// A reference inside the copied tree must lead to the copy's own part, or the copy would act on
// the template. A reference to something outside has no counterpart in the copy and stays as it
// is.
TEST_F(ContentTest, TemplateCopyRemapsInnerReferencesAndKeepsOuterOnes) {
    write("resources/Piece.json", R"({"prefab": {"name": "Piece", "active": false, "components": [
        {"type": "Holder", "fields": {"friendObj": "Piece/Eye", "friendHolder": "Piece/Eye", "count": 9}}],
        "children": [{"name": "Eye", "components": [{"type": "Holder"}]}]}})");
    scenes::createScene("Play");
    auto* prefab = resources::load<Prefab>("Piece");
    ASSERT_TRUE(prefab && prefab->root);
    auto* outside = GameObject::create("Outside");
    // Set by code because the target is an ordinary scene object, not part of the template's file.
    // This gives the template one outer reference beside its inner ones.
    prefab->root->find("Eye")->getComponent<Holder>()->friendObj = outside;

    GameObject* copy = instantiate(prefab->root.get());
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->name(), "Piece(Clone)");
    auto* h = copy->getComponent<Holder>();
    EXPECT_EQ(h->count, 9);
    // The copy's own Eye, not the template's. The component reference on the next line is
    // redirected in the same way.
    EXPECT_EQ(h->friendObj.get(), copy->find("Eye"));
    EXPECT_EQ(h->friendHolder.get(), copy->find("Eye")->getComponent<Holder>());
    // Both the template's Eye and the copied one point to the same Outside object.
    EXPECT_EQ(copy->find("Eye")->getComponent<Holder>()->friendObj.get(), outside);
    // An inactive template gives an inactive copy whose creation hooks wait.
    EXPECT_FALSE(copy->activeSelf());
    EXPECT_FALSE(h->awoken());
    // Activating the copy runs the hooks that were held back; by then the references are already
    // in place.
    copy->setActive(true);
    EXPECT_TRUE(h->awoken());
    EXPECT_TRUE(h->awakeSawFriend);
}

TEST_F(ContentTest, DataAssetsLoadByPathAndByFolder) {
    fs::create_directories(dir / "resources/Bank");
    // Written before a.json on purpose: the result below comes in order of path, not of writing.
    write("resources/Bank/b.json", R"({"type": "Tests.Tune", "fields": {"volume": 0.5}})");
    write("resources/Bank/a.json", R"({"type": "Tests.Tune", "fields": {"volume": 0.25}})");
    write("resources/Bank/bad.json", R"({"type": "Tests.Tune", "fields": {"volume": "loud"}})");
    auto all = resources::loadAll<Asset>("Bank");
    // The asset with the bad volume is counted too. A wrong field is logged and skipped, and the
    // asset itself still loads.
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0]->resourcePath, "Bank/a");
    // Loading by path gives the very object that the folder listing gave, so a change made through
    // one pointer is seen through the other.
    EXPECT_EQ(resources::load<Asset>("Bank/b"), all[1]);
    EXPECT_TRUE(log::contains("Bank/bad.json: /fields/volume: expected a number", LogLevel::Error));
    EXPECT_EQ(resources::load<Asset>("Bank/none"), nullptr);
    // A data asset is known by its file's stem unless it names itself.
    EXPECT_EQ(all[0]->name(), "a");
    // Added after the folder was already listed once; loading by path still finds new files.
    write("resources/Bank/named.json", R"({"type": "Tests.Tune", "name": "Night Tune", "fields": {}})");
    write("resources/Bank/badname.json", R"({"type": "Tests.Tune", "name": 7})");
    ASSERT_TRUE(resources::load<Asset>("Bank/named"));
    EXPECT_EQ(resources::load<Asset>("Bank/named")->name(), "Night Tune");
    ASSERT_TRUE(resources::load<Asset>("Bank/badname"));
    // A name that is not text is refused with an error, and the file's stem is used as if none had
    // been given.
    EXPECT_EQ(resources::load<Asset>("Bank/badname")->name(), "badname");
    EXPECT_TRUE(log::contains("Bank/badname.json: /name: expected a text that is not empty, got 7", LogLevel::Error));
}

// Has no fields and does nothing; it only gives OneRoot a component. The test above can use it
// before this declaration because it names the type just as text in JSON, looked up at run time.
class DontDestroyProbe : public Component {
    WW_TYPE(DontDestroyProbe)
};
WW_REGISTER(DontDestroyProbe, "Tests.DontDestroyProbe", Component)

class Tune : public ScriptableObject {
    WW_TYPE(Tune)
public:
    // Volume is the single field content can set, which makes a wrong value easy to pin to one
    // message.
    void visit(Visitor& v) override { WW_FIELD(v, volume); }
    // Applies when the file gives no volume, as in named.json.
    float volume = 1;
};
WW_REGISTER(Tune, "Tests.Tune", ScriptableObject)

}  // namespace
