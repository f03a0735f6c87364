/*
 * Runs the start-up and the scene changes behind a cover. GameManager::Load shows the splash,
 * loads the first scene and puts its name at the bottom of the stack. A push or pop then closes
 * the hole with RunClose, loads the wanted scene additively, waits for it and for the cover's
 * minimum time, unloads the old scene and opens the hole with RunOpen. The static running flag
 * lets one change through at a time, and Load must have found the loading screen before any change
 * can start.
 */
#include "shell/game_manager.h"

#include "engine/reflect.h"
#include "engine/scene.h"
#include "engine/time.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/image.h"
#include "persistence/save_scripts.h"

using namespace engine;

WW_REGISTER(SplashScreen, "SplashScreen", Component)
WW_REGISTER(UpdateHole2, "UpdateHole2", SplashScreen)
WW_REGISTER(GameManager, "GameManager", Component)

// ---------------------------------------------------------------- SplashScreen

void SplashScreen::visit(Visitor& v) {
    WW_FIELD(v, showingTime);
    WW_FIELD(v, start);
}

void SplashScreen::StartTimer() { start = float(Time::time); }
// The limit itself counts as ended: with showingTime 1 and start 5, this turns true at time 6.
// StartTimer has to be called first, or the time is measured from an old start.
bool SplashScreen::TimerEnd() { return showingTime <= float(Time::time) - start; }

// ---------------------------------------------------------------- UpdateHole2

void UpdateHole2::visit(Visitor& v) {
    SplashScreen::visit(v);
    WW_FIELD(v, c);
    WW_FIELD(v, rt);
    WW_FIELD(v, shader);
    WW_FIELD(v, startTime);
    WW_FIELD(v, actualTime);
    WW_FIELD(v, color);
    WW_FIELD(v, borderParts);
    WW_FIELD(v, maxTime);
    WW_FIELD(v, pauseTime);
    WW_FIELD(v, actualPause);
    WW_FIELD(v, useCircle);
    WW_FIELD(v, running);
    WW_FIELD(v, init);
    WW_FIELD(v, cg);
}

// RunClose and RunOpen await this while init is false, so rt, cg and c are filled in before the
// first animation uses them.
Routine UpdateHole2::Init() {
    if (init) co_await NextFrame{};
    rt = gameObject()->rectTransform();
    cg = gameObject()->addComponent<ui::CanvasGroup>();
    c = getComponent<ui::Image>();
    if (c) c->setEnabled(false);
    init = true;
}

// Zero in actualPause means no hold, so a waiting RunClose moves on at its next frame. The cover
// also takes pointer input again.
void UpdateHole2::ResumeTransition() {
    if (cg) cg->blocksRaycasts = true;
    actualPause = 0;
}

// Turns elapsed time into the size of the hole, from MAX_SCALE at 0 down to nothing at maxTime.
// With maxTime 1 and actualTime 0.25, a is 0.25 and the scale is 0.75 * 2.2 = 1.65. A maxTime of 0
// counts as fully closed and avoids the division. The clamp matters because the last frame usually
// overshoots, which would make the scale negative.
void UpdateHole2::UpdateMaterial() {
    float a = maxTime > 0 ? actualTime * 100.0f / maxTime / 100.0f : 1.0f;
    a = clamp01(a);
    if (rt) rt->localScale = {(1 - a) * MAX_SCALE, (1 - a) * MAX_SCALE, 0};
}

void UpdateHole2::SetTexture(bool) {
    if (rt) rt->localScale = {MAX_SCALE, MAX_SCALE, 0};
}

