/*
 * Keeps a static list of receiver pointers it does not own and delivers each message
 * synchronously. A message without a registered receiver on its addressee is dropped silently.
 */
#include "shell/messages.h"

#include <algorithm>

WW_REGISTER(Messages, "Messages", engine::Component)

void Messages::Register(IMessagesReceiver* obj) {
    if (!obj) return;
    // Unregister() erases one entry, so a duplicate would outlive it.
    if (std::find(receivers.begin(), receivers.end(), obj) == receivers.end()) receivers.push_back(obj);
}

void Messages::Unregister(IMessagesReceiver* obj) {
    auto it = std::find(receivers.begin(), receivers.end(), obj);
    if (it != receivers.end()) receivers.erase(it);
}

void Messages::SendMessageDirect(const Message& newM) { Send(newM); }

engine::Routine Messages::SendMessageCoroutine(Message newM) {
    Send(newM);
    co_await engine::NextFrame{};
}

void Messages::Send(const Message& newM) {
    engine::GameObject* to = newM.To();
    if (!to) return;
    IMessagesReceiver* receiver = to->getComponent<IMessagesReceiver>();
    if (!receiver) return;
    auto it = std::find(receivers.begin(), receivers.end(), receiver);
    // The iterator is not used after this call, so a receiver may unregister itself while handling
    // the message.
    if (it != receivers.end()) (*it)->ReceiveMessage(newM);
}
