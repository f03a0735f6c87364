#pragma once
// A stack that can also find and remove items anywhere in it; iterates bottom to top.
#include <algorithm>
#include <cstddef>
#include <stdexcept>
#include <vector>

namespace Moonfern::Tools {

template <class T>
class StackList {
public:
    std::size_t Count() const { return items_.size(); }
    void Push(T item) { items_.push_back(std::move(item)); }
    // Throws std::out_of_range on an empty stack.
    T Pop() {
        if (items_.empty()) throw std::out_of_range("StackList::Pop on an empty stack");
        T top = std::move(items_.back());
        items_.pop_back();
        return top;
    }
    const T& Peek() const {
        if (items_.empty()) throw std::out_of_range("StackList::Peek on an empty stack");
        return items_.back();
    }
    bool Contains(const T& item) const { return std::find(items_.begin(), items_.end(), item) != items_.end(); }
    // Removes the lowest item equal to `item`; false when there is none.
    bool Remove(const T& item) {
        auto it = std::find(items_.begin(), items_.end(), item);
        if (it == items_.end()) return false;
        items_.erase(it);
        return true;
    }
    void Clear() { items_.clear(); }

    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }

private:
    std::vector<T> items_;  // back is the top
};

}  // namespace Moonfern::Tools
