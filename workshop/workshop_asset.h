#pragma once
// A data asset holding one workshop record, optionally taking its values from a template
// asset except for the fields it overrides.
#include <memory>
#include <string>
#include <vector>

#include "services/scriptable_override.h"
#include "workshop/workshop_data.h"

namespace Moonfern::Wispwood::Workshop {

// One entry of the override list: `name` is "data." followed by a field name.
struct SPropertyAttributes {
    std::string name;
    bool isOverride = false;
    void visit(engine::Visitor& v);
};

class Workshop_Asset : public Moonfern::Tools::ScriptableOverride<Workshop_Asset> {
    WW_TYPE(Workshop_Asset)
public:
    static constexpr const char* OVERRIDE_PREFIX = "data.";

    // Content gives the record's type in "dataType" ("Workshop_Data" when absent), then its
    // fields in "data".
    void visit(engine::Visitor& v) override;
    void Init() override {}

    // The record to play: `data` itself without a template; otherwise a fresh record of the
    // same type whose overridden fields come from `data` and the others from the template's
    // effective record. None (logged) when the asset has no record.
    std::shared_ptr<Workshop_Data> GetWorkshopData() const;
    // Every registered asset with isWorkshop set, in registry order; computed once.
    static std::vector<Workshop_Asset*> GetWorkshops();

    std::vector<SPropertyAttributes> overrides;
    std::shared_ptr<Workshop_Data> data;
    engine::Ref<Workshop_Asset> template_;  // "template" in content
    bool isWorkshop = false;
    static inline std::vector<engine::Ref<Workshop_Asset>> cachedPlayable;
    static inline bool cachedPlayableReady = false;

private:
    std::shared_ptr<Workshop_Data> Effective(std::vector<const Workshop_Asset*>& chain) const;
    bool Overrides(const std::string& field) const;
    std::string Label() const;
};

}  // namespace Moonfern::Wispwood::Workshop
