/*
 * A gate that asks for a four-digit birth year and runs the caller's callback if the resulting age
 * lies in yearRange. NewControl stores the callback and Control shows the panel; the digit buttons
 * then fill _answers through AddAnswer, and the fourth digit starts a delayed Check. A wrong year
 * empties the slots for another try, while a right one hides the panel and calls back.
 * WaitForClose watches the panel and resets the state however it was closed. _type marks a request
 * in progress and _locked blocks typing.
 */
#include "toolkit/parental/parental_check_manager.h"

#include <string>

#include "engine/content.h"
#include "engine/local_clock.h"
#include "engine/reflect.h"
#include "engine/ui/image.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"

namespace Moonfern::Tools {

WW_REGISTER(ParentalCheckManager, "Moonfern.Tools.ParentalCheckManager", PopUpBase)

void ParentalCheckManager::visit(engine::Visitor& v) {
    PopUpBase::visit(v);
    WW_FIELD(v, rootAnswers);
    WW_FIELD(v, rootButtons);
    WW_FIELD(v, buttonErase);
    WW_FIELD(v, yearRange);
    WW_FIELD(v, delayCheck);
    WW_FIELD(v, onWrongAnswer);
    WW_FIELD(v, onRightAnswer);
}

void ParentalCheckManager::Init() {
    PopUpBase::Init();
    // A second pass would clone the slots and buttons again and add another erase listener, so
    // that one press would erase twice.
    if (_gateInit) return;
    _gateInit = true;
    _answersIndex = 0;

    if (rootAnswers && rootAnswers->childCount() > 0) {
        // The first child serves as a template: it is copied for the four slots, then hidden and
        // destroyed.
        engine::GameObject* tpl = rootAnswers->child(0);
        for (int i = 0; i < 4; ++i) {
            engine::GameObject* copy = engine::instantiate(tpl, rootAnswers.get());
            copy->setName(std::to_string(i));
            AnswerButton& slot = _answers[i];
            slot.marker = nullptr;
            // The copy's own image is skipped, so the marker is the first image on an object below
            // it. ShowSlot switches the marker off, which must not hide the whole slot.
            for (auto* img : copy->getComponentsInChildren<engine::ui::Image>(true))
                if (img->gameObject() != copy) {
                    slot.marker = img->gameObject();
                    break;
                }
            slot.number = copy->getComponentInChildren<engine::ui::Text>(true);
            slot.value = 0;
            ShowSlot(slot, false);
        }
        tpl->setActive(false);
        engine::destroy(tpl);
    }
    if (rootButtons && rootButtons->childCount() > 0) {
        engine::GameObject* tpl = rootButtons->child(0);
        for (int digit = 0; digit < 10; ++digit) {
            engine::GameObject* copy = engine::instantiate(tpl, rootButtons.get());
            copy->setName(std::to_string(digit));
            if (auto* t = copy->getComponentInChildren<engine::ui::Text>(true)) t->text = copy->name();
            // digit is captured by value, so each button keeps its own number after the loop moves
            // on.
            if (auto* b = copy->getComponentInChildren<engine::ui::Button>(true))
                b->onClick.addListener([this, digit] { AddAnswer(digit); });
        }
        tpl->setActive(false);
        engine::destroy(tpl);
    }
    if (buttonErase)
        if (auto* b = buttonErase->getComponentInChildren<engine::ui::Button>(true))
            b->onClick.addListener([this] { EraseAnswer(); });
    _type = TypeCheck::None;
}

void ParentalCheckManager::NewControl(ControlCheck check) {
    // One request at a time: while another is in progress, the new callback is dropped without
    // being called.
    if (_type != TypeCheck::None) return;
    _cb = std::move(check);
    Control(TypeCheck::Simple);
}

void ParentalCheckManager::NewControl(ControlCheck_Datas check, std::vector<std::any> d) {
    if (_type != TypeCheck::None) return;
    _cb_d = std::move(check);
    _datas = std::move(d);
    Control(TypeCheck::Datas);
}

void ParentalCheckManager::Control(TypeCheck t) {
    Display();
    if (!panel || !panel->activeInHierarchy()) {
        // Nothing on screen to answer: drop the request rather than wait for ever.
        _cb = nullptr;
        _cb_d = nullptr;
        _datas.clear();
        return;
    }
    // Set only once the panel is known to be showing. On the early return above it stays None, so
    // the next request is not turned away.
    _type = t;
    _rightAnswer = false;
    if (_closeRoutine.valid()) stopCoroutine(_closeRoutine);
    _closeRoutine = startCoroutine(WaitForClose());
}

engine::Routine ParentalCheckManager::WaitForClose() {
    // If the panel closes before a right answer, ResetCheck discards the callback; it is not
    // called with false.
    engine::WaitUntil closed([this] { return !panel || !panel->activeInHierarchy(); });
    co_await closed;
    ResetCheck();
}

void ParentalCheckManager::ShowSlot(AnswerButton& slot, bool filled) {
    // Marker and number swap places: an empty slot shows the marker, a filled one the digit.
    if (slot.marker) slot.marker->setActive(!filled);
    if (slot.number) {
        slot.number->text = std::to_string(slot.value);
        slot.number->gameObject()->setActive(filled);
    }
}

void ParentalCheckManager::AddAnswer(int value) {
    if (_locked || _answersIndex >= 4) return;
    AnswerButton& slot = _answers[_answersIndex];
    slot.value = value;
    ShowSlot(slot, true);
    ++_answersIndex;
    if (_answersIndex == 4) {
        // Locked through the delay so that the digits about to be judged cannot be changed or
        // erased.
        _locked = true;
        _checkRoutine = startCoroutine(DelayedCheck());
    }
}

void ParentalCheckManager::EraseAnswer() {
    if (_locked) return;
    // _answersIndex is the next free slot, so stepping back lands on the last digit typed. At 0
    // the clamp holds it there and slot 0 is merely cleared again.
    _answersIndex = std::clamp(_answersIndex - 1, 0, 4);
    AnswerButton& slot = _answers[_answersIndex];
    slot.value = 0;
    ShowSlot(slot, false);
}

engine::Routine ParentalCheckManager::DelayedCheck() {
    co_await engine::WaitSeconds{delayCheck};
    Check();
}

void ParentalCheckManager::Check() {
    int year = 0;
    // Digits are joined from left to right: 1, 9, 8, 5 gives 1, 19, 198, 1985.
    for (const AnswerButton& a : _answers) year = year * 10 + a.value;
    // Only calendar years are compared, so a birthday still to come this year counts as passed. In
    // 2024 the entry 1985 gives 39, and both ends of yearRange are accepted.
    const int age = engine::local_clock::today().year - year;
    if (yearRange.min <= age && age <= yearRange.max) {
        _rightAnswer = true;
        for (Selector& s : onRightAnswer) s.Fire();
        ManualHide();
        // Taken out before the call: a callback that starts another check, or a later
        // reset, can never run this one twice.
        const TypeCheck type = _type;
        ControlCheck cb = std::move(_cb);
        ControlCheck_Datas cbd = std::move(_cb_d);
        std::vector<std::any> datas = std::move(_datas);
        // Moving from a std::function leaves it in an unspecified state, so the members are
        // emptied explicitly.
        _cb = nullptr;
        _cb_d = nullptr;
        _datas.clear();
        if (type == TypeCheck::Simple && cb) cb(true);
        else if (type == TypeCheck::Datas && cbd) cbd(true, std::move(datas));
        return;  // stays locked until the reset
    }
    for (Selector& s : onWrongAnswer) s.Fire();
    // Must come before the erasing, since EraseAnswer does nothing while locked. The four calls
    // then take _answersIndex from 4 back to 0.
    _locked = false;
    for (int i = 0; i < 4; ++i) EraseAnswer();
}

void ParentalCheckManager::ResetCheck() {
    // If the panel closes during the delay, the pending Check must not run: it would judge the
    // cleared slots as year 0 and fire the wrong-answer selectors.
    if (_checkRoutine.valid()) stopCoroutine(_checkRoutine);
    _checkRoutine = {};
    _type = TypeCheck::None;
    for (AnswerButton& a : _answers) {
        a.value = 0;
        ShowSlot(a, false);
    }
    _answersIndex = 0;
    _locked = false;
    _cb = nullptr;
    _cb_d = nullptr;
    _datas.clear();
}

}  // namespace Moonfern::Tools
