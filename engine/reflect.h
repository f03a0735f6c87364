#pragma once
// Field reflection: a class names each editor-set field once in visit(), and every
// visitor (content loader, copier, state dump) walks the same declaration.
#include <cstdint>
#include <functional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/curve.h"
#include "engine/math.h"
#include "engine/object.h"

namespace engine {

class GameObject;

using EnumNames = std::vector<std::pair<std::string, int>>;

template <class E>
struct EnumTraits;  // specialise with WW_ENUM

// A reference field seen from a visitor: what it may point to, and how to read and write it.
struct RefSlot {
    const TypeInfo* required = nullptr;  // null: a scene object
    std::function<Object*()> get;
    std::function<bool(Object*)> set;    // false when the object is not of the required type
};

class Visitor {
public:
    virtual ~Visitor() = default;
    virtual void value(const char* name, bool& v) = 0;
    virtual void value(const char* name, int& v) = 0;
    virtual void value(const char* name, float& v) = 0;
    virtual void value(const char* name, double& v) = 0;
    virtual void value(const char* name, std::string& v) = 0;
    virtual void value(const char* name, Color& v) = 0;
    virtual void value(const char* name, Vec2& v) = 0;
    virtual void value(const char* name, Vec3& v) = 0;
    virtual void value(const char* name, Curve& v) = 0;
    virtual void enumValue(const char* name, int& v, const EnumNames& names) = 0;
    // A set of flags held as bits; `names` pairs each name with its bit number. Content
    // writes it as a list of names or as the number of its bits.
    virtual void flagsValue(const char* name, std::uint64_t& bits, const EnumNames& names) = 0;
    virtual void reference(const char* name, const RefSlot& slot) = 0;
    // A nested record; false skips its fields.
    virtual bool beginRecord(const char* name) = 0;
    virtual void endRecord() = 0;
    // A list; returns the size the list must have for the visit (a loader may change it).
    virtual std::size_t beginList(const char* name, std::size_t size) = 0;
    virtual void endList() = 0;
};

// The names of enumeration E with their positions (0, 1, 2, ... in declaration order),
// for flag sets whose bit n stands for the n-th member whatever its value.
template <class E>
const EnumNames& flagNames() {
    static const EnumNames n = [] {
        EnumNames r;
        int bit = 0;
        for (auto& e : EnumTraits<E>::names()) r.emplace_back(e.first, bit++);
        return r;
    }();
    return n;
}

namespace detail {
template <class T> struct IsVector : std::false_type {};
template <class T, class A> struct IsVector<std::vector<T, A>> : std::true_type {};
template <class T> struct IsRef : std::false_type {};
template <class T> struct IsRef<Ref<T>> : std::true_type { using type = T; };
template <class T, class = void> struct HasVisit : std::false_type {};
template <class T>
struct HasVisit<T, std::void_t<decltype(std::declval<T&>().visit(std::declval<Visitor&>()))>> : std::true_type {};
// A type that content sees as one of its members (an event as its list of calls).
template <class T, class = void> struct HasReflected : std::false_type {};
template <class T>
struct HasReflected<T, std::void_t<decltype(std::declval<T&>().reflected())>> : std::true_type {};
const TypeInfo& gameObjectType();
}  // namespace detail

template <class T>
void visitField(Visitor& v, const char* name, T& field) {
    if constexpr (std::is_same_v<T, bool> || std::is_same_v<T, int> || std::is_same_v<T, float> ||
                  std::is_same_v<T, double> || std::is_same_v<T, std::string> || std::is_same_v<T, Color> ||
                  std::is_same_v<T, Vec2> || std::is_same_v<T, Vec3> || std::is_same_v<T, Curve>) {
        v.value(name, field);
    } else if constexpr (std::is_enum_v<T>) {
        int i = static_cast<int>(field);
        v.enumValue(name, i, EnumTraits<T>::names());
        field = static_cast<T>(i);
    } else if constexpr (detail::IsRef<T>::value) {
        using U = typename detail::IsRef<T>::type;
        RefSlot slot;
        if constexpr (std::is_same_v<U, GameObject>) slot.required = nullptr;
        else slot.required = &U::staticType();
        slot.get = [&field]() -> Object* { return field.get(); };
        slot.set = [&field](Object* o) {
            if (!o) { field.reset(); return true; }
            U* u = dynamic_cast<U*>(o);
            if (!u) return false;
            field = Ref<U>(u);
            return true;
        };
        v.reference(name, slot);
    } else if constexpr (detail::IsVector<T>::value) {
        std::size_t n = v.beginList(name, field.size());
        if (n != field.size()) field.resize(n);
        for (auto& item : field) {
            if constexpr (std::is_same_v<typename T::value_type, bool>) {
                bool b = item;
                visitField(v, nullptr, b);
                item = b;
            } else {
                visitField(v, nullptr, item);
            }
        }
        v.endList();
    } else if constexpr (detail::HasReflected<T>::value) {
        visitField(v, name, field.reflected());
    } else if constexpr (detail::HasVisit<T>::value) {
        if (v.beginRecord(name)) {
            field.visit(v);
            v.endRecord();
        }
    } else {
        static_assert(sizeof(T) == 0, "field type cannot be reflected");
    }
}

}  // namespace engine

// Names a field once: WW_FIELD(v, firstSceneToLoad).
#define WW_FIELD(visitor, member) ::engine::visitField(visitor, #member, member)

// Enum names for reflection, in declaration order with their values.
#define WW_ENUM(E, ...)                                              \
    template <>                                                      \
    struct engine::EnumTraits<E> {                                   \
        static const ::engine::EnumNames& names() {                  \
            static const ::engine::EnumNames n{__VA_ARGS__};         \
            return n;                                                \
        }                                                            \
    };
