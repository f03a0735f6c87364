/*
 * Hides scene changes behind an animated cover and tells listeners how far the change has come. A
 * request starts a routine on the CoroutineHolder that closes the cover, loads the first scene in
 * place of the old ones and further scenes beside it, waits for the minimum delay and the caller's
 * condition, then opens. InOutTransition follows the same path but runs a callback instead of
 * loading. `_loading` turns away requests during a run, and `_coroutine` is the handle that
 * AbortAll and onDestroy stop. LoadScene turns its settings into a request or a delayed direct
 * load, OnTransition ties phases to selectors, and Fade is a timer stepped by the same holder.
 */
#include "shell/transition.h"

#include <algorithm>
#include <charconv>
#include <filesystem>

#include "engine/anim/animator.h"
#include "engine/log.h"
#include "engine/reflect.h"
#include "engine/time.h"

namespace Moonfern::Tools {

WW_REGISTER(Transition, "Moonfern.Tools.Transition", MonoSingletonBase)
WW_REGISTER(LoadScene, "Moonfern.Tools.LoadScene", engine::Component)
WW_REGISTER(OnTransition, "Moonfern.Tools.OnTransition", engine::Component)

using engine::Routine;

// ---------------------------------------------------------------- Transition

void Transition::visit(engine::Visitor& v) {
    WW_FIELD(v, delay);
    WW_FIELD(v, inTrigger);
    WW_FIELD(v, outTrigger);
    WW_FIELD(v, transitionSelect);
}

void Transition::Init() {
    gameObject()->setActive(false);
    // A Single load replaces the scenes under the cover while its routine is still running, so the
    // cover must not go away with them.
    engine::scenes::dontDestroyOnLoad(gameObject());
    // Environment switches listen to this transition.
    ManagedEnvironment::SetTransitionSourceLookup([] { return static_cast<ITransitionEventSource*>(Transition::Instance()); });
}

void Transition::OnClose() {
    MonoSingleton<Transition>::OnClose();
    if (!MonoSingletonBase::quit) engine::destroy(gameObject());
}

void Transition::onDestroy() {
    // Its routines run on the routine holder, which outlives the cover.
    engine::routines::stop(_coroutine);
    _coroutine = {};
    // Both scene listeners capture `this`, so they have to be gone before the object is.
    StopListeningForUnloads();
    StopListeningForLoads();
    MonoSingleton<Transition>::onDestroy();
}

void Transition::SetTransition(int num) {
    // Kept for the next Closing, which passes it on as the value for transitionSelect. Without an
    // item Closing skips that step, so the number would have no use.
    if (transitionSelect.item) _selected = num;
}

// Ids count up from 1, which lets OnTransition use 0 for "not listening".
int Transition::AddListener(Listener l) {
    int id = _nextListener++;
    _listeners[id] = std::move(l);
    return id;
}
void Transition::RemoveListener(int id) { _listeners.erase(id); }
int Transition::Subscribe(Callback cb) {
    return AddListener([cb](Transition*, TransitionEvent& e) { cb(e.state); });
}
void Transition::Unsubscribe(int id) { RemoveListener(id); }

// Listeners run in the order they were added, as the map is sorted by id. The lookup skips one
// that an earlier listener removed during this event, and one added meanwhile is first called at
// the next event. Each gets a fresh event, so a change made to it is not passed on.
void Transition::FireEvent(TransitionState state) {
    if (_listeners.empty()) return;
    auto copy = _listeners;  // listeners may remove themselves
    for (auto& [id, fn] : copy) {
        if (!_listeners.count(id)) continue;
        TransitionEvent e{state};
        fn(this, e);
    }
}

void Transition::LoadSceneByName_Transition(const std::vector<std::string>& names, std::function<bool()> waitFor, float preDelay,
                                            bool shouldStayEnabled) {
    _preDelay = preDelay;
    _shouldStayEnabled = shouldStayEnabled;
    if (_loading) return;
    gameObject()->setActive(true);
    _coroutine = CoroutineHolder::HoldCoroutine(LoadScene(std::move(waitFor), names));
}

void Transition::LoadSceneByName_Transition(const std::string& name, std::function<bool()> waitFor, float preDelay,
                                            bool shouldStayEnabled) {
    LoadSceneByName_Transition(std::vector<std::string>{name}, std::move(waitFor), preDelay, shouldStayEnabled);
}

void Transition::LoadSceneByID_Transition(int id, std::function<bool()> waitFor, float preDelay, bool shouldStayEnabled) {
    const auto& build = engine::scenes::buildList();
    if (id < 0 || id >= int(build.size())) {
        engine::log::error("Transition: no scene with build index " + std::to_string(id));
        return;
    }
    // Scenes are loaded by name, so the index becomes the file name without folder or extension:
    // "levels/Title.scene" would give "Title".
    std::string name = std::filesystem::path(build[std::size_t(id)].path).stem().string();
    LoadSceneByName_Transition(name, std::move(waitFor), preDelay, shouldStayEnabled);
}

void Transition::InOutTransition(std::function<void()> half, std::function<bool()> waitFor, std::function<void()> over) {
    if (_loading) return;
    gameObject()->setActive(true);
    _coroutine = CoroutineHolder::HoldCoroutine(InOut(std::move(half), std::move(waitFor), std::move(over)));
}

void Transition::InOutTransition(std::function<void()> half, float waitForTime, std::function<void()> over) {
    // The time counts from this call, not from the moment the cover is shut. With a wait of 2
    // seconds and a closing of 1.5, the cover stays shut for about 0.5 more; a closing longer than
    // the wait adds nothing.
    const double until = engine::Time::time + waitForTime;
    InOutTransition(std::move(half), [until] { return engine::Time::time >= until; }, std::move(over));
}

// Stops a run at whatever point it has reached. The stopped routine cannot get to its own last
// lines, so the flag and the cover are reset here. No phase is announced, so a listener that saw
// PreClosing must not count on an Open.
void Transition::AbortAll() {
    if (!_loading) return;
    _loading = false;
    // A stale unload listener would later announce a stray PreLoading.
    StopListeningForUnloads();
    StopListeningForLoads();
    gameObject()->setActive(false);
    engine::routines::stop(_coroutine);
    _coroutine = {};
}

// Opening is timed on this animator as well, so outTrigger is expected to drive the same one as
// inTrigger. With null, Animate still plays the trigger but waits for a single frame.
engine::Animator* Transition::CoverAnimator() {
    if (inTrigger.animator) return inTrigger.animator.get();
    if (inTrigger.item) return inTrigger.item->getComponent<engine::Animator>();
    return nullptr;
}

// Plays a trigger and waits for the animation it starts: the transition's length and the
// next state's, or the current state's. An animator that ignores the trigger is waited
// for no longer than its current state lasts.
Routine Transition::Animate(DataEnum_Animation& trigger, TransitionState during) {
    // The cover may be destroyed during a wait, so the handle is tested before members are used
    // again.
    engine::Ref<Transition> self(this);
    engine::Animator* an = CoverAnimator();
    engine::Ref<engine::Animator> anRef(an);
    // Taken before the trigger is played. A different state afterwards, or a running transition,
    // is the sign that the animator has reacted.
    int before = an ? an->GetCurrentAnimatorStateInfo(0).shortNameHash : 0;
    trigger.Play();
    co_await engine::NextFrame{};
    if (!self) co_return;
    double remaining = 0;
    if (anRef) {
        bool timedOut = false;
        if (anRef->GetCurrentAnimatorStateInfo(0).shortNameHash == before && !anRef->IsInTransition(0)) {
            const double limit = engine::Time::time + anRef->GetCurrentAnimatorStateInfo(0).length;
            // Named, not a temporary of the co_await: the compiler in use destroys such temporaries
            // twice, which would release the captured handle twice.
            engine::WaitUntil changed([anRef, before, limit] {
                return !anRef || anRef->IsInTransition(0) || anRef->GetCurrentAnimatorStateInfo(0).shortNameHash != before ||
                       engine::Time::time >= limit;
            });
            co_await changed;
            // An animator still in its old state has ignored the trigger. `remaining` then stays
            // 0, so the phase is announced and the routine goes on without a further wait.
            timedOut = anRef && !anRef->IsInTransition(0) && anRef->GetCurrentAnimatorStateInfo(0).shortNameHash == before;
        }
        if (anRef && !timedOut) {
            // During a blend the wait covers the blend and the state it leads to: 0.25 + 1 gives
            // 1.25 seconds. Once the new state is current, its own length is used.
            remaining = anRef->IsInTransition(0)
                            ? anRef->GetAnimatorTransitionInfo(0).duration + anRef->GetNextAnimatorStateInfo(0).length
                            : anRef->GetCurrentAnimatorStateInfo(0).length;
        }
    }
    if (!self) co_return;
    // Announced when the animation is under way, or has been given up on, rather than when the
    // trigger is played. Closing therefore comes at least a frame after PreClosing.
    FireEvent(during);
    if (remaining > 0) co_await engine::WaitSeconds(remaining);
}

// The selection is played before the delay and before inTrigger, so the chosen variant is set by
// the time the cover starts to close.
Routine Transition::Closing() {
    FireEvent(TransitionState::PreClosing);
    if (transitionSelect.item) {
        transitionSelect.Init();
        DataEnum_Animation::Play(transitionSelect.item.get(), transitionSelect.animator.get(), transitionSelect.trigger,
                                 transitionSelect.forceEnabled, transitionSelect.type, float(_selected));
    }
    if (_preDelay > 0) co_await engine::WaitSeconds(_preDelay);
    co_await Animate(inTrigger, TransitionState::Closing);
    FireEvent(TransitionState::Closed);
}

Routine Transition::Opening() {
    FireEvent(TransitionState::PreOpening);
    co_await Animate(outTrigger, TransitionState::Opening);
    FireEvent(TransitionState::Open);
}

// Setting the id back to 0 makes a repeated call do nothing, which matters because a normal run,
// an abort and the destruction of the cover can each get here.
void Transition::StopListeningForUnloads() {
    if (_unloadListener) engine::scenes::removeListener(_unloadListener);
    _unloadListener = 0;
}

void Transition::StopListeningForLoads() {
    if (_loadedListener) engine::scenes::removeListener(_loadedListener);
    _loadedListener = 0;
}

// Removes the scene from the list taken when loading began and ignores scenes that were not on it.
// With two old scenes the first unload just shortens the list, and the second announces
// PreLoading. The listener is dropped before the event, so it cannot be announced twice.
void Transition::OnActiveScenesUnloaded(engine::Scene* scene) {
    auto it = std::find(_scenesToUnload.begin(), _scenesToUnload.end(), scene);
    if (it == _scenesToUnload.end()) return;
    _scenesToUnload.erase(it);
    if (_scenesToUnload.empty()) {
        StopListeningForUnloads();
        FireEvent(TransitionState::PreLoading);
    }
}

Routine Transition::WaitForScene(std::string name, engine::LoadSceneMode mode) {
    // Remembers what was loaded before the request, so the new scene can be told apart as the one
    // not in this list. If none stands out, the active scene is waited for.
    std::vector<engine::Scene*> before = engine::scenes::loaded();
    // AbortAll releases it; meanwhile it needs no frames.
    if (!engine::scenes::loadSceneAsync(name, mode)) co_await engine::WaitUntilSet([] { return false; });
    engine::Scene* target = nullptr;
    for (engine::Scene* s : engine::scenes::loaded())
        if (std::find(before.begin(), before.end(), s) == before.end()) target = s;
    if (!target) target = engine::scenes::activeScene();
    // The wait keeps the handle instead of the pointer, and looks for it among the loaded scenes
    // on each check, so a scene that has gone is not dereferenced.
    const int handle = target ? target->handle() : -1;
    co_await engine::WaitUntil([handle] {
        for (engine::Scene* s : engine::scenes::loaded())
            if (s->handle() == handle) return s->isLoaded();
        return false;
    });
}

// The condition and the names are taken by value because the routine outlives the call that
// started it.
Routine Transition::LoadScene(std::function<bool()> waitFor, std::vector<std::string> names) {
    // The flag goes up here and not in the request, so a second routine that was started before
    // this point ends at once.
    if (_loading) co_return;
    _loading = true;
    co_await Closing();
    // The minimum delay is measured from the shut cover and includes the loading. With a delay of
    // 1.5 seconds, a load of 1 second waits 0.5 more and a load of 2 seconds waits no longer.
    const double start = engine::Time::time;
    // Listed before the first load, which is the one that unloads these scenes. A listener left
    // over from an earlier run is removed before a new one is set.
    _scenesToUnload = engine::scenes::loaded();
    StopListeningForUnloads();
    _unloadListener = engine::scenes::onSceneUnloaded([this](engine::Scene* s) { OnActiveScenesUnloaded(s); });
    // Loading is announced as the last scene comes alive, before its first frame, so a
    // listener can set that scene up (a workshop player told its playlist before it starts).
    _loadingAnnounced = false;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i + 1 == names.size()) {
            // Set before the wait below, because the scene comes alive during that wait. The name
            // test passes over other scenes, and the flag keeps a second scene of that name from
            // announcing Loading again.
            _loadedListener = engine::scenes::onSceneLoaded([this, name = names[i]](engine::Scene* s, engine::LoadSceneMode) {
                if (_loadingAnnounced || s->name() != name) return;
                _loadingAnnounced = true;
                FireEvent(TransitionState::Loading);
            });
        }
        // Given A and B, A replaces the loaded scenes and B is added once A is ready. Loading B
        // with Single would throw A out again.
        co_await WaitForScene(names[i], i == 0 ? engine::LoadSceneMode::Single : engine::LoadSceneMode::Additive);
    }
    StopListeningForLoads();
    // Covers the case where the listener did not see the last scene under its requested name, so
    // that Loading still comes before Loaded.
    if (!_loadingAnnounced) FireEvent(TransitionState::Loading);
    co_await engine::WaitUntil([this, start] { return engine::Time::time - start >= delay; });
    FireEvent(TransitionState::Loaded);
    if (waitFor) {
        // Named for the same reason as the wait in Animate. A condition that stays false keeps the
        // cover shut until AbortAll.
        engine::WaitUntil condition(waitFor);
        co_await condition;
    }
    co_await Opening();
    gameObject()->setActive(_shouldStayEnabled);
    _coroutine = {};
    // Cleared last, after Open has been announced. A listener that asks for another transition
    // during Open is therefore still turned away.
    _loading = false;
}

