#include "workshop/playlist.h"

#include "engine/asset.h"
#include "engine/log.h"
#include "workshop/playlist_tags.h"
#include "workshop/workshop_asset.h"

namespace Moonfern::Wispwood::Workshop {

void PlaylistItem::visit(engine::Visitor& v) { WW_ENUM_FLAGS(v, tags, PlaylistTags); }

void WorkshopItem::visit(engine::Visitor& v) {
    PlaylistItem::visit(v);
    WW_FIELD(v, workshopType);
    WW_FIELD(v, name);
    WW_FIELD(v, assetPath);
}

Workshop_Asset* WorkshopItem::GetAsset() {
    engine::log::info("Load " + name);
    if (_cached) return _cached.get();
    engine::Asset* loaded = engine::resources::load(assetPath, Workshop_Asset::staticType());
    _cached = dynamic_cast<Workshop_Asset*>(loaded);
    return _cached.get();
}

void WorkshopItem::CleanCache() {
    if (_cached) engine::resources::unload(_cached.get());
    _cached.reset();
}

}  // namespace Moonfern::Wispwood::Workshop
