#pragma once
// One pointer event of the touch dispatcher, and the listener interfaces scene objects
// implement to receive presses, drags and releases.
#include <functional>
#include <vector>

#include "engine/math.h"
#include "engine/object.h"
#include "engine/physics/physics.h"

namespace Moonfern::Tools {

class PointerData {
public:
    enum class TypeEvent { Release = 0, Drag = 1, Stay = 2, Press = 3, ForcePress = 4, Cancel = 5 };

    PointerData(engine::Vec2 pointerPos, TypeEvent type, int pointerID) : type(type), pointerPos(pointerPos), idPointer(pointerID) {}

    TypeEvent Type() const { return type; }
    engine::Vec2 PointerPos() const { return pointerPos; }
    int IdPointer() const { return idPointer; }

    TypeEvent type;
    engine::Vec2 pointerPos;
    int idPointer;  // finger id (0 or more), or -1, -2, -3 for mouse buttons 0, 1, 2
    engine::Vec3 HitPosition{};
    engine::Vec3 HitNormal{};
    engine::physics::Ray3 Ray{};
};

class ITouchable {
public:
    virtual ~ITouchable() = default;
    virtual int IdInterraction() const = 0;
    virtual bool Enabled() const = 0;
    virtual void SetEnabled(bool enabled) = 0;
    virtual void OnPress(PointerData& pe) = 0;
};

class ITouchableAndRelease {
public:
    virtual ~ITouchableAndRelease() = default;
    virtual void OnRelease(PointerData& pe) = 0;
};

class IDragable {
public:
    virtual ~IDragable() = default;
    virtual void OnDrag(PointerData& pe) = 0;
};

// Listeners of one pointer event, in subscription order. A listener subscribed twice is
// called twice; each removal takes away one subscription.
class PointerEvent {
public:
    using Fn = std::function<void(PointerData&)>;
    // `owner`, when given, is the listener's object: once it is freed the subscription is
    // dropped instead of called.
    void Add(const void* key, Fn fn, const engine::Object* owner = nullptr) {
        subs_.push_back({key, std::move(fn), owner ? owner->token() : nullptr});
    }
    bool Remove(const void* key);
    bool HasListeners() const { return !subs_.empty(); }
    std::size_t Count() const { return subs_.size(); }
    std::size_t Count(const void* key) const;
    // Each listener in order on a copy of the list; one that throws is logged and removed.
    void Dispatch(PointerData& data);
    // The whole event at once; an error is not caught.
    void Invoke(PointerData& data);
    void Clear() { subs_.clear(); }

private:
    struct Sub {
        const void* key;
        Fn fn;
        std::shared_ptr<engine::LifeToken> owner;
        bool gone() const { return owner && !owner->object; }
    };
    void DropGone();
    std::vector<Sub> subs_;
};

}  // namespace Moonfern::Tools
