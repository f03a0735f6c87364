#pragma once
// A UI event (a button click, a scroll change, the back key): the calls content wired to it
// and the listeners that code adds at run time.
//
// In content the event is its list of calls (engine/content_call.h), e.g. on a button:
//   "onClick": [{"target": "Canvas/Panel", "function": "SetActive", "argument": "Bool"},
//               {"target": "Canvas/Intro", "function": "SetTrigger", "argument": "String",
//                "stringParameter": "start"}]
// An event that carries a value (a scroll position) hands it to the calls that ask for it
// with "argument": "Dynamic".
//
// Order: the content's calls run first, in list order, then the code listeners in the order
// they were added.
#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

#include "engine/content_call.h"

namespace engine::ui {

template <class... Args>
class UiEvent {
public:
    using Listener = std::function<void(Args...)>;

    // Set by content; copied with the object that holds the event.
    std::vector<ContentCall> calls;
    std::vector<ContentCall>& reflected() { return calls; }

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
    // Code listeners only: the content's calls stay.
    void removeAllListeners() { listeners_.clear(); }
    std::size_t listenerCount() const { return listeners_.size(); }
    // Neither content calls nor listeners.
    bool empty() const { return calls.empty() && listeners_.empty(); }

    // Runs the calls, then the listeners. Listeners added or removed during the call take
    // effect from the next one.
    void invoke(Args... args) const { invokeFrom(nullptr, args...); }
    // The same, naming what raises it (for messages). When a call destroys `source`, which
    // holds the event, nothing more runs.
    void invokeFrom(Object* source, Args... args) const {
        auto copy = listeners_;
        if (!calls.empty()) {
            std::shared_ptr<LifeToken> alive = source ? source->token() : nullptr;
            content_calls::run(calls, source, CallValue::of(args...));
            if (alive && !alive->object) return;
        }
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
