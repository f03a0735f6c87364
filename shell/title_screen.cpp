/*
 * Puts together the title screen: a pool of shared objects, a background that follows the season,
 * and an intro skip. A screen that comes on looks for a pool shown up to its root and hands it a
 * list, and the pool switches its children to match. For the background, date texts on the
 * templates become days of the year, the latest day already reached wins, and the winner is kept
 * in the GameManager's data for later screens. The intro skip leaves its mark in the same store.
 * Animations go out through a ShellHooks function, so nothing plays while that hook is empty.
 */
#include "shell/title_screen.h"

#include <algorithm>
#include <cctype>
#include <ctime>

#include "engine/asset.h"
#include "engine/content.h"
#include "engine/local_clock.h"
#include "engine/log.h"
#include "engine/reflect.h"
#include "engine/render/sprite_renderer.h"
#include "engine/ui/image.h"
#include "engine/scene.h"
#include "engine/ui/selectable.h"
#include "engine/world.h"
#include "services/random.h"
#include "shell/game_manager.h"
#include "shell/hooks.h"

using namespace engine;

WW_REGISTER(RessourcesManager, "RessourcesManager", Component)
WW_REGISTER(GlobalUse, "GlobalUse", Component)
WW_REGISTER(BackgroundTime, "BackgroundTime", Component)
WW_REGISTER(SelectBackGround, "SelectBackGround", Component)
WW_REGISTER(SkipIntroButton, "SkipIntroButton", Component)

namespace {
// Triggers play the story's way; the story fills the hook.
void PlayAnimations(GameObject* obj, const std::string& trigger) {
    if (auto& play = ShellHooks::PlayAnimations()) play(obj, trigger);
}
}  // namespace

// ---------------------------------------------------------------- RessourcesManager

void RessourcesManager::visit(Visitor& v) {
    WW_FIELD(v, rsc);
    WW_FIELD(v, init);
}

// ActivateRessource may have filled the pool before this runs. Collecting again would hide the
// objects a screen has just switched on.
void RessourcesManager::awake() {
    if (!init) Init();
}

// Takes the direct children as the pool and hides them. Whichever of awake and ActivateRessource
// comes first calls it, and the flag keeps the other from repeating it.
void RessourcesManager::Init() {
    init = true;
    rsc.clear();
    for (GameObject* child : gameObject()->children()) {
        rsc.emplace_back(child);
        child->setActive(false);
    }
}

// The list replaces the previous selection instead of adding to it. With children A, B and C and a
// list of B, A and C go off and B goes on; an empty list hides the whole pool. Listed objects
// outside the pool are not touched.
void RessourcesManager::ActivateRessource(const std::vector<Ref<GameObject>>& obj) {
    if (!init) Init();
    for (auto& r : rsc) {
        GameObject* child = r.get();
        if (!child) continue;
        const bool used = std::any_of(obj.begin(), obj.end(), [child](const Ref<GameObject>& o) { return o == child; });
        child->setActive(used);
    }
}

void GlobalUse::visit(Visitor& v) {
    WW_FIELD(v, useGlobalRessources);
    WW_FIELD(v, m);
}

namespace {
// Shown by itself and by every parent. While a scene comes alive, objects later in it are
// not counted as active yet although they are about to be.
bool shownUpToTheRoot(const GameObject* go) {
    for (; go; go = go->parent())
        if (!go->activeSelf()) return false;
    return true;
}
}  // namespace

// Looks the pool up afresh on each enable, so a pool found earlier is not reused. The first one
// that is shown and not about to be destroyed wins; without one, nothing is switched.
void GlobalUse::onEnable() {
    m = nullptr;
    for (RessourcesManager* r : world::findObjectsOfType<RessourcesManager>(true))
        if (shownUpToTheRoot(r->gameObject()) && !r->gameObject()->destroyPending()) {
            m = r;
            break;
        }
    if (m) m->ActivateRessource(useGlobalRessources);
}

// ---------------------------------------------------------------- dates

bool CalendarDate::IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// Gives 0 for a month outside 1 to 12, which keeps the table index in range and lets ParseDate ask
// before it has checked the month.
int CalendarDate::DaysInMonth(int year, int month) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12) return 0;
    return month == 2 && IsLeapYear(year) ? 29 : days[month - 1];
}

// Adds the full months before this one to the day. The 1st of March is 31 + 28 + 1 = 60 in a
// common year and 61 in a leap year; a 29th of February kept in a common year also gives 60.
int CalendarDate::DayOfYear() const {
    int n = day;
    for (int m = 1; m < month; ++m) n += DaysInMonth(year, m);
    return n;
}

