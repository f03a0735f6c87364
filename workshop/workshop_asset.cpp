/*
 * Loads a workshop record whose type is chosen by content, and works out the values it is played
 * with. GetWorkshopData climbs the template chain recursively, then merges field by field on the
 * way back, so each asset sees its template's already merged record. The list of playable assets
 * is kept in static storage shared by all assets.
 */
#include "workshop/workshop_asset.h"

#include <algorithm>

#include "engine/log.h"

namespace Moonfern::Wispwood::Workshop {

WW_REGISTER(Workshop_Asset, "Moonfern.Wispwood.Workshop.Workshop_Asset", Moonfern::Tools::ScriptableOverrideBase)

void SPropertyAttributes::visit(engine::Visitor& v) {
    WW_FIELD(v, name);
    WW_FIELD(v, isOverride);
}

void Workshop_Asset::visit(engine::Visitor& v) {
    ScriptableOverride<Workshop_Asset>::visit(v);
    WW_FIELD(v, overrides);
    // The visitor is shown the current type name and may replace it. This has to come before
    // "data", because a changed type needs a new record for those fields to go into.
    std::string dataType = data ? data->RecordType().name : Workshop_Data::staticRecordType().name;
    const std::string before = dataType;
    v.value("dataType", dataType);
    if (!data || dataType != before) {
        const WorkshopRecordType* type = WorkshopRecords::Find(dataType);
        if (!type || !type->create) {
            engine::log::error(Label() + ": unknown record type '" + dataType + "'");
            // Falls back to the base record so that data is not null when it is visited below.
            type = &Workshop_Data::staticRecordType();
        }
        data = type->create();
    }
    if (v.beginRecord("data")) {
        data->visit(v);
        v.endRecord();
    }
    engine::visitField(v, "template", template_);
    WW_FIELD(v, isWorkshop);
}

std::string Workshop_Asset::Label() const {
    return "Workshop_Asset " + (resourcePath.empty() ? name() : resourcePath);
}

bool Workshop_Asset::Overrides(const std::string& field) const {
    const std::string key = OVERRIDE_PREFIX + field;
    for (const SPropertyAttributes& o : overrides)
        if (o.name == key) return o.isOverride;
    return false;
}

std::shared_ptr<Workshop_Data> Workshop_Asset::GetWorkshopData() const {
    std::vector<const Workshop_Asset*> chain;
    return Effective(chain);
}

std::shared_ptr<Workshop_Data> Workshop_Asset::Effective(std::vector<const Workshop_Asset*>& chain) const {
    // The chain holds the assets on the current path. If A and B are each other's template, asking
    // A reaches A again through B; that inner call gives null, so B returns its own record and A
    // merges over it.
    if (std::find(chain.begin(), chain.end(), this) != chain.end()) {
        engine::log::error(Label() + ": its template chain loops back to it; the loop is cut here");
        return nullptr;
    }
    if (!data) {
        engine::log::error(Label() + ": no record");
        return nullptr;
    }
    chain.push_back(this);
    std::shared_ptr<Workshop_Data> fromTemplate;
    if (Workshop_Asset* t = template_.get()) fromTemplate = t->Effective(chain);
    chain.pop_back();
    // This is the asset's own record, not a copy, so changes made through it reach the asset.
    if (!fromTemplate) return data;

    std::shared_ptr<Workshop_Data> fresh = data->RecordType().create();
    // The asset's own value is used for an overridden field and also when the template copy fails,
    // which overwrites whatever that copy left half-written.
    for (const std::string& field : data->RecordType().Fields()) {
        // A template record of another type may lack the field or hold it differently.
        if (Overrides(field) || !CopyRecordField(*fresh, *fromTemplate, field)) CopyRecordField(*fresh, *data, field);
    }
    return fresh;
}

std::vector<Workshop_Asset*> Workshop_Asset::GetWorkshops() {
    bool stale = !cachedPlayableReady;
    // A listed asset that has gone leaves a null Ref, which forces a rebuild.
    for (auto& r : cachedPlayable) stale |= !r;
    if (stale) {
        cachedPlayable.clear();
        for (Workshop_Asset* a : GetDatas())
            if (a->isWorkshop) cachedPlayable.emplace_back(a);
        cachedPlayableReady = true;
    }
    std::vector<Workshop_Asset*> out;
    for (auto& r : cachedPlayable) out.push_back(r.get());
    return out;
}

}  // namespace Moonfern::Wispwood::Workshop
