#pragma once
// Containers and controllers. A container is an editor-set entry that starts one thing and
// is named by a GUIDSelect; a controller holds an array of them, picks which to play, and
// keeps the running players by container id to pause, resume, abort or measure them.
//
// Container<> and Controller<> are the common bases; Container<P> and Controller<C, P> are
// the generic ones each family (animations, sounds, effects, interactions) derives from.
#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/gameobject.h"
#include "engine/reflect.h"
#include "persistence/guid.h"
#include "services/random.h"
#include "toolkit/controllers/player.h"

namespace Moonfern::Tools {

template <class C = void, class P = void>
class Controller;

template <class P = void>
class Container;

template <>
class Container<void> {
public:
    GUIDSelect name;
    engine::Ref<Controller<>> reference;

    virtual ~Container() = default;
    virtual void visit(engine::Visitor& v);

    const std::string& Id() const { return name.value; }
    std::string Name() const { return name.Name(); }
};

template <class P>
class Container : public Container<void> {
public:
    // The new player, already held, or null when there is nothing to play. `obj` is the
    // controller's transform.
    virtual std::shared_ptr<P> Play(engine::Transform* obj) = 0;
};

template <>
class Controller<void, void> : public engine::Component {
    WW_TYPE(Controller)
public:
    enum class Mode { Random = 0, Loop = 1, All = 2, Position = 3 };

    Mode playMode = Mode::Random;

    void visit(engine::Visitor& v) override;
    bool wantsUpdate() const override { return false; }

    virtual void Play() = 0;
    virtual void Play(int index) = 0;
    virtual void Play(const std::string& id) = 0;
    virtual void Pause() = 0;
    virtual void Pause(const std::string& id) = 0;
    virtual void Resume() = 0;
    virtual void Resume(const std::string& id) = 0;
    virtual void Abort() = 0;
    virtual void Abort(const std::string& id) = 0;
    // 0 without players, -1 when one is endless, else the longest.
    virtual float GetLifetime(const std::string& id) = 0;
    virtual int NumResources() const = 0;
};

template <class C, class P>
class Controller : public Controller<void, void> {
public:
    using ContainerType = C;
    using PlayerType = P;
    using PlayerList = std::vector<std::shared_ptr<P>>;

    int positionPlay = 0;
    std::vector<C> resources;
    std::map<std::string, PlayerList> containers;

    void visit(engine::Visitor& v) override {
        Controller<>::visit(v);
        WW_FIELD(v, positionPlay);
        WW_FIELD(v, resources);
    }

    const std::vector<C>& Resources() const { return resources; }
    int NumResources() const override { return int(resources.size()); }

    void Play() override {
        const int count = int(resources.size());
        if (count == 0) return;
        switch (playMode) {
            case Mode::Random:
                PlayAt(int(Random::Shared().Range(0, std::size_t(count - 1))));
                break;
            case Mode::Loop:
                positionPlay = ((positionPlay + 1) % count + count) % count;
                PlayAt(positionPlay);
                break;
            case Mode::Position:
                PlayAt(std::clamp(positionPlay, 0, count - 1));
                break;
            case Mode::All:
                for (int i = 0; i < count && i < int(resources.size()); ++i) PlayAt(i);
                break;
        }
    }
    // An index outside the array plays nothing.
    void Play(int index) override {
        if (index < 0 || index >= int(resources.size())) return;
        PlayAt(index);
    }
    void Play(const std::string& id) override {
        for (std::size_t i = 0; i < resources.size(); ++i)
            if (resources[i].Id() == id) PlayAt(int(i));
    }

    void Pause(const std::string& id) override { ForPlayers(id, [](P& p) { p.Pause(); }); }
    void Resume(const std::string& id) override { ForPlayers(id, [](P& p) { p.Resume(); }); }
    void Abort(const std::string& id) override { ForPlayers(id, [](P& p) { p.Abort(); }); }
    void Pause() override { ForEachId([this](const std::string& id) { Pause(id); }); }
    void Resume() override { ForEachId([this](const std::string& id) { Resume(id); }); }
    void Abort() override { ForEachId([this](const std::string& id) { Abort(id); }); }

    float GetLifetime(const std::string& id) override {
        auto it = containers.find(id);
        if (it == containers.end()) return 0;
        float longest = 0;
        for (auto& p : it->second) {
            if (!p) continue;
            const float l = p->Lifetime();
            if (l == -1) return -1;
            longest = std::max(longest, l);
        }
        return longest;
    }

    // A copy of the players running under `id`; false for an id never registered.
    bool GetPlayers(const std::string& id, PlayerList& out) const {
        auto it = containers.find(id);
        if (it == containers.end()) return false;
        out = it->second;
        return true;
    }
    PlayerList GetPlayers(const std::string& id) const {
        PlayerList out;
        GetPlayers(id, out);
        return out;
    }

    void SetIndex(int newIndex) {
        positionPlay = resources.empty() ? 0 : std::clamp(newIndex, 0, int(resources.size()) - 1);
    }

protected:
    virtual void AddPlayer(const std::string& id, std::shared_ptr<P> p) {
        if (!p) return;
        p->controllerId = id;
        AddRelease(p);
        containers[id].push_back(std::move(p));
    }
    virtual void Released(Player<>* item) {
        if (!item) return;
        auto it = containers.find(item->controllerId);
        if (it == containers.end()) return;
        auto& list = it->second;
        list.erase(std::remove_if(list.begin(), list.end(), [item](const std::shared_ptr<P>& p) { return p.get() == item; }),
                   list.end());
    }
    virtual void AddRelease(const std::shared_ptr<P>& item) {
        // The player may outlive this controller: a weak handle, read at release time.
        engine::Ref<Controller<>> self(this);
        item->onRelease.Add([self](Player<>* released) {
            if (auto* c = static_cast<Controller*>(self.get())) c->Released(released);
        });
    }

    void PlayAt(int index) {
        C& container = resources[std::size_t(index)];
        const std::string id = container.Id();
        AddPlayer(id, container.Play(transform()));
    }

private:
    template <class Fn>
    void ForPlayers(const std::string& id, Fn fn) {
        auto it = containers.find(id);
        if (it == containers.end()) return;
        // A copy: a player's hooks may fire other selectors that change the lists.
        PlayerList copy = it->second;
        for (auto& p : copy)
            if (p) fn(*p);
    }
    template <class Fn>
    void ForEachId(Fn fn) {
        std::vector<std::string> ids;
        for (auto& c : resources) ids.push_back(c.Id());
        for (auto& id : ids) fn(id);
    }
};

}  // namespace Moonfern::Tools

WW_ENUM(Moonfern::Tools::Controller<>::Mode, {"Random", 0}, {"Loop", 1}, {"All", 2}, {"Position", 3})
