#pragma once
// Menu-wide settings: the screen transition that opens a story, and per workshop type the
// button colour and the transition that opens it.
#include <map>
#include <string>
#include <vector>

#include "services/mono_singleton.h"
#include "workshop/playlist.h"
#include "workshop/workshop_info.h"

namespace Moonfern::Wispwood::Workshop {

class GlobalConfig : public Moonfern::Tools::MonoSingleton<GlobalConfig> {
    WW_TYPE(GlobalConfig)
public:
    void visit(engine::Visitor& v) override;
    bool wantsUpdate() const override { return false; }

    // The entry for w.workshopType, remembered once found; none without one.
    const WorkshopInfo* GetInfo(const WorkshopItem& w);
    // The first entry whose type text equals `workshopType` (or whose record type has that
    // class name); none without one.
    const WorkshopInfo* Info(const std::string& workshopType) const;

    int storyTransitionNumber = 1;
    std::vector<WorkshopInfo> workshops;
    std::map<std::string, WorkshopInfo> infos;
};

}  // namespace Moonfern::Wispwood::Workshop
