#pragma once
// Scenes: the build list from the content pack, loading in place of all others or
// additively, synchronously or over frames, unloading, and objects that survive.
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class GameObject;
class Sprite;

class Scene {
public:
    Scene(int handle, std::string name, std::string path, int buildIndex);
    ~Scene();
    int handle() const { return handle_; }
    const std::string& name() const { return name_; }
    const std::string& path() const { return path_; }
    int buildIndex() const { return buildIndex_; }
    bool isLoaded() const { return loaded_; }
    std::vector<GameObject*> rootObjects() const;
    std::size_t rootCount() const { return roots_.size(); }

    // Engine internals.
    std::vector<std::unique_ptr<GameObject>>& roots() { return roots_; }
    void setLoaded(bool l) { loaded_ = l; }
    bool unloading = false;
    // Why the scene's file could not be read (the file and its errors); empty when it was.
    // The renderer shows it instead of an empty screen.
    std::string readError;

private:
    int handle_;
    std::string name_, path_;
    int buildIndex_;
    bool loaded_ = false;
    std::vector<std::unique_ptr<GameObject>> roots_;
};

enum class LoadSceneMode { Single, Additive };

// Progress of a load or unload that completes over frames.
struct AsyncOperation {
    bool isDone = false;
    float progress = 0;
    std::vector<std::function<void()>> completed;
};

struct BuildScene {
    std::string name;
    std::string path;  // relative to the content folder
};

namespace scenes {

// The build list; index in it is the build index.
void setBuildList(std::vector<BuildScene> list);
const std::vector<BuildScene>& buildList();
int buildIndexOf(const std::string& name);

// Loads take effect at the start of the next frame (async ones over the next few).
// Unknown names log an error and give null.
std::shared_ptr<AsyncOperation> loadScene(const std::string& name, LoadSceneMode mode = LoadSceneMode::Single);
std::shared_ptr<AsyncOperation> loadScene(int buildIndex, LoadSceneMode mode = LoadSceneMode::Single);
std::shared_ptr<AsyncOperation> loadSceneAsync(const std::string& name, LoadSceneMode mode = LoadSceneMode::Single);
std::shared_ptr<AsyncOperation> loadSceneAsync(int buildIndex, LoadSceneMode mode = LoadSceneMode::Single);
std::shared_ptr<AsyncOperation> unloadSceneAsync(const std::string& name);
std::shared_ptr<AsyncOperation> unloadSceneAsync(Scene* scene);
// Loads now, without waiting for a frame (tests, benchmarks).
Scene* loadSceneNow(const std::string& name, LoadSceneMode mode = LoadSceneMode::Single);

// Scenes in load order; a scene whose load has begun is valid, one whose objects exist is loaded.
std::vector<Scene*> loaded();
std::size_t sceneCount();
Scene* getSceneByName(const std::string& name);
Scene* getSceneAt(std::size_t index);
bool isValid(const std::string& name);
bool isLoaded(const std::string& name);
Scene* activeScene();
bool setActiveScene(Scene* scene);
// The scene that holds objects marked to survive scene changes.
Scene* dontDestroyScene();
void dontDestroyOnLoad(GameObject* object);
// A scene made at run time (tests, objects created before any load).
Scene* createScene(const std::string& name);

// Unload and load notifications; returns an id for removeListener.
int onSceneUnloaded(std::function<void(Scene*)> fn);
int onSceneLoaded(std::function<void(Scene*, LoadSceneMode)> fn);
void removeListener(int id);

// Pictures a component asks for only when it wakes (a template chosen by code): while a
// window waits for a scene's first pictures, a scene with a `componentType` component
// outside inactive objects runs `ask` when its load is requested and waits for what it
// gives too.
void addPicturePrefetch(const std::string& componentType, std::function<std::vector<Sprite*>()> ask);

// Called by the frame loop: carries out pending loads and unloads.
void processPending();
bool hasPending();
// Drops every scene and listener (engine shutdown, tests).
void reset();

}  // namespace scenes
}  // namespace engine