Routine UpdateHole2::RunClose(bool withPause, bool circle) {
    if (!init) co_await Init();
    // A call during another animation returns at once, so a caller awaiting it goes on without
    // waiting for that animation.
    if (running) co_return;
    SetTexture(circle);
    for (auto& part : borderParts)
        if (part) part->setActive(true);
    if (c) c->color = color;
    running = true;
    if (withPause) {
        // While the close may be held, pointer input passes through the cover to what lies under
        // it, until ResumeTransition.
        if (cg) cg->blocksRaycasts = false;
        actualPause = pauseTime;
    } else {
        ResumeTransition();
    }
    useCircle = circle;
    startTime = float(Time::time);
    actualTime = 0;
    UpdateMaterial();
    do {
        float now = float(Time::time);
        // Advances until the pause point is reached, then holds. With pauseTime 0.4 and maxTime 1,
        // the hole stops at the first frame at or past 0.4; each held frame moves startTime along,
        // so after ResumeTransition the closing goes on from there without a jump.
        if (actualTime < actualPause || actualPause == 0 || actualPause == maxTime) {
            actualTime = now - startTime;
            UpdateMaterial();
        } else {
            startTime = now - actualTime;  // holding: the time spent here is not counted
        }
        // The wait comes before the test, so the fully closed hole gets a frame of its own before
        // the caller changes scenes.
        co_await NextFrame{};
    } while (actualTime < maxTime);
    running = false;
}

Routine UpdateHole2::RunOpen(bool circle) {
    if (!init) co_await Init();
    if (running) co_return;
    SetTexture(circle);
    running = true;
    useCircle = circle;
    startTime = float(Time::time);
    // Counts down from maxTime, so UpdateMaterial runs in reverse: with maxTime 1, 0.3 seconds in
    // gives 0.7 and a scale of 0.66. The update below also replaces the open scale set by
    // SetTexture before any frame is waited for.
    actualTime = maxTime;
    UpdateMaterial();
    do {
        actualTime = maxTime - (float(Time::time) - startTime);
        UpdateMaterial();
        co_await NextFrame{};
    } while (actualTime > 0);
    running = false;
    // The border parts were shown by RunClose and stay up through the scene load until the hole is
    // open.
    for (auto& part : borderParts)
        if (part) part->setActive(false);
}

// ---------------------------------------------------------------- GameManager

void GameManager::visit(Visitor& v) {
    WW_FIELD(v, firstSceneToLoad);
    WW_FIELD(v, screen);
    WW_FIELD(v, defaultColor);
    WW_FIELD(v, loading);
    WW_FIELD(v, splash);
    WW_FIELD(v, stack);
}

void GameManager::start() { startCoroutine(Load()); }

// Replaces any earlier value of the entry. GetData asks for the exact stored type, so an int is
// not found as a float, nor a string literal as a std::string.
void GameManager::SetData(const std::string& entry, std::any saves) { save[entry] = std::move(saves); }

GameObject* GameManager::loadingObject() const { return screen ? screen->findChild("Loading") : nullptr; }
GameObject* GameManager::splashObject() const { return screen ? screen->findChild("Splash") : nullptr; }

Routine GameManager::Load() {
    if (!screen) co_return;
    // Has to come before the Single load below, which replaces the loaded scenes; this object runs
    // the coroutine and must outlive that.
    scenes::dontDestroyOnLoad(gameObject());
    GameObject* lo = loadingObject();
    GameObject* so = splashObject();
    loading = lo ? dynamic_cast<UpdateHole2*>(lo->getComponent<SplashScreen>()) : nullptr;
    splash = so ? so->getComponent<SplashScreen>() : nullptr;
    if (loading && splash) {
        // Loading is switched off because StartSplash and EndSplash look at it first; only then do
        // they use the splash's timer.
        lo->setActive(false);
        so->setActive(true);
        screen->setActive(true);
    }
    screen->setActive(true);
    StartSplash();
    SaveScripts::Load();
    co_await NextFrame{};
    while (!EndSplash()) co_await NextFrame{};
    scenes::loadScene(firstSceneToLoad, LoadSceneMode::Single);
    stack.push_back(firstSceneToLoad);
    co_await NextFrame{};
    while (!scenes::isValid(stack[0])) co_await NextFrame{};
    // Makes the cover ready for later changes: Loading is active under an inactive screen, so
    // switching the screen on is enough to show it.
    if (loading && splash) {
        lo->setActive(true);
        loading->SetColor(defaultColor);
        so->setActive(false);
        screen->setActive(false);
    }
}