Routine Transition::InOut(std::function<void()> half, std::function<bool()> waitFor, std::function<void()> over) {
    if (_loading) co_return;
    gameObject()->setActive(true);
    _loading = true;
    co_await Closing();
    // Runs behind the shut cover, between Closed and Loaded. PreLoading and Loading are not
    // announced on this path, and `over` runs after Open but before the cover is switched off.
    if (half) half();
    FireEvent(TransitionState::Loaded);
    if (waitFor) {
        engine::WaitUntil condition(waitFor);
        co_await condition;
    }
    co_await Opening();
    if (over) over();
    gameObject()->setActive(false);
    _loading = false;
}

// ---------------------------------------------------------------- LoadScene

void LoadScene::visit(engine::Visitor& v) {
    WW_FIELD(v, sceneToLoad);
    WW_FIELD(v, sceneNameIsAnID);
    WW_FIELD(v, secondaryToLoad);
    WW_FIELD(v, loadOnAwake);
    WW_FIELD(v, useTransition);
    WW_FIELD(v, switchEnvironment);
    WW_FIELD(v, environmentName);
    WW_FIELD(v, transitionSelect);
    WW_FIELD(v, delay);
    WW_FIELD(v, transitionStayEnabled);
}

void LoadScene::awake() {
    if (loadOnAwake) Load();
}

