/*
 * Reads and writes playlists and their entries through visitors, and loads a workshop entry's
 * asset on demand. A playlist's list is polymorphic: each record's kind decides which entry class
 * is made before that entry visits its own fields. Workshops hands out copies of the workshop
 * entries, each with its own reference to a loaded asset.
 */
#include "workshop/playlist.h"

#include "engine/asset.h"
#include "engine/log.h"
#include "workshop/playlist_tags.h"
#include "workshop/workshop_asset.h"

namespace Moonfern::Wispwood::Workshop {

// "Moon 1" becomes "Moon1_PLAYED". Names that differ only in their spaces therefore share one
// flag.
std::string PlayedEntry(const std::string& name) {
    std::string entry = name + "_PLAYED";
    std::erase(entry, ' ');
    return entry;
}

void PlaylistItem::visit(engine::Visitor& v) {
    WW_ENUM_FLAGS(v, tags, PlaylistTags);
    WW_FIELD(v, defaultState);
}

void StoryItem::visit(engine::Visitor& v) {
    PlaylistItem::visit(v);
    WW_FIELD(v, prefab);
    WW_FIELD(v, scene);
}

void WorkshopItem::visit(engine::Visitor& v) {
    PlaylistItem::visit(v);
    WW_FIELD(v, workshopType);
    WW_FIELD(v, name);
    WW_FIELD(v, assetPath);
    WW_FIELD(v, image);
}

Workshop_Asset* WorkshopItem::GetAsset() {
    engine::log::info("Load " + name);
    if (_cached) return _cached.get();
    engine::Asset* loaded = engine::resources::load(assetPath, Workshop_Asset::staticType());
    // An asset of another type casts to null, so nothing is kept and the next call tries the load
    // again.
    _cached = dynamic_cast<Workshop_Asset*>(loaded);
    return _cached.get();
}

void WorkshopItem::CleanCache() {
    if (_cached) engine::resources::unload(_cached.get());
    // Forgetting the reference makes the next GetAsset load the asset afresh.
    _cached.reset();
}

WW_REGISTER(Playlist, "Moonfern.Wispwood.Workshop.Playlist", Moonfern::Tools::ScriptableOverrideBase)
WW_REGISTER(PlaylistOrderer, "Moonfern.Wispwood.Workshop.PlaylistOrderer", Moonfern::Tools::ScriptableOverrideBase)

namespace {

std::shared_ptr<PlaylistItem> MakeItem(const std::string& kind) {
    if (kind == "StoryItem") return std::make_shared<StoryItem>();
    if (kind == "WorkshopItem") return std::make_shared<WorkshopItem>();
    return nullptr;
}

}  // namespace

void Playlist::visit(engine::Visitor& v) {
    ScriptableOverride<Playlist>::visit(v);
    WW_ENUM_FLAGS(v, globalTags, PlaylistTags);
    const std::size_t n = v.beginList("items", items.size());
    // New slots hold null until their kind has been read below.
    if (n != items.size()) items.resize(n);
    bool dropped = false;
    for (std::size_t i = 0; i < items.size(); ++i) {
        std::shared_ptr<PlaylistItem>& item = items[i];
        if (!v.beginRecord(nullptr)) continue;
        std::string kind = item ? item->Kind() : "";
        const std::string before = kind;
        v.value("kind", kind);
        // An entry is rebuilt only when its kind differs from the one it has, so visiting an
        // unchanged list keeps the existing objects.
        if (!item || kind != before) item = MakeItem(kind);
        if (item) {
            item->visit(v);
        } else {
            engine::log::error("Playlist " + (resourcePath.empty() ? name() : resourcePath) + ": item " +
                               std::to_string(i) + " has unknown kind \"" + kind + "\"; left out");
            dropped = true;
        }
        v.endRecord();
    }
    v.endList();
    // Removed after the loop, so that the indices in the visit and in the error messages still
    // match the content.
    if (dropped) std::erase(items, nullptr);
}

// Since these are copies, an asset loaded through one is not remembered by the playlist's own
// entry, and CleanCache on a copy clears that copy's reference alone.
std::vector<WorkshopItem> Playlist::Workshops() const {
    std::vector<WorkshopItem> out;
    for (const auto& item : items)
        if (auto* w = dynamic_cast<const WorkshopItem*>(item.get())) out.push_back(*w);
    return out;
}

void PlaylistOrderer::visit(engine::Visitor& v) {
    ScriptableOverride<PlaylistOrderer>::visit(v);
    WW_FIELD(v, playlists);
}

}  // namespace Moonfern::Wispwood::Workshop
