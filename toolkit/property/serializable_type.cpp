/*
 * Resolves a type name from content to the engine's type on demand, and builds the list of types a
 * field may choose from. Comparisons between types go through the cached lookup, so they follow a
 * change of typeValue. Candidates filters the registered types by base, then lets an optional
 * sorting class order and name them.
 */
#include "toolkit/property/serializable_type.h"

#include <algorithm>

#include "engine/log.h"

namespace Moonfern::Tools {

const engine::TypeInfo* SerializableType::Type() const {
    // A failed lookup is kept too: _type is null both before a lookup and after a failed one, and
    // _resolved tells them apart.
    if (!_resolved || _resolvedFrom != typeValue) {
        _resolvedFrom = typeValue;
        _resolved = true;
        _type = typeValue.empty() ? nullptr : engine::types::find(typeValue);
    }
    return _type;
}

bool SerializableType::operator==(const SerializableType& other) const {
    const engine::TypeInfo* a = Type();
    if (a != other.Type()) return false;
    // If both are null, neither name resolved, so the text decides.
    return a || typeValue == other.typeValue;
}

namespace Attribute {

std::vector<std::pair<const engine::TypeInfo*, std::string>> SerializableTypeAttribute::Candidates() const {
    std::vector<const engine::TypeInfo*> types;
    for (const engine::TypeInfo* t : engine::types::all())
        if (!type || t->derivesFrom(*type)) types.push_back(t);  // all() is ordered by full name
    std::vector<std::pair<const engine::TypeInfo*, std::string>> out;
    if (sortingClass) {
        types = sortingClass->SortTypes(types);
        // Names are asked for the sorted list, not the original one, because they are paired with
        // the types by index.
        std::vector<std::string> names = sortingClass->GetNames(types);
        if (names.size() != types.size())
            engine::log::error("SerializableTypeAttribute: the sorting class gave " + std::to_string(names.size()) +
                               " names for " + std::to_string(types.size()) + " types; short names are used");
        for (std::size_t i = 0; i < types.size(); ++i)
            out.emplace_back(types[i], names.size() == types.size() ? names[i] : types[i]->name);
        return out;
    }
    for (const engine::TypeInfo* t : types) out.emplace_back(t, t->name);
    return out;
}

}  // namespace Attribute

}  // namespace Moonfern::Tools
