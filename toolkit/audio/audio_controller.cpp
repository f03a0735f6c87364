/*
 * Turns a container's settings into one call of PooledAudioManager::PlaySound. Both Play overloads
 * refuse a missing clip and then meet in PlayWith, differing only in where the pitch comes from.
 * The player comes back already running, with a callback that returns its source to the pool; a
 * detached sound has that callback replaced by AutoDelete.
 */
#include "toolkit/audio/audio_controller.h"

namespace Moonfern::Tools {

WW_REGISTER(AudioController, "Moonfern.Tools.AudioController", Controller<>)

void AudioContainer::visit(engine::Visitor& v) {
    Container<AudioPlayer>::visit(v);
    WW_FIELD(v, speaker);
    WW_FIELD(v, useSpeaker);
    WW_FIELD(v, play);
    WW_FIELD(v, with);
    WW_FIELD(v, useRandomPitch);
    WW_FIELD(v, detachFromPool);
    WW_FIELD(v, slider);
    WW_FIELD(v, attachToObject);
    WW_FIELD(v, loop);
}

std::shared_ptr<AudioPlayer> AudioContainer::Play(engine::Transform* obj) {
    if (!play.Clip()) return nullptr;
    // A random pitch is drawn anew for each call, and `pitch_` is then ignored.
    return PlayWith(obj, useRandomPitch ? slider.Random() : pitch_);
}

std::shared_ptr<AudioPlayer> AudioContainer::Play(engine::Transform* obj, float pitch) {
    if (!play.Clip()) return nullptr;
    return PlayWith(obj, pitch);
}

std::shared_ptr<AudioPlayer> AudioContainer::PlayWith(engine::Transform* obj, float pitch) {
    engine::GameObject* parent = attachToObject && obj ? obj->gameObject() : nullptr;
    // An empty name means no speaker to PlaySound, so `useSpeaker` with an empty value plays as an
    // ordinary sound.
    const std::string speakerName = useSpeaker ? speaker.value : std::string();
    // Under its object the source sits on it: the position is local then.
    const engine::Vec3 position = obj && !parent ? obj->position() : engine::Vec3{0, 0, 0};
    std::shared_ptr<AudioPlayer> player = PooledAudioManager::PlaySound(play, with, position, pitch, loop, parent, speakerName);
    if (!player || !detachFromPool) return player;
    // Not returned to the pool: the copy goes when the sound ends.
    player->onRelease.Clear();
    // With the pool's callback still in place, the source would be pushed back for reuse and also
    // destroyed.
    player->onRelease.Add([](Player<>* p) {
        if (auto* a = dynamic_cast<AudioPlayer*>(p)) AutoDelete(a);
    });
    if (!attachToObject)
        if (PooledAudioManager* m = PooledAudioManager::Instance())
            if (engine::GameObject* go = m->ObjectOf(player->Source())) go->setParent(nullptr);
    return player;
}

void AudioContainer::AutoDelete(AudioPlayer* audioPlayer) {
    if (!audioPlayer) return;
    engine::AudioSource* s = audioPlayer->Source();
    if (!s) return;
    // Asked without making one: this may run while everything is going away.
    auto* m = ManagedEnvironment::Instance().Get<PooledAudioManager>();
    // With no manager to ask, the object holding the source is used.
    engine::GameObject* go = m ? m->ObjectOf(s) : s->gameObject();
    engine::destroy(go);
}

}  // namespace Moonfern::Tools
