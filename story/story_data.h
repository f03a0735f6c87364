#pragma once
// The story's small data records, kept in editor-set arrays: an item with an optional
// trigger text and index, or with the time of an event. Only the animation kind is acted
// on by code (GameActions::PlayAnimations); the others carry content for the editor.
#include <string>

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_source.h"
#include "engine/gameobject.h"
#include "engine/reflect.h"
#include "engine/render/particles.h"

enum class EventTime { None = 0 };

WW_ENUM(EventTime, {"None", 0})

// T is the item type as stored, e.g. engine::Ref<engine::GameObject>.
template <class T>
struct Data {
    T item{};
    void visit(engine::Visitor& v) { WW_FIELD(v, item); }
};

template <class T>
struct DataEnum : Data<T> {
    std::string trigger;
    int index = 0;
    void visit(engine::Visitor& v) {
        Data<T>::visit(v);
        WW_FIELD(v, trigger);
        WW_FIELD(v, index);
    }
};

template <class T>
struct DataEvent : Data<T> {
    EventTime time = EventTime::None;
    void visit(engine::Visitor& v) {
        Data<T>::visit(v);
        WW_FIELD(v, time);
    }
};

struct DataEnum_Object : DataEnum<engine::Ref<engine::GameObject>> {};

struct DataEnum_Animation : DataEnum_Object {
    bool forceEnabled = true;
    void visit(engine::Visitor& v) {
        DataEnum_Object::visit(v);
        WW_FIELD(v, forceEnabled);
    }
};

struct DataEnum_Animation_Object : DataEnum_Animation {
    DataEnum_Object type;
    void visit(engine::Visitor& v) {
        DataEnum_Animation::visit(v);
        WW_FIELD(v, type);
    }
};

struct DataEnum_Animation_Delayed : DataEnum_Animation {
    float delay = 0;
    void visit(engine::Visitor& v) {
        DataEnum_Animation::visit(v);
        WW_FIELD(v, delay);
    }
};

struct DataEnum_Animation_RandomDelayed : DataEnum_Animation_Delayed {
    float maxDelay = 0;
    void visit(engine::Visitor& v) {
        DataEnum_Animation_Delayed::visit(v);
        WW_FIELD(v, maxDelay);
    }
};

struct DataEnum_Particle : DataEnum<engine::Ref<engine::ParticleSystem>> {};

struct DataEnum_Sound : DataEnum<engine::Ref<engine::AudioClip>> {};

struct DataEnum_Source : DataEnum<engine::Ref<engine::AudioSource>> {};

struct DataEnum_Source_Volume : DataEnum_Source {
    float delay = 0;
    void visit(engine::Visitor& v) {
        DataEnum_Source::visit(v);
        WW_FIELD(v, delay);
    }
};

struct DataEvent_Sound : DataEvent<engine::Ref<engine::AudioClip>> {};

struct DataEvent_Particle : DataEvent<engine::Ref<engine::ParticleSystem>> {};
