#pragma once
// The record every workshop is played from, and the registry of record types: for each,
// its descriptor, a factory for fresh records, the manager component that plays it and its
// field list, all read from the record's one field declaration (visit).
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/gameobject.h"
#include "engine/math.h"
#include "engine/object.h"
#include "engine/reflect.h"
#include "persistence/guid.h"

namespace Moonfern::Wispwood::Workshop {

class Workshop_Data;
class Workshop_GameManager;

// Shown to content authors; the menu lists only playable types.
struct Workshop_Data_Attribute {
    std::string displayType;
    bool playable = false;
};

struct WorkshopRecordType {
    std::string name;  // the class name, as content names it
    const WorkshopRecordType* base = nullptr;
    std::optional<Workshop_Data_Attribute> attribute;  // none for bases only
    std::function<std::shared_ptr<Workshop_Data>()> create;
    const engine::TypeInfo* gameManager = nullptr;     // a component type; none for the base record
    bool derivesFrom(const WorkshopRecordType& other) const;
    // The record type in the engine's type list (full name "Moonfern.Wispwood.Workshop." and
    // the class name, no factory there), so type references in content can name it.
    const engine::TypeInfo& Type() const;
    // Top-level field names, in declaration order, inherited ones first.
    std::vector<std::string> Fields() const;
};

namespace WorkshopRecords {
void Add(const WorkshopRecordType* type);
const WorkshopRecordType* Find(const std::string& name);
// The record type an engine type stands for, or null.
const WorkshopRecordType* FromType(const engine::TypeInfo* type);
std::vector<const WorkshopRecordType*> All();
}  // namespace WorkshopRecords

class Workshop_Data {
public:
    Workshop_Data() = default;
    Workshop_Data(const Workshop_Data&) = default;
    Workshop_Data& operator=(const Workshop_Data&) = default;
    virtual ~Workshop_Data() = default;

    static const WorkshopRecordType& staticRecordType();
    virtual const WorkshopRecordType& RecordType() const { return staticRecordType(); }
    // The manager component kind that plays this record; none for the base record.
    const engine::TypeInfo* GameManager() const { return RecordType().gameManager; }
    // Derived records call this first, then name their own fields.
    virtual void visit(engine::Visitor& v);

    engine::Ref<engine::GameObject> gameManagerObject;
    Moonfern::Tools::GUIDSelect interactionTypeOnIntroWorkshop;
    Moonfern::Tools::GUIDSelect interactionTypeOnIntroWorkshopEnd;
    Moonfern::Tools::GUIDSelect interactionTypeOnGameStart;
    Moonfern::Tools::GUIDSelect interactionTypeOnWin;
    Moonfern::Tools::GUIDSelect interractionWinPlaylist;
    engine::Color cameraBackgroundColor{0, 0, 1, 1};
    float moveOutSpeed = 0.5f;
    float moveInSpeed = 0.2f;
    float transition_logo_intro = 0.5f;
    float transition_logo_idle = 1;
    float transition_logo_outro = 0.5f;
    float transition_workshop_intro = 1;
    float transition_workshop_win = 1.75f;
    float transition_workshop_win_playlist = 3;
    float transition_workshop_outro = 1;
};

// Copies one top-level field (by name) from `source` into `target`, through their field
// declarations. False, with `target` possibly half-written, when `source` has no such field
// or its value does not fit.
bool CopyRecordField(Workshop_Data& target, Workshop_Data& source, const std::string& field);

namespace detail {
template <class M>
const engine::TypeInfo* managerTypeOf() {
    if constexpr (std::is_void_v<M>) {
        return nullptr;
    } else {
        static_assert(std::is_base_of_v<Workshop_GameManager, M>, "a record's manager must derive from Workshop_GameManager");
        return &M::staticType();
    }
}
}  // namespace detail

}  // namespace Moonfern::Wispwood::Workshop

// Inside a record class derived from Workshop_Data.
#define WW_WORKSHOP_RECORD(Class)                                                              \
public:                                                                                        \
    static const ::Moonfern::Wispwood::Workshop::WorkshopRecordType& staticRecordType();       \
    const ::Moonfern::Wispwood::Workshop::WorkshopRecordType& RecordType() const override {    \
        return staticRecordType();                                                             \
    }

// In the record's source file. Manager is the component class that plays it, or void;
// pass the descriptor as `(Workshop_Data_Attribute{"Name", true})`, or std::nullopt.
#define WW_REGISTER_WORKSHOP_RECORD(Class, Base, Manager, Attribute)                             \
    const ::Moonfern::Wispwood::Workshop::WorkshopRecordType& Class::staticRecordType() {        \
        static const ::Moonfern::Wispwood::Workshop::WorkshopRecordType info{                    \
            #Class, &Base::staticRecordType(), std::optional<::Moonfern::Wispwood::Workshop::Workshop_Data_Attribute>(Attribute), \
            [] { return std::shared_ptr<::Moonfern::Wispwood::Workshop::Workshop_Data>(std::make_shared<Class>()); }, \
            ::Moonfern::Wispwood::Workshop::detail::managerTypeOf<Manager>()};                   \
        return info;                                                                             \
    }                                                                                            \
    static const bool WW_TYPE_CONCAT(ww_record_registered_, __LINE__) =                          \
        (::Moonfern::Wispwood::Workshop::WorkshopRecords::Add(&Class::staticRecordType()), true);
