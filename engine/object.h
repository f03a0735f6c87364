#pragma once
// Base of every engine object (scene objects, components, assets), its run-time type
// description and weak handles that read as none once the object is gone.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

namespace engine {

class Object;
class Visitor;

// Run-time type: full name as text, a factory and the base type.
struct TypeInfo {
    std::string fullName;                       // e.g. "Moonfern.Tools.CoroutineHolder"
    std::string name;                           // last segment, e.g. "CoroutineHolder"
    const TypeInfo* base = nullptr;
    std::function<std::unique_ptr<Object>()> create;  // empty for abstract types
    bool isComponent = false;
    bool isAsset = false;
    bool derivesFrom(const TypeInfo& other) const;
};

namespace types {
void add(TypeInfo* info);
// By full name, or by short name when it is unique.
const TypeInfo* find(const std::string& name);
std::vector<const TypeInfo*> all();
}  // namespace types

// Shared by an object and its weak handles; cleared when the object is freed.
struct LifeToken {
    Object* object = nullptr;
};

namespace detail {
inline std::uint64_t objectsFreed = 0;
}  // namespace detail
// Objects freed so far: code holding many raw pointers with their tokens needs to look at
// the tokens only when this moved since it last did.
inline std::uint64_t objectsFreed() { return detail::objectsFreed; }

class Object {
public:
    Object();
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    virtual const TypeInfo& type() const = 0;
    // Editor-set fields; one declaration drives loading, copying and the dump.
    virtual void visit(Visitor&) {}

    const std::string& name() const { return name_; }
    void setName(std::string n) { name_ = std::move(n); }
    std::uint64_t instanceId() const { return id_; }
    const std::shared_ptr<LifeToken>& token() const { return token_; }
    std::string toString() const;

private:
    std::string name_;
    std::uint64_t id_;
    std::shared_ptr<LifeToken> token_;
};

// Weak handle: reads as null once the object has been freed, so nothing dangles.
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* p) : ptr_(p) {
        if (p) token_ = static_cast<const Object*>(p)->token();
    }
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(const Ref<U>& o) : Ref(o.get()) {}

    T* get() const { return token_ && token_->object ? ptr_ : nullptr; }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    bool operator==(const Ref& o) const { return get() == o.get(); }
    bool operator==(const T* p) const { return get() == p; }
    bool operator==(std::nullptr_t) const { return get() == nullptr; }
    void reset() { token_.reset(); ptr_ = nullptr; }

private:
    std::shared_ptr<LifeToken> token_;
    T* ptr_ = nullptr;
};

}  // namespace engine

// Declares a class's run-time type. Use inside the class body; pair with WW_REGISTER in
// its source file.
#define WW_TYPE(Class)                                        \
public:                                                       \
    static const ::engine::TypeInfo& staticType();            \
    const ::engine::TypeInfo& type() const override { return staticType(); }

#define WW_TYPE_CONCAT2(a, b) a##b
#define WW_TYPE_CONCAT(a, b) WW_TYPE_CONCAT2(a, b)

// The base named at registration becomes the type's base for content and `derivesFrom`:
// a wrong one would make lookups by base lie, so it must really be a base.
#define WW_CHECK_BASE(Macro, Class, Base)                                               \
    static_assert(std::is_same_v<Base, ::engine::detail::NoBase> || std::is_base_of_v<Base, Class>, \
                  #Macro ": " #Base " is not a base class of " #Class);

// Registers a concrete type: full name text and base class.
#define WW_REGISTER(Class, FullName, Base)                                              \
    WW_CHECK_BASE(WW_REGISTER, Class, Base)                                             \
    const ::engine::TypeInfo& Class::staticType() {                                     \
        static ::engine::TypeInfo info = ::engine::detail::makeType<Class, Base>(FullName, true); \
        return info;                                                                    \
    }                                                                                   \
    static const bool WW_TYPE_CONCAT(ww_registered_, __LINE__) =                        \
        (::engine::types::add(const_cast<::engine::TypeInfo*>(&Class::staticType())), true);

// Registers an abstract type (no factory).
#define WW_REGISTER_ABSTRACT(Class, FullName, Base)                                     \
    WW_CHECK_BASE(WW_REGISTER_ABSTRACT, Class, Base)                                    \
    const ::engine::TypeInfo& Class::staticType() {                                     \
        static ::engine::TypeInfo info = ::engine::detail::makeType<Class, Base>(FullName, false); \
        return info;                                                                    \
    }                                                                                   \
    static const bool WW_TYPE_CONCAT(ww_registered_, __LINE__) =                        \
        (::engine::types::add(const_cast<::engine::TypeInfo*>(&Class::staticType())), true);

namespace engine {
class Component;
class Asset;
namespace detail {
struct NoBase {
    static const TypeInfo* staticTypePtr() { return nullptr; }
};
template <class B>
const TypeInfo* baseTypeOf() {
    if constexpr (std::is_same_v<B, NoBase>) return nullptr;
    else return &B::staticType();
}
// The names and base of a type; the part of makeType that needs no template.
TypeInfo typeNamed(const char* fullName, const TypeInfo* base);
template <class T, class B>
TypeInfo makeType(const char* fullName, bool concrete) {
    TypeInfo t = typeNamed(fullName, baseTypeOf<B>());
    if constexpr (!std::is_abstract_v<T> && std::is_default_constructible_v<T>) {
        if (concrete) t.create = [] { return std::unique_ptr<Object>(new T()); };
    }
    t.isComponent = std::is_base_of_v<Component, T>;
    t.isAsset = std::is_base_of_v<Asset, T>;
    return t;
}
}  // namespace detail
}  // namespace engine
