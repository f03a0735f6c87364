/*
 * Carries out the story's small actions on objects, sounds and waits. The PlayAnimations overloads
 * end in the private one with `forceEnabled`, which decides between hiding, showing and
 * triggering. Initialising `registered` also stores the shell's hook, so the shell reaches the
 * same path without calling this class directly.
 */
#include "story/game_actions.h"

#include <cctype>

#include "services/random.h"
#include "shell/hooks.h"

using namespace engine;

namespace {
// The shell's title screen plays its triggers through here.
const bool registered = (ShellHooks::PlayAnimations() = [](GameObject* gm, const std::string& trigger) {
                             GameActions::PlayAnimations(gm, trigger);
                         },
                         true);
}  // namespace

std::string GameActions::Lower(std::string s) {
    // The cast matters: std::tolower is undefined for negative values, which a plain char can
    // hold.
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

bool GameActions::SameName(const std::string& a, const std::string& b, bool caseSensitive) {
    return caseSensitive ? a == b : Lower(a) == Lower(b);
}

bool GameActions::NameContains(const std::string& name, const std::string& part, bool caseSensitive) {
    if (caseSensitive) return name.find(part) != std::string::npos;
    return Lower(name).find(Lower(part)) != std::string::npos;
}

void GameActions::PlayAnimations(GameObject* gm, const std::string& trigger, bool forceEnabled) {
    if (!gm) return;
    const std::string lower = Lower(trigger);
    // Both words are handled before the animator is looked up, so neither can serve as a trigger
    // name.
    if (lower == "disable") {
        gm->setActive(false);
        return;
    }
    if (lower == "enable") {
        gm->setActive(true);
        return;
    }
    // This activates only `gm` itself. Under a hidden parent it remains inactive in the hierarchy,
    // and the trigger is dropped below.
    if (forceEnabled) gm->setActive(true);
    // A hidden animator would keep the trigger set and fire it whenever it is next shown.
    if (!gm->activeInHierarchy()) return;
    if (auto* a = gm->getComponent<Animator>()) a->SetTrigger(trigger);
}

void GameActions::PlayAnimations(GameObject* gm, const std::string& trigger) { PlayAnimations(gm, trigger, true); }

void GameActions::PlayAnimations(Animator* a, const std::string& trigger) {
    if (a) PlayAnimations(a->gameObject(), trigger, true);
}

void GameActions::PlayAnimations(const DataEnum_Animation& toPlay) {
    PlayAnimations(toPlay.item.get(), toPlay.trigger, toPlay.forceEnabled);
}

void GameActions::PlayAnimations(const std::vector<DataEnum_Animation>& toPlay) {
    for (const auto& a : toPlay) PlayAnimations(a);
}

void GameActions::PlayAnimations(const std::vector<DataEnum_Animation*>& toPlay) {
    for (const auto* a : toPlay)
        if (a) PlayAnimations(*a);
}

void GameActions::PlaySound(AudioSource* s, AudioClip* clip) {
    if (!s || !clip) return;
    s->clip = clip;
    s->Play();
}

void GameActions::PlaySound(AudioSource* s, const Clips& clips, bool random) {
    if (!s || clips.empty()) return;
    if (random) {
        // The empty list has already returned; otherwise size() - 1 would wrap round to a huge
        // index.
        PlaySound(s, clips[Moonfern::Tools::Random::Shared().Range(0, clips.size() - 1)].get());
        return;
    }
    for (const auto& clip : clips) PlaySound(s, clip.get());
}

Routine GameActions::WaitUntil(std::function<bool()> check, Callback endCB) {
    engine::WaitUntil wait{std::move(check)};
    co_await wait;
    if (endCB) endCB();
}

// `begin` lives in the routine and is copied into the check, so each timer counts on its own.
// Scaled time means a time scale of zero holds it.
Routine GameActions::Timer(float time, Callback endCB) {
    const double begin = Time::time;
    WaitWhile wait{[begin, time] { return Time::time - begin < time; }};
    co_await wait;
    if (endCB) endCB();
}

// Each axis adds at most one flag, and equal values add none. From (0, 0, 0) to (-2, 5, 1) gives
// WEST | SOUTH, 16 + 2 = 18, which is SOUTH_WEST.
Orientation GameActions::GetOrientation(Vec3 from, Vec3 to) {
    Orientation o = Orientation::NONE;
    if (to.x < from.x) o = o | Orientation::WEST;
    else if (to.x > from.x) o = o | Orientation::EAST;
    if (to.z < from.z) o = o | Orientation::NORTH;
    else if (to.z > from.z) o = o | Orientation::SOUTH;
    return o;
}
