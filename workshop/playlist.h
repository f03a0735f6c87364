#pragma once
// The playlists the menu lists and the workshop player plays: entries with their categories,
// workshop entries that load their asset on first use and keep it until told to let go.
#include <string>

#include "engine/object.h"
#include "engine/reflect.h"
#include "toolkit/property/enum_flags.h"

namespace Moonfern::Wispwood::Workshop {

class Workshop_Asset;

struct PlaylistItem {
    virtual ~PlaylistItem() = default;
    virtual void visit(engine::Visitor& v);
    Moonfern::Tools::Property::EnumFlags tags;
};

struct WorkshopItem : PlaylistItem {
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

}  // namespace Moonfern::Wispwood::Workshop
