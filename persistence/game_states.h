#pragma once
// The global game state: one current state id from a table of states, and the state-aware
// components switched on and off as it changes. Also the controls that delete saved progress.
#include <map>
#include <string>
#include <vector>

#include "engine/gameobject.h"
#include "persistence/guid.h"
#include "services/mono_singleton.h"
#include "services/scriptable_override.h"
#include "services/singleton.h"

namespace Moonfern::Tools {

// What the registry switches on and off as the state changes. The toolkit's StateAble
// components are these; the registry knows them only through it.
class IStateAble : public engine::Component {
    WW_TYPE(IStateAble)
public:
    // Leaving a state this component does not belong to.
    virtual void OnStateDisable(const std::string& newState) = 0;
    // Entering one of its states.
    virtual void OnStateEnable(const std::string& oldState) = 0;
};

// The states in which components of one class are enabled.
struct TypeStates {
    std::string type;  // full class name, e.g. "Moonfern.Tools.CameraManned"
    std::vector<std::string> ids;
    void visit(engine::Visitor& v);
};

class GameStatesDatabase : public ScriptableOverride<GameStatesDatabase> {
    WW_TYPE(GameStatesDatabase)
public:
    GUIDs states;
    std::vector<std::string> enumCorresp;
    std::vector<TypeStates> typeData;
    std::string defaultState;

    void visit(engine::Visitor& v) override;
    void Init() override { states.Init(); }

    // Position of `id` in enumCorresp, -1 when absent.
    int EnumCorresp(const std::string& id) const;
    // The states listed for `type`, or null when it has no entry.
    const std::vector<std::string>* GetStatesOf(const engine::TypeInfo& type) const;
    const std::vector<std::string>& GetIds() { return states.GetIds(); }
    const std::vector<std::string>& GetNames() { return states.GetNames(); }
};

class GameStates : public Singleton<GameStates> {
public:
    std::string currentState;
    std::map<std::string, std::vector<engine::Ref<IStateAble>>> objects;
    engine::Ref<GameStatesDatabase> gameStateData;

    // Takes the family's default database; without one there are no states.
    void Init() override;
    void ChangeState(const std::string& newState);
    void Register(IStateAble* obj, const std::vector<std::string>* states);
    void Unregister(IStateAble* obj, const std::vector<std::string>* states);
    void RefreshState(IStateAble* obj);

private:
    // Calls `fn` on the live objects listed under `state`, dropping destroyed ones.
    template <class Fn>
    void ForEachLive(const std::string& state, Fn fn);
};

// Whether saves can be deleted, and how. The base class cannot; a product that can
// derives from it.
class DeleteSave : public MonoSingleton<DeleteSave> {
    WW_TYPE(DeleteSave)
public:
    virtual bool CanDeleteSave() const { return false; }
    virtual void Delete() {}
    bool wantsUpdate() const override { return false; }
};

// Beside a UI button: a click asks DeleteSave to delete.
class DeleteSaveCaller : public engine::Component {
    WW_TYPE(DeleteSaveCaller)
public:
    bool wantsUpdate() const override { return false; }
    void awake() override;
    void onDestroy() override;
    void OnClick();

private:
    int listener_ = 0;
};

// Shows its object only where saves can be deleted (or, reversed, only where they cannot).
class DeleteSaveVisibility : public engine::Component {
    WW_TYPE(DeleteSaveVisibility)
public:
    bool reverse = false;
    void visit(engine::Visitor& v) override;
    bool wantsUpdate() const override { return false; }
    void onEnable() override;
};

}  // namespace Moonfern::Tools

// The story's delete button: empties the story save store and every preference. Content
// has no way to name a click handler, so it listens to a UI button on its own object.
class DeleteLocalState : public engine::Component {
    WW_TYPE(DeleteLocalState)
public:
    bool wantsUpdate() const override { return false; }
    void awake() override;
    void onDestroy() override;
    void OnClick();

private:
    int listener_ = 0;
};
