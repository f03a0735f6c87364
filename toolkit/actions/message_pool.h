#pragma once
// Channels of messages: watchers registered on a channel are called with what is sent to
// it, and the last message of each channel is kept for whoever asks later.
#include <any>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "services/singleton.h"

namespace Moonfern::Tools {

class MessagePool : public Singleton<MessagePool> {
public:
    using Args = std::any;

    // A callback compared by identity: copies of one Watcher are equal, two made from the
    // same lambda are not. Keep it to unregister.
    class Watcher {
    public:
        Watcher() = default;
        explicit Watcher(std::function<void(const Args&)> fn)
            : fn_(fn ? std::make_shared<const std::function<void(const Args&)>>(std::move(fn)) : nullptr) {}
        void operator()(const Args& args) const { (*fn_)(args); }
        explicit operator bool() const { return fn_ != nullptr; }
        bool operator==(const Watcher& o) const { return fn_ == o.fn_; }

    private:
        std::shared_ptr<const std::function<void(const Args&)>> fn_;
    };

    std::map<std::string, std::vector<Watcher>> _watchers;
    std::map<std::string, Args> _lastMessages;

    void Init() override;

    // Keeps `args` as the channel's last message, then calls its watchers in order.
    void SendMessage(const std::string& canal, Args args);
    // An empty watcher is ignored.
    void Register(const std::string& canal, const Watcher& watcher);
    // True when the watcher was registered on the channel and is removed.
    bool UnRegister(const std::string& canal, const Watcher& watcher);
    // The last message sent to the channel, or null when none was.
    const Args* GetLastMessage(const std::string& canal) const;
};

}  // namespace Moonfern::Tools
