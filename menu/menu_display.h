#pragma once
// The main menu row: for each playlist its story button and a two-row grid of its workshop
// buttons, separators between the groups, redisplayed for each filter choice. Buttons,
// grids and separators are made once per process and wait under "[Stash]" while the menu
// scene is away; the filter and the scroll position are remembered for the next visit.
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "engine/gameobject.h"
#include "engine/math.h"
#include "engine/ui/layout_group.h"
#include "engine/ui/scroll_rect.h"
#include "persistence/guid.h"
#include "services/coroutine_holder.h"
#include "services/mono_singleton.h"
#include "shell/transition.h"
#include "workshop/playlist.h"

namespace Moonfern::Wispwood::Workshop {

class StoryButtonSetup;
class WorkshopButtonSetup;
class MenuDisplay;

enum class ObjectType { None = 0, Story = 1, Workshop = 2, Separator = 3, Container = 4 };

class MenuObject {
public:
    virtual ~MenuObject() = default;
    virtual ObjectType Type() const = 0;
    // Its scene object was made and still exists.
    virtual bool Initialized() const = 0;
    // Moves its scene object (when made) under the stash, inactive.
    virtual void StashObject() = 0;

    // "[Stash]": made on first use, kept across scene changes.
    static engine::GameObject* Stash();
    static inline engine::Ref<engine::GameObject> _stash;

protected:
    static void StashGameObject(engine::GameObject* go);
};

class StoryObject : public MenuObject {
public:
    ObjectType Type() const override { return ObjectType::Story; }
    bool Initialized() const override;
    void StashObject() override;
    // The button, made from the menu's template on first use; none when it cannot be.
    StoryButtonSetup* Story(MenuDisplay& menu);
    bool HasWorkshops() const { return _start != -1; }

    bool _init = false;
    StoryItem storyItem;
    std::uint64_t tags = 0;
    engine::Ref<StoryButtonSetup> _story;
    int _start = -1;
    int _count = 0;
};

class WorkshopObject : public MenuObject {
public:
    ObjectType Type() const override { return ObjectType::Workshop; }
    bool Initialized() const override;
    void StashObject() override;
    WorkshopButtonSetup* Workshop(MenuDisplay& menu);
    // The record type of its configuration entry; none without one.
    const engine::TypeInfo* WorkshopType() const;

    bool _init = false;
    engine::Ref<WorkshopButtonSetup> _workshop;
    WorkshopItem workshopItem;
    std::uint64_t tags = 0;
};

class SeparatorObject : public MenuObject {
public:
    ObjectType Type() const override { return ObjectType::Separator; }
    bool Initialized() const override;
    void StashObject() override;
    engine::GameObject* Separator(MenuDisplay& menu);

    bool _init = false;
    engine::Ref<engine::GameObject> _separator;
};

class ContainerObject : public MenuObject {
public:
    ObjectType Type() const override { return ObjectType::Container; }
    bool Initialized() const override;
    void StashObject() override;
    // The grid's size fitter; none when the template has none.
    engine::ui::ContentSizeFitter* Container(MenuDisplay& menu);

    bool _init = false;
    engine::Ref<engine::ui::ContentSizeFitter> _container;
};

class MenuDisplay : public Moonfern::Tools::MonoSingleton<MenuDisplay> {
    WW_TYPE(MenuDisplay)
public:
    void visit(engine::Visitor& v) override;
    // The creation work waits for the first frame, when the filter bar is surely awake too;
    // a redisplay asked for earlier does it first.
    void start() override;
    void onDestroy() override;
    bool wantsUpdate() const override { return false; }
    void Create();

    // Redisplays the row for a category set, or (with a type) for one workshop type.
    void TagChanged(std::uint64_t newTags, const engine::TypeInfo* workshopType);
    // The workshop items of the pressed button's grid, starting at the pressed one.
    static std::vector<WorkshopItem> GetPlayListFrom(WorkshopButtonSetup* workshopStartingPLaylist);
    void SetToDisplayed(engine::GameObject* obj);

    // The filter the previous visit showed, when the menu was left during this run.
    static bool RememberedFilter(std::uint64_t& tags, const engine::TypeInfo*& type);
    // Everything kept per process, back to a fresh start (tests, the end of the run).
    static void ResetStatics();

    static inline engine::Rect CameraPixelRect{};
    engine::Ref<PlaylistOrderer> display;
    float spacing = 20;
    float padding = 40;
    engine::Ref<engine::ui::GridLayoutGroup> gridContainer;
    engine::Ref<engine::GameObject> defaultWorkshop;
    engine::Ref<engine::GameObject> defaultStory;
    engine::Ref<engine::GameObject> separator;
    Moonfern::Tools::GUIDSelect onAppear;
    float appearDelay = 0.05f;
    static constexpr const char* SEPARATOR_NAME = "[SEPARATOR]";
    static constexpr const char* CONTAINER_NAME = "[CONTAINER]";
    static inline bool _init = false;
    static inline std::vector<StoryObject> _stories;
    static inline std::vector<WorkshopObject> _workshops;
    static inline std::vector<SeparatorObject> _separatorPool;
    static inline std::vector<ContainerObject> _containerPool;
    static inline bool _poolsMade = false;
    std::vector<engine::Ref<engine::GameObject>> _displayedInstances;
    engine::Ref<engine::ui::ScrollRect> _scrollRect;
    std::uint64_t _existingTags = 0;
    std::vector<const engine::TypeInfo*> _existingTypes;
    std::uint64_t _lastTags = 0;
    const engine::TypeInfo* _lastType = nullptr;
    bool showHiddenContent = false;
    bool reloaded = false;
    std::deque<engine::Ref<engine::GameObject>> _toPlay;
    float width = 0;
    bool _launched = false;
    float _time = 0;
    long long _timeSince = 0;  // the frame _time was last set in
    engine::Vec3 _corners[4]{};

    bool Listed(const PlaylistItem& item) const { return showHiddenContent || item.defaultState != EButtonState::Hidden; }

private:
    void BuildContentLists();
    void CheckPresence();
    void Resize(engine::GameObject* grid);
    void PutInGrid(engine::GameObject* button, engine::GameObject* grid);
    bool AppearStep();
    engine::FrameNeed AppearNeed() const;
    bool CornerOnScreen(engine::GameObject* go);
    void EventTransition(Moonfern::Tools::TransitionEvent& e);
    void Unsubscribe();

    bool _created = false;
    Moonfern::Tools::CoroutineHolder::Poolable _appear;
    engine::Ref<Moonfern::Tools::Transition> _transition;
    int _transitionListener = 0;

    // What the menu showed when it was last left, for the next visit.
    static inline bool _remembered = false;
    static inline std::uint64_t _rememberedTags = 0;
    static inline const engine::TypeInfo* _rememberedType = nullptr;
    static inline float _rememberedScroll = 0;
};

}  // namespace Moonfern::Wispwood::Workshop
