/*
 * Plays a story object's sounds, particle effects and animator reactions, picking sound and
 * particle entries by their event type. awake() creates the one audio source that all the sounds
 * share, and until then PlaySoundType and SetPitch do nothing. WinCallback combines these steps
 * into the win reaction and ends interaction.
 */
#include "story/interractable.h"

#include "engine/render/camera.h"
#include "story/win_script.h"

using namespace engine;

WW_REGISTER_ABSTRACT(Interractable, "Interractable", engine::Component)

void PlayReaction(GameObject* item, const std::string& trigger) {
    if (!item) return;
    if (trigger == "Disable") {
        item->setActive(false);
        return;
    }
    item->setActive(true);
    if (trigger == "Enable") return;
    // An item without an Animator is simply shown.
    if (auto* a = item->getComponent<Animator>()) a->SetTrigger(trigger);
}

Interractable::Interractable() = default;

void Interractable::visit(Visitor& v) {
    WW_FIELD(v, interractable);
    WW_FIELD(v, sounds);
    WW_FIELD(v, animator);
    WW_FIELD(v, particles);
    WW_FIELD(v, hideOnWin);
}

void Interractable::awake() {
    auto* s = gameObject()->addComponent<AudioSource>();
    s->playOnAwake = false;
    s->spatialBlend = 0;
    source = s;
    // An animator already assigned is kept; the object's own is only a fallback.
    if (!animator) animator = getComponent<Animator>();
}

void Interractable::PlayAnimation(const std::vector<EventsObjects>& arr) {
    for (auto& e : arr) PlayAnimation(e);
}

void Interractable::PlayAnimation(const EventsObjects& obj) { PlayReaction(obj.item.get(), obj.trigger); }

void Interractable::PlaySoundType(TypeEvent type, bool cut) {
    auto* s = source.get();
    if (!s) return;
    for (auto& e : sounds) {
        if (!e.item || e.type != type) continue;
        // Pausing before the swap means the `cut` test below holds back only a repeat of the clip
        // already sounding. With `cut` true that clip is played again.
        if (s->clip.get() != e.item.get()) {
            if (s->isPlaying()) s->Pause();
            s->clip = e.item;
        }
        if (s->isPlaying() && !cut) continue;
        BeforeSoundStarts(type, *s);
        s->Play();
    }
}

void Interractable::PlayParticleType(TypeEvent type) {
    for (auto& e : particles)
        if (e.item && e.type == type && !e.item->isPlaying()) e.item->Play();
}

void Interractable::PlayParticleTypePointer(TypeEvent type, Vec2 pos) {
    Camera* cam = Camera::main();
    for (auto& e : particles) {
        // An effect already running is neither restarted nor moved to the pointer.
        if (!e.item || e.type != type || e.item->isPlaying()) continue;
        e.item->Play();
        // Without a main camera the effect still plays, where it stands.
        if (!cam) continue;
        Transform* t = e.item->transform();
        Vec3 world = cam->screenToWorldPoint(Vec3{pos.x, pos.y, 0});
        t->setPosition(Vec3{world.x, world.y, t->position().z});
    }
}

void Interractable::StopParticleType(TypeEvent type) {
    for (auto& e : particles)
        if (e.item && e.type == type && e.item->isPlaying()) e.item->Stop();
}

void Interractable::SetPitch(float pitch) {
    if (source) source->pitch = pitch;
}

// Leaves `win` untouched; here only `interractable` is cleared.
void Interractable::WinCallback() {
    PlaySoundType(TypeEvent::Win, false);
    PlayParticleType(TypeEvent::Win);
    StopParticleType(TypeEvent::Draging);
    if (hideOnWin) gameObject()->setActive(false);
    interractable = false;
}
