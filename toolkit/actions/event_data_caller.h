#pragma once
// Beside a UI button: each click fires the selectors of one dialog-box event entry.
#include <functional>
#include <string>
#include <vector>

#include "engine/gameobject.h"
#include "persistence/guid.h"
#include "toolkit/animation/selector.h"

namespace Moonfern::Tools {

class EventDataCaller : public engine::Component {
    WW_TYPE(EventDataCaller)
public:
    GUIDSelectOverride toCallOnRestore;  // the id of a dialog-box event entry

    void visit(engine::Visitor& v) override;
    bool wantsUpdate() const override { return false; }
    void awake() override;
    void onDestroy() override;

    // Fires each selector of the entry `toCallOnRestore.value`.
    void OnClick();

    // The selectors of a dialog-box event entry by id, or null when there is no such entry.
    // The dialog-box event data answers it once it exists; until then nothing is found.
    using EventLookup = std::function<std::vector<Selector>*(const std::string& id)>;
    static EventLookup& DialogEvents();

private:
    int listener_ = 0;
};

}  // namespace Moonfern::Tools
