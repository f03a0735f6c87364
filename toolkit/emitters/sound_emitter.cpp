/*
 * Turns component calls and animation events into pooled sounds. SoundEmitter picks an entry by
 * play mode, index or name, and the entry settles pitch, parent and position before asking
 * GlobalSoundEmmiter for a source. The containers it gets back stay in a list until their release,
 * and Pause, Resume and Abort act on that list. Bare clips take the self-releasing route and never
 * enter it. RemoteSoundEmmiter plays its one entry or a bare clip and keeps no container.
 */
#include "toolkit/emitters/sound_emitter.h"

#include <algorithm>
#include <cstdlib>
#include <functional>

#include "services/random.h"

namespace Moonfern::Tools {

WW_REGISTER(SoundEmitter, "Moonfern.Tools.SoundEmitter", engine::Component)
WW_REGISTER(RemoteSoundEmmiter, "Moonfern.Tools.RemoteSoundEmmiter", engine::Component)

namespace {
engine::Vec3 PositionOf(const engine::GameObject* obj) { return obj ? obj->transform()->position() : engine::Vec3{}; }
// The sound plays at world position `pos`; under a parent the source is placed locally.
engine::Vec3 PlaceUnder(const engine::GameObject* parent, engine::Vec3 pos) {
    return parent ? parent->transform()->worldToLocal().point(pos) : pos;
}
int PositiveModulo(int value, int by) {
    // The % operator keeps the sign of the dividend: -1 with 3 gives -1, which becomes 2. `by`
    // must be above zero.
    const int r = value % by;
    return r < 0 ? r + by : r;
}
}  // namespace

// --- entry ---

void PlayAudio::visit(engine::Visitor& v) {
    WW_FIELD(v, _name);
    WW_FIELD(v, speaker);
    WW_FIELD(v, play);
    WW_FIELD(v, with);
    WW_FIELD(v, useRandomPitch);
    WW_FIELD(v, slider);
    WW_FIELD(v, attachToObject);
    WW_FIELD(v, loop);
    WW_FIELD(v, Pitch);
}

std::shared_ptr<SoundContainer> PlayAudio::Play(engine::Vec3 pos, engine::GameObject* obj) {
    if (!play.Clip()) return nullptr;
    engine::GameObject* parent = ParentFor(obj);
    return GlobalSoundEmmiter::PlaySound(play, &with, PlaceUnder(parent, pos), ChoosePitch(), loop, parent, speaker);
}

std::shared_ptr<SoundContainer> PlayAudio::PlayAtGameObjectPosition(engine::GameObject* obj) {
    return Play(PositionOf(obj), obj);
}

engine::AudioSource* PlayAudio::PlayAudioClip(engine::AudioClip* clip, engine::Vec3 pos, engine::GameObject* obj) {
    engine::GameObject* parent = ParentFor(obj);
    return GlobalSoundEmmiter::PlaySound(clip, &with, PlaceUnder(parent, pos), ChoosePitch(), {}, loop, {}, parent);
}

// --- emitter ---

void SoundEmitter::visit(engine::Visitor& v) {
    WW_FIELD(v, playMode);
    WW_FIELD(v, resource);
    WW_FIELD(v, positionPlay);
}

// Needs at least one entry, since Loop would divide by a count of 0; Play returns early on an
// empty list.
int SoundEmitter::NextIndex(int count) {
    switch (playMode) {
        case Mode::Random: return static_cast<int>(Random::Shared().Range(0, static_cast<std::size_t>(count - 1)));
        case Mode::PingPong: {
            ++positionPlay;
            // One entry has nowhere to turn back: it is always that entry.
            if (count <= 1) return 0;
            // positionPlay runs on as a step counter, and the index is folded out of it over one
            // there-and-back trip. With 3 entries the span is 4, so counters 1, 2, 3, 4 give 1, 2,
            // 1, 0, and neither end plays twice in a row.
            const int span = 2 * (count - 1);
            const int r = PositiveModulo(positionPlay, span);
            return (count - 1) - std::abs(r - (count - 1));
        }
        case Mode::Clamp:
            // Clamp does not advance: it pulls positionPlay into range and stores it, while
            // Position below leaves the field as it was.
            positionPlay = std::clamp(positionPlay, 0, count - 1);
            return positionPlay;
        case Mode::Loop:
            // The step comes before the pick, so from 0 with 3 entries the order is 1, 2, 0;
            // starting at -1 plays entry 0 first.
            positionPlay = PositiveModulo(positionPlay + 1, count);
            return positionPlay;
        case Mode::Position: return std::clamp(positionPlay, 0, count - 1);
        case Mode::All: return 0;
    }
    return 0;
}

void SoundEmitter::Play() {
    const int count = static_cast<int>(resource.size());
    if (count == 0) return;
    if (playMode == Mode::All) {
        for (PlayAudio& entry : resource) PlayEntry(entry);
        return;
    }
    PlayEntry(resource[NextIndex(count)]);
}

void SoundEmitter::PlayEntry(PlayAudio& entry) {
    std::shared_ptr<SoundContainer> c = entry.PlayAtGameObjectPosition(gameObject());
    if (!c) return;
    engine::Ref<SoundEmitter> self(this);
    // The release takes the container off the list again; the Ref covers an emitter destroyed
    // while its sound still plays.
    c->onRelease.Add([self](const std::string& id, engine::Ref<engine::AudioSource> source) {
        if (SoundEmitter* e = self.get()) e->Released(id, source);
    });
    containers.push_back(std::move(c));
}

void SoundEmitter::Released(const std::string&, engine::Ref<engine::AudioSource> source) {
    auto it = std::find_if(containers.begin(), containers.end(),
                           [&](const std::shared_ptr<SoundContainer>& c) { return c && c->elements == source; });
    if (it != containers.end()) containers.erase(it);
}

void SoundEmitter::PlayAudioClipAtIndex(int audioIndex) {
    if (audioIndex < 0 || audioIndex >= static_cast<int>(resource.size())) return;
    PlayEntry(resource[audioIndex]);
}

void SoundEmitter::PlayAudioClip(const std::string& audioName) {
    for (PlayAudio& entry : resource)
        if (entry.name() == audioName) {
            PlayEntry(entry);
            return;
        }
}

void SoundEmitter::PlayAudioClip_Single(engine::AudioClip* clip) {
    const engine::Vec3 at = PositionOf(gameObject());
    // positionPlay is tested as it stands, and PingPong's counter can run past the list: with 3
    // entries, three plays from 0 leave it at 3, and the clip goes to the default source.
    if (positionPlay >= 0 && positionPlay < static_cast<int>(resource.size())) {
        resource[positionPlay].PlayAudioClip(clip, at, gameObject());
        return;
    }
    GlobalSoundEmmiter::PlaySound(clip, at, 1, {}, false, {});
}

void SoundEmitter::Pause() {
    for (auto c : containers)
        if (c) c->Pause();
}

void SoundEmitter::Resume() {
    for (auto c : containers)
        if (c) c->Resume();
}

void SoundEmitter::Abort() {
    // Abort only sets a flag, so no container leaves the list during this loop; Released removes
    // them as their steps run.
    for (auto c : containers)
        if (c) c->Abort();
}

// --- remote ---

void RemoteSoundEmmiter::visit(engine::Visitor& v) {
    WW_FIELD(v, resource);
    WW_FIELD(v, preventRepeat);
}

bool SoundEmitter::OnAnimationEvent(const std::string& function, const engine::AnimationEventArg& arg) {
    if (function == "Play") Play();
    else if (function == "PlayAudioClipAtIndex") PlayAudioClipAtIndex(arg.intParameter);
    else if (function == "PlayAudioClip") PlayAudioClip(arg.stringParameter);
    else if (function == "Pause") Pause();
    else if (function == "Resume") Resume();
    else if (function == "Abort") Abort();
    else return false;
    return true;
}

bool RemoteSoundEmmiter::OnAnimationEvent(const std::string& function, const engine::AnimationEventArg&) {
    if (function != "PlayAudioBank") return false;
    PlayAudioBank();
    return true;
}

// The returned container is dropped here; the holder's list keeps it alive until the sound is
// released.
void RemoteSoundEmmiter::PlayAudioBank() { resource.Play(PositionOf(gameObject()), gameObject()); }

void RemoteSoundEmmiter::PlayAudio3D(engine::AudioClip* clip) {
    const int hash = clip ? static_cast<int>(std::hash<std::uint64_t>{}(clip->instanceId())) : 0;
    // played_ is needed because _lastClipID starts at 0, the same value a null clip gets. Just the
    // last clip counts: A, B, A plays three times.
    if (preventRepeat && played_ && hash == _lastClipID) return;
    GlobalSoundEmmiter::PlaySound(clip, PositionOf(gameObject()), 1, {}, false, {});
    _lastClipID = hash;
    played_ = true;
}

}  // namespace Moonfern::Tools
