#pragma once
// A list of listeners that code adds at run time (button clicks, scroll changes).
#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

namespace engine::ui {

template <class... Args>
class UiEvent {
public:
    using Listener = std::function<void(Args...)>;

    // Returns an id for removeListener; an empty function is not added (id 0).
    int addListener(Listener fn) {
        if (!fn) return 0;
        int id = next_++;
        listeners_.push_back({id, std::move(fn)});
        return id;
    }
    bool removeListener(int id) {
        auto it = std::find_if(listeners_.begin(), listeners_.end(), [id](const Entry& e) { return e.id == id; });
        if (it == listeners_.end()) return false;
        listeners_.erase(it);
        return true;
    }
    void removeAllListeners() { listeners_.clear(); }
    std::size_t listenerCount() const { return listeners_.size(); }

    // Calls the listeners in the order they were added. Listeners added or removed during
    // the call take effect from the next one.
    void invoke(Args... args) const {
        auto copy = listeners_;
        for (auto& e : copy) e.fn(args...);
    }

private:
    struct Entry {
        int id;
        Listener fn;
    };
    std::vector<Entry> listeners_;
    int next_ = 1;
};

}  // namespace engine::ui