void LoadScene::onDestroy() {
    _abortLoading = true;
    if (_direct) CoroutineHolder::ReleasePoolable(_direct);
}

// The main scene stays at position 0, because the transition loads that one with Single and the
// others additively. Empty secondary entries are dropped.
std::vector<std::string> LoadScene::GetScenesToLoad() const {
    std::vector<std::string> names{sceneToLoad};
    for (auto& s : secondaryToLoad)
        if (!s.empty()) names.push_back(s);
    return names;
}

void LoadScene::Load() {
    if (useTransition) {
        Transition* t = Transition::Instance();
        if (!t) return;
        if (t->transitionSelect.item) t->SetTransition(transitionSelect);
        std::function<void()> action;
        if (sceneNameIsAnID) {
            int id = 0;
            auto [p, ec] = std::from_chars(sceneToLoad.data(), sceneToLoad.data() + sceneToLoad.size(), id);
            // The whole text has to be a number: "3" gives 3, while "3a" stops early and is
            // refused like an empty text.
            if (ec != std::errc() || p != sceneToLoad.data() + sceneToLoad.size() || sceneToLoad.empty()) {
                engine::log::error("LoadScene on " + gameObject()->name() + ": '" + sceneToLoad + "' is not a build index");
                return;
            }
            // The action gets copies and looks the cover up again, so it does not need this
            // component to exist when an environment switch runs it.
            float d = delay;
            bool stay = transitionStayEnabled;
            action = [id, d, stay] {
                if (Transition* tr = Transition::Instance()) tr->LoadSceneByID_Transition(id, {}, d, stay);
            };
        } else {
            auto names = GetScenesToLoad();
            float d = delay;
            bool stay = transitionStayEnabled;
            action = [names, d, stay] {
                if (Transition* tr = Transition::Instance()) tr->LoadSceneByName_Transition(names, {}, d, stay);
            };
        }
        if (!switchEnvironment) action();
        else ManagedEnvironment::Instance().EnvironmentTransition(environmentName, action);
        return;
    }
    _timer = delay;
    _timerSince = engine::Time::frameCount;
    // A second call during the countdown starts it over. Keeping the old step as well would let
    // two of them count down the same timer.
    if (_direct) CoroutineHolder::ReleasePoolable(_direct);
    engine::Ref<LoadScene> self(this);
    _direct = CoroutineHolder::Poolable(
        [self]() {
            LoadScene* me = self.get();
            if (!me || me->_abortLoading) return false;
            // True keeps the step registered and false ends it. With a delay of 0 the first step
            // already loads the scene.
            me->_timer -= CoroutineHolder::ElapsedThisFrame(me->_timerSince);
            if (me->_timer > 0) return true;
            me->Play();
            return false;
        },
        // Only the delay's end has something to do (an abort drops it in the next call).
        [self]() {
            LoadScene* me = self.get();
            if (!me || me->_abortLoading || me->_timer <= 0) return engine::FrameNeed::now();
            return engine::FrameNeed::afterScaled(me->_timer, engine::Time::timeScale);
        });
    CoroutineHolder::HoldPoolable(_direct);
}

