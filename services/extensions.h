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

// Depth first from `from` (itself included): on each object only its first T is tested; the
// first one that `pred` accepts (any, without a predicate) is returned, or null.
template <class T, class Pred>
T* GetComponentHierarchy(engine::GameObject* from, Pred pred) {
    if (!from) return nullptr;
    if (T* c = from->getComponent<T>(); c && pred(c)) return c;
    for (std::size_t i = 0; i < from->childCount(); ++i)
        if (T* c = GetComponentHierarchy<T>(from->child(i), pred)) return c;
    return nullptr;
}
template <class T>
T* GetComponentHierarchy(engine::GameObject* from) {
    return GetComponentHierarchy<T>(from, [](T*) { return true; });
}

// Every T in the tree under `from` that func(component, depth) accepts (all, without a
// function), parents before children. The depth counts only the levels above that gave an
// accepted T: with A(T) > B > C(T), C is at depth 1, not 2.
template <class T, class Fn>
std::vector<T*> GetComponentsHierarchy(engine::GameObject* from, Fn func) {
    std::vector<T*> out;
    auto walk = [&](auto& self, engine::GameObject* at, int depth) -> void {
        if (!at) return;
        bool added = false;
        for (T* c : at->getComponents<T>())
            if (func(c, depth)) {
                out.push_back(c);
                added = true;
            }
        for (std::size_t i = 0; i < at->childCount(); ++i) self(self, at->child(i), added ? depth + 1 : depth);
    };
    walk(walk, from, 0);
    return out;
}
template <class T>
std::vector<T*> GetComponentsHierarchy(engine::GameObject* from) {
    return GetComponentsHierarchy<T>(from, [](T*, int) { return true; });
}

// Field copies between two components of one type: every declared field of `other` into `obj`.
struct Extensions_Component {
    // Logs "Type not compatible Exception" and returns null when the run-time types differ;
    // a field that cannot be copied logs "Can't resolve property : " and goes on.
    static engine::Component* GetCopyOf(engine::Component* obj, engine::Component* other);
    template <class T>
    static T* GetCopyOf(T* obj, T* other) {
        return static_cast<T*>(GetCopyOf(static_cast<engine::Component*>(obj), static_cast<engine::Component*>(other)));
    }
};

struct Extensions_GameObject {
    // A new component of `component`'s type on `obj`, with `component`'s fields; null for a
    // missing object or component.
    static engine::Component* AddComponent(engine::GameObject* obj, engine::Component* component);
    template <class T>
    static T* AddComponent(engine::GameObject* obj, T* component) {
        return static_cast<T*>(AddComponent(obj, static_cast<engine::Component*>(component)));
    }
};

struct Extensions_String {
    // Drops ASCII whitespace (space, tab, new line, carriage return, vertical tab, form feed).
    static std::string RemoveWhitespace(std::string_view text);
};

}  // namespace Moonfern::Tools
