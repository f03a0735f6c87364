#pragma once
// Stable identifiers picked by content from named tables: interactions of a controller,
// dialog-box data, game states. A table keeps id and name caches that it rebuilds whenever
// its length changes.
#include <string>
#include <vector>

#include "engine/object.h"
#include "engine/reflect.h"
#include "services/scriptable_override.h"

namespace Moonfern::Tools {

// One named identifier; a new one gets a fresh GUID.
struct GUID {
    std::string name;
    std::string id;

    GUID();
    GUID(std::string name_, std::string id_) : name(std::move(name_)), id(std::move(id_)) {}
    const std::string& ID() const { return id; }
    void visit(engine::Visitor& v);
};

class GUIDs {
public:
    std::vector<GUID> _data;
    std::string _defaultValue;
    // Parallel to _data; rebuilt lazily.
    std::vector<std::string> _names;
    std::vector<std::string> _ids;

    void visit(engine::Visitor& v);

    void Init();
    const std::vector<std::string>& GetIds();
    const std::vector<std::string>& GetNames();
    // "" when no entry has that id.
    std::string NameFromId(const std::string& id);
    // The entry whose id is _defaultValue, or null.
    const GUID* DefaultValue() const;

private:
    bool Stale() const { return _ids.size() != _data.size() || _names.size() != _data.size(); }
};

class GUIDData : public ScriptableOverride<GUIDData> {
    WW_TYPE(GUIDData)
public:
    GUIDs data;

    void visit(engine::Visitor& v) override;
    void Init() override { data.Init(); }
    const std::vector<std::string>& GetIds() { return data.GetIds(); }
    const std::vector<std::string>& GetNames() { return data.GetNames(); }
    std::string NameFromId(const std::string& id) { return data.NameFromId(id); }
};

// A chosen identifier; its table is `data`, or the family's default table when none is set.
class GUIDSelect {
public:
    engine::Ref<GUIDData> data;
    std::string value;

    GUIDSelect() = default;
    explicit GUIDSelect(std::string value_, GUIDData* data_ = nullptr) : data(data_), value(std::move(value_)) {}

    void visit(engine::Visitor& v);
    // The readable name of `value`, "" when the table does not know it (or there is none).
    std::string Name() const;
};

class GUIDSelectOverride : public GUIDSelect {
public:
    using GUIDSelect::GUIDSelect;
};

}  // namespace Moonfern::Tools
