/*
 * Gathers small static helpers that keep no state of their own. The animation overloads narrow
 * down to the Play functions of the trigger records, the sound overloads to setting and playing
 * one clip, and the waits are coroutines that call back once resumed.
 */
#include "toolkit/actions/game_actions.h"

#include "services/random.h"

namespace Moonfern::Tools {

namespace {
std::string Lower(std::string s) {
    // std::tolower is undefined for negative values, which a plain char above 127 can be, hence
    // the cast.
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}
}  // namespace

void GameActions::PlayAnimations(std::vector<AnimationTrigger>* toPlay) {
    if (toPlay) AnimationTrigger_Extensions::Play(*toPlay);
}

void GameActions::PlayAnimations(std::vector<DataEnum_Animation>* toPlay) {
    if (!toPlay) return;
    for (DataEnum_Animation& a : *toPlay) a.Play();
}

void GameActions::PlayAnimations(engine::GameObject* gm, engine::Animator* an, const std::string& trigger, bool forceEnabled,
                                 ParameterType type, float value) {
    DataEnum_Animation::Play(gm, an, trigger, forceEnabled, type, value);
}

void GameActions::PlayAnimations(engine::Animator* a, const std::string& trigger) {
    if (!a) return;
    DataEnum_Animation::Play(a->gameObject(), a, trigger, true, ParameterType::Trigger, 0);
}

void GameActions::PlayAnimations(engine::GameObject* gm, const std::string& trigger) {
    if (!gm) return;
    // The animator may be null here; it is passed on as it is, with the object to switch on.
    DataEnum_Animation::Play(gm, gm->getComponent<engine::Animator>(), trigger, true, ParameterType::Trigger, 0);
}

void GameActions::PlaySound(engine::AudioSource* s, const std::vector<engine::Ref<engine::AudioClip>>* clips, bool random) {
    if (!s || !clips || clips->empty()) return;
    if (random) {
        // With three clips the bounds are 0 and 2. The empty check above matters here: size() - 1
        // would wrap around at zero.
        PlaySound(s, (*clips)[Random::Shared().Range(0, clips->size() - 1)].get());
        return;
    }
    for (const auto& clip : *clips) PlaySound(s, clip.get());
}

void GameActions::PlaySound(engine::AudioSource* s, engine::AudioClip* clip) {
    if (!s || !clip) return;
    s->clip = clip;
    s->Play();
}

// The callback is taken by value so that it lives in the coroutine frame; a reference could dangle
// by the time the wait ends. The other waits follow the same rule.
engine::Routine GameActions::WaitNull(Callback endCB) {
    co_await engine::NextFrame{};
    if (endCB) endCB();
}

engine::Routine GameActions::WaitEndOfFrame(Callback endCB) {
    co_await engine::EndOfFrame{};
    if (endCB) endCB();
}

engine::Routine GameActions::WaitUntil(std::function<bool()> check, Callback endCB) {
    co_await engine::WaitUntil{std::move(check)};
    if (endCB) endCB();
}

engine::Routine GameActions::Timer(float time, Callback endCB) { return DataEnum_Animation::Timer(time, std::move(endCB)); }

bool GameActions::SameName(const std::string& a, const std::string& b, bool caseSensitive) {
    return caseSensitive ? a == b : Lower(a) == Lower(b);
}

bool GameActions::NameContains(const std::string& name, const std::string& part, bool caseSensitive) {
    if (caseSensitive) return name.find(part) != std::string::npos;
    // Without case, "Door_Left" contains "door". An empty part is found at position 0, so it
    // matches every name.
    return Lower(name).find(Lower(part)) != std::string::npos;
}

}  // namespace Moonfern::Tools