namespace {
// Digits only, one to `maxDigits` of them.
bool readNumber(const std::string& s, std::size_t maxDigits, int& out) {
    // The length limit also keeps the sum below from overflowing, as callers ask for four digits
    // at most. Signs and inner spaces fail the digit test.
    if (s.empty() || s.size() > maxDigits) return false;
    out = 0;
    for (char c : s) {
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
        out = out * 10 + (c - '0');
    }
    return true;
}
}  // namespace

// Works on a local date and writes `out` at the very end, so a refused text leaves the caller's
// value as it was.
bool BackgroundTime::ParseDate(const std::string& text, int year, CalendarDate& out) {
    const auto b = text.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return false;
    const auto e = text.find_last_not_of(" \t\r\n");
    const std::string t = text.substr(b, e - b + 1);
    // Starts with one empty part, so the count is the separators plus one. "03-21" gives two
    // parts, and "03-" gives "03" and an empty one that readNumber refuses.
    std::vector<std::string> parts(1);
    for (char c : t) {
        if (c == '-' || c == '/' || c == '.') parts.emplace_back();
        else parts.back() += c;
    }
    CalendarDate d;
    const bool hasYear = parts.size() == 3;
    if (hasYear) {
        // readNumber would take a shorter year, so the length is tested here: "24-03-21" is
        // refused. Dropping the year then leaves month and day at positions 0 and 1 for both
        // forms.
        if (parts[0].size() != 4 || !readNumber(parts[0], 4, d.year)) return false;
        parts.erase(parts.begin());
    } else if (parts.size() == 2) {
        d.year = year;
    } else {
        return false;
    }
    if (!readNumber(parts[0], 2, d.month) || !readNumber(parts[1], 2, d.day)) return false;
    // A day without a year may be the 29th of February; in a common year it counts as the 1st of March.
    const int longest = CalendarDate::DaysInMonth(hasYear ? d.year : 2000, d.month);
    if (d.month < 1 || d.month > 12 || d.day < 1 || d.day > longest) return false;
    out = d;
    return true;
}

// A year written in `from` takes precedence over the argument. Real days start at 1, which leaves
// -1 free to mean "no date".
int BackgroundTime::DayOfYear(int year) const {
    CalendarDate d;
    if (!ParseDate(from, year, d)) return -1;
    return d.DayOfYear();
}

void BackgroundTime::visit(Visitor& v) { WW_FIELD(v, from); }

// ---------------------------------------------------------------- SelectBackGround

namespace {
// The backgrounds' pictures are asked for with the scene, not when the chosen one wakes.
bool backgroundsPrefetched = [] {
    // Registered while static objects are initialised; the bool exists to make that call happen.
    // The lambda's body runs later, when the prefetch is asked for.
    scenes::addPicturePrefetch("SelectBackGround", [] {
        // Only the backgrounds the choice can fall on (the one chosen earlier in this run, or
        // the seasons beginning on the chosen day): the others would stay decoded for nothing.
        std::vector<GameObject*> roots;
        GameManager* gm = GameManager::Instance();
        if (BackgroundTime* kept = gm ? gm->GetData<BackgroundTime*>(SelectBackGround::DATA_KEY) : nullptr) {
            roots.push_back(kept->gameObject());
        } else {
            const CalendarDate now = SelectBackGround::Today();
            std::vector<std::pair<GameObject*, int>> dated;
            for (Prefab* p : resources::loadAll<Prefab>(SelectBackGround::RESOURCE_PATH))
                if (auto* bt = p && p->root ? p->root->getComponent<BackgroundTime>() : nullptr)
                    if (int day = bt->DayOfYear(now.year); day >= 0) dated.emplace_back(p->root.get(), day);
            // The latest season begun by today; before the first of the year, the latest of all.
            int best = -1, latest = -1;
            // Follows the date rule of Choose and has to change along with it. With seasons on
            // days 80, 172 and 355, day 200 gives 172, while day 10 leaves best at -1 and falls
            // back to 355.
            for (auto& [root, day] : dated) {
                if (day <= now.DayOfYear()) best = std::max(best, day);
                latest = std::max(latest, day);
            }
            if (best < 0) best = latest;
            // Several templates may share the winning day. They are collected together, since the
            // draw between them belongs to Choose and has not been made yet.
            for (auto& [root, day] : dated)
                if (day == best) roots.push_back(root);
        }
        std::vector<Sprite*> out;
        for (GameObject* root : roots) {
            std::vector<SpriteRenderer*> renderers;
            root->getComponentsInChildren<SpriteRenderer>(renderers, true);
            for (auto* r : renderers)
                if (r->sprite) out.push_back(r->sprite.get());
            // Backgrounds are screen pictures too.
            std::vector<ui::Image*> images;
            root->getComponentsInChildren<ui::Image>(images, true);
            for (auto* i : images)
                if (i->sprite) out.push_back(i->sprite.get());
        }
        return out;
    });
    return true;
}();
}  // namespace

