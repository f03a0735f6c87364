#include "story/touch_script.h"

#include "engine/log.h"
#include "services/random.h"

using namespace engine;

WW_REGISTER(TouchScript, "TouchScript", Interractable)
WW_REGISTER(TouchSwitch, "TouchSwitch", TouchScript)

void TouchScript::visit(Visitor& v) {
    Interractable::visit(v);
    WW_FIELD(v, squashing);
    WW_FIELD(v, data);
    WW_FIELD(v, squashOnce);
    WW_FIELD(v, sd);
    WW_FIELD(v, st);
    WW_FIELD(v, rotateOnce);
    WW_FIELD(v, rd);
    WW_FIELD(v, rt);
    WW_FIELD(v, touchFail);
    WW_FIELD(v, touchWin);
}

Transform* TouchScript::SquashTarget() const { return st ? st.get() : transform(); }
Transform* TouchScript::RotateTarget() const { return rt ? rt.get() : transform(); }

void TouchScript::onEnable() {
    // Disabling the component (a win does) leaves the routines running; enabling it again
    // must not run a second pair.
    stopCoroutine(_squashing);
    stopCoroutine(_rotating);
    _rotating = startCoroutine(Rotating());
    _squashing = startCoroutine(Squashing());
}

void TouchScript::onDisable() {
    // Hiding the object stops the routines mid-bounce or mid-wobble; put the object back at
    // rest, or the next enable would take the bent figure as the resting one. A component
    // merely switched off (a win) keeps its routines, so the winning bounce plays to its end.
    if (_scaleRestTaken && _squashing.done()) {
        if (so) SquashTarget()->localScale = sd.initScale;
        so = false;
        transform()->localScale = data.initScale;
        data.time = 0;
        sd.time = 0;
    }
    if (_angleRestTaken && _rotating.done()) {
        if (ro) {
            RotateTarget()->setLocalEulerAngles(rd.initScale);
            if (rd.switchAxes) rd.amplitude = -rd.amplitude;
        }
        ro = false;
        rd.time = 0;
    }
}

void TouchScript::onDestroy() { stopAllCoroutines(); }

Routine TouchScript::Squashing() {
    // The variations are fractions of the resting scale; they are kept apart so that each
    // enable scales them from the resting scale of that moment, not once more.
    if (!_fractionsTaken) {
        _dataFraction = data.variation;
        _sdFraction = sd.variation;
        _fractionsTaken = true;
    }
    data.initScale = transform()->localScale;
    data.variation = {_dataFraction.x * data.initScale.x, _dataFraction.y * data.initScale.y};
    sd.initScale = SquashTarget()->localScale;
    sd.variation = {_sdFraction.x * sd.initScale.x, _sdFraction.y * sd.initScale.y};
    _scaleRestTaken = true;
    for (;;) {
        co_await wfeof;
        if (so) {
            Transform* t = SquashTarget();
            t->localScale = Squash::GetSquash(sd);
            if (sd.time >= sd.frequency) {
                t->localScale = sd.initScale;
                data.time = 0;
                so = false;
            }
        } else if (squashing) {
            transform()->localScale = Squash::GetSquash(data);
        } else {
            // Held at rest, so that nothing else drifts the scale of a touch object.
            transform()->localScale = data.initScale;
            data.time = 0;
            sd.time = 0;
        }
    }
}

Routine TouchScript::Rotating() {
    rd.initScale = RotateTarget()->localEulerAngles();
    _angleRestTaken = true;
    for (;;) {
        co_await wfeof;
        Transform* t = RotateTarget();
        if (ro) {
            t->setLocalEulerAngles(Rotate::GetRotate(rd));
            if (rd.time >= rd.frequency) {
                t->setLocalEulerAngles(rd.initScale);
                if (rd.switchAxes) rd.amplitude = -rd.amplitude;
                ro = false;
            }
        } else {
            // The resting angles are those of the wobbled transform, so that is what is held.
            t->setLocalEulerAngles(rd.initScale);
            rd.time = 0;
        }
    }
}

void TouchScript::Squash_Rotate() {
    data.time = 0;
    if (squashOnce) {
        Transform* t = SquashTarget();
        if (so) t->localScale = sd.initScale;
        sd.time = 0;
        so = true;
        sd.initScale = t->localScale;
    }
    if (rotateOnce) {
        Transform* t = RotateTarget();
        if (ro) {
            t->setLocalEulerAngles(rd.initScale);
            if (rd.switchAxes) rd.amplitude = -rd.amplitude;
        }
        rd.time = 0;
        ro = true;
        rd.initScale = t->localEulerAngles();
    }
}

void TouchScript::OnPointerDown(ui::PointerEventData&) {
    if (!interractable) return;
    Squash_Rotate();
    PlayAnimation(touchFail);
    PlaySoundType(TypeEvent::Touch, false);
    PlayParticleType(TypeEvent::Touch);
    if (target) target->IsTouched(this);
}

void TouchScript::WinCallback() {
    Interractable::WinCallback();
    PlayAnimation(touchWin);
}

void TouchSwitch::visit(Visitor& v) {
    TouchScript::visit(v);
    WW_FIELD(v, states);
}

void TouchSwitch::Show(int index, bool shown) {
    if (index < 0 || index >= static_cast<int>(states.size())) return;
    if (GameObject* g = states[static_cast<std::size_t>(index)].get()) g->setActive(shown);
}

void TouchSwitch::onEnable() {
    TouchScript::onEnable();
    const int n = static_cast<int>(states.size());
    if (n == 0) {
        log::error("At least one sprite is needed !");
        return;
    }
    // Never start on the winning picture, unless it is the only one.
    actualState = n > 1 ? static_cast<int>(Moonfern::Tools::Random::Shared().Range(1, static_cast<std::size_t>(n - 1))) : 0;
    for (int i = 0; i < n; ++i) Show(i, false);
    Show(actualState, true);
}

void TouchSwitch::OnPointerDown(ui::PointerEventData&) {
    // Without pictures there is nothing to switch.
    if (!interractable || states.empty()) return;
    Squash_Rotate();
    PlaySoundType(TypeEvent::Touch, true);
    PlayParticleType(TypeEvent::Touch);
    const int n = static_cast<int>(states.size());
    Show(actualState, false);
    actualState = ((actualState + 1) % n + n) % n;
    Show(actualState, true);
    if (actualState != 0) {
        readyToWin = false;
        PlayAnimation(touchFail);
    } else if (target) {
        readyToWin = true;
        target->IsTouched(this);
    }
}
