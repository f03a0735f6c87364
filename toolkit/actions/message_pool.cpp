/*
 * Passes messages to watchers by channel name and keeps the latest message of each channel. A send
 * stores the message before looking for watchers, so GetLastMessage finds it even on a channel
 * nobody watches.
 */
#include "toolkit/actions/message_pool.h"

#include <algorithm>

namespace Moonfern::Tools {

void MessagePool::Init() {
    _watchers.clear();
    _lastMessages.clear();
}

void MessagePool::SendMessage(const std::string& canal, Args args) {
    _lastMessages[canal] = std::move(args);
    auto it = _watchers.find(canal);
    if (it == _watchers.end()) return;
    // A copy: a watcher may register or unregister while it is called.
    const std::vector<Watcher> walk = it->second;
    const Args sent = _lastMessages[canal];  // a watcher may send to this channel again
    for (const Watcher& w : walk) w(sent);
}

void MessagePool::Register(const std::string& canal, const Watcher& watcher) {
    if (!watcher) return;
    _watchers[canal].push_back(watcher);
}

bool MessagePool::UnRegister(const std::string& canal, const Watcher& watcher) {
    auto it = _watchers.find(canal);
    if (it == _watchers.end()) return false;
    auto& list = it->second;
    auto found = std::find(list.rbegin(), list.rend(), watcher);
    if (found == list.rend()) return false;
    // The search runs backwards, so the latest registration goes first: [A, B, A] becomes [A, B].
    // base() points one element past the reverse iterator, hence the step with next before it.
    list.erase(std::next(found).base());
    return true;
}

const MessagePool::Args* MessagePool::GetLastMessage(const std::string& canal) const {
    auto it = _lastMessages.find(canal);
    return it == _lastMessages.end() ? nullptr : &it->second;
}

}  // namespace Moonfern::Tools
