/*
 * Finds assets by extensionless path under the resources folder, has a registered loader build
 * them, and keeps them until clear() or unload(). load() and loadAll() both go through loadFile(),
 * which attempts a file once and then answers from its record. All of it shares one State: `owned`
 * holds the assets, while `byPath` holds raw pointers to the same objects, so the two must be
 * changed together. Assets passed to add() live only in `owned` and are matched by their
 * resourcePath.
 */
#include "engine/asset.h"

#include <algorithm>
#include <map>
#include <set>

#include <nlohmann/json.hpp>

#include "engine/content.h"
#include "engine/files.h"
#include "engine/gameobject.h"
#include "engine/json_file.h"
#include "engine/log.h"

namespace engine {

WW_REGISTER_ABSTRACT(Asset, "Engine.Asset", detail::NoBase)
WW_REGISTER_ABSTRACT(ScriptableObject, "Engine.ScriptableObject", Asset)
WW_REGISTER(Prefab, "Engine.Prefab", Asset)

Prefab::Prefab() = default;
// Defined here because unique_ptr needs the complete GameObject type to delete it.
// destroyImmediate runs while the object's memory is still held; reset then releases it.
Prefab::~Prefab() {
    if (root) destroyImmediate(root.get()), root.reset();
}

namespace resources {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {
struct LoaderEntry {
    const TypeInfo* type;
    std::vector<std::string> exts;
    Loader fn;
};
struct State {
    fs::path folder = "content/resources";
    std::vector<LoaderEntry> loaders;
    std::vector<std::unique_ptr<Asset>> owned;
    // The key is really the file's path with folder and extension, as loadFile() builds it, so
    // files differing only in extension have separate lists.
    std::map<std::string, std::vector<Asset*>> byPath;  // resources path -> assets made from its files
    std::set<std::string> tried;                       // files already attempted
    std::map<const TypeInfo*, std::function<Asset*()>> standIns;
};
// A function-local static is built on first use, so loaders can be registered from static
// initialisers in whatever order those run.
State& st() {
    static State s;
    return s;
}

// JSON files are data assets ({"type", "fields"}) or templates ({"prefab"}).
std::unique_ptr<Asset> loadJson(const fs::path& file, const std::string& rpath) {
    std::string name = rpath + ".json";
    auto parsed = json_file::read(file, "cannot read", name);
    if (!parsed) return nullptr;
    const json& j = *parsed;
    // A "prefab" key wins over "type": a file with both becomes a template and its other keys are
    // not looked at.
    if (j.is_object() && j.contains("prefab")) {
        auto p = std::make_unique<Prefab>();
        p->root = content::buildTree(j["prefab"], name, "/prefab");
        if (!p->root) return nullptr;
        return p;
    }
    if (!j.is_object() || !j.contains("type") || !j["type"].is_string()) {
        log::error(name + ": /: a data asset needs a \"type\"");
        return nullptr;
    }
    const TypeInfo* t = types::find(j["type"].get<std::string>());
    if (!t || !t->isAsset || !t->create) {
        log::error(name + ": /type: unknown data asset type '" + j["type"].get<std::string>() + "'");
        return nullptr;
    }
    auto obj = t->create();
    // The isAsset check above is what makes this downcast valid.
    std::unique_ptr<Asset> a(static_cast<Asset*>(obj.release()));
    // From here on, errors are logged but the asset is still returned, with defaults for whatever
    // could not be read.
    if (auto f = j.find("fields"); f != j.end()) {
        if (f->is_object()) content::readFields(*a, *f, name, "/fields");
        else log::error(name + ": /fields: expected an object");
    }
    // The name it is known by (a played mark, a log line); the file's stem when absent.
    if (auto n = j.find("name"); n != j.end()) {
        if (n->is_string() && !n->get<std::string>().empty()) a->setName(n->get<std::string>());
        else log::error(name + ": /name: expected a text that is not empty, got " + json_file::excerpt(*n));
    }
    for (auto& [k, v] : j.items())
        if (k != "type" && k != "fields" && k != "name") log::error(name + ": /" + k + ": unknown field '" + k + "'");
    return a;
}

// The initialiser exists for its side effect: it registers the JSON loader during static
// initialisation.
bool registeredJson = [] {
    registerLoader(Asset::staticType(), {".json"}, loadJson);
    return true;
}();

// Lower-cased so that "A.PNG" matches a loader for ".png". The unsigned char parameter matters, as
// tolower is undefined for negative values.
std::string extOf(const fs::path& p) {
    std::string e = p.extension().string();
    std::transform(e.begin(), e.end(), e.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return e;
}

// Loads (once) every asset the file can give and returns them.
const std::vector<Asset*>& loadFile(const fs::path& file, const std::string& rpath) {
    std::string key = file.string();
    // A map reference stays valid while other keys are inserted, so the loader below may itself
    // load other files.
    auto& list = st().byPath[key];
    if (st().tried.count(key)) return list;
    // Marked before the loader runs: a file that leads back to itself gets the still empty list
    // and does not recurse. A failed file stays marked too, so its errors are not logged on each
    // request.
    st().tried.insert(key);
    std::string ext = extOf(file);
    for (auto& l : st().loaders) {
        if (std::find(l.exts.begin(), l.exts.end(), ext) == l.exts.end()) continue;
        // A loader that returns null passes the file on to the next one with the same extension;
        // the first success ends the search, so a file gives at most one asset.
        if (auto a = l.fn(file, rpath)) {
            a->resourcePath = rpath;
            // The loader's own choice of name is kept; the file's stem only fills a gap.
            if (a->name().empty()) a->setName(file.stem().string());
            list.push_back(a.get());
            st().owned.push_back(std::move(a));
            break;
        }
    }
    return list;
}

// Derived types count, so asking for a base type can return an asset of a type derived from it.
Asset* firstOfType(const std::vector<Asset*>& v, const TypeInfo& t) {
    for (Asset* a : v)
        if (a->type().derivesFrom(t)) return a;
    return nullptr;
}
}  // namespace

void registerLoader(const TypeInfo& type, std::vector<std::string> extensions, Loader loader) {
    st().loaders.push_back({&type, std::move(extensions), std::move(loader)});
}

void setFolder(const fs::path& f) { st().folder = f; }
const fs::path& folder() { return st().folder; }

// Tries each loader's extensions in registration order. The type is tested only after loading, so
// a file of another type is still loaded and kept, and the search moves on to the next extension.
Asset* load(const std::string& path, const TypeInfo& type) {
    std::string p = path;
    while (!p.empty() && p[0] == '/') p.erase(0, 1);
    for (auto& l : st().loaders)
        for (auto& ext : l.exts) {
            // The extension is appended, not replaced, so a dot within the name survives: "v1.2"
            // becomes "v1.2.json".
            fs::path file = st().folder / (p + ext);
            std::error_code ec;
            if (!fs::is_regular_file(file, ec)) continue;
            if (Asset* a = firstOfType(loadFile(file, p), type)) return a;
        }
    // Assets added at run time.
    for (auto& a : st().owned)
        if (a->resourcePath == p && a->type().derivesFrom(type)) return a.get();
    return nullptr;
}

std::vector<Asset*> loadAll(const std::string& path, const TypeInfo& type) {
    std::string p = path;
    while (!p.empty() && (p[0] == '/')) p.erase(0, 1);
    while (!p.empty() && p.back() == '/') p.pop_back();
    std::vector<Asset*> out;
    fs::path dir = st().folder / p;
    std::error_code ec;
    std::vector<fs::path> found;
    if (fs::is_directory(dir, ec))
        for (auto it = fs::recursive_directory_iterator(dir, ec); it != fs::recursive_directory_iterator(); it.increment(ec)) {
            if (ec) break;
            if (it->is_regular_file(ec)) found.push_back(it->path());
        }
    // Directory iteration has no defined order; sorting gives the same result on each run.
    std::sort(found.begin(), found.end());
    for (auto& f : found) {
        // Turns a file "a/b.json" under the folder into "a/b", the same path that load() would be
        // given.
        std::string rel = fs::relative(f, st().folder, ec).replace_extension().generic_string();
        if (Asset* a = firstOfType(loadFile(f, rel), type)) out.push_back(a);
    }
    // The path may name a file as well as a folder; that asset goes first unless already listed.
    if (Asset* single = load(p, type); single && std::find(out.begin(), out.end(), single) == out.end())
        out.insert(out.begin(), single);
    for (auto& a : st().owned)
        if (a->resourcePath.rfind(p, 0) == 0 && a->type().derivesFrom(type) &&
            std::find(out.begin(), out.end(), a.get()) == out.end() && !st().tried.count((st().folder / (a->resourcePath + ".json")).string()))
            out.push_back(a.get());
    return out;
}

void setStandIn(const TypeInfo& type, std::function<Asset*()> make) { st().standIns[&type] = std::move(make); }

// Matches the exact type, not its bases, and calls the maker on each request.
Asset* standIn(const TypeInfo& type) {
    auto it = st().standIns.find(&type);
    return it == st().standIns.end() || !it->second ? nullptr : it->second();
}

// load() looks at files first, so an added asset is found only when no file gives a match for its
// path and type.
Asset* add(std::unique_ptr<Asset> asset) {
    Asset* raw = asset.get();
    st().owned.push_back(std::move(asset));
    return raw;
}

void clear() {
    st().owned.clear();
    st().byPath.clear();
    st().tried.clear();
}

bool unload(const Asset* asset) {
    auto& owned = st().owned;
    auto it = std::find_if(owned.begin(), owned.end(), [asset](auto& a) { return a.get() == asset; });
    if (!asset || it == owned.end()) return false;
    for (auto f = st().byPath.begin(); f != st().byPath.end();) {
        auto& list = f->second;
        list.erase(std::remove(list.begin(), list.end(), asset), list.end());
        // Files that never gave an asset have empty lists as well, so they are also forgotten here
        // and attempted again on the next load.
        if (list.empty()) {
            st().tried.erase(f->first);
            f = st().byPath.erase(f);
        } else {
            ++f;
        }
    }
    // Out of the list before it is freed: its destructor may load again.
    std::unique_ptr<Asset> gone = std::move(*it);
    owned.erase(it);
    return true;
}

}  // namespace resources
}  // namespace engine
