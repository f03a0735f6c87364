#pragma once
// The smallest touchable piece: a press calls back whatever the mini-game attached.
#include "engine/gameobject.h"
#include "toolkit/controllers/player.h"
#include "toolkit/touch/pointer_data.h"

namespace Moonfern::Wispwood::Workshop {

class CallbackTouchable : public engine::Component, public Moonfern::Tools::ITouchable {
    WW_TYPE(CallbackTouchable)
public:
    void visit(engine::Visitor& v) override;
    bool wantsUpdate() const override { return false; }

    int IdInterraction() const override { return _idInterraction; }
    void SetIdInterraction(int id) { _idInterraction = id; }
    // Disabled too while the workshop manager above it locks input.
    bool Enabled() const override;
    void SetEnabled(bool enabled) override { _enabled = enabled; }
    // Only calls back (unless input is locked); the pointer id is not kept.
    void OnPress(Moonfern::Tools::PointerData& pointer) override;

    Moonfern::Tools::Event<> callback;

private:
    int _idInterraction = 0;
    bool _enabled = true;
};

}  // namespace Moonfern::Wispwood::Workshop
