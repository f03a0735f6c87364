/*
 * Takes a menu button from setup through its press to the scene change. The subclass Setup fills
 * in the base data, hooks the click and leaves the object inactive. A press saves the played flag,
 * subscribes to the screen transition, picks the transition number and fires onPressAvailable; the
 * transition's events then return through EventTransition, where the subclasses act and end the
 * subscription. Independently of this, a poolable held from onEnable to onDisable switches the
 * contents by screen position.
 */
#include "menu/button_setup.h"

#include "engine/content.h"
#include "engine/log.h"
#include "engine/reflect.h"
#include "engine/scene.h"
#include "engine/ui/layout.h"
#include "engine/ui/selectable.h"
#include "engine/world.h"
#include "menu/global_config.h"
#include "menu/menu_display.h"
#include "persistence/save.h"
#include "workshop/audio_manager.h"
#include "workshop/workshop_player.h"

namespace Moonfern::Wispwood::Workshop {

using Moonfern::Tools::LoadScene;
using Moonfern::Tools::Transition;
using Moonfern::Tools::TransitionEvent;
using Moonfern::Tools::TransitionState;

WW_REGISTER(ButtonSetup, "Moonfern.Wispwood.Workshop.ButtonSetup", engine::Component)
WW_REGISTER(StoryButtonSetup, "Moonfern.Wispwood.Workshop.StoryButtonSetup", ButtonSetup)
WW_REGISTER(WorkshopButtonSetup, "Moonfern.Wispwood.Workshop.WorkshopButtonSetup", ButtonSetup)

namespace {
// The press interaction of a button reaches its scene loader through a content call:
// {"action": "Call", "call": {"target": <the button>, "function": "Load"}}.
const bool loadOperation = (engine::animation_events::registerHandler(
                                LoadScene::staticType(), "Load",
                                [](engine::Component& c, const engine::AnimationEventArg&) { static_cast<LoadScene&>(c).Load(); }),
                            true);
}  // namespace

// ---------------------------------------------------------------- ButtonSetup

void ButtonSetup::visit(engine::Visitor& v) {
    WW_FIELD(v, background);
    WW_FIELD(v, defaultColor);
    WW_FIELD(v, onPressAvailable);
    WW_FIELD(v, onStateNew);
}

void ButtonSetup::Setup(engine::Color color, Moonfern::Tools::Property::EnumFlags newTags, EButtonState,
                        const std::string& nameSave) {
    tags = newTags;
    defaultColor = color;
    if (background) background->color = defaultColor;
    // The key must be in place before OnStateAvailable, which reads the played flag through it;
    // OnClick writes the same key.
    _nameSave = PlayedEntry(nameSave);
    _an = getComponent<engine::Animator>();
}

bool ButtonSetup::Played() const { return Save::GetEntryBool(_nameSave); }

void ButtonSetup::OnStateAvailable(bool active) {
    if (background) background->color = defaultColor;
    // The background is repainted whatever `active` says; only the "new" mark depends on it.
    if (active && !Played()) onStateNew.Fire();
}

void ButtonSetup::EventTransition(Transition*, TransitionEvent&) {}

void ButtonSetup::ListenToClick() {
    auto* button = getComponent<engine::ui::Button>();
    if (!button) {
        button = gameObject()->addComponent<engine::ui::Button>();
        button->transition = engine::ui::Selectable::Transition::None;
    }
    // Setup may run again on the same button. Without this removal one press would then call
    // OnClick twice. The cast holds because _click is only ever given a Button, below.
    if (_click && _clickListener) static_cast<engine::ui::Button*>(_click.get())->onClick.removeListener(_clickListener);
    engine::Ref<ButtonSetup> self(this);
    _clickListener = button->onClick.addListener([self] {
        if (self) self->OnClick();
    });
    _click = button;
}

void ButtonSetup::OnClick() {
    // Stored before the transition is looked for, so the item counts as played even when no scene
    // loads afterwards.
    Save::SetEntryBool(_nameSave, true);
    Save::SaveData();

    // Drops a subscription left by an earlier press whose transition never reached its end, or
    // events would arrive twice.
    Unsubscribe();
    if (Transition* t = Transition::Instance()) {
        engine::Ref<ButtonSetup> self(this);
        _transition = t;
        _transitionListener = t->AddListener([self](Transition* sender, TransitionEvent& e) {
            if (self) self->EventTransition(sender, e);
        });
    } else {
        engine::log::error("ButtonSetup " + gameObject()->name() + ": no screen transition to listen to");
    }
    // Must come before onPressAvailable: the number has to be on the loader before a press
    // interaction starts the load.
    TransitionNumber();
    onPressAvailable.Fire();
}

void ButtonSetup::TransitionNumber() {
    _loader = gameObject()->getComponentInChildren<LoadScene>(true);
    if (!_loader) engine::log::warning("ButtonSetup " + gameObject()->name() + ": no scene loader on the button");
}

void ButtonSetup::Unsubscribe() {
    // Both members are reset afterwards, so further calls do nothing.
    if (_transition && _transitionListener) _transition->RemoveListener(_transitionListener);
    _transition.reset();
    _transitionListener = 0;
}

bool ButtonSetup::IsOnScreen() {
    auto r = engine::ui::screenRect(gameObject());
    // Only corners 0 and 2 are filled; 1 and 3 stay zero.
    if (!r) return false;
    // Screen corners: bottom-left and top-right.
    _corners[0] = {r->x, r->y, 0};
    _corners[2] = {r->x + r->w, r->y + r->h, 0};
    const engine::Rect& cam = MenuDisplay::CameraPixelRect;
    // One corner inside is enough. With a camera from x 0 to 1920 and heights that fit, a button
    // from -100 to 200 counts through its right corner, while one from -300 to -100 does not.
    return cam.contains({_corners[0].x, _corners[0].y}) || cam.contains({_corners[2].x, _corners[2].y});
}

bool ButtonSetup::VisibilityStep() {
    if (!_running) return false;
    const bool visible = IsOnScreen();
    // The first child is switched, not the button itself: deactivating the button would run
    // onDisable and end this very check.
    if (engine::GameObject* first = gameObject()->child(0)) {
        if (first->activeSelf() != visible) first->setActive(visible);
    }
    if (_an && _an->enabled() != visible) _an->setEnabled(visible);
    return true;
}

// Compares the same two states that VisibilityStep sets, without changing them. A button scrolled
// into view whose first child is still off gives true. Anything added to one method needs its
// counterpart in the other.
bool ButtonSetup::VisibilityNeeded() {
    if (!_running) return false;
    engine::GameObject* first = gameObject()->child(0);
    // With nothing to switch, the screen rectangle need not be computed.
    if (!first && !_an) return false;
    const bool visible = IsOnScreen();
    return (first && first->activeSelf() != visible) || (_an && _an->enabled() != visible);
}

void ButtonSetup::onEnable() {
    // A second enable must not hold a second poolable, since only the latest handle is kept for
    // release.
    if (_running) return;
    _running = true;
    engine::Ref<ButtonSetup> self(this);
    _visibility = Moonfern::Tools::CoroutineHolder::Poolable([self] { return self && self->VisibilityStep(); },
                                                             [self] { return self && self->VisibilityNeeded(); });
    Moonfern::Tools::CoroutineHolder::HoldPoolable(_visibility);
}

void ButtonSetup::onDisable() {
    _running = false;
    // The handle is emptied after release, so the repeated call from onDestroy releases nothing.
    if (_visibility) Moonfern::Tools::CoroutineHolder::ReleasePoolable(_visibility);
    _visibility = {};
}

void ButtonSetup::onDestroy() {
    onDisable();
    // The transition subscription outlives onDisable, so it is ended here.
    Unsubscribe();
}

// ---------------------------------------------------------------- StoryButtonSetup

void StoryButtonSetup::visit(engine::Visitor& v) {
    ButtonSetup::visit(v);
    WW_FIELD(v, icon);
}

void StoryButtonSetup::Setup(const std::string& scene, engine::GameObject* storyIcon, engine::Color color,
                             Moonfern::Tools::Property::EnumFlags newTags, EButtonState state) {
    ButtonSetup::Setup(color, newTags, state, scene);
    if (storyIcon && icon) {
        // A reused button would otherwise pile a new icon copy on the old one.
        if (_refIcon) engine::destroy(_refIcon.get());
        engine::GameObject* copy = engine::instantiate(storyIcon, icon.get());
        if (copy) {
            if (auto* rt = copy->rectTransform()) rt->anchoredPosition = {0, 0};
            else copy->transform()->localPosition = {0, 0, 0};
        }
        _refIcon = copy;
    }
    // Left inactive; showing the button is up to the caller.
    gameObject()->setActive(false);
    _scene = scene;
    OnStateAvailable(true);
    ListenToClick();
    _loader = gameObject()->getComponentInChildren<LoadScene>(true);
    // The scene is fixed at setup, while the transition number is chosen at each press.
    if (_loader) _loader->sceneToLoad = scene;
    else engine::log::warning("StoryButtonSetup " + gameObject()->name() + ": no scene loader to open \"" + scene + "\"");
}

void StoryButtonSetup::TransitionNumber() {
    ButtonSetup::TransitionNumber();
    if (!_loader) return;
    auto* config = GlobalConfig::Instance();
    // Without a configuration, transition 1 is used.
    _loader->transitionSelect = config ? config->storyTransitionNumber : 1;
}

void StoryButtonSetup::EventTransition(Transition*, TransitionEvent& e) {
    // Closing is the one state a story button needs, so the subscription ends with it.
    if (e.state != TransitionState::Closing) return;
    if (auto* audio = AudioManager::Instance()) audio->OnLoadingFromMenu(true);
    Unsubscribe();
}

// ---------------------------------------------------------------- WorkshopButtonSetup

void WorkshopButtonSetup::visit(engine::Visitor& v) {
    ButtonSetup::visit(v);
    WW_FIELD(v, icon);
}

void WorkshopButtonSetup::Setup(const WorkshopItem& asset, const WorkshopInfo* info, engine::Sprite* iconSprite,
                                Moonfern::Tools::Property::EnumFlags newTags, EButtonState state) {
    // Checked before anything is changed, so a refused template keeps its earlier data and active
    // state.
    if (!background || !icon) {
        engine::log::error("WorkshopButtonSetup " + gameObject()->name() + ": the template needs its background and icon images");
        return;
    }
    ButtonSetup::Setup(info ? info->backgroundColor : engine::Color::white(), newTags, state, asset.name);
    gameObject()->setActive(false);
    workshop = asset;
    recordType = info ? info->type.Type() : nullptr;
    icon->sprite = iconSprite;
    _transitionNumber = info ? info->transitionNumber : 0;
    OnStateAvailable(true);
    ListenToClick();
}

void WorkshopButtonSetup::OnStateAvailable(bool active) {
    ButtonSetup::OnStateAvailable(active);
    // Only the alpha is set; the icon's tint stays.
    if (icon) icon->color.a = 1;
}

void WorkshopButtonSetup::TransitionNumber() {
    ButtonSetup::TransitionNumber();
    // The base call has to run first, because it finds _loader.
    if (_loader) _loader->transitionSelect = _transitionNumber;
}

void WorkshopButtonSetup::OnClick() {
    ButtonSetup::OnClick();
    // Taken at the press and kept for the Loading event, which hands both to the player.
    _backUpPlaylist = MenuDisplay::GetPlayListFrom(this);
    engine::Scene* active = engine::scenes::activeScene();
    _backUpSceneMenu = active ? active->name() : "";
}

void WorkshopButtonSetup::EventTransition(Transition*, TransitionEvent& e) {
    switch (e.state) {
        case TransitionState::Closing:
            if (auto* audio = AudioManager::Instance()) audio->OnLoadingFromMenu(false);
            break;
        case TransitionState::Loading: {
            // Inactive objects are searched too, so a player not yet switched on is found.
            Workshop_Player* found = engine::world::findObjectOfType<Workshop_Player>(true);
            player = found;
            if (!found) {
                engine::log::error("WorkshopButtonSetup " + gameObject()->name() + ": the loaded scene has no Workshop_Player");
                Unsubscribe();
                break;
            }
            // The start is left to the Open case below, which calls Play.
            found->autoLaunch = false;
            found->sceneMenu = _backUpSceneMenu;
            found->SetupGameManagerWithPlayList(_backUpPlaylist);
            break;
        }
        case TransitionState::Open:
            // The player was found at Loading and may be gone by now, hence the test.
            if (player) player->Play();
            Unsubscribe();
            player.reset();
            break;
        default:
            break;
    }
}

}  // namespace Moonfern::Wispwood::Workshop
