/*
 * Describes record types at run time and keeps the registry through which content finds them by
 * name. Each type adds its descriptor during static set-up, which also creates a matching engine
 * type. Field lists and single-field copies both run a record's visit, so that one declaration
 * decides what is loaded, listed and copied.
 */
#include "workshop/workshop_data.h"

#include <algorithm>
#include <map>

#include "engine/content.h"

namespace Moonfern::Wispwood::Workshop {

const WorkshopRecordType& Workshop_Data::staticRecordType() {
    // Built on first call, so a derived record can take this address as its base whichever source
    // file is set up first.
    static const WorkshopRecordType info{"Workshop_Data", nullptr, Workshop_Data_Attribute{"Data", false},
                                         [] { return std::make_shared<Workshop_Data>(); }, nullptr};
    return info;
}
static const bool ww_record_registered_base = (WorkshopRecords::Add(&Workshop_Data::staticRecordType()), true);

// A field not named here is missing from Fields too, so a template cannot pass it on.
void Workshop_Data::visit(engine::Visitor& v) {
    WW_FIELD(v, gameManagerObject);
    WW_FIELD(v, interactionTypeOnIntroWorkshop);
    WW_FIELD(v, interactionTypeOnIntroWorkshopEnd);
    WW_FIELD(v, interactionTypeOnGameStart);
    WW_FIELD(v, interactionTypeOnWin);
    WW_FIELD(v, interractionWinPlaylist);
    WW_FIELD(v, cameraBackgroundColor);
    WW_FIELD(v, moveOutSpeed);
    WW_FIELD(v, moveInSpeed);
    WW_FIELD(v, transition_logo_intro);
    WW_FIELD(v, transition_logo_idle);
    WW_FIELD(v, transition_logo_outro);
    WW_FIELD(v, transition_workshop_intro);
    WW_FIELD(v, transition_workshop_win);
    WW_FIELD(v, transition_workshop_win_playlist);
    WW_FIELD(v, transition_workshop_outro);
}

// ---------------------------------------------------------------- registry

namespace {
// Held inside a function so that it exists by the first Add, even when that runs during another
// file's static set-up.
std::vector<const WorkshopRecordType*>& registry() {
    static std::vector<const WorkshopRecordType*> r;
    return r;
}
// Engine types of the record types, made on first ask: a base may register after the types
// derived from it, static set-up order across files being unknown.
std::map<const WorkshopRecordType*, std::unique_ptr<engine::TypeInfo>>& engineTypes() {
    static std::map<const WorkshopRecordType*, std::unique_ptr<engine::TypeInfo>> m;
    return m;
}
}  // namespace

const engine::TypeInfo& WorkshopRecordType::Type() const {
    auto& m = engineTypes();
    if (auto it = m.find(this); it != m.end()) return *it->second;
    // Asking the base first creates and registers its engine type before this one, all the way up
    // the chain.
    const engine::TypeInfo* baseType = base ? &base->Type() : nullptr;
    auto info = std::make_unique<engine::TypeInfo>(
        engine::detail::typeNamed(("Moonfern.Wispwood.Workshop." + name).c_str(), baseType));
    engine::TypeInfo* raw = info.get();
    // The map owns the type for the rest of the run; the raw pointer stays valid because the
    // TypeInfo is on the heap and does not move when the map grows.
    m.emplace(this, std::move(info));
    engine::types::add(raw);
    return *raw;
}

// Starts at the type itself, so a type counts as deriving from itself.
bool WorkshopRecordType::derivesFrom(const WorkshopRecordType& other) const {
    for (const WorkshopRecordType* t = this; t; t = t->base)
        if (t == &other) return true;
    return false;
}

std::vector<std::string> WorkshopRecordType::Fields() const {
    // Names are read from a throwaway record; a type with no factory has none to offer.
    if (!create) return {};
    std::shared_ptr<Workshop_Data> fresh = create();
    return engine::fieldNames([&](engine::Visitor& v) { fresh->visit(v); });
}

namespace WorkshopRecords {
void Add(const WorkshopRecordType* type) {
    auto& r = registry();
    // Duplicates are judged by address, not by name; of two types with the same name, Find returns
    // the one added first.
    if (std::find(r.begin(), r.end(), type) == r.end()) r.push_back(type);
    // Called for its side effect: it puts the type in the engine's list now, not at the first
    // lookup.
    type->Type();
}
const WorkshopRecordType* Find(const std::string& name) {
    for (const WorkshopRecordType* t : registry())
        if (t->name == name) return t;
    return nullptr;
}
std::vector<const WorkshopRecordType*> All() { return registry(); }
const WorkshopRecordType* FromType(const engine::TypeInfo* type) {
    if (!type) return nullptr;
    for (const WorkshopRecordType* t : registry())
        if (&t->Type() == type) return t;
    return nullptr;
}
}  // namespace WorkshopRecords

bool CopyRecordField(Workshop_Data& target, Workshop_Data& source, const std::string& field) {
    // The first visit supplies the value and the second receives it. Both records are taken as
    // non-const because visit is not const, even for the source.
    return engine::copyField([&](engine::Visitor& v) { source.visit(v); }, [&](engine::Visitor& v) { target.visit(v); },
                             field);
}

}  // namespace Moonfern::Wispwood::Workshop
