#include "toolkit/controllers/input.h"

#include <algorithm>

namespace Moonfern::Tools {

namespace {
template <class T>
std::shared_ptr<engine::LifeToken> tokenOf(T* item) {
    auto* object = dynamic_cast<engine::Object*>(item);
    return object ? object->token() : nullptr;
}
bool alive(const std::shared_ptr<engine::LifeToken>& token) { return !token || token->object; }
}  // namespace

void InputManager::Register(InputGiver* giver) {
    if (!giver) return;
    const std::string key = giver->GiverType().Name();
    auto it = givers.find(key);
    if (it != givers.end()) {
        if (it->second.Live()) return;
        givers.erase(it);
    }
    givers[key] = Stored{giver, tokenOf(giver)};
    onNewRegister.Invoke(key);
}

void InputManager::Unregister(InputGiver* giver) {
    if (!giver) return;
    auto it = givers.find(giver->GiverType().Name());
    if (it == givers.end()) return;
    // A second giver of the same name was ignored when it registered; leaving must not take
    // the first one's place away.
    if (it->second.giver == giver || !it->second.Live()) givers.erase(it);
}

void InputManager::Register(InputReceiver* receiver) {
    if (!receiver) return;
    const std::string key = receiver->Target().Name();
    auto it = givers.find(key);
    if (it != givers.end()) {
        if (!it->second.Live()) {
            givers.erase(it);
            return;
        }
        it->second.giver->Register(receiver);
        return;
    }
    DropWaiting(receiver);
    auto token = tokenOf(receiver);
    const int id = onNewRegister.Add([this, receiver, token, key](const std::string& name) {
        if (name != key) return;
        // Raised from a copy of the callbacks: it may have stopped waiting meanwhile.
        auto w = std::find_if(waiting_.begin(), waiting_.end(), [&](const Waiting& x) { return x.receiver == receiver; });
        if (w == waiting_.end()) return;
        DropWaiting(receiver);
        // A receiver destroyed while it waited is not handed to the giver.
        if (alive(token)) Register(receiver);
    });
    waiting_.push_back({receiver, token, id});
}

void InputManager::Unregister(InputReceiver* receiver) {
    if (!receiver) return;
    // One that leaves before its giver came no longer waits for it.
    DropWaiting(receiver);
    auto it = givers.find(receiver->Target().Name());
    if (it == givers.end()) return;
    if (!it->second.Live()) {
        givers.erase(it);
        return;
    }
    it->second.giver->Unregister(receiver);
}

InputGiver* InputManager::GiverFor(const std::string& name) const {
    auto it = givers.find(name);
    return it != givers.end() && it->second.Live() ? it->second.giver : nullptr;
}

void InputManager::DropWaiting(InputReceiver* receiver) {
    for (auto it = waiting_.begin(); it != waiting_.end();) {
        if (it->receiver == receiver) {
            onNewRegister.Remove(it->subscription);
            it = waiting_.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace Moonfern::Tools
