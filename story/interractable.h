#pragma once
// Base of every story object the child can touch, drag or rub: its sounds, particle
// effects and reactions keyed by interaction event, and its won state. Deciding when
// the act is won belongs to the win condition it is attached to.
#include <string>
#include <vector>

#include "engine/anim/animator.h"
#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_source.h"
#include "engine/gameobject.h"
#include "engine/math.h"
#include "engine/physics/collider2d.h"
#include "engine/reflect.h"
#include "engine/render/particles.h"

class WinScript;
struct EventsObjects;
struct SoundEvent;
struct ParticleEvent;

// Step shared by every reaction entry: "Disable" hides, "Enable" shows, anything else
// shows and sets that animator trigger.
void PlayReaction(engine::GameObject* item, const std::string& trigger);

class Interractable : public engine::Component {
    WW_TYPE(Interractable)
public:
    enum class TypeEvent {
        None = 0, Touch = 1, BeginDrag = 2, Draging = 3, FailDrag = 4, Win = 5, OnEnter = 6, OnExit = 7,
        OnStay = 8, StartTimer = 9, PauseTimer = 10, ResetTimer = 11, EndTimer = 12,
    };

    template <class T>
    struct TypeTab {
        engine::Ref<T> item;
        std::string trigger;
        int index = 0;
        float timed = 0;
        float current = 0;
        float elapsed = 0;
        bool onEnter = false;
        bool onExit = false;
        TypeEvent type = TypeEvent::None;
        void visit(engine::Visitor& v) {
            WW_FIELD(v, item);
            WW_FIELD(v, trigger);
            WW_FIELD(v, index);
            WW_FIELD(v, timed);
            WW_FIELD(v, current);
            WW_FIELD(v, elapsed);
            WW_FIELD(v, onEnter);
            WW_FIELD(v, onExit);
            WW_FIELD(v, type);
        }
    };

    void visit(engine::Visitor& v) override;
    void awake() override;

    void PlayAnimation(const std::vector<EventsObjects>& arr);
    void PlayAnimation(const EventsObjects& obj);
    virtual void PlaySoundType(TypeEvent type, bool cut);
    void PlayParticleType(TypeEvent type);
    // Also moves each started effect to the screen point, keeping the effect's own depth.
    void PlayParticleTypePointer(TypeEvent type, engine::Vec2 pos);
    void StopParticleType(TypeEvent type);
    void SetPitch(float pitch);
    void SetInterractable(bool state) { interractable = state; }
    // The object's own win reaction.
    virtual void WinCallback();

    bool interractable = true;
    std::vector<SoundEvent> sounds;
    engine::Ref<WinScript> target;
    engine::Ref<engine::Animator> animator;
    engine::Ref<engine::AudioSource> source;
    bool win = false;
    std::vector<ParticleEvent> particles;
    bool hideOnWin = false;

protected:
    Interractable();
    // Called just before a sound of `type` starts on `s`.
    virtual void BeforeSoundStarts(TypeEvent, engine::AudioSource&) {}
};

WW_ENUM(Interractable::TypeEvent, {"None", 0}, {"Touch", 1}, {"BeginDrag", 2}, {"Draging", 3}, {"FailDrag", 4},
        {"Win", 5}, {"OnEnter", 6}, {"OnExit", 7}, {"OnStay", 8}, {"StartTimer", 9}, {"PauseTimer", 10},
        {"ResetTimer", 11}, {"EndTimer", 12})

struct EventsObjects : Interractable::TypeTab<engine::GameObject> {};
struct SoundEvent : Interractable::TypeTab<engine::AudioClip> {};
struct ParticleEvent : Interractable::TypeTab<engine::ParticleSystem> {};
struct ColliderWin : Interractable::TypeTab<engine::Collider2D> {};
