#include "shell/game_scenes.h"

#include <set>

#include "engine/log.h"
#include "engine/reflect.h"
#include "engine/render/picture_decoder.h"
#include "engine/render/sprite.h"
#include "engine/render/sprite_renderer.h"
#include "engine/scene.h"
#include "engine/world.h"
#include "shell/hooks.h"
#include "shell/scene_tools.h"
#include "shell/story_transition.h"
#include "engine/ui/image.h"

using namespace engine;

namespace {
// The pictures objects of `g` draw (outside the subtrees in `skip`).
void collectPictures(GameObject* g, const std::set<GameObject*>& skip, std::set<Sprite*>& out) {
    if (!g || skip.count(g)) return;
    for (auto* r : g->getComponents<SpriteRenderer>())
        if (r->sprite) out.insert(r->sprite.get());
    for (auto* i : g->getComponents<ui::Image>())
        if (i->sprite) out.insert(i->sprite.get());
    for (std::size_t c = 0; c < g->childCount(); ++c) collectPictures(g->child(c), skip, out);
}
}  // namespace

WW_REGISTER_ABSTRACT(SceneState, "SceneState", Component)
WW_REGISTER(GameScenes, "GameScenes", SceneState)
WW_REGISTER(ActScript, "ActScript", Component)

// ---------------------------------------------------------------- SceneState

void SceneState::awake() { Messages::Register(this); }
void SceneState::onDestroy() { Messages::Unregister(this); }

void SceneState::ReceiveMessage(const Message& m) {
    Scene* s = gameObject()->scene();
    if (s && m.Type() == "unloadScene_" + s->name()) UnloadScene(false);
}

void SceneState::UnloadScene(bool withPause) {
    auto* self = dynamic_cast<GameScenes*>(this);
    if (!self) return;
    auto* transition = Moonfern::TulioWispwood::Transition::instance();
    if (!transition) return;
    transition->ChangeColor(self->color);
    transition->LoadSceneByName_Transition("MainMenu", withPause);
}

// ---------------------------------------------------------------- GameScenes

void GameScenes::visit(Visitor& v) {
    WW_FIELD(v, acts);
    WW_FIELD(v, startAct);
    WW_FIELD(v, currentAct);
    WW_FIELD(v, color);
    WW_FIELD(v, transitionNumber);
    WW_FIELD(v, paused);
}

void GameScenes::start() {
    currentAct = startAct;
    for (auto& act : acts)
        if (act) act->setActive(false);
    if (currentAct >= 0 && currentAct < int(acts.size()) && acts[currentAct]) acts[currentAct]->setActive(true);
    else log::error("GameScenes: startAct " + std::to_string(startAct) + " is not an act of " + gameObject()->name());
    PrepareNextAct();
}

void GameScenes::PrepareNextAct() {
    // The next act's pictures decode in the background while this one plays; later acts
    // wait their turn, so they are not held in memory all along.
    const int next = currentAct + 1;
    if (pictures::options().pace == pictures::Pace::Immediate) return;  // decoded when loaded
    if (next < 0 || next >= int(acts.size()) || !acts[next]) return;
    std::set<Sprite*> theirs;
    collectPictures(acts[next].get(), {}, theirs);
    for (Sprite* s : theirs)
        if (s->pending()) pictures::request(s);
}

void GameScenes::NextState() {
    // After the last act the story has gone home; a late call must not count it twice.
    if (currentAct < 0 || currentAct >= int(acts.size())) return;
    if (acts[currentAct]) acts[currentAct]->setActive(false);
    currentAct += 1;
    if (currentAct < int(acts.size())) {
        if (acts[currentAct]) {
            acts[currentAct]->setActive(true);
            log::info("Act shown: " + acts[currentAct]->name());
        }
        ReleasePlayedActs();
        PrepareNextAct();
        return;
    }
    log::info("Story finished: " + gameObject()->name());
    if (auto& count = ShellHooks::CountFinishedGame()) count();
    if (auto& home = ShellHooks::CallHome()) home(transitionNumber);
}

void GameScenes::ReleasePlayedActs() {
    // One step back stays ready; acts before it come back only through a restart, which
    // builds the scene again (a released picture is decoded again when it is read).
    std::set<GameObject*> played;
    for (int i = 0; i < currentAct - 1 && i < int(acts.size()); ++i)
        if (acts[i]) played.insert(acts[i].get());
    if (played.empty()) return;
    std::set<Sprite*> theirs, others;
    for (GameObject* act : played) collectPictures(act, {}, theirs);
    // A picture still drawn elsewhere stays.
    std::vector<Scene*> all = scenes::loaded();
    all.push_back(scenes::dontDestroyScene());
    for (Scene* sc : all)
        for (GameObject* root : sc->rootObjects()) collectPictures(root, played, others);
    for (Sprite* s : theirs)
        if (!others.count(s)) s->releasePixels();
}

void GameScenes::PreviousState() {
    if (currentAct >= 0 && currentAct < int(acts.size()) && acts[currentAct]) acts[currentAct]->setActive(false);
    if (currentAct - 1 >= 0) {
        currentAct -= 1;
        if (currentAct < int(acts.size()) && acts[currentAct]) acts[currentAct]->setActive(true);
    }
}

void GameScenes::Restart() {
    Scene* active = scenes::activeScene();
    if (active) ReloadScene::Restart(active->name(), "DebugRestart");
}

// ---------------------------------------------------------------- ActScript

void ActScript::WinObjects::visit(Visitor& v) {
    WW_FIELD(v, obj);
    WW_FIELD(v, delay);
}

void ActScript::visit(Visitor& v) {
    WW_FIELD(v, winOrder);
    WW_FIELD(v, ordered);
    WW_FIELD(v, activeWin);
}

void ActScript::awake() {
    Messages::Register(this);
    for (auto& w : winOrder)
        if (w.obj) w.obj->SetTarget(gameObject());
}

void ActScript::onDestroy() { Messages::Unregister(this); }

void ActScript::start() {
    if (activeWin >= 0 && activeWin < int(winOrder.size()) && winOrder[activeWin].obj) SwitchOn(winOrder[activeWin].obj.get());
}

void ActScript::ReceiveMessage(const Message& m) {
    if (m.Type() == "Win") WinScript_Win(m);
}

void ActScript::SwitchOn(WinCondition* obj) {
    obj->gameObject()->setActive(true);
    obj->setEnabled(true);
}

void ActScript::WinScript_Win(const Message& m) {
    // A "Win" after the act's last win condition has nothing left to count.
    if (activeWin < 0 || activeWin >= int(winOrder.size())) return;
    // The sender's name tells which condition it was (a payoff hold or a child's win).
    log::info("Win " + std::to_string(activeWin + 1) + "/" + std::to_string(winOrder.size()) + " in act " + gameObject()->name() +
              (m.From() ? " by " + m.From()->name() : std::string()));
    if (auto& cur = winOrder[activeWin].obj) cur->setEnabled(false);
    activeWin += 1;
    if (activeWin >= int(winOrder.size())) {
        if (auto* story = world::findObjectOfType<GameScenes>()) story->NextState();
        return;
    }
    const WinObjects& next = winOrder[activeWin];
    if (next.delay <= 0) {
        if (next.obj) SwitchOn(next.obj.get());
    } else {
        startCoroutine(SwitchOnAfter(next.delay, next.obj));
    }
}

Routine ActScript::SwitchOnAfter(float delay, Ref<WinCondition> obj) {
    co_await WaitSeconds(delay);
    if (obj) SwitchOn(obj.get());
}
