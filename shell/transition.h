#pragma once
// The shared screen transition: one persistent animated cover that closes over the screen,
// replaces the loaded scenes, waits a minimum time and an optional condition, and opens
// again, announcing each phase to listeners. Also the component that starts one with its
// settings, a component that fires selectors at the phases, and a small progress timer.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/routine.h"
#include "engine/scene.h"
#include "services/coroutine_holder.h"
#include "services/environment.h"
#include "services/mono_singleton.h"
#include "toolkit/animation/data_enum.h"
#include "toolkit/animation/selector.h"

namespace Moonfern::Tools {

struct TransitionEvent {
    TransitionState state = TransitionState::Closed;
};

class Transition : public MonoSingleton<Transition>, public ITransitionEventSource {
    WW_TYPE(Transition)
public:
    using Listener = std::function<void(Transition* sender, TransitionEvent& e)>;

    void visit(engine::Visitor& v) override;
    void Init() override;
    void OnClose() override;
    void onDestroy() override;
    bool wantsUpdate() const override { return false; }

    void SetTransition(int num);
    void LoadSceneByName_Transition(const std::vector<std::string>& names, std::function<bool()> waitFor = {},
                                    float preDelay = 0, bool shouldStayEnabled = false);
    void LoadSceneByName_Transition(const std::string& name, std::function<bool()> waitFor = {}, float preDelay = 0,
                                    bool shouldStayEnabled = false);
    void LoadSceneByID_Transition(int id, std::function<bool()> waitFor = {}, float preDelay = 0, bool shouldStayEnabled = false);
    void InOutTransition(std::function<void()> transitionHalf, std::function<bool()> waitFor, std::function<void()> transitionOver);
    void InOutTransition(std::function<void()> transitionHalf, float waitForTime, std::function<void()> transitionOver);
    void AbortAll();
    bool IsLoading() const { return _loading; }

    // Phase listeners; returns an id for RemoveListener.
    int AddListener(Listener listener);
    void RemoveListener(int id);
    // The same through the environments' interface.
    int Subscribe(Callback callback) override;
    void Unsubscribe(int id) override;

    float delay = 1.5f;
    float _preDelay = 0;
    bool _shouldStayEnabled = false;
    DataEnum_Animation inTrigger;
    DataEnum_Animation outTrigger;
    AnimationTrigger transitionSelect;
    bool _loading = false;
    engine::RoutineHandle _coroutine;
    std::vector<engine::Scene*> _scenesToUnload;

private:
    void FireEvent(TransitionState state);
    engine::Routine Closing();
    engine::Routine Opening();
    engine::Routine Animate(DataEnum_Animation& trigger, TransitionState during);
    engine::Routine LoadScene(std::function<bool()> waitFor, std::vector<std::string> names);
    engine::Routine WaitForScene(std::string name, engine::LoadSceneMode mode);
    engine::Routine InOut(std::function<void()> half, std::function<bool()> waitFor, std::function<void()> over);
    void OnActiveScenesUnloaded(engine::Scene* scene);
    void StopListeningForUnloads();
    void StopListeningForLoads();
    engine::Animator* CoverAnimator();

    std::map<int, Listener> _listeners;
    int _nextListener = 1;
    int _unloadListener = 0;
    int _loadedListener = 0;
    bool _loadingAnnounced = false;
    int _selected = 0;
};

// Placed on buttons and objects: starts a transition with its settings, or loads directly.
class LoadScene : public engine::Component {
    WW_TYPE(LoadScene)
public:
    void visit(engine::Visitor& v) override;
    void awake() override;
    void onDestroy() override;
    bool wantsUpdate() const override { return false; }

    void Load();
    void Play();

    std::string sceneToLoad;
    bool sceneNameIsAnID = false;
    std::vector<std::string> secondaryToLoad;
    bool loadOnAwake = false;
    bool useTransition = true;
    bool switchEnvironment = false;
    std::string environmentName;
    int transitionSelect = 0;
    float delay = 0;
    bool transitionStayEnabled = false;
    float _timer = 0;
    bool _abortLoading = false;
    long long _timerSince = 0;  // the frame _timer was set in

private:
    std::vector<std::string> GetScenesToLoad() const;
    CoroutineHolder::Poolable _direct;
};

// Fires selectors at the transition's phases.
class OnTransition : public engine::Component {
    WW_TYPE(OnTransition)
public:
    void visit(engine::Visitor& v) override;
    void awake() override;
    void onDestroy() override;
    bool wantsUpdate() const override { return false; }

    std::vector<Selector> onClosing;
    std::vector<Selector> onLoading;
    std::vector<Selector> onOpening;

private:
    int _listener = 0;
};

// Reports progress from 0 to 1 over a time, then ends.
// Safe to restart from its own end callback; destroying it while running stops it.
class Fade {
public:
    Fade() = default;
    Fade(const Fade&) = delete;
    Fade& operator=(const Fade&) = delete;
    ~Fade();
    void Start(float time, std::function<void(float)> update, std::function<void()> end);
    bool Started() const { return _started; }

private:
    bool Step();
    engine::FrameNeed Need() const;
    bool _started = false;
    bool _held = false;  // _poolable is registered with the holder
    float _timer = 0;
    float _maxTime = 0;
    long long _timerSince = 0;  // the frame _timer was set in
    std::function<void(float)> _update;
    std::function<void()> _end;
    CoroutineHolder::Poolable _poolable;
};

}  // namespace Moonfern::Tools
