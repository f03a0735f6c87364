#pragma once
// A leftover of development kept for content that still carries it: it removes itself at
// once, so nothing of it is ever shown.
#include "engine/gameobject.h"

namespace Moonfern::Wispwood::Workshop {

class CheatMenu : public engine::Component {
    WW_TYPE(CheatMenu)
public:
    void visit(engine::Visitor& v) override;
    void awake() override;
    bool wantsUpdate() const override { return false; }

    bool subed = false;
};

}  // namespace Moonfern::Wispwood::Workshop
