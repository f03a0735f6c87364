#pragma once
// The story side's application root: start-up with the splash, the scene-name stack with
// its push and pop behind the hole loading screen, and run-time values for this run.
#include <any>
#include <map>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/gameobject.h"
#include "engine/math.h"
#include "engine/routine.h"
#include "shell/singleton.h"

namespace engine::ui {
class Image;
class CanvasGroup;
}  // namespace engine::ui

// A timed screen: stays up at least showingTime seconds of scaled game time.
class SplashScreen : public engine::Component {
    WW_TYPE(SplashScreen)
public:
    void visit(engine::Visitor& v) override;
    bool wantsUpdate() const override { return false; }
    virtual void StartTimer();
    virtual bool TimerEnd();

    float showingTime = 1;
    float start = 0;
};

// Full-screen cover with a hole that shrinks to nothing to close and grows back to open.
class UpdateHole2 : public SplashScreen {
    WW_TYPE(UpdateHole2)
public:
    static constexpr float MAX_SCALE = 2.2f;
    void visit(engine::Visitor& v) override;

    engine::Routine Init();
    void SetColor(engine::Color newColor) { color = newColor; }
    bool IsRunning() const { return running; }
    void ResumeTransition();
    engine::Routine RunOpen(bool circle);
    engine::Routine RunClose(bool withPause, bool circle);

    engine::Ref<engine::ui::Image> c;
    engine::Ref<engine::RectTransform> rt;
    std::string shader = "Custom/shad_hole";
    float startTime = 0;
    float actualTime = 0;
    engine::Color color = engine::Color::black();
    std::vector<engine::Ref<engine::GameObject>> borderParts;
    float maxTime = 1;
    float pauseTime = 0;
    float actualPause = 0;
    bool useCircle = false;
    bool running = false;
    bool init = false;
    engine::Ref<engine::ui::CanvasGroup> cg;

private:
    void UpdateMaterial();
    void SetTexture(bool circle);
};

class GameManager : public Singleton<GameManager> {
    WW_TYPE(GameManager)
public:
    void visit(engine::Visitor& v) override;
    void start() override;

    void SetData(const std::string& entry, std::any saves);
    void SetData(const std::string& entry, engine::Object* object) { SetData(entry, std::any(engine::Ref<engine::Object>(object))); }
    // The stored value as T; T's default when absent or of another type.
    template <class T>
    T GetData(const std::string& entry) const {
        auto it = save.find(entry);
        if (it == save.end()) return T{};
        if (const T* v = std::any_cast<T>(&it->second)) return *v;
        if constexpr (std::is_pointer_v<T> && std::is_base_of_v<engine::Object, std::remove_pointer_t<T>>) {
            if (auto* r = std::any_cast<engine::Ref<engine::Object>>(&it->second))
                return dynamic_cast<T>(r->get());
        }
        return T{};
    }

    engine::Routine AddScene(std::string name, bool withPause, bool circle);
    engine::Routine RemoveLastScene(bool withPause, bool circle);
    // Starts a push or pop on the root itself, for callers that do not wait for it.
    engine::RoutineHandle StartAddScene(const std::string& name, bool withPause = false, bool circle = true);
    engine::RoutineHandle StartRemoveLastScene(bool withPause = false, bool circle = true);
    void ResumeTransition();
    void ChangeTransistionColor(engine::Color color);
    static void StartSplash();
    static bool EndSplash();

    std::string firstSceneToLoad;
    engine::Ref<engine::GameObject> screen;
    engine::Color defaultColor = engine::Color::black();
    engine::Ref<UpdateHole2> loading;
    engine::Ref<SplashScreen> splash;
    std::vector<std::string> stack;
    static inline bool running = false;
    std::map<std::string, std::any> save;

private:
    engine::Routine Load();
    engine::Routine OpenTransition();
    engine::GameObject* loadingObject() const;
    engine::GameObject* splashObject() const;
};
