#pragma once
// The buttons of the menu row. Each shows its item's icon and colour, fires its "new" mark
// while the item has never been played, keeps its contents off while it is off screen, and
// on press marks the item played, picks the screen transition and fires onPressAvailable.
// The press interaction of the content then starts the button's scene loader (the "Load"
// operation of its LoadScene).
#include <string>
#include <vector>

#include "engine/anim/animator.h"
#include "engine/gameobject.h"
#include "engine/math.h"
#include "engine/ui/image.h"
#include "services/coroutine_holder.h"
#include "shell/transition.h"
#include "toolkit/animation/selector.h"
#include "toolkit/property/enum_flags.h"
#include "workshop/playlist.h"
#include "workshop/workshop_info.h"

namespace Moonfern::Wispwood::Workshop {

class Workshop_Player;

class ButtonSetup : public engine::Component {
    WW_TYPE(ButtonSetup)
public:
    void visit(engine::Visitor& v) override;
    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;
    bool wantsUpdate() const override { return false; }

    // Stores the categories, paints the background, names the played flag.
    void Setup(engine::Color background, Moonfern::Tools::Property::EnumFlags tags, EButtonState state,
               const std::string& nameSave);

    virtual void OnStateAvailable(bool active);
    virtual void EventTransition(Moonfern::Tools::Transition* sender, Moonfern::Tools::TransitionEvent& e);
    virtual void OnClick();
    // Finds the scene loader and picks the transition that opens this button's content.
    virtual void TransitionNumber();

    // Whether the item was played (a missing entry reads false).
    bool Played() const;
    // Bottom-left or top-right screen corner inside the menu's camera rectangle.
    bool IsOnScreen();

    engine::Ref<engine::ui::Image> background;
    engine::Color defaultColor{1, 1, 1, 1};
    Moonfern::Tools::Property::EnumFlags tags;
    Moonfern::Tools::Selector onPressAvailable;
    Moonfern::Tools::Selector onStateNew;
    engine::Ref<engine::Animator> _an;
    std::string _nameSave;
    engine::Vec3 _corners[4]{};
    engine::Ref<Moonfern::Tools::LoadScene> _loader;
    bool _running = false;

protected:
    void Unsubscribe();
    // The click component of the object (the template's own, or one added), calling OnClick.
    void ListenToClick();

private:
    bool VisibilityStep();
    // Whether the shown state lags behind the button's place on screen (a scroll moved it).
    bool VisibilityNeeded();

    Moonfern::Tools::CoroutineHolder::Poolable _visibility;
    engine::Ref<Moonfern::Tools::Transition> _transition;
    int _transitionListener = 0;
    engine::Ref<engine::Component> _click;
    int _clickListener = 0;
};

class StoryButtonSetup : public ButtonSetup {
    WW_TYPE(StoryButtonSetup)
public:
    void visit(engine::Visitor& v) override;

    void Setup(const std::string& scene, engine::GameObject* storyIcon, engine::Color background,
               Moonfern::Tools::Property::EnumFlags tags, EButtonState state);
    void EventTransition(Moonfern::Tools::Transition* sender, Moonfern::Tools::TransitionEvent& e) override;
    void TransitionNumber() override;

    engine::Ref<engine::GameObject> icon;
    engine::Ref<engine::GameObject> _refIcon;
    std::string _scene;
};

class WorkshopButtonSetup : public ButtonSetup {
    WW_TYPE(WorkshopButtonSetup)
public:
    void visit(engine::Visitor& v) override;

    // `info` may be none (a type without configuration): white, transition 0, no type.
    void Setup(const WorkshopItem& asset, const WorkshopInfo* info, engine::Sprite* iconSprite,
               Moonfern::Tools::Property::EnumFlags tags, EButtonState state);
    void OnStateAvailable(bool active) override;
    void EventTransition(Moonfern::Tools::Transition* sender, Moonfern::Tools::TransitionEvent& e) override;
    void OnClick() override;
    void TransitionNumber() override;

    const WorkshopItem& assetSettings() const { return workshop; }

    engine::Ref<engine::ui::Image> icon;
    // The record type of its configuration entry ("type" is taken by the run-time type).
    const engine::TypeInfo* recordType = nullptr;
    WorkshopItem workshop;
    std::vector<WorkshopItem> _backUpPlaylist;
    std::string _backUpSceneMenu = "";
    int _transitionNumber = 0;
    engine::Ref<Workshop_Player> player;
};

}  // namespace Moonfern::Wispwood::Workshop
