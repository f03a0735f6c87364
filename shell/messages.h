#pragma once
// Addressed notifications between scene objects of a story: a message reaches the one
// registered receiver on its addressee, never a broadcast.
#include <any>
#include <string>
#include <vector>

#include "engine/gameobject.h"
#include "engine/routine.h"
#include "shell/singleton.h"

class Message {
public:
    Message(std::any data, std::string type, engine::GameObject* from, engine::GameObject* to)
        : _from(from), _to(to), _type(std::move(type)), _data(std::move(data)) {}
    engine::GameObject* From() const { return _from.get(); }
    engine::GameObject* To() const { return _to.get(); }
    const std::string& Type() const { return _type; }
    const std::any& Data() const { return _data; }

private:
    engine::Ref<engine::GameObject> _from;
    engine::Ref<engine::GameObject> _to;
    std::string _type;
    std::any _data;
};

class IMessagesReceiver {
public:
    virtual ~IMessagesReceiver() = default;
    virtual void ReceiveMessage(const Message& newMessage) = 0;
};

class Messages : public Singleton<Messages> {
    WW_TYPE(Messages)
public:
    static void Register(IMessagesReceiver* obj);
    static void Unregister(IMessagesReceiver* obj);
    static void SendMessageDirect(const Message& newM);
    // For callers inside a routine: delivers at its first step, then waits one frame.
    static engine::Routine SendMessageCoroutine(Message newM);
    static const std::vector<IMessagesReceiver*>& Receivers() { return receivers; }

private:
    static void Send(const Message& newM);
    static inline std::vector<IMessagesReceiver*> receivers;
};
