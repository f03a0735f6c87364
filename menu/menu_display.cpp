/*
 * Builds the menu row from the playlists and refills it for each filter. Create flattens the
 * playlists into static lists once per process, then reports the tags and types present to
 * CategoryManager. TagChanged picks the matching entries, has their buttons made on first need,
 * places them from left to right and queues them; AppearStep then switches the queued objects on
 * one after another. When the transition reports Closed, EventTransition notes the filter and
 * scroll position and moves the made objects under the stash, where the next menu finds them
 * through the same static lists.
 */
#include "menu/menu_display.h"

#include <algorithm>
#include <cmath>

#include "engine/content.h"
#include "engine/log.h"
#include "engine/reflect.h"
#include "engine/render/camera.h"
#include "engine/scene.h"
#include "engine/time.h"
#include "engine/ui/layout.h"
#include "menu/button_setup.h"
#include "menu/category_manager.h"
#include "menu/global_config.h"
#include "toolkit/actions/interaction.h"
#include "workshop/audio_manager.h"

namespace Moonfern::Wispwood::Workshop {

using Moonfern::Tools::Transition;
using Moonfern::Tools::TransitionEvent;
using Moonfern::Tools::TransitionState;

WW_REGISTER(MenuDisplay, "Moonfern.Wispwood.Workshop.MenuDisplay", Moonfern::Tools::MonoSingletonBase)

namespace {

const engine::Color kStoryBackground{0, 1, 1, 1};

// A fresh copy of `original` under `parent`, inactive, at anchored position (0, 0, 0).
engine::GameObject* MakeCopy(engine::GameObject* original, engine::GameObject* parent, const std::string& name) {
    engine::GameObject* go = engine::instantiate(original, parent);
    if (!go) return nullptr;
    go->setName(name);
    go->setActive(false);
    if (auto* rt = go->rectTransform()) rt->anchoredPosition = {0, 0};
    go->transform()->localPosition = {go->transform()->localPosition.x, go->transform()->localPosition.y, 0};
    return go;
}

}  // namespace

// ---------------------------------------------------------------- display objects

engine::GameObject* MenuObject::Stash() {
    // The Ref turns empty when the stash is destroyed, so the next call makes a new one.
    if (!_stash) {
        engine::GameObject* go = engine::GameObject::create("[Stash]");
        engine::scenes::dontDestroyOnLoad(go);
        _stash = go;
    }
    return _stash.get();
}

void MenuObject::StashGameObject(engine::GameObject* go) {
    if (!go) return;
    // Each object is switched off itself, since the stash is not made inactive.
    go->setActive(false);
    go->setParent(Stash(), false);
}

bool StoryObject::Initialized() const { return _init && _story; }
void StoryObject::StashObject() {
    if (Initialized()) StashGameObject(_story->gameObject());
}

StoryButtonSetup* StoryObject::Story(MenuDisplay& menu) {
    if (Initialized()) return _story.get();
    if (_init) return nullptr;  // made once and unusable, or gone with the world
    // Set before the attempt, so a failure is logged once and later calls return none instead of
    // trying again at each redisplay. The other three kinds of display object follow the same
    // rule.
    _init = true;
    if (!menu.defaultStory) {
        engine::log::error("MenuDisplay: no story button template (defaultStory) for \"" + storyItem.scene + "\"");
        return nullptr;
    }
    engine::GameObject* go = MakeCopy(menu.defaultStory.get(), menu.gameObject(), storyItem.scene);
    auto* setup = go ? go->getComponent<StoryButtonSetup>() : nullptr;
    if (!setup) {
        engine::log::error("MenuDisplay: the story button template has no StoryButtonSetup; \"" + storyItem.scene + "\" is left out");
        if (go) engine::destroy(go);
        return nullptr;
    }
    // These tags already include the playlist's global tags, merged in by BuildContentLists.
    setup->Setup(storyItem.scene, storyItem.prefab.get(), kStoryBackground, Moonfern::Tools::Property::EnumFlags(tags),
                 storyItem.defaultState);
    go->setActive(false);
    _story = setup;
    return setup;
}

bool WorkshopObject::Initialized() const { return _init && _workshop; }
void WorkshopObject::StashObject() {
    if (Initialized()) StashGameObject(_workshop->gameObject());
}

// Null without a GlobalConfig, an entry or a resolved type; TagChanged can then match the item by
// its tags alone.
const engine::TypeInfo* WorkshopObject::WorkshopType() const {
    auto* config = GlobalConfig::Instance();
    const WorkshopInfo* info = config ? config->GetInfo(workshopItem) : nullptr;
    return info ? info->type.Type() : nullptr;
}

WorkshopButtonSetup* WorkshopObject::Workshop(MenuDisplay& menu) {
    if (Initialized()) return _workshop.get();
    if (_init) return nullptr;
    _init = true;
    if (!menu.defaultWorkshop) {
        engine::log::error("MenuDisplay: no workshop button template (defaultWorkshop) for \"" + workshopItem.name + "\"");
        return nullptr;
    }
    engine::GameObject* go = MakeCopy(menu.defaultWorkshop.get(), menu.gameObject(), "BT_Workshop " + workshopItem.name);
    auto* setup = go ? go->getComponent<WorkshopButtonSetup>() : nullptr;
    if (!setup) {
        engine::log::error("MenuDisplay: the workshop button template has no WorkshopButtonSetup; \"" + workshopItem.name +
                           "\" is left out");
        if (go) engine::destroy(go);
        return nullptr;
    }
    auto* config = GlobalConfig::Instance();
    setup->Setup(workshopItem, config ? config->GetInfo(workshopItem) : nullptr, workshopItem.image.get(),
                 Moonfern::Tools::Property::EnumFlags(tags), workshopItem.defaultState);
    _workshop = setup;
    return setup;
}

bool SeparatorObject::Initialized() const { return _init && _separator; }
void SeparatorObject::StashObject() {
    if (Initialized()) StashGameObject(_separator.get());
}

engine::GameObject* SeparatorObject::Separator(MenuDisplay& menu) {
    if (Initialized()) return _separator.get();
    if (_init) return nullptr;
    _init = true;
    if (!menu.separator) {
        engine::log::error("MenuDisplay: no separator template");
        return nullptr;
    }
    _separator = MakeCopy(menu.separator.get(), menu.gameObject(), MenuDisplay::SEPARATOR_NAME);
    return _separator.get();
}

bool ContainerObject::Initialized() const { return _init && _container; }
void ContainerObject::StashObject() {
    if (Initialized()) StashGameObject(_container->gameObject());
}

engine::ui::ContentSizeFitter* ContainerObject::Container(MenuDisplay& menu) {
    if (Initialized()) return _container.get();
    if (_init) return nullptr;
    _init = true;
    if (!menu.gridContainer) {
        engine::log::error("MenuDisplay: no grid template (gridContainer)");
        return nullptr;
    }
    engine::GameObject* go = MakeCopy(menu.gridContainer->gameObject(), menu.gameObject(), MenuDisplay::CONTAINER_NAME);
    auto* fitter = go ? go->getComponent<engine::ui::ContentSizeFitter>() : nullptr;
    if (!fitter) {
        engine::log::error("MenuDisplay: the grid template has no ContentSizeFitter; grids are left out");
        if (go) engine::destroy(go);
        return nullptr;
    }
    // The fitter must leave the width alone, because Resize sets it from the number of buttons.
    fitter->horizontalFit = engine::ui::ContentSizeFitter::FitMode::Unconstrained;
    _container = fitter;
    return fitter;
}

// ---------------------------------------------------------------- MenuDisplay

void MenuDisplay::visit(engine::Visitor& v) {
    WW_FIELD(v, display);
    WW_FIELD(v, spacing);
    WW_FIELD(v, padding);
    WW_FIELD(v, gridContainer);
    WW_FIELD(v, defaultWorkshop);
    WW_FIELD(v, defaultStory);
    WW_FIELD(v, separator);
    WW_FIELD(v, onAppear);
    WW_FIELD(v, appearDelay);
    WW_FIELD(v, showHiddenContent);
}

// The scene objects are reached through the lists' Refs, so they are destroyed before the lists
// are cleared. With both flags back to false, the next Create reads the playlists and sizes the
// pools anew.
void MenuDisplay::ResetStatics() {
    for (auto& s : _stories)
        if (s._story) engine::destroy(s._story->gameObject());
    for (auto& w : _workshops)
        if (w._workshop) engine::destroy(w._workshop->gameObject());
    for (auto& s : _separatorPool)
        if (s._separator) engine::destroy(s._separator.get());
    for (auto& c : _containerPool)
        if (c._container) engine::destroy(c._container->gameObject());
    if (MenuObject::_stash) engine::destroy(MenuObject::_stash.get());
    MenuObject::_stash.reset();
    _init = false;
    _stories.clear();
    _workshops.clear();
    _separatorPool.clear();
    _containerPool.clear();
    _poolsMade = false;
    _remembered = false;
    _rememberedTags = 0;
    _rememberedType = nullptr;
    _rememberedScroll = 0;
    CameraPixelRect = {};
}

// Leaves both arguments untouched when it returns false. A visit that showed everything comes back
// as all tag bits set, since TagChanged stores it that way.
bool MenuDisplay::RememberedFilter(std::uint64_t& tags, const engine::TypeInfo*& type) {
    if (!_remembered) return false;
    tags = _rememberedTags;
    type = _rememberedType;
    return true;
}

void MenuDisplay::start() {
    MonoSingleton<MenuDisplay>::start();
    Create();
}

void MenuDisplay::Create() {
    if (_created) return;
    // Set before the work, so a TagChanged that arrives while CheckPresence runs does not start it
    // a second time.
    _created = true;
    if (auto* audio = AudioManager::Instance()) audio->OnReturnMenu();

    if (Transition* t = Transition::Instance()) {
        // Captured as a Ref, so an event that comes after the menu is gone is dropped.
        engine::Ref<MenuDisplay> self(this);
        _transition = t;
        _transitionListener = t->AddListener([self](Transition*, TransitionEvent& e) {
            if (self) self->EventTransition(e);
        });
    }

    // A little larger than the screen, so a button touching its edge counts as shown.
    if (engine::Camera* cam = engine::Camera::main()) {
        const engine::Rect r = cam->pixelRect();
        // Adds 2.5 percent on each side: a 1920 by 1080 view gives x from -48 to 1968 and y from
        // -27 to 1107.
        CameraPixelRect = {r.x - 0.025f * r.w, r.y - 0.025f * r.h, 1.05f * r.w, 1.05f * r.h};
    } else {
        engine::log::warning("MenuDisplay: no main camera; every button counts as off screen");
        CameraPixelRect = {};
    }

    _existingTypes.clear();
    _displayedInstances.clear();
    _scrollRect = gameObject()->getComponentInParent<engine::ui::ScrollRect>();
    // Only notes that a position is waiting; the first TagChanged uses it once the row has been
    // laid out.
    reloaded = _remembered;

    const std::size_t playlists = display ? display->playlists.size() : 0;
    if (!display) engine::log::error("MenuDisplay on " + gameObject()->name() + ": no playlists (display)");
    if (!_poolsMade) {
        // Four playlists give three separators and four grids. These are empty slots: the scene
        // objects are made when TagChanged first asks for them, and later menus keep using them.
        _separatorPool.assign(playlists > 0 ? playlists - 1 : 0, SeparatorObject{});
        _containerPool.assign(playlists, ContainerObject{});
        _poolsMade = true;
    }
    BuildContentLists();
    CheckPresence();
}

void MenuDisplay::onDestroy() {
    Unsubscribe();
    // The appearance routine may still be waiting with buttons queued, so it is handed back here.
    if (_appear) Moonfern::Tools::CoroutineHolder::ReleasePoolable(_appear);
    _appear = {};
    _launched = false;
    MonoSingleton<MenuDisplay>::onDestroy();
}

void MenuDisplay::Unsubscribe() {
    // Clearing the Ref and the id makes a second call do nothing; EventTransition and onDestroy
    // may both get here.
    if (_transition && _transitionListener) _transition->RemoveListener(_transitionListener);
    _transition.reset();
    _transitionListener = 0;
}

void MenuDisplay::BuildContentLists() {
    // The flag is static: a later menu in the same process keeps the lists and the buttons already
    // made for them.
    if (_init) return;
    if (display) {
        // Walked backwards, so the last playlist comes first in the row.
        for (auto it = display->playlists.rbegin(); it != display->playlists.rend(); ++it) {
            Playlist* playlist = it->get();
            if (!playlist) continue;
            const int start = int(_workshops.size());
            int count = 0;
            for (const auto& item : playlist->items) {
                if (auto* story = dynamic_cast<const StoryItem*>(item.get())) {
                    StoryObject o;
                    o.storyItem = *story;
                    o.tags = story->tags.raw() | playlist->globalTags.raw();
                    _stories.push_back(std::move(o));
                } else if (auto* w = dynamic_cast<const WorkshopItem*>(item.get())) {
                    WorkshopObject o;
                    o.workshopItem = *w;
                    o.tags = w->tags.raw() | playlist->globalTags.raw();
                    _workshops.push_back(std::move(o));
                    ++count;
                }
            }
            if (!_stories.empty()) {
                // Ties the playlist's workshops to the last story read, as a range in _workshops.
                // With 5 workshops already listed and 3 added, _start is 5 and _count is 3, so
                // TagChanged visits 5 to 7. An earlier story of the same playlist keeps -1 and has
                // no workshops.
                _stories.back()._start = start;
                _stories.back()._count = count;
            }
        }
    }
    _init = true;
}

void MenuDisplay::CheckPresence() {
    _existingTypes.clear();
    for (const StoryObject& s : _stories)
        if (Listed(s.storyItem)) _existingTags |= s.tags;
    for (const WorkshopObject& w : _workshops) {
        // Hidden items are passed over, so they do not bring up a filter that would show nothing.
        if (!Listed(w.workshopItem)) continue;
        _existingTags |= w.tags;
        const engine::TypeInfo* t = w.WorkshopType();
        // Each type is reported once, in the order it is first met.
        if (t && std::find(_existingTypes.begin(), _existingTypes.end(), t) == _existingTypes.end()) _existingTypes.push_back(t);
    }
    if (auto* categories = CategoryManager::Instance()) categories->ContentChanged(_existingTags, _existingTypes);
}

void MenuDisplay::PutInGrid(engine::GameObject* button, engine::GameObject* grid) {
    button->setParent(grid, false);
    if (auto* rt = button->rectTransform()) rt->anchoredPosition = {0, 0};
    button->transform()->localPosition = {button->transform()->localPosition.x, button->transform()->localPosition.y, 0};
    // The button may come from another parent, so its scale is set back to one. It stays inactive
    // until AppearStep reaches it.
    button->transform()->localScale = {1, 1, 1};
    button->setActive(false);
}

void MenuDisplay::Resize(engine::GameObject* grid) {
    auto* rt = grid->rectTransform();
    if (!rt) return;
    const float h = rt->sizeDelta.y;
    // Two rows of square cells, each half the grid's height. With a height of 400, five buttons
    // need 3 columns, so the width becomes 400 * 0.5 * 3 = 600.
    const float columns = std::ceil(float(grid->childCount()) / 2.f);
    rt->sizeDelta = {h * 0.5f * columns, h};
}

// Empties the old row, collects the new one, then places and queues it. The grids have to be
// emptied first, because their child count later decides whether they are shown and how wide they
// are.
void MenuDisplay::TagChanged(std::uint64_t newTags, const engine::TypeInfo* workshopType) {
    Create();
    engine::GameObject* menu = gameObject();
    for (ContainerObject& c : _containerPool) {
        if (!c.Initialized()) continue;
        engine::GameObject* grid = c._container->gameObject();
        grid->setActive(false);
        // Moving a child out shifts the others down, so index 0 is asked for until nothing is
        // left.
        while (engine::GameObject* child = grid->child(0)) {
            child->setActive(false);
            child->setParent(menu, true);
        }
    }
    for (auto& shown : _displayedInstances)
        if (shown) shown->setActive(false);
    _displayedInstances.clear();
    _toPlay.clear();
    if (_scrollRect) {
        _scrollRect->StopMovement();
        _scrollRect->setHorizontalNormalizedPosition(0);
    }

    // No filter at all means everything: with all 64 bits set, an item matches as soon as it has
    // one tag. The expanded value is also what gets remembered, so both sides of the later scroll
    // comparison have the same form.
    if (newTags == 0 && !workshopType) newTags = ~std::uint64_t(0);
    width = 0;
    _lastTags = newTags;
    _lastType = workshopType;

    std::vector<engine::GameObject*> row;
    // i is the next unused grid and s the next separator. shared is the grid that collects
    // matching workshops whose story is not in the row, or -1 while there is none.
    std::size_t i = 0, s = 0;
    int shared = -1;
    auto gridAt = [&](std::size_t index) -> engine::GameObject* {
        if (index >= _containerPool.size()) return nullptr;
        engine::ui::ContentSizeFitter* f = _containerPool[index].Container(*this);
        return f ? f->gameObject() : nullptr;
    };
    for (StoryObject& story : _stories) {
        // A type filter leaves out the stories altogether, so its workshops all end up in the
        // shared grid.
        const bool shown = (newTags & story.tags) != 0 && !workshopType && Listed(story.storyItem);
        if (shown) {
            // Nothing comes before the first entry, so separators stand only between groups.
            if (!row.empty() && s < _separatorPool.size()) {
                if (engine::GameObject* sep = _separatorPool[s].Separator(*this)) row.push_back(sep);
                ++s;
            }
            if (StoryButtonSetup* button = story.Story(*this)) row.push_back(button->gameObject());
        }
        engine::GameObject* grid = gridAt(i);
        for (int k = 0; story.HasWorkshops() && k < story._count; ++k) {
            WorkshopObject& w = _workshops[std::size_t(story._start + k)];
            if (!Listed(w.workshopItem)) continue;
            // One common tag is enough; otherwise the item's record type must be the one asked
            // for.
            const bool matches = (newTags & w.tags) != 0 || (workshopType && w.WorkshopType() == workshopType);
            if (!matches) continue;
            WorkshopButtonSetup* button = w.Workshop(*this);
            if (!button) continue;
            engine::GameObject* target = nullptr;
            if (shown) {
                target = grid;
            } else {
                if (shared < 0) {
                    // The shared grid takes the current index and later groups move on by one. If
                    // the first story is left out and the second shown, shared is 0 and the second
                    // story uses grid 1.
                    shared = int(i);
                    ++i;
                    grid = gridAt(i);
                }
                target = gridAt(std::size_t(shared));
            }
            if (target) PutInGrid(button->gameObject(), target);
        }
        // i advances only past a grid that was used, so one left empty serves the next story.
        if (grid && grid->childCount() > 0 && int(i) != shared) {
            row.push_back(grid);
            Resize(grid);
            ++i;
        }
    }
    if (shared >= 0)
        if (engine::GameObject* grid = gridAt(std::size_t(shared)); grid && grid->childCount() > 0) {
            // Added after the loop, so the shared grid closes the row whatever its index.
            row.push_back(grid);
            Resize(grid);
        }

    width += padding;
    // The grids have their final width by now, which SetToDisplayed needs to place whatever
    // follows them.
    for (engine::GameObject* obj : row) SetToDisplayed(obj);
    width += padding;
    if (auto* rt = menu->rectTransform()) rt->sizeDelta = {width, 0};

    if (reloaded) {
        // Back from a story or a workshop: where the row was when the menu was left.
        reloaded = false;
        // The old position fits only the same selection; under another filter the row has a
        // different content and stays at its start.
        if (_remembered && _rememberedTags == _lastTags && _rememberedType == _lastType)
            if (auto* rt = menu->rectTransform()) rt->anchoredPosition.x = _rememberedScroll;
    }

    // Starts with the delay already used up, so the first object appears at the next step.
    _time = appearDelay;
    _timeSince = engine::Time::frameCount;
    // Only one routine runs at a time. A redisplay during it just refills _toPlay, and the running
    // one carries on with the new queue.
    if (!_launched) {
        _launched = true;
        engine::Ref<MenuDisplay> self(this);
        _appear = Moonfern::Tools::CoroutineHolder::Poolable([self] { return self && self->AppearStep(); },
                                                             [self] { return self ? self->AppearNeed() : engine::FrameNeed::now(); });
        Moonfern::Tools::CoroutineHolder::HoldPoolable(_appear);
    }
}

void MenuDisplay::SetToDisplayed(engine::GameObject* obj) {
    obj->setParent(gameObject(), false);
    auto* rt = obj->rectTransform();
    obj->transform()->localScale = {1, 1, 1};
    obj->setActive(false);
    if (!_displayedInstances.empty()) width += spacing;
    const float w = rt ? rt->sizeDelta.x : 0;
    if (rt) {
        rt->anchorMin = {0, 0.5f};
        rt->anchorMax = {0, 0.5f};
        // The x position is the object's centre, measured from the menu's left edge. With padding
        // 40 and spacing 20, widths of 300 and 600 give centres at 190 and 660, and a menu width
        // of 1000 after the closing padding.
        rt->anchoredPosition = {width + w * 0.5f, 0};
    }
    obj->transform()->localPosition = {obj->transform()->localPosition.x, obj->transform()->localPosition.y, 0};
    width += w;
    _toPlay.push_back(obj);
    _displayedInstances.push_back(obj);
    // Grids are known by their name. Their buttons are queued right after them, so the grid is
    // active before its buttons appear one by one.
    if (obj->name().find(CONTAINER_NAME) != std::string::npos)
        for (engine::GameObject* child : obj->children()) _toPlay.push_back(child);
    obj->setSiblingIndex(int(_displayedInstances.size()) - 1);
}

bool MenuDisplay::CornerOnScreen(engine::GameObject* go) {
    auto r = engine::ui::screenRect(go);
    if (!r) return false;
    _corners[0] = {r->x, r->y, 0};
    _corners[2] = {r->x + r->w, r->y + r->h, 0};
    // Tests two opposite corners only: an object that begins on screen and runs past the edge
    // counts, while one that covers the whole screen with both corners outside does not.
    return CameraPixelRect.contains({_corners[0].x, _corners[0].y}) ||
           CameraPixelRect.contains({_corners[2].x, _corners[2].y});
}

bool MenuDisplay::AppearStep() {
    if (_time < appearDelay) {
        _time += Moonfern::Tools::CoroutineHolder::ElapsedThisFrame(_timeSince);
    } else {
        while (!_toPlay.empty() && !_toPlay.front()) _toPlay.pop_front();
        if (!_toPlay.empty()) {
            engine::GameObject* next = _toPlay.front().get();
            _toPlay.pop_front();
            next->setActive(true);
            // An object without a controller leaves _time alone, so the next one follows without
            // the delay.
            if (auto* controller = next->getComponent<Moonfern::Tools::InteractionController>()) {
                if (CornerOnScreen(next)) {
                    controller->Play(onAppear.value);
                } else {
                    // The rest is off screen: no animation for any of it.
                    for (auto& rest : _toPlay)
                        if (rest) rest->setActive(true);
                    _toPlay.clear();
                }
                _time = 0;
                _timeSince = engine::Time::frameCount;
            }
        }
    }
    if (_toPlay.empty()) {
        // Lets the next TagChanged start a new routine.
        _launched = false;
        _appear = {};
        return false;
    }
    return true;
}

engine::FrameNeed MenuDisplay::AppearNeed() const {
    // Between two appearances it only counts time: a frame when the next one is due.
    if (!_toPlay.empty() && _time < appearDelay)
        return engine::FrameNeed::afterScaled(appearDelay - _time, engine::Time::timeScale);
    // Covers the empty queue as well, so that AppearStep runs once more and can end.
    return engine::FrameNeed::now();
}

std::vector<WorkshopItem> MenuDisplay::GetPlayListFrom(WorkshopButtonSetup* pressed) {
    std::vector<WorkshopItem> out;
    if (!pressed) return out;
    engine::GameObject* grid = pressed->gameObject()->parent();
    std::vector<WorkshopButtonSetup*> buttons;
    if (grid)
        for (engine::GameObject* child : grid->children())
            if (auto* b = child->getComponent<WorkshopButtonSetup>()) buttons.push_back(b);
    auto at = std::find(buttons.begin(), buttons.end(), pressed);
    // A button that is not in a grid gives a list of just its own item.
    if (at == buttons.end()) return {pressed->workshop};
    // Keeps the grid's order but begins at the pressed button: with A, B, C, D and C pressed, the
    // result is C, D, A, B. Since the grid holds only what the filter matched, the list is
    // filtered too.
    std::rotate(buttons.begin(), at, buttons.end());
    for (WorkshopButtonSetup* b : buttons) out.push_back(b->workshop);
    return out;
}

void MenuDisplay::EventTransition(TransitionEvent& e) {
    if (e.state != TransitionState::Closed) return;
    _remembered = true;
    _rememberedTags = _lastTags;
    _rememberedType = _lastType;
    if (auto* rt = gameObject()->rectTransform()) _rememberedScroll = rt->anchoredPosition.x;
    // Buttons sitting in a grid go along with it first and are then moved directly under the stash
    // by the later loops, which leaves the grids empty.
    for (ContainerObject& c : _containerPool) c.StashObject();
    for (SeparatorObject& s : _separatorPool) s.StashObject();
    for (StoryObject& s : _stories) s.StashObject();
    for (WorkshopObject& w : _workshops) w.StashObject();
    // Done at the first Closed, so later transitions cannot overwrite what was remembered here.
    Unsubscribe();
}

}  // namespace Moonfern::Wispwood::Workshop
