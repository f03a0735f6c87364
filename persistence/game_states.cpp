/*
 * Keeps one current state id and calls the registered components as it changes. Init makes a list
 * for each id of the database, Register puts a component on the lists of its states and at once
 * brings it in line with the current one, and ChangeState walks the old state's list, then the new
 * one's. The button components for deleting saves add their listener in awake and remove it in
 * onDestroy.
 */
#include "persistence/game_states.h"

#include <algorithm>

#include "engine/log.h"
#include "engine/prefs.h"
#include "engine/ui/selectable.h"
#include "persistence/save_scripts.h"

namespace Moonfern::Tools {

WW_REGISTER_ABSTRACT(IStateAble, "Moonfern.Tools.IStateAble", engine::Component)
WW_REGISTER(GameStatesDatabase, "Moonfern.Tools.GameStatesDatabase", ScriptableOverrideBase)
WW_REGISTER(DeleteSave, "Moonfern.Tools.DeleteSave", MonoSingletonBase)
WW_REGISTER(DeleteSaveCaller, "Moonfern.Tools.DeleteSaveCaller", engine::Component)
WW_REGISTER(DeleteSaveVisibility, "Moonfern.Tools.DeleteSaveVisibility", engine::Component)

void TypeStates::visit(engine::Visitor& v) {
    WW_FIELD(v, type);
    WW_FIELD(v, ids);
}

void GameStatesDatabase::visit(engine::Visitor& v) {
    ScriptableOverride<GameStatesDatabase>::visit(v);
    WW_FIELD(v, states);
    WW_FIELD(v, enumCorresp);
    WW_FIELD(v, typeData);
    WW_FIELD(v, defaultState);
}

int GameStatesDatabase::EnumCorresp(const std::string& id) const {
    auto it = std::find(enumCorresp.begin(), enumCorresp.end(), id);
    return it == enumCorresp.end() ? -1 : int(it - enumCorresp.begin());
}

const std::vector<std::string>* GameStatesDatabase::GetStatesOf(const engine::TypeInfo& type) const {
    for (const TypeStates& t : typeData)
        if (t.type == type.fullName) return &t.ids;
    return nullptr;
}

void GameStates::Init() {
    GameStatesDatabase* db = GameStatesDatabase::GetDefaultData();
    gameStateData = db;
    // Without a database the previous currentState and lists stay as they are.
    if (!db) return;
    currentState = db->defaultState;
    objects.clear();
    // Every known id gets an empty list here. Register skips ids that have none, and earlier
    // registrations were dropped by the clear.
    for (const std::string& id : db->GetIds()) objects[id];
}

template <class Fn>
void GameStates::ForEachLive(const std::string& state, Fn fn) {
    auto it = objects.find(state);
    if (it == objects.end()) return;
    // A copy: the calls switch components off and on, and their hooks may register or
    // unregister while the list is walked.
    std::vector<engine::Ref<IStateAble>> walk = it->second;
    for (auto& ref : walk) {
        // A component that an earlier call unregistered is still in the copy, and is called as
        // long as it lives.
        if (IStateAble* obj = ref.get()) {
            fn(obj);
            continue;
        }
        // Cleans the real list, not the copy: with [A, dead, B] the list becomes [A, B] and the
        // walk still reaches B.
        auto& list = objects[state];
        list.erase(std::remove_if(list.begin(), list.end(), [](const engine::Ref<IStateAble>& r) { return !r; }),
                   list.end());
    }
}

void GameStates::ChangeState(const std::string& newState) {
    if (newState == currentState) return;
    const std::string oldState = currentState;
    // Going from "a" to "b", a component listed under both gets OnStateDisable("b") and then
    // OnStateEnable("a"). A new id without a list is accepted too: the old components go off and
    // none come on.
    ForEachLive(oldState, [&](IStateAble* obj) { obj->OnStateDisable(newState); });
    // Set between the two walks, so a component registering from an OnStateEnable hook is
    // refreshed against the new state.
    currentState = newState;
    ForEachLive(newState, [&](IStateAble* obj) { obj->OnStateEnable(oldState); });
}

void GameStates::Register(IStateAble* obj, const std::vector<std::string>* states) {
    if (!obj || !states) return;
    for (const std::string& id : *states) {
        auto it = objects.find(id);
        if (it == objects.end()) continue;
        auto& list = it->second;
        if (std::find(list.begin(), list.end(), obj) == list.end()) list.emplace_back(obj);
    }
    // Runs even when obj was already listed or none of its ids is known, so registering again also
    // resynchronises it.
    RefreshState(obj);
}

void GameStates::Unregister(IStateAble* obj, const std::vector<std::string>* states) {
    if (!obj || !states) return;
    for (const std::string& id : *states) {
        auto it = objects.find(id);
        if (it == objects.end()) continue;
        auto& list = it->second;
        list.erase(std::remove(list.begin(), list.end(), obj), list.end());
    }
}

// Decides by obj's class through typeData, not by the lists in `objects`. With no entry for that
// exact class name, or none holding the current state, the component is disabled. Both hooks get
// the current state here, as there is no transition to report.
void GameStates::RefreshState(IStateAble* obj) {
    GameStatesDatabase* db = gameStateData.get();
    if (!db || !obj) return;
    for (const TypeStates& t : db->typeData) {
        if (t.type != obj->type().fullName) continue;
        if (std::find(t.ids.begin(), t.ids.end(), currentState) != t.ids.end()) {
            obj->OnStateEnable(currentState);
            return;
        }
    }
    obj->OnStateDisable(currentState);
}

namespace {
// Listens to the clicks of a UI button on the same object; 0 when there is none.
template <class C>
int listenToButton(C* self) {
    auto* button = self->template getComponent<engine::ui::Button>();
    if (!button) return 0;
    // A Ref instead of the raw pointer: a click that comes after the component is destroyed finds
    // null and does nothing.
    engine::Ref<C> ref(self);
    return button->onClick.addListener([ref] {
        if (C* c = ref.get()) c->OnClick();
    });
}
template <class C>
void stopListening(C* self, int& id) {
    if (!id) return;
    if (auto* button = self->template getComponent<engine::ui::Button>()) button->onClick.removeListener(id);
    id = 0;
}
}  // namespace

void DeleteSaveCaller::awake() { listener_ = listenToButton(this); }

void DeleteSaveCaller::onDestroy() { stopListening(this, listener_); }

void DeleteSaveCaller::OnClick() {
    if (DeleteSave* d = DeleteSave::Instance()) d->Delete();
}

void DeleteSaveVisibility::visit(engine::Visitor& v) { WW_FIELD(v, reverse); }

void DeleteSaveVisibility::onEnable() {
    DeleteSave* d = DeleteSave::Instance();
    // No DeleteSave counts as "cannot", so a reversed object then stays visible.
    const bool can = d && d->CanDeleteSave();
    gameObject()->setActive(can != reverse);
}

}  // namespace Moonfern::Tools

WW_REGISTER(DeleteLocalState, "DeleteLocalState", engine::Component)

void DeleteLocalState::awake() { listener_ = Moonfern::Tools::listenToButton(this); }

void DeleteLocalState::onDestroy() { Moonfern::Tools::stopListening(this, listener_); }

void DeleteLocalState::OnClick() {
    engine::log::info("Saves deleted");
    // SaveClear empties the main store and each loaded folder store and writes them itself; the
    // preferences are saved separately below.
    SaveScripts::SaveClear();
    engine::prefs::deleteAll();
    engine::prefs::save();
}
