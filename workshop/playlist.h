#pragma once
// The playlists the menu lists and the workshop player plays: entries with their categories,
// workshop entries that load their asset on first use and keep it until told to let go.
#include <memory>
#include <string>
#include <vector>

#include "engine/gameobject.h"
#include "engine/object.h"
#include "engine/reflect.h"
#include "services/scriptable_override.h"
#include "toolkit/property/enum_flags.h"

namespace Moonfern::Wispwood::Workshop {

class Workshop_Asset;

struct PlaylistItem {
    virtual ~PlaylistItem() = default;
    // Content names each entry's class in "kind".
    virtual const char* Kind() const = 0;
    virtual void visit(engine::Visitor& v);
    Moonfern::Tools::Property::EnumFlags tags;
};

struct StoryItem : PlaylistItem {
    const char* Kind() const override { return "StoryItem"; }
    void visit(engine::Visitor& v) override;
    engine::Ref<engine::GameObject> prefab;  // the story's icon
    std::string scene;
};

struct WorkshopItem : PlaylistItem {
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