void SelectBackGround::visit(Visitor& v) {
    WW_FIELD(v, btPlay);
    WW_FIELD(v, play);
    WW_FIELD(v, skip);
    WW_FIELD(v, first);
}

CalendarDate SelectBackGround::Today() {
    if (today) return today();
    // The application's local date, which --date and tests can set.
    const engine::LocalDate d = engine::local_clock::today();
    return CalendarDate{d.year, d.month, d.day};
}

// The first pass looks for the latest day not after today, the second ignores today and takes the
// latest day there is. With days 80 and 355, day 100 picks 80 and day 10 picks 355. Null is
// returned when no candidate has a background.
BackgroundTime* SelectBackGround::Choose(const std::vector<Candidate>& candidates, int todayDay) {
    BackgroundTime* chosen = nullptr;
    int best = 0;
    for (const Candidate& c : candidates) {
        if (!c.background || c.day > todayDay) continue;
        if (!chosen || c.day > best) {
            chosen = c.background;
            best = c.day;
        } else if (c.day == best && Moonfern::Tools::Random::Shared().Range(0, 1) == 0) {
            chosen = c.background;
        }
    }
    if (chosen) return chosen;
    // Before the first season of the year: the one that began last year.
    for (const Candidate& c : candidates) {
        if (!c.background) continue;
        if (!chosen || c.day > best) {
            chosen = c.background;
            best = c.day;
        }
    }
    return chosen;
}

// Returns the component on the template itself, not on a copy in a scene, which is why awake can
// store the pointer and make a new copy from it on a later visit. Templates without a
// BackgroundTime are passed over silently.
BackgroundTime* SelectBackGround::Select() {
    const CalendarDate now = Today();
    std::vector<Candidate> candidates;
    for (Prefab* p : resources::loadAll<Prefab>(RESOURCE_PATH)) {
        BackgroundTime* bt = p && p->root ? p->root->getComponent<BackgroundTime>() : nullptr;
        if (!bt) continue;
        const int day = bt->DayOfYear(now.year);
        if (day < 0) {
            log::error("SelectBackGround: background " + p->resourcePath + " has no date in 'from' ('" + bt->from +
                       "'); it is left out");
            continue;
        }
        candidates.push_back({bt, day});
    }
    return Choose(candidates, now.DayOfYear());
}

// The screen that makes the choice sets `first` and lets the play button start the background's
// animation. A later screen finds the stored choice and plays the skip trigger at once.
void SelectBackGround::awake() {
    GameManager* gm = GameManager::Instance();
    BackgroundTime* chosen = gm ? gm->GetData<BackgroundTime*>(DATA_KEY) : nullptr;
    if (!chosen) {
        chosen = Select();
        if (chosen) {
            first = true;
            if (gm) gm->SetData(DATA_KEY, chosen);
        }
    }
    if (!chosen) {
        log::error("SelectBackGround on " + gameObject()->name() + ": no background at resources path " + RESOURCE_PATH);
        return;
    }
    GameObject* copy = instantiate(chosen->gameObject(), gameObject());
    if (!copy) return;
    copy->setAsFirstSibling();  // drawn behind the screen's other objects
    if (first) {
        if (!btPlay) return;
        // The listener holds a handle to the copy and its own trigger text, so a click reads
        // nothing from this component.
        Ref<GameObject> target(copy);
        std::string trigger = play;
        _playListener = btPlay->onClick.addListener([target, trigger] { PlayAnimations(target.get(), trigger); });
    } else {
        PlayAnimations(copy, skip);
    }
}

// Takes the click listener off the button again; 0 stands for no listener, as when the skip path
// was taken.
void SelectBackGround::onDestroy() {
    if (_playListener && btPlay) btPlay->onClick.removeListener(_playListener);
    _playListener = 0;
}

// ---------------------------------------------------------------- SkipIntroButton

void SkipIntroButton::visit(Visitor& v) { WW_FIELD(v, triggerSkipButton); }

// The first awake in a run finds no mark, sets it and plays nothing; the next one finds it and
// plays the trigger. Without a GameManager there is nowhere to remember this, so nothing plays.
void SkipIntroButton::awake() {
    GameManager* gm = GameManager::Instance();
    if (!gm) return;
    if (gm->GetData<bool>(DATA_KEY)) PlayAnimations(gameObject(), triggerSkipButton);
    else gm->SetData(DATA_KEY, true);
}
