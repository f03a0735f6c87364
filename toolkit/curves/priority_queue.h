#pragma once
// Queues kept ordered by their elements' own comparison: the shared library's, and the
// story side's older one that picks the best element when popped.
#include <algorithm>
#include <memory>
#include <vector>

namespace Moonfern::Tools {

template <class T>
class IPrioritizable {
public:
    virtual ~IPrioritizable() = default;
    // Above 0 when this element goes after `toCompare`.
    virtual int Prioritize(const T& toCompare) const = 0;
};

// T is a pointer-like handle (raw or shared pointer) to an IPrioritizable<element>.
template <class T>
class PriorityQueue {
public:
    std::vector<T> list;

    PriorityQueue() = default;
    explicit PriorityQueue(const std::vector<T>& elements) { Push(elements); }

    void Push(const std::vector<T>& elements) {
        for (const T& e : elements) Push(e);
    }
    // Before the first queued element that goes after it; missing elements are skipped.
    void Push(const T& element) {
        if (!element) return;
        auto at = std::find_if(list.begin(), list.end(), [&](const T& e) { return e->Prioritize(*element) > 0; });
        list.insert(at, element);
    }
    T Pop() {
        if (list.empty()) return T{};
        T first = list.front();
        list.erase(list.begin());
        return first;
    }
    T Peek() const { return list.empty() ? T{} : list.front(); }
    bool Remove(const T& element) {
        auto it = std::find(list.begin(), list.end(), element);
        if (it == list.end()) return false;
        list.erase(it);
        return true;
    }
    int Count() const { return static_cast<int>(list.size()); }
    void Clear() { list.clear(); }
};

}  // namespace Moonfern::Tools

// The story side's queue.
class IPrioritizable {
public:
    virtual ~IPrioritizable() = default;
    virtual int Priority() const = 0;
    // True when `toCompare` goes before this element.
    virtual bool Compare(const IPrioritizable* toCompare) const = 0;
};

class PriorityQueue {
public:
    std::vector<std::shared_ptr<IPrioritizable>> list;

    void Push(std::shared_ptr<IPrioritizable> element) { list.push_back(std::move(element)); }
    // Takes each later element the best so far prefers, and removes the best.
    std::shared_ptr<IPrioritizable> Pop() {
        if (list.empty()) return nullptr;
        std::size_t best = 0;
        for (std::size_t i = 1; i < list.size(); ++i)
            if (list[best] && list[best]->Compare(list[i].get())) best = i;
        auto result = list[best];
        list.erase(list.begin() + static_cast<std::ptrdiff_t>(best));
        return result;
    }
    int Count() const { return static_cast<int>(list.size()); }
    void Clear() { list.clear(); }
};
