#pragma once
// The parental gate: a full-screen pop-up asking for the adult's year of birth on a
// ten-digit keypad. The requester's action runs only after a year whose age lies in
// `yearRange` (18 to 100, inclusive).
#include <any>
#include <array>
#include <functional>
#include <vector>

#include "toolkit/layout/min_max_slider.h"
#include "toolkit/popup/popup_base.h"

namespace engine::ui {
class Text;
}

namespace Moonfern::Tools {

class ParentalCheckManager : public PopUpBase {
    WW_TYPE(ParentalCheckManager)
public:
    using ControlCheck = std::function<void(bool pass)>;
    using ControlCheck_Datas = std::function<void(bool pass, std::vector<std::any> datas)>;
    enum class TypeCheck { None = 0, Simple = 1, Datas = 2 };

    struct AnswerButton {
        engine::Ref<engine::ui::Text> number;
        engine::Ref<engine::GameObject> marker;
        int value = 0;
    };

    void visit(engine::Visitor& v) override;
    void Init() override;
    int OffsetCanvas() const override { return 0; }

    // Start a check; ignored while one is running.
    void NewControl(ControlCheck check);
    void NewControl(ControlCheck_Datas check, std::vector<std::any> d);

    void AddAnswer(int value);
    void EraseAnswer();

    bool IsChecking() const { return _type != TypeCheck::None; }
    int AnswersIndex() const { return _answersIndex; }
    const std::array<AnswerButton, 4>& Answers() const { return _answers; }
    bool RightAnswer() const { return _rightAnswer; }

    ControlCheck _cb;
    ControlCheck_Datas _cb_d;
    std::vector<std::any> _datas;
    engine::Ref<engine::GameObject> rootAnswers;
    engine::Ref<engine::GameObject> rootButtons;
    engine::Ref<engine::GameObject> buttonErase;
    std::array<AnswerButton, 4> _answers;
    MinMaxSlider yearRange{0, 150, 18, 100};
    TypeCheck _type = TypeCheck::None;
    int _answersIndex = 0;
    float delayCheck = 0.15f;
    std::vector<Selector> onWrongAnswer;
    std::vector<Selector> onRightAnswer;
    bool _rightAnswer = false;

private:
    void Control(TypeCheck t);
    engine::Routine WaitForClose();
    engine::Routine DelayedCheck();
    void Check();
    void ResetCheck();
    void ShowSlot(AnswerButton& slot, bool filled);

    bool _gateInit = false;
    // From the fourth digit until the check is over (a right year: until the reset), so
    // that one entry is checked once and the callback runs at most once.
    bool _locked = false;
    engine::RoutineHandle _checkRoutine;
    engine::RoutineHandle _closeRoutine;
};

}  // namespace Moonfern::Tools

WW_ENUM(Moonfern::Tools::ParentalCheckManager::TypeCheck, {"None", 0}, {"Simple", 1}, {"Datas", 2})
