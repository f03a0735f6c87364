/*
 * Tables of named identifiers whose id and name caches are copied out of _data. The getters and
 * NameFromId rebuild them when the lengths differ; an entry edited in place keeps the length, so
 * the caches follow only after a call to Init().
 */
#include "persistence/guid.h"

#include "services/random.h"

namespace Moonfern::Tools {

WW_REGISTER(GUIDData, "Moonfern.Tools.GUIDData", ScriptableOverrideBase)

GUID::GUID() : id(NewGuid()) {}

void GUID::visit(engine::Visitor& v) {
    WW_FIELD(v, name);
    WW_FIELD(v, id);
}

void GUIDs::visit(engine::Visitor& v) {
    WW_FIELD(v, _data);
    WW_FIELD(v, _defaultValue);
}

void GUIDs::Init() {
    if (Stale()) {
        _ids.clear();
        _names.clear();
    }
    _ids.resize(_data.size());
    _names.resize(_data.size());
    for (std::size_t i = 0; i < _data.size(); ++i) {
        _ids[i] = _data[i].id;
        _names[i] = _data[i].name;
    }
}

const std::vector<std::string>& GUIDs::GetIds() {
    if (Stale()) Init();
    return _ids;
}

const std::vector<std::string>& GUIDs::GetNames() {
    if (Stale()) Init();
    return _names;
}

std::string GUIDs::NameFromId(const std::string& id) {
    if (Stale()) Init();
    // With duplicate ids the first entry's name wins.
    for (std::size_t i = 0; i < _ids.size(); ++i)
        if (_ids[i] == id) return _names[i];
    return "";
}

// Reads _data and not the caches, so it needs no rebuild and can be const.
const GUID* GUIDs::DefaultValue() const {
    for (const GUID& g : _data)
        if (g.id == _defaultValue) return &g;
    return nullptr;
}

void GUIDData::visit(engine::Visitor& v) {
    ScriptableOverride<GUIDData>::visit(v);
    WW_FIELD(v, data);
}

void GUIDSelect::visit(engine::Visitor& v) {
    WW_FIELD(v, data);
    WW_FIELD(v, value);
}

std::string GUIDSelect::Name() const {
    // The default table steps in only when none is set, not when the set one lacks the id.
    GUIDData* table = data ? data.get() : GUIDData::GetDefaultData();
    return table ? table->NameFromId(value) : std::string();
}

}  // namespace Moonfern::Tools
