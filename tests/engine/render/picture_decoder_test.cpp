// Pictures decoded on worker threads: a scene's later parts load in the background in
// order, nothing is drawn without its pixels, frames stay short, headless runs replay, and
// SVG pictures are rasterised at the size they are drawn.
#include <SDL.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <thread>

#include <nlohmann/json.hpp>

#include "engine/asset.h"
#include "engine/engine.h"
#include "engine/gameobject.h"
#include "engine/log.h"
#include "engine/reflect.h"
#include "engine/render/picture_decoder.h"
#include "engine/render/renderer.h"
#include "engine/render/sprite.h"
#include "engine/render/sprite_renderer.h"
#include "engine/scene.h"
#include "engine/time.h"
#include "engine/world.h"
#include "support/fresh_state.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using engine::pictures::Pace;

// One rectangle fills the whole picture, and the width and height attributes give it its intrinsic
// size in pixels.
std::string svg(int w, int h, const char* fill = "#3080f0") {
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(w) + "\" height=\"" + std::to_string(h) +
           "\"><rect width=\"" + std::to_string(w) + "\" height=\"" + std::to_string(h) + "\" fill=\"" + fill + "\"/></svg>";
}

// The stream is a temporary, so the file is flushed and closed when the statement ends and can be
// read straight afterwards.
void write(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

// A pack with one scene "Acts": a camera, then `acts` parts of `perAct` sprites each, every
// part but the first inactive (the way a story waits with its later acts).
class PictureLoading : public ::testing::Test {
protected:
    static constexpr int kActs = 3, kPerAct = 8;

    // The pack is written in full before init(), because the engine is pointed at the folder there
    // and finds the scene through settings.json.
    void SetUp() override {
        ww::test::QuietEmptyWorld();
        // The process id and test name keep test processes running side by side out of each
        // other's files. A parameterised test has a slash in its name, so its folder is nested one
        // level deeper.
        dir_ = fs::temp_directory_path() / ("wispwood-pictures-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        json objects = json::array();
        objects.push_back({{"name", "Main Camera"},
                           {"transform", {{"localPosition", {0, 0, -10}}}},
                           {"components", {{{"type", "Camera"}, {"fields", {{"orthographicSize", 4}}}}}}});
        for (int a = 0; a < kActs; ++a) {
            json act = {{"name", "Act" + std::to_string(a + 1)}, {"children", json::array()}};
            if (a > 0) act["active"] = false;
            for (int i = 0; i < kPerAct; ++i) {
                // The scene names the picture without its extension, as in "sprites/act1_0", while
                // the file on disk is act1_0.svg.
                std::string pic = "sprites/act" + std::to_string(a + 1) + "_" + std::to_string(i);
                write(dir_ / "resources" / (pic + ".svg"), svg(16, 16));
                act["children"].push_back({{"name", "P" + std::to_string(i)},
                                           {"components", {{{"type", "SpriteRenderer"}, {"fields", {{"sprite", pic}}}}}}});
            }
            objects.push_back(act);
        }
        write(dir_ / "scenes" / "Acts.json", json{{"objects", objects}}.dump(1));
        write(dir_ / "settings.json", json{{"scenes", {{{"name", "Acts"}, {"path", "scenes/Acts.json"}}}}}.dump(1));
        init();
    }

    // Kept apart from SetUp so that a test can shut the engine down and start it again on the same
    // pack. A failed ASSERT_TRUE leaves only this function, skipping setFolder.
    void init() {
        engine::EngineOptions o;
        o.content = dir_;
        o.headless = true;
        ASSERT_TRUE(engine::app::init(o));
        engine::resources::setFolder(dir_ / "resources");
    }

    // The decoder, the picture queue, the drawn size and the world are shared by the whole
    // process, so each is put back for the next test. Zero pixels per unit means that no drawn
    // size is set.
    void TearDown() override {
        engine::app::shutdown();
        engine::pictures::setDecoder(nullptr);
        engine::pictures::reset();
        engine::pictures::setDrawnPixelsPerUnit(0);
        engine::world::reset();
        fs::remove_all(dir_);
    }

    // An act, active or not.
    engine::GameObject* act(int n) {
        // Searches the scene's roots and not the world by name, so acts that are still inactive
        // are found too. Gives null when the scene is not there.
        if (auto* scene = engine::scenes::getSceneByName("Acts"))
            for (auto* root : scene->rootObjects())
                if (root->name() == "Act" + std::to_string(n)) return root;
        return nullptr;
    }
    // The sprites of one act, in file order.
    std::vector<engine::Sprite*> actSprites(int n) {
        // Gives an empty list when the act is missing. File order means that index 3 of act 2 is
        // the picture act2_3. The pointers are borrowed from the renderers and last only as long
        // as the scene keeps them.
        std::vector<engine::Sprite*> out;
        auto* go = act(n);
        if (!go) return out;
        for (std::size_t i = 0; i < go->childCount(); ++i)
            if (auto* r = go->child(i)->template getComponent<engine::SpriteRenderer>()) out.push_back(r->sprite.get());
        return out;
    }

    // Steps until the scene is there (at most a few hundred frames).
    void stepUntilLoaded() {
        for (int i = 0; i < 600 && !engine::scenes::isLoaded("Acts"); ++i) engine::app::step();
        ASSERT_TRUE(engine::scenes::isLoaded("Acts"));
    }

    fs::path dir_;
};

// A stand-in decoder: a 16 x 16 picture after `delay`, counting who decoded.
struct FakeDecoder {
    std::chrono::milliseconds delay{0};
    bool jitter = false;  // a random part of `delay` instead, different every run
    // Taken when the struct is built, so a FakeDecoder has to be created on the thread that steps
    // the engine.
    std::thread::id mainThread = std::this_thread::get_id();
    // Atomic because several workers may finish decoding at the same moment.
    std::atomic<int> onMain{0}, onWorkers{0};

    // The returned function holds a pointer to this struct, so the struct must outlive every
    // decode. It ignores the path and the scale: any file becomes the same picture, even one that
    // could not be read.
    engine::pictures::DecodeFn fn() {
        return [this](const fs::path&, float) {
            (std::this_thread::get_id() == mainThread ? onMain : onWorkers) += 1;
            auto d = delay;
            if (jitter) {
                // Each thread has its own generator, so the workers share no state here, and the
                // random seed makes the delays differ from run to run.
                thread_local std::mt19937 rng(std::random_device{}());
                d = std::chrono::milliseconds(std::uniform_int_distribution<int>(0, int(delay.count()))(rng));
            }
            std::this_thread::sleep_for(d);
            engine::pictures::Decoded out;
            out.surface = SDL_CreateRGBSurfaceWithFormat(0, 16, 16, 32, SDL_PIXELFORMAT_ARGB8888);
            // Opaque ARGB with the same blue that svg() uses by default.
            SDL_FillRect(out.surface, nullptr, 0xff3080f0u);
            out.intrinsicWidth = out.intrinsicHeight = 16;
            return out;
        };
    }
};

TEST_F(PictureLoading, TheFirstActHasItsPicturesOnItsFirstFrameAndALaterActOnTheFrameItIsShown) {
    // One picture a frame and slow decodes: the later acts are far from done when shown.
    FakeDecoder fake;
    fake.delay = std::chrono::milliseconds(5);
    engine::pictures::setDecoder(fake.fn());
    engine::pictures::configure({Pace::Frames, 2, 1});
    engine::scenes::loadScene("Acts");
    // One step has to both open the scene and finish the first act's eight pictures, although the
    // pace allows one background picture a frame.
    engine::app::step();
    ASSERT_TRUE(engine::scenes::isLoaded("Acts"));
    for (auto* s : actSprites(1)) {
        ASSERT_NE(s, nullptr);
        EXPECT_FALSE(s->pending()) << s->name();
    }
    EXPECT_GT(engine::pictures::pendingCount(), 0u) << "the later acts load in the background";
    EXPECT_TRUE(engine::pictures::pendingWork());

    // The renderer is started only now because the check on texture() below needs one.
    ASSERT_TRUE(engine::render::init({.headless = true, .width = 64, .height = 40}));
    ASSERT_NE(act(3), nullptr);
    act(1)->setActive(false);
    // Jumps over act 2. In turn, act 3 would wait behind that act's eight pictures at one a frame,
    // so this step has to fetch its pictures out of order.
    act(3)->setActive(true);
    engine::app::step();
    for (auto* s : actSprites(3)) {
        EXPECT_FALSE(s->pending()) << s->name();
        EXPECT_EQ(s->width(), 16);
        EXPECT_NE(s->texture(), nullptr);
    }
    engine::render::shutdown();
}

TEST_F(PictureLoading, AWindowKeepsItsFramesShortWhileAManyPictureSceneLoads) {
    // 24 pictures at 20 ms each: 0.48 s in one frame if the main thread decoded them.
    FakeDecoder fake;
    fake.delay = std::chrono::milliseconds(20);
    engine::pictures::setDecoder(fake.fn());
    engine::pictures::configure({Pace::Budget, 2, 4, 4.0});
    using Clock = std::chrono::steady_clock;
    const auto requested = Clock::now();
    engine::scenes::loadSceneAsync("Acts");
    std::vector<double> frameMs;
    // The limit of 2000 frames turns a load that never ends into a failed assertion instead of a
    // hang.
    for (int i = 0; i < 2000 && engine::pictures::pendingWork(); ++i) {
        auto t0 = Clock::now();
        engine::app::step();
        frameMs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
        // The pause gives the workers time and lies outside the measured span, so it does not
        // count as frame time.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_TRUE(engine::scenes::isLoaded("Acts"));
    // A window decodes what is asked for: the later acts wait until a story asks for them
    // (one act ahead), so they are not all held in memory from the start.
    for (int a = 2; a <= kActs; ++a)
        for (auto* s : actSprites(a)) EXPECT_TRUE(s->pending()) << s->name();
    // Stands in for the story asking for its next acts. Without a request they would stay pending
    // and the last check would fail.
    for (int a = 2; a <= kActs; ++a)
        for (auto* s : actSprites(a)) engine::pictures::request(s);
    for (int i = 0; i < 2000 && engine::pictures::pendingWork(); ++i) {
        auto t0 = Clock::now();
        engine::app::step();
        frameMs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_FALSE(engine::pictures::pendingWork());
    EXPECT_EQ(fake.onMain, 0) << "no picture was decoded on the main thread";
    // Exactly 24, so each picture was decoded once and none twice.
    EXPECT_EQ(fake.onWorkers, kActs * kPerAct);
    EXPECT_GT(frameMs.size(), 5u) << "the load is spread over frames";
    // A frame that decoded one act's eight pictures itself would take 160 ms, so 50 ms tells the
    // two apart and still leaves room for a slow machine.
    for (std::size_t i = 0; i < frameMs.size(); ++i) EXPECT_LT(frameMs[i], 50.0) << "frame " << i;
    const double tookMs = std::chrono::duration<double, std::milli>(Clock::now() - requested).count();
    // Shows that the decodes really took their time: 24 x 20 ms is 480 ms of work, and even four
    // threads sharing it evenly would need 120 ms.
    EXPECT_GT(tookMs, 100.0);
    for (int a = 1; a <= kActs; ++a)
        for (auto* s : actSprites(a)) EXPECT_FALSE(s->pending());
}

// Each decode takes a random 0 to 4 ms, so the two runs can only agree if the frame number decides
// when a picture arrives, not the speed of the worker.
TEST_F(PictureLoading, HeadlessRunsSeeEachPictureArriveAtTheSameFrame) {
    FakeDecoder fake;
    fake.delay = std::chrono::milliseconds(4);
    fake.jitter = true;
    engine::pictures::setDecoder(fake.fn());
    auto run = [&] {
        engine::pictures::configure({Pace::Frames, 2, 3});
        // Arrival frames are stored relative to this, so the runs compare equal wherever the frame
        // counter stands when each begins.
        const auto start = engine::pictures::frame();
        engine::scenes::loadScene("Acts");
        engine::app::step();
        // At three pictures a frame the 24 need about eight frames; 40 leaves plenty to spare.
        for (int i = 0; i < 40; ++i) engine::app::step();
        std::map<std::string, std::uint64_t> arrived;
        for (int a = 1; a <= kActs; ++a)
            for (auto* s : actSprites(a)) arrived["act" + std::to_string(a) + "/" + s->name()] = engine::pictures::arrivedAt(s) - start;
        // The arrival frames are read before this point, while the sprites still exist. The
        // restart gives the second run the same starting state, and the last one leaves an engine
        // running for TearDown to close.
        engine::app::shutdown();
        engine::pictures::reset();
        engine::world::reset();
        init();
        return arrived;
    };
    auto first = run();
    auto second = run();
    // Guards the comparison below, since two empty maps would also be equal.
    ASSERT_EQ(first.size(), std::size_t(kActs * kPerAct));
    EXPECT_EQ(first, second);
    // In act order: no picture of a later act before one of an earlier act.
    std::uint64_t lastOfPrevious = 0;
    for (int a = 1; a <= kActs; ++a) {
        // Starts at the largest value so that the first arrival replaces it.
        std::uint64_t lo = ~0ull, hi = 0;
        // Picks the keys that begin with this act's prefix; the slash keeps "act1/" from matching
        // a name such as "act10/".
        for (auto& [k, f] : first)
            if (k.rfind("act" + std::to_string(a) + "/", 0) == 0) lo = std::min(lo, f), hi = std::max(hi, f);
        // Equal is allowed because, at three a frame, one frame can hold the last pictures of one
        // act and the first of the next.
        EXPECT_GE(lo, lastOfPrevious) << "act " << a;
        lastOfPrevious = hi;
    }
}

TEST_F(PictureLoading, AnUnreadablePictureShowsTheMissingBoardAndNamesTheFile) {
    // Overwrites a picture of act 2 after the pack was made. That act is inactive, so the failure
    // happens in the background load, not while the scene opens.
    write(dir_ / "resources" / "sprites" / "act2_3.svg", "<svg this is not");
    engine::pictures::configure({Pace::Frames, 1, 2});
    engine::scenes::loadScene("Acts");
    engine::app::step();
    // Waits for every outstanding decode, so the checks do not depend on how many frames have
    // passed.
    engine::pictures::joinAll();
    auto* broken = actSprites(2).at(3);
    EXPECT_EQ(broken->width(), 128) << "the checker-board";
    bool named = false;
    // Searches all lines for an error with the file's name, since other messages may be logged
    // around it.
    for (auto& l : engine::log::lines()) named |= l.level == engine::LogLevel::Error && l.text.find("act2_3.svg") != std::string::npos;
    EXPECT_TRUE(named);
    // The picture next to it still loads at its own size, so one bad file does not spoil the
    // others.
    EXPECT_EQ(actSprites(2).at(2)->width(), 16);
}

// Records its object's creation hooks, in the order they run.
std::vector<std::string> g_hooks;
// Writes to the shared list g_hooks, which SceneOpening::SetUp empties so that each test sees only
// its own scene's hooks.
class HookOrder : public engine::Component {
    WW_TYPE(HookOrder)
public:
    void awake() override { g_hooks.push_back(gameObject()->name() + ":awake"); }
    void onEnable() override { g_hooks.push_back(gameObject()->name() + ":enable"); }
    void start() override { g_hooks.push_back(gameObject()->name() + ":start"); }
};
// The scene file creates the component by this string, so it must match the "type" written in
// SceneOpening::SetUp.
WW_REGISTER(HookOrder, "Tests.PictureLoading.HookOrder", engine::Component)

// A second scene "Order": objects with hooks around pictures, one hidden, one disabled, one
// reference to an object that comes later in the file.
class SceneOpening : public PictureLoading {
protected:
    // The base SetUp runs first, as it makes the folder and starts the engine. "Order" is written
    // afterwards and is not in settings.json, so the build list has to be set by hand.
    void SetUp() override {
        PictureLoading::SetUp();
        g_hooks.clear();
        // No scene mentions this picture; only the prefetch test asks for it.
        write(dir_ / "resources" / "sprites" / "extra.svg", svg(16, 16));
        // HookOrder comes first in the component list, and the line that disables components[0] of
        // B relies on that. `more` adds or replaces top-level keys such as "children" or "active".
        auto hooked = [](const char* name, json more = json::object()) {
            json o = {{"name", name},
                      {"components", {{{"type", "Tests.PictureLoading.HookOrder"}},
                                      {{"type", "SpriteRenderer"}, {"fields", {{"sprite", "sprites/act1_0"}}}}}}};
            o.update(more);
            return o;
        };
        json objects = json::array();
        // A2 is inactive, so none of its hooks should run, while its sibling A1 behaves normally.
        objects.push_back(hooked("A", {{"children", {hooked("A1"), hooked("A2", {{"active", false}})}}}));
        json b = hooked("B");
        // Only the hook component is switched off and B itself stays active, so B should wake but
        // neither enable nor start.
        b["components"][0]["enabled"] = false;
        objects.push_back(b);
        objects.push_back(hooked("C"));
        write(dir_ / "scenes" / "Order.json", json{{"objects", objects}}.dump(1));
        engine::scenes::setBuildList({{"Acts", "scenes/Acts.json"}, {"Order", "scenes/Order.json"}});
    }
    // One frame, then the rest of it (the workers need time to decode).
    static void frame() {
        engine::app::step();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Returns a result instead of asserting, so the caller can stop its own test and add a
    // message. It steps no frame if the scene is already open.
    static bool openWithin(int frames) {
        for (int i = 0; i < frames && !engine::scenes::isLoaded("Order"); ++i) frame();
        return engine::scenes::isLoaded("Order");
    }
    void TearDown() override {
        // The prefetch table outlives scenes; leave nothing of this test in it.
        engine::scenes::addPicturePrefetch("Tests.PictureLoading.HookOrder", [] { return std::vector<engine::Sprite*>{}; });
        PictureLoading::TearDown();
    }
};

// The hooks run in the same order, on the same objects, however the pictures come.
struct OpeningCase {
    const char* name;
    Pace pace;
};
// GoogleTest finds this by argument type and prints the case's name in failures instead of its raw
// bytes.
void PrintTo(const OpeningCase& c, std::ostream* os) { *os << c.name; }
class OpeningOrder : public SceneOpening, public ::testing::WithParamInterface<OpeningCase> {};

// The expected list follows from the file: A2 is inactive and leaves nothing, B is disabled and
// only wakes, and the starts come after every awake and enable. Each pace must give exactly this
// list.
TEST_P(OpeningOrder, CreationHooksRunInFileOrderWhateverThePace) {
    FakeDecoder fake;
    fake.delay = std::chrono::milliseconds(3);
    engine::pictures::setDecoder(fake.fn());
    engine::pictures::configure({GetParam().pace, 2, 1, 4.0});
    engine::scenes::loadSceneAsync("Order");
    ASSERT_TRUE(openWithin(2000));
    // Awake and OnEnable as it comes alive, Start later in that same frame.
    const std::vector<std::string> expected{"A:awake", "A:enable", "A1:awake", "A1:enable", "B:awake",
                                            "C:awake", "C:enable", "A:start",  "A1:start",  "C:start"};
    EXPECT_EQ(g_hooks, expected);
    // One more frame would reveal a hook that runs late or a second time.
    frame();
    EXPECT_EQ(g_hooks, expected) << "nothing more on the next frame";
}

// The last argument names each case, so a failure reads as "Window" and not as an index.
INSTANTIATE_TEST_SUITE_P(Paces, OpeningOrder,
                         ::testing::Values(OpeningCase{"AllAtOnce", Pace::Immediate}, OpeningCase{"HeadlessFrames", Pace::Frames},
                                           OpeningCase{"Window", Pace::Budget}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SceneOpening, AWindowBuildsTheSceneInAnEarlierFrameThanTheOneThatOpensIt) {
    FakeDecoder fake;
    fake.delay = std::chrono::milliseconds(20);
    engine::pictures::setDecoder(fake.fn());
    engine::pictures::configure({Pace::Budget, 2, 4, 4.0});
    engine::scenes::loadSceneAsync("Order");
    // The scene can be found by name as soon as it is requested, before it has any objects, so the
    // loop can watch it being filled.
    engine::Scene* scene = engine::scenes::getSceneByName("Order");
    ASSERT_NE(scene, nullptr);
    int builtFrame = -1, openedFrame = -1;
    for (int i = 0; i < 2000 && openedFrame < 0; ++i) {
        frame();
        // Catches the first frame with root objects. If the scene were built and opened in one
        // frame, the isLoaded check here would fail.
        if (builtFrame < 0 && scene->rootCount() > 0) {
            builtFrame = i;
            EXPECT_FALSE(scene->isLoaded());
            EXPECT_TRUE(g_hooks.empty()) << "built objects are not alive yet";
            EXPECT_EQ(engine::world::findObject("A"), nullptr) << "nor seen";
        }
        if (engine::scenes::isLoaded("Order")) openedFrame = i;
    }
    ASSERT_GE(builtFrame, 0);
    EXPECT_GT(openedFrame, builtFrame);
    // The roots are A, B and C; building the scene again on opening would give six.
    EXPECT_EQ(scene->rootCount(), 3u) << "built once";
    // Complete on the frame it is shown: every object there with its picture in.
    ASSERT_NE(engine::world::findObject("A1"), nullptr);
    for (const char* name : {"A", "A1", "C"}) {
        auto* r = engine::world::findObject(name)->getComponent<engine::SpriteRenderer>();
        ASSERT_NE(r, nullptr) << name;
        EXPECT_FALSE(r->sprite->pending()) << name;
    }
    EXPECT_EQ(fake.onMain, 0);
}

TEST_F(SceneOpening, AWindowAsksForThePicturesAPrefetchGivesAndWaitsForThem) {
    // A picture no field of the scene names, wanted by a component as it wakes.
    FakeDecoder fake;
    fake.delay = std::chrono::milliseconds(5);
    engine::pictures::setDecoder(fake.fn());
    engine::pictures::configure({Pace::Budget, 2, 4, 4.0});
    engine::Sprite* extra = nullptr;
    // Registered before the load, because the callback runs inside loadSceneAsync: `extra` is
    // checked right after that call, before any frame.
    engine::scenes::addPicturePrefetch("Tests.PictureLoading.HookOrder", [&extra] {
        extra = engine::resources::load<engine::Sprite>("sprites/extra");
        return std::vector<engine::Sprite*>{extra};
    });
    engine::scenes::loadSceneAsync("Order");
    ASSERT_NE(extra, nullptr);
    ASSERT_TRUE(openWithin(2000)) << "a prefetched picture nobody asked the decoder for holds the load for ever";
    // The scene may open only once this picture has its pixels, although no object in it uses
    // them.
    EXPECT_FALSE(extra->pending());
    EXPECT_EQ(fake.onMain, 0);
}

// SVG pictures are rasterised at the size they are drawn and keep their world size.
struct RasterCase {
    const char* name;
    float drawnPixelsPerUnit;  // screen pixels per world unit (0: none set)
    float displayScale;
    Pace pace;
    int expectWidth, expectHeight;
};
void PrintTo(const RasterCase& c, std::ostream* os) { *os << c.name; }

class SvgRaster : public PictureLoading, public ::testing::WithParamInterface<RasterCase> {};

TEST_P(SvgRaster, RasterisesAtTheDrawnSizeKeepingTheWorldSize) {
    const RasterCase& c = GetParam();
    write(dir_ / "resources" / "sprites" / "wide.svg", svg(64, 32));
    // Set before the load, because the drawn size decides how many pixels the picture is
    // rasterised to.
    engine::pictures::setDrawnPixelsPerUnit(c.drawnPixelsPerUnit, c.displayScale);
    engine::pictures::configure({c.pace, 1, 1});
    auto* s = engine::resources::load<engine::Sprite>("sprites/wide");
    ASSERT_NE(s, nullptr);
    // No frame is stepped here, so the final size must be known as soon as it is asked for, also
    // when the pace leaves decoding to a worker.
    EXPECT_EQ(s->width(), c.expectWidth);
    EXPECT_EQ(s->height(), c.expectHeight);
    // 64 x 32 pixels at 100 per unit is 0.64 x 0.32. Every case expects this, so the number of
    // pixels may change but never the size in the world.
    EXPECT_FLOAT_EQ(s->worldSize().x, 0.64f);
    EXPECT_FLOAT_EQ(s->worldSize().y, 0.32f);
}

// The picture's own density is 100 pixels per unit, so drawing at 50 halves it to 32 x 16 and 25
// quarters it to 16 x 8. Drawing at 400 asks for four times the size but is held to its own size
// times the display scale: 64 x 32 at scale 1 and 128 x 64 at scale 2.
INSTANTIATE_TEST_SUITE_P(
    Sizes, SvgRaster,
    ::testing::Values(RasterCase{"NoDrawnSizeKeepsItsOwn", 0, 1, Pace::Immediate, 64, 32},
                      RasterCase{"DrawnAtHalf", 50, 1, Pace::Immediate, 32, 16},
                      RasterCase{"DrawnAtHalfOnTheWorker", 50, 1, Pace::Budget, 32, 16},
                      RasterCase{"DrawnAtAQuarter", 25, 1, Pace::Frames, 16, 8},
                      RasterCase{"DrawnLargerIsNeverAboveItsOwnSize", 400, 1, Pace::Immediate, 64, 32},
                      RasterCase{"AHighDensityDisplayCapsAtItsOwnSizeTimesTheScale", 400, 2, Pace::Immediate, 128, 64}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
