#pragma once
// Input passed between components by name: a giver (a camera rig, say) registers under its
// name, and receivers that listen to that name are connected to it, whichever comes first.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/math.h"
#include "engine/object.h"
#include "persistence/guid.h"
#include "services/singleton.h"
#include "toolkit/controllers/player.h"

namespace Moonfern::Tools {

class InputReceiver;

class InputGiver {
public:
    virtual ~InputGiver() = default;
    virtual const GUIDSelect& GiverType() const = 0;
    virtual const std::vector<InputReceiver*>& Receivers() const = 0;
    virtual void Register(InputReceiver* receiver) = 0;
    virtual void Unregister(InputReceiver* receiver) = 0;
    virtual void UpdateReceivers(engine::Vec3 input) = 0;
};

class InputReceiver {
public:
    virtual ~InputReceiver() = default;
    virtual const GUIDSelect& Target() const = 0;
    virtual void InputAxis(engine::Vec3 input) = 0;
};

class InputManager : public Singleton<InputManager> {
public:
    // A giver and, when it is an engine object, what tells whether it still exists.
    struct Stored {
        InputGiver* giver = nullptr;
        std::shared_ptr<engine::LifeToken> token;
        bool Live() const { return giver && (!token || token->object); }
    };

    std::map<std::string, Stored> givers;
    Event<const std::string&> onNewRegister;

    void Register(InputGiver* giver);
    void Unregister(InputGiver* giver);
    void Register(InputReceiver* receiver);
    void Unregister(InputReceiver* receiver);

    // The live giver stored under `name`, or null.
    InputGiver* GiverFor(const std::string& name) const;
    // Receivers still waiting for their giver.
    std::size_t WaitingCount() const { return waiting_.size(); }

private:
    struct Waiting {
        InputReceiver* receiver;
        std::shared_ptr<engine::LifeToken> token;
        int subscription;
    };
    void DropWaiting(InputReceiver* receiver);
    std::vector<Waiting> waiting_;
};

struct InputExtensions {
    static void Initialize(InputGiver* me) { InputManager::Instance()->Register(me); }
    static void Initialize(InputReceiver* me) { InputManager::Instance()->Register(me); }
    static void Remove(InputGiver* me) { InputManager::Instance()->Unregister(me); }
    static void Remove(InputReceiver* me) { InputManager::Instance()->Unregister(me); }
};

}  // namespace Moonfern::Tools
