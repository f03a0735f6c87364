#pragma once
// Assets loaded from the content pack's resources folder: data assets, templates,
// pictures, sounds and fonts. The resources cache owns them for the whole run.
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/object.h"

namespace engine {

class GameObject;

class Asset : public Object {
    WW_TYPE(Asset)
public:
    // Resources path without extension, e.g. "AudioPools/Main".
    std::string resourcePath;
};

// A data asset: editor-set fields only, declared in visit().
class ScriptableObject : public Asset {
    WW_TYPE(ScriptableObject)
};

// A template object tree, kept outside every scene and copied with instantiate().
class Prefab : public Asset {
    WW_TYPE(Prefab)
public:
    Prefab();
    ~Prefab() override;
    std::unique_ptr<GameObject> root;
};

namespace resources {

// A loader for files with these extensions that makes assets of `type`.
using Loader = std::function<std::unique_ptr<Asset>(const std::filesystem::path& file, const std::string& resourcePath)>;
void registerLoader(const TypeInfo& type, std::vector<std::string> extensions, Loader loader);

// The content pack's resources folder (content/resources).
void setFolder(const std::filesystem::path& folder);
const std::filesystem::path& folder();

// One asset at `path` (no extension) that is a `type`, or null (logged at most once per path).
Asset* load(const std::string& path, const TypeInfo& type);
// Every asset of `type` in the folder `path` (recursively, in name order), or the file itself.
std::vector<Asset*> loadAll(const std::string& path, const TypeInfo& type);

template <class T> T* load(const std::string& path) { return static_cast<T*>(load(path, T::staticType())); }
template <class T> std::vector<T*> loadAll(const std::string& path) {
    std::vector<T*> out;
    for (Asset* a : loadAll(path, T::staticType())) out.push_back(static_cast<T*>(a));
    return out;
}
// What a reference to a missing asset of exactly `type` gets instead of nothing (a picture:
// a checker-board, so the gap shows on screen); the reference is still reported as an error.
void setStandIn(const TypeInfo& type, std::function<Asset*()> make);
// The stand-in for `type`, or null when it has none.
Asset* standIn(const TypeInfo& type);
// Adds an asset made at run time (tests, generated data).
Asset* add(std::unique_ptr<Asset> asset);
// Forgets every loaded asset.
void clear();
// Frees one asset that resources own (loaded or added); false for any other. A file left
// with no asset is read again by the next load, so the asset comes back as the file says.
bool unload(const Asset* asset);

}  // namespace resources
}  // namespace engine
