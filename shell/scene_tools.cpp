/*
 * Groups independent scene helpers, some of which load or keep scenes while AutoSnap follows other
 * objects. AutoSnap works in two halves: frameNeed() asks for a frame when something differs, and
 * lateUpdate() then removes the difference, so the two must use the same tests and formulas.
 */
#include "shell/scene_tools.h"

#include "engine/log.h"
#include "engine/reflect.h"
#include "engine/scene.h"
#include "engine/time.h"
#include "engine/ui/image.h"

using namespace engine;

WW_REGISTER(SwitchScene, "SwitchScene", Component)
WW_REGISTER(ReloadScene, "ReloadScene", Component)
WW_REGISTER(DontDestroy, "DontDestroy", Component)
WW_REGISTER(AutoSnap, "AutoSnap", Component)

void SwitchScene::visit(Visitor& v) {
    WW_FIELD(v, sceneToLoad);
    WW_FIELD(v, byTime);
    WW_FIELD(v, time);
}

void SwitchScene::start() {
    if (byTime) {
        log::info("Timer Loading Scene Started");
        // LoadScene() reads sceneToLoad when the timer fires, so a name set during the wait is the
        // one loaded.
        startCoroutine(Timer(time, [this] { LoadScene(); }));
    }
}

Routine SwitchScene::Timer(float delay, std::function<void()> cb) {
    double begin = Time::time;
    while (Time::time - begin < delay) co_await NextFrame{};
    cb();
}

void SwitchScene::LoadSceneByName(const std::string& name) {
    sceneToLoad = name;
    LoadScene();
}

void SwitchScene::LoadScene() {
    log::info("Loading Scene");
    scenes::loadSceneAsync(sceneToLoad, LoadSceneMode::Single);
}

void ReloadScene::Restart(const std::string& active, const std::string& toload) {
    // The order matters: the last single-mode load decides which scene remains, so active comes
    // second.
    scenes::loadScene(toload, LoadSceneMode::Single);
    scenes::loadScene(active, LoadSceneMode::Single);
}

void DontDestroy::awake() { scenes::dontDestroyOnLoad(gameObject()); }

void AutoSnap::visit(Visitor& v) {
    WW_FIELD(v, horizontal);
    WW_FIELD(v, texture);
    WW_FIELD(v, toscall);
}

void AutoSnap::start() {
    me = gameObject()->rectTransform();
    im = getComponent<ui::Image>();
    transform()->localScale = {1, 1, 0};
    if (im && texture) im->color = texture->color;
}

engine::FrameNeed AutoSnap::frameNeed() const {
    if (im && texture) {
        // Squared distance over four channels: 1e-10 means a difference of about 0.00001 in one
        // channel. A stricter limit here than in lateUpdate() would ask for frames without end, a
        // looser one would leave an old colour showing.
        const Color a = im->color, b = texture->color;
        if ((a.r - b.r) * (a.r - b.r) + (a.g - b.g) * (a.g - b.g) + (a.b - b.b) * (a.b - b.b) + (a.a - b.a) * (a.a - b.a) >= 1e-10f)
            return engine::FrameNeed::now();
    }
    if (toscall) {
        // Half of what the hole leaves free: at a scale of 0.4 the band gets 0.3, and two such
        // bands fill the rest. At full scale it shrinks to 0.
        const float s = (1 - toscall->localScale.y) * 0.5f;
        if (!(transform()->localScale == (horizontal ? engine::Vec3{1, s, 0} : engine::Vec3{s, 1, 0}))) return engine::FrameNeed::now();
    }
    return engine::FrameNeed::onEvent();
}

void AutoSnap::lateUpdate() {
    if (im && texture) {
        const Color a = im->color, b = texture->color;
        float d = (a.r - b.r) * (a.r - b.r) + (a.g - b.g) * (a.g - b.g) + (a.b - b.b) * (a.b - b.b) + (a.a - b.a) * (a.a - b.a);
        if (d >= 1e-10f) im->color = b;
    }
    if (!toscall) return;
    float s = (1 - toscall->localScale.y) * 0.5f;
    transform()->localScale = horizontal ? Vec3{1, s, 0} : Vec3{s, 1, 0};
}
