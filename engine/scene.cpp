#include "engine/scene.h"

#include <algorithm>
#include <map>
#include <set>

#include <nlohmann/json.hpp>

#include "engine/asset.h"
#include "engine/content.h"
#include "engine/files.h"
#include "engine/gameobject.h"
#include "engine/json_file.h"
#include "engine/log.h"
#include "engine/platform/platform.h"
#include "engine/render/picture_decoder.h"
#include "engine/render/renderer.h"
#include "engine/render/sprite.h"
#include "engine/world.h"

namespace engine {

Scene::Scene(int handle, std::string name, std::string path, int buildIndex)
    : handle_(handle), name_(std::move(name)), path_(std::move(path)), buildIndex_(buildIndex) {}
Scene::~Scene() = default;

std::vector<GameObject*> Scene::rootObjects() const {
    std::vector<GameObject*> v;
    v.reserve(roots_.size());
    for (auto& r : roots_) v.push_back(r.get());
    return v;
}

namespace scenes {

namespace {
struct Pending {
    enum Kind { Load, Unload } kind;
    Scene* scene = nullptr;
    LoadSceneMode mode = LoadSceneMode::Single;
    int framesLeft = 0;
    std::shared_ptr<AsyncOperation> op;
    // Pictures the scene shows as it opens (outside inactive objects), asked for ahead.
    std::vector<Ref<Sprite>> firstPictures;
    // A window builds the scene's objects (not yet live) in a frame of their own while the
    // first pictures come in, so the frame that opens it only brings them alive.
    bool built = false;
};

struct State {
    std::vector<BuildScene> build;
    std::vector<std::unique_ptr<Scene>> scenes;  // load order
    std::unique_ptr<Scene> dontDestroy;
    Scene* active = nullptr;
    std::vector<Pending> pending;
    int nextHandle = 1;
    int nextListener = 1;
    std::map<int, std::function<void(Scene*)>> unloaded;
    std::map<int, std::function<void(Scene*, LoadSceneMode)>> loadedFns;
    std::map<std::string, std::function<std::vector<Sprite*>()>> prefetches;
};
State& st() {
    static State s;
    return s;
}

void completeOp(const std::shared_ptr<AsyncOperation>& op) {
    if (!op) return;
    op->isDone = true;
    op->progress = 1;
    auto cbs = std::move(op->completed);
    for (auto& cb : cbs) cb();
}

std::unique_ptr<Scene> takeScene(Scene* s) {
    auto& v = st().scenes;
    for (auto it = v.begin(); it != v.end(); ++it)
        if (it->get() == s) {
            auto owned = std::move(*it);
            v.erase(it);
            return owned;
        }
    return nullptr;
}

void unloadNow(Scene* s) {
    s->unloading = true;
    // Roots are destroyed in reverse so later objects go first.
    while (!s->roots().empty()) destroyImmediate(s->roots().back().get());
    auto owned = takeScene(s);
    if (st().active == s) st().active = st().scenes.empty() ? nullptr : st().scenes.front().get();
    s->setLoaded(false);
    auto listeners = st().unloaded;
    for (auto& [id, fn] : listeners) fn(s);
}

// The scene's objects from its file, not yet live (nothing of them runs or is seen).
void buildNow(Scene* s) {
    const std::size_t firstLine = log::lines().size();
    if (!content::buildScene(*s, s->path())) {
        const std::size_t lastLine = log::lines().size();
        s->readError = "Scene " + s->name() + " could not be read from " + s->path();
        log::error(s->readError);
        for (std::size_t i = firstLine; i < lastLine; ++i)
            if (log::lines()[i].level == LogLevel::Error) s->readError += "\n" + log::lines()[i].text;
    }
}

// `built`: buildNow ran already (a window's earlier frame); otherwise the scene is built
// here, after the scenes it replaces are gone.
void activateNow(Scene* s, LoadSceneMode mode, bool built = false) {
    if (mode == LoadSceneMode::Single) {
        std::vector<Scene*> others;
        // Scenes whose own load is still pending are not replaced by this one.
        for (auto& sc : st().scenes)
            if (sc.get() != s && sc->isLoaded()) others.push_back(sc.get());
        for (Scene* o : others) unloadNow(o);
    }
    if (!built) buildNow(s);
    s->setLoaded(true);
    if (mode == LoadSceneMode::Single || !st().active) st().active = s;
    // Objects come alive together, in file order, once every reference is resolved.
    for (GameObject* root : s->rootObjects()) {
        std::function<void(GameObject*)> live = [&](GameObject* g) {
            g->setLive(true);
            for (std::size_t i = 0; i < g->childCount(); ++i) live(g->child(i));
        };
        live(root);
    }
    for (GameObject* root : s->rootObjects()) root->refreshActive();
    auto listeners = st().loadedFns;
    for (auto& [id, fn] : listeners) fn(s, mode);
}

// Picture references of a scene file's fields: the ones outside inactive objects first,
// then the rest in file order (a story's later acts wait inactive, in act order).
void collectPictures(const nlohmann::json& j, bool inactive, std::vector<std::string>& shown, std::vector<std::string>& later,
                     std::set<std::string>& seen, std::set<std::string>& types) {
    namespace fs = std::filesystem;
    if (j.is_string()) {
        const std::string& p = j.get_ref<const std::string&>();
        if (p.empty() || p.size() > 512 || p.find('/') == std::string::npos || p.find('#') != std::string::npos) return;
        std::error_code ec;
        bool picture = false;
        for (const char* ext : {".svg", ".png"}) picture |= fs::is_regular_file(resources::folder() / (p + ext), ec);
        if (!picture) return;
        if (std::find(shown.begin(), shown.end(), p) != shown.end()) return;
        if (!inactive) {
            later.erase(std::remove(later.begin(), later.end(), p), later.end());
            shown.push_back(p);
        } else if (seen.insert(p).second) {
            later.push_back(p);
        }
        return;
    }
    if (j.is_array()) {
        for (const auto& e : j) collectPictures(e, inactive, shown, later, seen, types);
        return;
    }
    if (!j.is_object()) return;
    // An object of the tree: its own "active" says whether its subtree starts hidden.
    if (auto a = j.find("active"); a != j.end() && a->is_boolean() && !a->get<bool>()) inactive = true;
    if (auto t = j.find("type"); !inactive && t != j.end() && t->is_string()) types.insert(t->get<std::string>());
    for (auto& [k, v] : j.items())
        if (k != "active" && k != "name" && k != "type") collectPictures(v, inactive, shown, later, seen, types);
}

// Asks the decoder for the scene's pictures before the scene is built; gives the ones it
// shows at once.
std::vector<Ref<Sprite>> prefetchPictures(const std::string& relPath) {
    std::vector<Ref<Sprite>> first;
    if (pictures::options().pace == pictures::Pace::Immediate || relPath.empty()) return first;
    std::error_code ec;
    const auto file = content::folder() / relPath;
    if (!std::filesystem::is_regular_file(file, ec)) return first;
    // Quietly: the build reads the file again and reports what is wrong with it.
    auto text = files::readText(file);
    if (!text) return first;
    std::string error;
    auto parsed = json_file::parse(*text, error);
    if (!parsed) return first;
    const nlohmann::json& j = *parsed;
    // A window rasterises SVG pictures at the size the scene's camera draws them.
    if (pictures::options().pace == pictures::Pace::Budget && render::initialized()) {
        float ortho = 0;
        std::function<void(const nlohmann::json&)> findCamera = [&](const nlohmann::json& o) {
            if (ortho > 0 || !o.is_object()) return;
            if (auto c = o.find("components"); c != o.end() && c->is_array())
                for (const auto& comp : *c)
                    if (comp.is_object() && comp.value("type", "") == "Camera" && comp.contains("fields") &&
                        comp["fields"].is_object() && comp["fields"].value("orthographicSize", 0.0f) > 0)
                        ortho = comp["fields"].value("orthographicSize", 0.0f);
            if (auto ch = o.find("children"); ch != o.end() && ch->is_array())
                for (const auto& k : *ch) findCamera(k);
        };
        if (auto objs = j.find("objects"); objs != j.end() && objs->is_array())
            for (const auto& o : *objs) findCamera(o);
        if (ortho > 0) {
            float display = 1;
            auto out = platform::current().outputSize();
            auto win = platform::current().windowSize();
            if (out && win && win->h > 0) display = float(out->h) / float(win->h);
            pictures::setDrawnPixelsPerUnit(float(render::playArea().h) / (2 * ortho), display);
        }
    }
    std::vector<std::string> shown, later;
    std::set<std::string> seen, types;
    collectPictures(j, false, shown, later, seen, types);
    // Pictures an earlier visit released are asked for again.
    for (const auto& p : shown)
        if (auto* s = resources::load<Sprite>(p)) first.emplace_back(s), pictures::request(s);
    // Only where nothing replays: loading those templates early would move their objects'
    // creation before the scene's.
    if (pictures::options().pace == pictures::Pace::Budget)
        for (auto& [type, ask] : st().prefetches)
            if (types.count(type))
                for (Sprite* s : ask()) first.emplace_back(s), pictures::request(s);
    // A window leaves the pictures of inactive objects until they are asked for (a story
    // asks for each act's as the one before it starts) or read: held decoded from the start,
    // every act of a story would stay in memory. Headless asks for them all, at fixed frames.
    if (pictures::options().pace != pictures::Pace::Budget)
        for (const auto& p : later)
            if (auto* s = resources::load<Sprite>(p)) pictures::request(s);
    return first;
}

std::shared_ptr<AsyncOperation> request(int index, LoadSceneMode mode, bool async) {
    auto& b = st().build;
    if (index < 0 || index >= int(b.size())) {
        log::error("Scene with build index " + std::to_string(index) + " is not in the build list");
        return nullptr;
    }
    auto scene = std::make_unique<Scene>(st().nextHandle++, b[index].name, b[index].path, index);
    Scene* raw = scene.get();
    st().scenes.push_back(std::move(scene));
    auto op = std::make_shared<AsyncOperation>();
    st().pending.push_back({Pending::Load, raw, mode, async ? 2 : 0, op, prefetchPictures(b[index].path)});
    return op;
}
}  // namespace

void setBuildList(std::vector<BuildScene> list) { st().build = std::move(list); }
const std::vector<BuildScene>& buildList() { return st().build; }
int buildIndexOf(const std::string& name) {
    auto& b = st().build;
    for (std::size_t i = 0; i < b.size(); ++i)
        if (b[i].name == name) return int(i);
    return -1;
}

std::shared_ptr<AsyncOperation> loadScene(const std::string& name, LoadSceneMode mode) {
    int i = buildIndexOf(name);
    if (i < 0) {
        log::error("Scene '" + name + "' is not in the build list");
        return nullptr;
    }
    return request(i, mode, false);
}
std::shared_ptr<AsyncOperation> loadScene(int index, LoadSceneMode mode) { return request(index, mode, false); }
std::shared_ptr<AsyncOperation> loadSceneAsync(const std::string& name, LoadSceneMode mode) {
    int i = buildIndexOf(name);
    if (i < 0) {
        log::error("Scene '" + name + "' is not in the build list");
        return nullptr;
    }
    return request(i, mode, true);
}
std::shared_ptr<AsyncOperation> loadSceneAsync(int index, LoadSceneMode mode) { return request(index, mode, true); }

std::shared_ptr<AsyncOperation> unloadSceneAsync(Scene* s) {
    if (!s || s == st().dontDestroy.get()) return nullptr;
    auto op = std::make_shared<AsyncOperation>();
    st().pending.push_back({Pending::Unload, s, LoadSceneMode::Single, 1, op, {}});
    return op;
}
std::shared_ptr<AsyncOperation> unloadSceneAsync(const std::string& name) {
    Scene* s = getSceneByName(name);
    if (!s) {
        log::warning("Unload of scene '" + name + "' which is not loaded");
        return nullptr;
    }
    return unloadSceneAsync(s);
}

Scene* loadSceneNow(const std::string& name, LoadSceneMode mode) {
    int i = buildIndexOf(name);
    if (i < 0) {
        log::error("Scene '" + name + "' is not in the build list");
        return nullptr;
    }
    auto op = request(i, mode, false);
    Pending p = st().pending.back();
    st().pending.pop_back();
    activateNow(p.scene, mode);
    completeOp(op);
    return p.scene;
}

std::vector<Scene*> loaded() {
    std::vector<Scene*> v;
    for (auto& s : st().scenes) v.push_back(s.get());
    return v;
}
std::size_t sceneCount() { return st().scenes.size(); }
Scene* getSceneByName(const std::string& name) {
    for (auto& s : st().scenes)
        if (s->name() == name && !s->unloading) return s.get();
    return nullptr;
}
Scene* getSceneAt(std::size_t i) { return i < st().scenes.size() ? st().scenes[i].get() : nullptr; }
bool isValid(const std::string& name) { return getSceneByName(name) != nullptr; }
bool isLoaded(const std::string& name) {
    Scene* s = getSceneByName(name);
    return s && s->isLoaded();
}
Scene* activeScene() { return st().active; }
bool setActiveScene(Scene* s) {
    if (!s || !s->isLoaded()) return false;
    st().active = s;
    return true;
}

Scene* dontDestroyScene() {
    if (!st().dontDestroy) {
        st().dontDestroy = std::make_unique<Scene>(-1, "DontDestroyOnLoad", "", -1);
        st().dontDestroy->setLoaded(true);
    }
    return st().dontDestroy.get();
}

void dontDestroyOnLoad(GameObject* go) {
    if (!go) return;
    GameObject* root = go->root();
    if (root != go) log::warning("Only root objects survive scene changes: " + go->name() + " moves with its root");
    Scene* from = root->scene();
    Scene* dd = dontDestroyScene();
    if (from == dd) return;
    if (from) {
        auto& roots = from->roots();
        for (auto it = roots.begin(); it != roots.end(); ++it)
            if (it->get() == root) {
                auto owned = std::move(*it);
                roots.erase(it);
                owned->setSceneRoot(dd);
                dd->roots().push_back(std::move(owned));
                return;
            }
    }
}

Scene* createScene(const std::string& name) {
    auto s = std::make_unique<Scene>(st().nextHandle++, name, "", -1);
    s->setLoaded(true);
    Scene* raw = s.get();
    st().scenes.push_back(std::move(s));
    if (!st().active) st().active = raw;
    return raw;
}

int onSceneUnloaded(std::function<void(Scene*)> fn) {
    int id = st().nextListener++;
    st().unloaded[id] = std::move(fn);
    return id;
}
int onSceneLoaded(std::function<void(Scene*, LoadSceneMode)> fn) {
    int id = st().nextListener++;
    st().loadedFns[id] = std::move(fn);
    return id;
}
void removeListener(int id) {
    st().unloaded.erase(id);
    st().loadedFns.erase(id);
}

void addPicturePrefetch(const std::string& componentType, std::function<std::vector<Sprite*>()> ask) {
    st().prefetches[componentType] = std::move(ask);
}

bool hasPending() { return !st().pending.empty(); }

void processPending() {
    pictures::pump();
    // In request order; an async operation holds back the ones behind it until it is done.
    while (!st().pending.empty()) {
        Pending& p = st().pending.front();
        if (p.framesLeft > 0) {
            --p.framesLeft;
            if (p.op) p.op->progress = 0.9f * (1.0f - float(p.framesLeft) / 2.0f);
            return;
        }
        // A window builds the scene in one frame and opens it in a later one: together they
        // would block a frame for too long. Headless runs do both at the scene's frame.
        const bool window = p.kind == Pending::Load && pictures::options().pace == pictures::Pace::Budget;
        if (window && !p.built) {
            p.built = true;
            Scene* target = p.scene;
            if (std::any_of(st().scenes.begin(), st().scenes.end(), [target](auto& sc) { return sc.get() == target; }))
                buildNow(target);
            return;
        }
        // A window keeps drawing (the transition moving) until the first pictures are in;
        // headless runs open the scene at its frame and wait for them there.
        if (window &&
            std::any_of(p.firstPictures.begin(), p.firstPictures.end(), [](const Ref<Sprite>& s) { return s && s->pending(); }))
            return;
        for (const Ref<Sprite>& s : p.firstPictures)
            if (s && s->pending()) pictures::join(s.get());
        Pending cur = p;
        st().pending.erase(st().pending.begin());
        if (cur.kind == Pending::Load) {
            bool stillThere = false;
            for (auto& s : st().scenes) stillThere |= s.get() == cur.scene;
            if (stillThere) activateNow(cur.scene, cur.mode, cur.built);
        } else {
            bool stillThere = false;
            for (auto& s : st().scenes) stillThere |= s.get() == cur.scene;
            if (stillThere) unloadNow(cur.scene);
        }
        completeOp(cur.op);
    }
}

void reset() {
    auto& s = st();
    s.pending.clear();
    while (!s.scenes.empty()) {
        Scene* sc = s.scenes.back().get();
        while (!sc->roots().empty()) destroyImmediate(sc->roots().back().get());
        s.scenes.pop_back();
    }
    if (s.dontDestroy) {
        while (!s.dontDestroy->roots().empty()) destroyImmediate(s.dontDestroy->roots().back().get());
        s.dontDestroy.reset();
    }
    s.active = nullptr;
    s.unloaded.clear();
    s.loadedFns.clear();
}

}  // namespace scenes
}  // namespace engine
