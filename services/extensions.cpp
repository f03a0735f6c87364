/*
 * Walks object trees, filters the type registry, copies component fields and strips whitespace,
 * keeping no state between calls. Adding a component from a template attaches a new one of the
 * same registered type, then passes both to the field copy, which logs a type mismatch instead of
 * throwing.
 */
#include "services/extensions.h"

#include <typeinfo>

#include "engine/content.h"
#include "engine/log.h"

namespace Moonfern::Tools {

std::vector<const engine::TypeInfo*> Extensions_object::GetChildrenTypeOf(const engine::TypeInfo& base) {
    std::vector<const engine::TypeInfo*> out;
    // A type without a create function cannot be instantiated, so it is left out.
    for (const engine::TypeInfo* t : engine::types::all())
        if (t != &base && t->create && t->derivesFrom(base)) out.push_back(t);
    return out;
}

// The action runs before the child count is read, so children it adds to the object are visited
// too.
void Extensions_Transform::RecursiveAction(engine::GameObject* from, const std::function<void(engine::GameObject*)>& action) {
    if (!from) return;
    action(from);
    for (std::size_t i = 0; i < from->childCount(); ++i) RecursiveAction(from->child(i), action);
}

std::string Extensions_Transform::HierarchyPath(const engine::GameObject* object) {
    return object ? object->path() : std::string();
}

engine::Component* Extensions_Component::GetCopyOf(engine::Component* obj, engine::Component* other) {
    // Must precede the typeid test, which throws std::bad_typeid on a dereferenced null. A null
    // source leaves obj uncopied but still returned.
    if (!obj || !other) return obj;
    // Logged and refused rather than thrown: an exception here would end the program.
    if (typeid(*obj) != typeid(*other)) {
        engine::log::error("Type not compatible Exception: " + std::string(obj->type().name) + " and " +
                           std::string(other->type().name));
        return nullptr;
    }
    const std::string typeName = obj->type().name;
    engine::copyFields(*obj, *other, [&typeName](const char* field) {
        engine::log::error("Can't resolve property : " + std::string(field) + " of " + typeName);
    });
    return obj;
}

engine::Component* Extensions_GameObject::AddComponent(engine::GameObject* obj, engine::Component* component) {
    if (!obj || !component) return nullptr;
    engine::Component* added = obj->addComponent(component->type());
    return added ? Extensions_Component::GetCopyOf(added, component) : nullptr;
}

std::string Extensions_String::RemoveWhitespace(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    // Compares single bytes, so multi-byte UTF-8 characters pass through whole.
    for (char c : text)
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r' && c != '\v' && c != '\f') out += c;
    return out;
}

}  // namespace Moonfern::Tools
