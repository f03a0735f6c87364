/*
 * Keeps the registry of run-time types and tracks the life of engine objects. Types are stored by
 * pointer under their full name; objects get rising ids and a shared token that is cleared on
 * destruction, which weak handles check.
 */
#include "engine/object.h"

#include <map>

namespace engine {

bool TypeInfo::derivesFrom(const TypeInfo& other) const {
    for (const TypeInfo* t = this; t; t = t->base)
        if (t == &other) return true;
    return false;
}

namespace detail {
TypeInfo typeNamed(const char* fullName, const TypeInfo* base) {
    TypeInfo t;
    t.fullName = fullName;
    auto dot = t.fullName.find_last_of('.');
    // "Game.Tools.Lamp" gives "Lamp"; a name without a dot is used whole.
    t.name = dot == std::string::npos ? t.fullName : t.fullName.substr(dot + 1);
    t.base = base;
    return t;
}
}  // namespace detail

namespace types {
namespace {
std::map<std::string, TypeInfo*>& byFull() {
    // Created on first use, because types register during static initialisation, whose order
    // across source files is not fixed.
    static std::map<std::string, TypeInfo*> m;
    return m;
}
}  // namespace
void add(TypeInfo* info) { byFull()[info->fullName] = info; }
const TypeInfo* find(const std::string& name) {
    auto& m = byFull();
    // A full name wins over any short name.
    if (auto it = m.find(name); it != m.end()) return it->second;
    const TypeInfo* found = nullptr;
    for (auto& [full, info] : m)
        if (info->name == name) {
            if (found) return nullptr;  // ambiguous short name
            found = info;
        }
    return found;
}
std::vector<const TypeInfo*> all() {
    std::vector<const TypeInfo*> v;
    for (auto& [k, t] : byFull()) v.push_back(t);
    return v;
}
}  // namespace types

namespace {
std::uint64_t g_nextId = 1;
}

Object::Object() : id_(g_nextId++), token_(std::make_shared<LifeToken>()) { token_->object = this; }
Object::~Object() {
    token_->object = nullptr;
    ++detail::objectsFreed;
}

std::string Object::toString() const { return name_ + " (" + type().fullName + ")"; }

}  // namespace engine
