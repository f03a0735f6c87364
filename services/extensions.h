#pragma once
// Small helpers over lists, engine objects, object trees and text.
#include <concepts>
#include <cstddef>
#include <functional>
#include <iterator>
#include <ranges>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/gameobject.h"
#include "engine/object.h"
#include "services/random.h"

namespace Moonfern::Tools {

// Lists: anything with size() and operator[] (std::vector, std::array, std::deque).
struct Extensions_IList {
    template <class List>
    using Item = std::ranges::range_value_t<List>;

    // Forward Fisher-Yates: position i swaps with one drawn from [i, count - 1].
    template <class List>
    static void Shuffle(List& list, IRandomSource& rand) {
        const std::size_t n = std::size(list);
        for (std::size_t i = 0; i + 1 < n; ++i) Swap(list, i, rand.Range(i, n - 1));
    }
    template <class List>
    static void Shuffle(List& list) { Shuffle(list, Random::Shared()); }

    template <class List>
    static void Swap(List& list, std::size_t i, std::size_t j) {
        using std::swap;
        swap(list[i], list[j]);
    }

    // Throws std::out_of_range on an empty list.
    template <class List>
    static decltype(auto) GetRandom(List& list, IRandomSource& rand) {
        if (std::size(list) == 0) throw std::out_of_range("GetRandom on an empty list");
        return list[rand.Range(0, std::size(list) - 1)];
    }
    template <class List>
    static decltype(auto) GetRandom(List& list) { return GetRandom(list, Random::Shared()); }

    template <class List, class V>
    static bool Contains(const List& list, const V& value) { return FindIndex(list, value) >= 0; }

    // The first item matching, or null.
    template <class List, class Pred>
        requires std::predicate<Pred&, const Item<List>&>
    static auto* Find(List& list, Pred pred) {
        using P = decltype(&list[0]);
        for (std::size_t i = 0; i < std::size(list); ++i)
            if (pred(list[i])) return &list[i];
        return P(nullptr);
    }

    // Index of the first item equal to `value` (or matching `pred`), -1 when none.
    template <class List, class Pred>
        requires std::predicate<Pred&, const Item<List>&>
    static int FindIndex(const List& list, Pred pred) {
        for (std::size_t i = 0; i < std::size(list); ++i)
            if (pred(list[i])) return int(i);
        return -1;
    }
    template <class List, class V>
        requires(!std::predicate<V&, const Item<List>&>)
    static int FindIndex(const List& list, const V& value) {
        for (std::size_t i = 0; i < std::size(list); ++i)
            if (list[i] == value) return int(i);
        return -1;
    }

    template <class List, class Fn>
    static void ForEach(List& list, Fn fn) {
        for (std::size_t i = 0; i < std::size(list); ++i) fn(list[i]);
    }
};

struct Extensions_object {
    // A handle reads as none once its object is freed; a bare pointer only when it is null.
    template <class T>
    static bool IsNull(const engine::Ref<T>& ref) { return !ref; }
    static bool IsNull(const engine::Object* object) { return object == nullptr; }

    // Registered concrete types deriving from `base`, itself excluded.
    static std::vector<const engine::TypeInfo*> GetChildrenTypeOf(const engine::TypeInfo& base);
    template <class T>
    static std::vector<const engine::TypeInfo*> GetChildrenTypeOf() { return GetChildrenTypeOf(T::staticType()); }
};

// Object trees, walked from `from` down, parents before children, children in order.
struct Extensions_Transform {
    static void RecursiveAction(engine::GameObject* from, const std::function<void(engine::GameObject*)>& action);
    static void RecusiveAction(engine::GameObject* from, const std::function<void(engine::GameObject*)>& action) {
        RecursiveAction(from, action);
    }
    // Names from the root down to `object`, joined with "/".
    static std::string HierarchyPath(const engine::GameObject* object);
};

// The first T in the tree under `from` (itself included) for which `pred` holds, or null.
template <class T, class Pred>
T* GetComponentHierarchy(engine::GameObject* from, Pred pred) {
    if (!from) return nullptr;
    for (T* c : from->getComponents<T>())
        if (pred(c)) return c;
    for (std::size_t i = 0; i < from->childCount(); ++i)
        if (T* c = GetComponentHierarchy<T>(from->child(i), pred)) return c;
    return nullptr;
}

// Calls func(component, depth) for every T in the tree under `from`. The depth counts only
// the levels above that had a T: with A(T) > B > C(T), C is at depth 1, not 2.
template <class T, class Fn>
void GetComponentsHierarchy(engine::GameObject* from, Fn func, int depth = 0) {
    if (!from) return;
    std::vector<T*> here = from->getComponents<T>();
    for (T* c : here) func(c, depth);
    if (!here.empty()) ++depth;
    for (std::size_t i = 0; i < from->childCount(); ++i) GetComponentsHierarchy<T>(from->child(i), func, depth);
}

struct Extensions_String {
    // Drops ASCII whitespace (space, tab, new line, carriage return, vertical tab, form feed).
    static std::string RemoveWhitespace(std::string_view text);
};

}  // namespace Moonfern::Tools
