#pragma once
// Title-screen pieces: a shared pool of objects that each screen switches on as it needs,
// the seasonal background chosen once per run, and the intro skip shown on later visits.
#include <string>
#include <vector>

#include "engine/gameobject.h"

namespace engine::ui {
class Button;
}

// Children of this object form a pool; a screen shows the ones it uses and hides the rest.
class RessourcesManager : public engine::Component {
    WW_TYPE(RessourcesManager)
public:
    void visit(engine::Visitor& v) override;
    bool wantsUpdate() const override { return false; }
    void awake() override;

    void ActivateRessource(const std::vector<engine::Ref<engine::GameObject>>& obj);

    std::vector<engine::Ref<engine::GameObject>> rsc;
    bool init = false;

private:
    void Init();
};

// Shows the pool objects a screen uses when the screen comes on.
class GlobalUse : public engine::Component {
    WW_TYPE(GlobalUse)
public:
    void visit(engine::Visitor& v) override;
    bool wantsUpdate() const override { return false; }
    void onEnable() override;

    std::vector<engine::Ref<engine::GameObject>> useGlobalRessources;
    engine::Ref<RessourcesManager> m;
};

// A calendar day in the local calendar.
struct CalendarDate {
    int year = 2000;
    int month = 1;
    int day = 1;
    // 1 for the first of January.
    int DayOfYear() const;
    static bool IsLeapYear(int year);
    static int DaysInMonth(int year, int month);
};

// On a background template: the date its season begins, as "MM-DD" or "YYYY-MM-DD".
class BackgroundTime : public engine::Component {
    WW_TYPE(BackgroundTime)
public:
    void visit(engine::Visitor& v) override;
    bool wantsUpdate() const override { return false; }

    // Reads a date text; a text without a year takes `year`. False for anything that is not a day.
    static bool ParseDate(const std::string& text, int year, CalendarDate& out);
    // The day of the year `from` falls on in `year`, or -1 when it is not a date.
    int DayOfYear(int year) const;

    std::string from;
};

// Picks the season's background once per run and shows a copy of it behind the screen.
class SelectBackGround : public engine::Component {
    WW_TYPE(SelectBackGround)
public:
    static constexpr const char* RESOURCE_PATH = "BackGrounds";
    static constexpr const char* DATA_KEY = "BackGround";

    void visit(engine::Visitor& v) override;
    bool wantsUpdate() const override { return false; }
    void awake() override;
    void onDestroy() override;

    struct Candidate {
        BackgroundTime* background = nullptr;
        int day = 0;
    };
    // The season that began last on or before `today`; before the first one of the year,
    // the latest of all. Equal days: each later one takes over with probability 1/2.
    static BackgroundTime* Choose(const std::vector<Candidate>& candidates, int today);
    // "Today" for the choice: the local date unless set (tests pin it).
    static inline CalendarDate (*today)() = nullptr;
    static CalendarDate Today();

    engine::Ref<engine::ui::Button> btPlay;
    std::string play = "transition";
    std::string skip = "skip";
    bool first = false;

private:
    static BackgroundTime* Select();
    int _playListener = 0;
};

// Plays its skip animation from the second showing of the screen in a run.
class SkipIntroButton : public engine::Component {
    WW_TYPE(SkipIntroButton)
public:
    static constexpr const char* DATA_KEY = "SkipIntroButton";

    void visit(engine::Visitor& v) override;
    bool wantsUpdate() const override { return false; }
    void awake() override;

    std::string triggerSkipButton = "skip";
};