void LoadScene::Play() { engine::scenes::loadScene(sceneToLoad, engine::LoadSceneMode::Single); }

// ---------------------------------------------------------------- OnTransition

void OnTransition::visit(engine::Visitor& v) {
    WW_FIELD(v, onClosing);
    WW_FIELD(v, onLoading);
    WW_FIELD(v, onOpening);
}

void OnTransition::awake() {
    Transition* t = Transition::Instance();
    if (!t) return;
    // The cover outlives the scene this component sits in, so the listener goes through a handle
    // and does nothing once the component is gone.
    engine::Ref<OnTransition> self(this);
    _listener = t->AddListener([self](Transition*, TransitionEvent& e) {
        OnTransition* me = self.get();
        if (!me) return;
        std::vector<Selector>* list = nullptr;
        // onLoading fires at Closed, when the screen is fully covered, and not at the Loading
        // phase. Phases without a list here are ignored.
        if (e.state == TransitionState::Closed) list = &me->onLoading;
        else if (e.state == TransitionState::Opening) list = &me->onOpening;
        else if (e.state == TransitionState::Closing) list = &me->onClosing;
        if (list)
            for (auto& s : *list) s.Fire();
    });
}

void OnTransition::onDestroy() {
    if (!_listener) return;
    // If no cover is registered any more, the cast gives null and there is nothing to unsubscribe
    // from.
    if (auto* t = dynamic_cast<Transition*>(ManagedEnvironment::Instance().Get(std::type_index(typeid(Transition)))))
        t->RemoveListener(_listener);
    _listener = 0;
}