void GameManager::StartSplash() {
    GameManager* gm = Instance();
    if (!gm || !gm->loading || !gm->splash) return;
    if (gm->loading->gameObject()->activeInHierarchy()) gm->loading->StartTimer();
    else if (gm->splash->gameObject()->activeInHierarchy()) gm->splash->StartTimer();
}

// Answers true when there is no timed screen to wait for, so the waiting loops cannot hang on it.
bool GameManager::EndSplash() {
    GameManager* gm = Instance();
    if (!gm || !gm->loading || !gm->splash) return true;
    if (gm->loading->gameObject()->activeInHierarchy()) return gm->loading->TimerEnd();
    if (gm->splash->gameObject()->activeInHierarchy()) return gm->splash->TimerEnd();
    return true;
}

Routine GameManager::AddScene(std::string name, bool withPause, bool circle) {
    // The hole and the minimum time both run on scaled time, so a push from a paused game would
    // never finish closing.
    Time::timeScale = 1;
    // A request during another change is dropped, not queued.
    if (running) co_return;
    if (!screen || !loading) {
        // Without its loading screen the root cannot cover the change.
        log::error("GameManager: cannot push scene " + name + " without the loading screen");
        co_return;
    }
    running = true;
    screen->setActive(true);
    loading->SetColor(defaultColor);
    co_await loading->startCoroutine(loading->RunClose(withPause, circle));
    StartSplash();
    if (auto* es = ui::EventSystem::current()) es->setEnabled(false);
    // Additive, so the old scene stays until the new one is valid. It is unloaded before the new
    // name is pushed, while stack.back() still names it. Lower names remain in the stack only as
    // names.
    scenes::loadScene(name, LoadSceneMode::Additive);
    co_await NextFrame{};
    while (!(EndSplash() && scenes::isValid(name))) co_await NextFrame{};
    if (!stack.empty()) scenes::unloadSceneAsync(stack.back());
    stack.push_back(name);
    co_await OpenTransition();
}

Routine GameManager::RemoveLastScene(bool withPause, bool circle) {
    if (!screen) co_return;
    if (running) co_return;
    // The bottom scene is never popped, as nothing would be left to show.
    if (stack.size() < 2 || !loading) {
        log::error("GameManager: nothing to pop below the current scene");
        co_return;
    }
    running = true;
    screen->setActive(true);
    co_await loading->startCoroutine(loading->RunClose(withPause, circle));
    StartSplash();
    // Copied because pop_back destroys the string, and the name is needed for the unload at the
    // end. With A, B on the stack, A is loaded afresh and then B is unloaded.
    std::string top = stack.back();
    stack.pop_back();
    if (auto* es = ui::EventSystem::current()) es->setEnabled(false);
    scenes::loadScene(stack.back(), LoadSceneMode::Additive);
    co_await NextFrame{};
    while (!(EndSplash() && scenes::isValid(stack.back()))) co_await NextFrame{};
    scenes::unloadSceneAsync(top);
    co_await OpenTransition();
}

RoutineHandle GameManager::StartAddScene(const std::string& name, bool withPause, bool circle) {
    // AddScene takes the name by value, so the coroutine keeps its own copy after the caller's
    // string is gone.
    return startCoroutine(AddScene(name, withPause, circle));
}
RoutineHandle GameManager::StartRemoveLastScene(bool withPause, bool circle) {
    return startCoroutine(RemoveLastScene(withPause, circle));
}

// Clears running only once the hole is open and the screen is off, so no new change can start
// during the animation.
Routine GameManager::OpenTransition() {
    co_await loading->startCoroutine(loading->RunOpen(true));
    screen->setActive(false);
    running = false;
}

void GameManager::ResumeTransition() {
    if (loading) loading->ResumeTransition();
}

// Shows from the next RunClose, which copies the colour to the image. AddScene sets defaultColor
// before closing, so a colour chosen beforehand is seen on a pop, not on a push.
void GameManager::ChangeTransistionColor(Color color) {
    if (loading) loading->SetColor(color);
}
