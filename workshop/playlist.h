#pragma once
// The playlists the menu lists and the workshop player plays: entries with their categories,
// workshop entries that load their asset on first use and keep it until told to let go.
#include <memory>
#include <string>
#include <vector>

#include "engine/gameobject.h"
#include "engine/object.h"
#include "engine/reflect.h"
#include "engine/render/sprite.h"
#include "services/scriptable_override.h"
#include "toolkit/property/enum_flags.h"

namespace Moonfern::Wispwood::Workshop {

class Workshop_Asset;

// How an entry's button starts out on the menu; a hidden one is not listed at all.
enum class EButtonState { Hidden = 0, Available = 1 };

// The save-store flag of a played entry: `name` and "_PLAYED", every space removed.
std::string PlayedEntry(const std::string& name);

struct PlaylistItem {
    virtual ~PlaylistItem() = default;
    // Content names each entry's class in "kind".
    virtual const char* Kind() const = 0;
    virtual void visit(engine::Visitor& v);
    Moonfern::Tools::Property::EnumFlags tags;
    EButtonState defaultState = EButtonState::Hidden;
};

struct StoryItem : PlaylistItem {
    StoryItem() { defaultState = EButtonState::Available; }
    const char* Kind() const override { return "StoryItem"; }
    void visit(engine::Visitor& v) override;
    engine::Ref<engine::GameObject> prefab;  // the story's icon
    std::string scene;
};

struct WorkshopItem : PlaylistItem {
    WorkshopItem() { defaultState = EButtonState::Available; }
    const char* Kind() const override { return "WorkshopItem"; }
    void visit(engine::Visitor& v) override;

    // The asset at assetPath, loaded on first use and kept; none when that path holds no
    // workshop asset.
    Workshop_Asset* GetAsset();
    // Unloads the kept asset and forgets it.
    void CleanCache();

    engine::Ref<Workshop_Asset> _cached;
    std::string workshopType;
    std::string name;
    std::string assetPath;
    engine::Ref<engine::Sprite> image;  // the button's icon
};

class Playlist : public Moonfern::Tools::ScriptableOverride<Playlist> {
    WW_TYPE(Playlist)
public:
    void visit(engine::Visitor& v) override;
    void Init() override {}

    // The workshop entries, in order: what the player plays.
    std::vector<WorkshopItem> Workshops() const;

    Moonfern::Tools::Property::EnumFlags globalTags;
    std::vector<std::shared_ptr<PlaylistItem>> items;
};

class PlaylistOrderer : public Moonfern::Tools::ScriptableOverride<PlaylistOrderer> {
    WW_TYPE(PlaylistOrderer)
public:
    void visit(engine::Visitor& v) override;
    void Init() override {}

    std::vector<engine::Ref<Playlist>> playlists;
};

}  // namespace Moonfern::Wispwood::Workshop

WW_ENUM(Moonfern::Wispwood::Workshop::EButtonState, {"Hidden", 0}, {"Available", 1})
