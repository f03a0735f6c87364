#include "story/win_script.h"

#include "engine/reflect.h"

WW_REGISTER(WinScript, "WinScript", engine::Component)

void WinScript::visit(engine::Visitor& v) { WW_FIELD(v, target); }

void WinScript::onDestroy() { Messages::Unregister(this); }

void WinScript::WinCallback() {
    if (!target) return;
    if (auto* receiver = target->getComponent<IMessagesReceiver>())
        receiver->ReceiveMessage(Message({}, "Win", gameObject(), target.get()));
}

bool WinScript::OnAnimationEvent(const std::string& function, const engine::AnimationEventArg&) {
    if (function != "WinCallback") return false;
    // Only the win condition in play answers; one not switched on yet or already won stays quiet.
    if (isActiveAndEnabled()) WinCallback();
    return true;
}
