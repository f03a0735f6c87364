#pragma once
// A type named in content by its text, resolved once to the engine's type; and the
// annotation that limits such a field to the types under a base, ordered and named by an
// optional sorting class.
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/object.h"
#include "engine/reflect.h"

namespace Moonfern::Tools {

class SerializableType {
public:
    SerializableType() = default;
    explicit SerializableType(std::string name) : typeValue(std::move(name)) {}
    explicit SerializableType(const engine::TypeInfo& type) : typeValue(type.fullName) {}

    // The named type (full name, or a short name that only one type has), found on first use
    // and kept while typeValue stays the same; none for an empty or unknown name.
    const engine::TypeInfo* Type() const;

    // Compares the resolved types; two names that resolve to nothing are equal only as text.
    bool operator==(const engine::TypeInfo* type) const { return Type() == type; }
    bool operator==(const engine::TypeInfo& type) const { return Type() == &type; }
    bool operator==(const SerializableType& other) const;
    // Compares the stored text exactly.
    bool operator==(const std::string& name) const { return typeValue == name; }
    bool operator==(const char* name) const { return typeValue == name; }

    const std::string& ToString() const { return typeValue; }

    // Content writes the field as the type's name.
    std::string& reflected() { return typeValue; }

    std::string typeValue;

private:
    mutable const engine::TypeInfo* _type = nullptr;
    mutable std::string _resolvedFrom;
    mutable bool _resolved = false;
};

// Orders the candidate types of a type field and names them for content authors.
class ITypeSorting {
public:
    virtual ~ITypeSorting() = default;
    // The kept types, in order.
    virtual std::vector<const engine::TypeInfo*> SortTypes(const std::vector<const engine::TypeInfo*>& types) = 0;
    // One display name per type.
    virtual std::vector<std::string> GetNames(const std::vector<const engine::TypeInfo*>& types) = 0;
};

namespace Attribute {

struct SerializableTypeAttribute {
    explicit SerializableTypeAttribute(const engine::TypeInfo* type_ = nullptr) : type(type_) {}
    // Keeps a sorting class only when it implements ITypeSorting.
    template <class Sorting>
    static SerializableTypeAttribute Sorted(const engine::TypeInfo* type_) {
        SerializableTypeAttribute a(type_);
        if constexpr (std::is_base_of_v<ITypeSorting, Sorting> && std::is_default_constructible_v<Sorting>)
            a.sortingClass = std::make_shared<Sorting>();
        return a;
    }

    // The choices: every registered type under `type` (itself included), in the sorting
    // class's order with its names, else by full name with the short names.
    std::vector<std::pair<const engine::TypeInfo*, std::string>> Candidates() const;

    const engine::TypeInfo* type = nullptr;
    std::shared_ptr<ITypeSorting> sortingClass;
};

}  // namespace Attribute

}  // namespace Moonfern::Tools
