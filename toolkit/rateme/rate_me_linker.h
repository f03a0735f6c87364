#pragma once
// Usage counters behind the rate-me prompt: days played, sessions and finished games, packed
// into one preference ("countState" = days x 10000 + sessions x 100 + games). A session is
// counted when the singleton first starts in a process; each finished game is counted through
// AddGame(). When the thresholds are reached the counters start again and the prompt is asked
// for; once the prompt is done for good the counter removes itself and counts nothing more
// in this run.
#include <string>

#include "engine/local_clock.h"
#include "services/mono_singleton.h"

namespace Moonfern::Tools {

// Each counter stops at 99: one more would spill into the next field of the packed value.
struct RateMeCounters {
    static constexpr int MAX_COUNT = 99;
    int days = 0;
    int sessions = 0;
    int games = 0;
    // Negative values (a damaged preference) read as all zero.
    static RateMeCounters Unpack(int packed);
    int Pack() const;
    bool operator==(const RateMeCounters&) const = default;
};

// Day of the year, 1..366.
int DayOfYear(const engine::LocalDate& date);
// year x 1000 + day of the year: the form the prompt's dates are stored in.
int DateStamp(const engine::LocalDate& date);

class RateMe_Linker : public MonoSingleton<RateMe_Linker> {
    WW_TYPE(RateMe_Linker)
public:
    inline static const std::string COUNT_STATE = "countState";
    inline static const std::string LAST_DAY = "lastDayPlayed";

    void visit(engine::Visitor& v) override;
    void Init() override;

    virtual bool HaveLinker() const { return _useRateMe; }
    virtual std::string GoogleLink() const { return _googleLink; }
    virtual std::string AppleLink() const { return _appleLink; }
    virtual bool CallerCheck() const { return true; }

    // One finished game.
    virtual void AddGame();
    // Compares the counters with the thresholds of the prompt's status and asks for the
    // prompt when they are reached.
    void Check();

    // The counter of the run, of whichever class registered it (the application's subclass
    // registers under its own type); a plain one is made when there is none. Counters that
    // do not stand in for this class are passed over.
    static RateMe_Linker* Current();

    RateMeCounters Counters() const { return {_countDays, _countSession, _countGame}; }
    // True once a counter has removed itself in this run.
    static bool Retired();
    // A new process for the counters: the next start counts a session again. For tests.
    static void ForgetRun();

    bool _useRateMe = false;
    std::string _appleLink;
    std::string _googleLink;
    int gameFinished = 3;
    int sessionPlayed = 3;
    int daysPassed = 2;
    int delayedGameFinished = 3;
    int delayedSessionPlayed = 3;
    int delayedDaysPassed = 2;
    bool countSessionPerDay = true;
    bool countGamePerDay = true;
    int _countGame = 0;
    int _countDays = 0;
    int _countSession = 0;

protected:
    // One more game, written and saved, without the check; false when counting has stopped.
    bool CountGame();

private:
    void Read();
    void Write();
    void StartSession();
};

}  // namespace Moonfern::Tools
