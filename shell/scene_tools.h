#pragma once
// Small shell components: a timed scene switch, the story restart, objects that survive
// scene changes, and the loading screen's bands that follow the hole.
#include <functional>
#include <string>

#include "engine/gameobject.h"
#include "engine/routine.h"
#include "shell/singleton.h"

namespace engine::ui {
class Image;
}

class SwitchScene : public engine::Component {
    WW_TYPE(SwitchScene)
public:
    void visit(engine::Visitor& v) override;
    void start() override;
    bool wantsUpdate() const override { return true; }
    void LoadSceneByName(const std::string& name);
    void LoadScene();

    std::string sceneToLoad;
    bool byTime = false;
    float time = 1;

private:
    engine::Routine Timer(float delay, std::function<void()> cb);
};

class ReloadScene : public Singleton<ReloadScene> {
    WW_TYPE(ReloadScene)
public:
    // Loads `toload` then `active`, each in place of all scenes, in the same frame.
    static void Restart(const std::string& active, const std::string& toload);
};

class DontDestroy : public engine::Component {
    WW_TYPE(DontDestroy)
public:
    void awake() override;
    bool wantsUpdate() const override { return false; }
};

// A band beside the hole: follows another object's vertical scale and an image's colour.
class AutoSnap : public engine::Component {
    WW_TYPE(AutoSnap)
public:
    void visit(engine::Visitor& v) override;
    void start() override;
    void lateUpdate() override;
    // Frames while what it follows differs from what it shows.
    engine::FrameNeed frameNeed() const override;

    bool horizontal = false;
    engine::Ref<engine::ui::Image> texture;
    engine::Ref<engine::RectTransform> toscall;
    engine::Ref<engine::RectTransform> me;
    engine::Ref<engine::ui::Image> im;
};