// ---------------------------------------------------------------- Fade

Fade::~Fade() {
    // The held step and its frame check both capture `this`, so they must be released before the
    // fade goes away.
    if (_poolable) CoroutineHolder::ReleasePoolable(_poolable);
}

void Fade::Start(float time, std::function<void(float)> update, std::function<void()> end) {
    _update = std::move(update);
    _end = std::move(end);
    _timer = _maxTime = time;
    _timerSince = engine::Time::frameCount;
    _started = true;
    // Still registered (running, or restarted from its own end): the same step carries on,
    // a second one would double the speed.
    auto& held = CoroutineHolder::enumerators;
    // The flag alone is not enough, as the holder may have let the step go in the meantime; its
    // list is checked too. When it is still there, the new values set above are all the running
    // step needs.
    if (_held && std::find(held.begin(), held.end(), _poolable) != held.end()) return;
    _held = true;
    _poolable = CoroutineHolder::Poolable([this] { return Step(); }, [this] { return Need(); });
    CoroutineHolder::HoldPoolable(_poolable);
}

engine::FrameNeed Fade::Need() const {
    // Progress is reported every frame; a fade that only ends waits for its end.
    if (_update || _timer <= 0) return engine::FrameNeed::now();
    return engine::FrameNeed::afterScaled(_timer, engine::Time::timeScale);
}

bool Fade::Step() {
    _timer -= CoroutineHolder::ElapsedThisFrame(_timerSince);
    if (_update) {
        // With 0.5 seconds left of 2, progress is 1 - 0.5 / 2 = 0.75. A step past the end is cut
        // to 1, so the last report before the end is exactly 1, and a time of 0 reports 1 without
        // dividing.
        float p = _maxTime > 0 ? 1 - _timer / _maxTime : 1;
        _update(p < 0 ? 0 : (p > 1 ? 1 : p));
    }
    _started = _timer > 0;
    if (_started) return true;
    _update = nullptr;
    // Moved out before the call because the callback may call Start, which assigns `_end`;
    // otherwise the function would be replaced while it is running. Clearing the members first
    // also keeps a new fade's callbacks from being wiped afterwards.
    auto end = std::move(_end);
    _end = nullptr;
    if (end) end();
    _held = _started;  // an end callback that started a new fade keeps this function running
    return _held;
}

}  // namespace Moonfern::Tools
