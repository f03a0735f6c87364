/*
 * Counts days played, session starts and finished games, and asks for the rate-me prompt once all
 * three reach their thresholds. Init loads the counts from one preference and, once per process,
 * goes on to StartSession; AddGame adds a game later. Both save the new counts and then run Check,
 * which picks its thresholds by the prompt's stored status. Two file-level flags outlive the
 * object, so a counter made again in the same process neither counts the session twice nor resumes
 * after retiring.
 */
#include "toolkit/rateme/rate_me_linker.h"

#include <algorithm>

#include "engine/log.h"
#include "engine/prefs.h"
#include "engine/reflect.h"
#include "engine/scene.h"
#include "engine/world.h"
#include "toolkit/rateme/rate_me_store.h"

namespace Moonfern::Tools {

WW_REGISTER(RateMe_Linker, "Moonfern.Tools.RateMe_Linker", MonoSingletonBase)

namespace {
bool g_sessionCounted = false;
bool g_retired = false;
int bump(int value) { return std::min(value + 1, RateMeCounters::MAX_COUNT); }
}  // namespace

RateMeCounters RateMeCounters::Unpack(int packed) {
    if (packed < 0) return {};
    // 20304 splits into 2 days, 3 sessions and 4 games. Above 999999 the days exceed 99 here, and
    // Pack clamps them at the next write.
    return {packed / 10000, (packed % 10000) / 100, packed % 100};
}

int RateMeCounters::Pack() const {
    auto field = [](int v) { return std::clamp(v, 0, MAX_COUNT); };
    return field(days) * 10000 + field(sessions) * 100 + field(games);
}

int DayOfYear(const engine::LocalDate& date) {
    static const int before[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
    const bool leap = (date.year % 4 == 0 && date.year % 100 != 0) || date.year % 400 == 0;
    // Keeps the table index within 0..11 whatever month comes in.
    const int month = std::clamp(date.month, 1, 12);
    // 1 March 2024 gives 59 + 1 + 1 = 61; January and February take no leap day.
    return before[month - 1] + date.day + (leap && month > 2 ? 1 : 0);
}

int DateStamp(const engine::LocalDate& date) { return date.year * 1000 + DayOfYear(date); }

void RateMe_Linker::visit(engine::Visitor& v) {
    WW_FIELD(v, _useRateMe);
    WW_FIELD(v, _appleLink);
    WW_FIELD(v, _googleLink);
    WW_FIELD(v, gameFinished);
    WW_FIELD(v, sessionPlayed);
    WW_FIELD(v, daysPassed);
    WW_FIELD(v, delayedGameFinished);
    WW_FIELD(v, delayedSessionPlayed);
    WW_FIELD(v, delayedDaysPassed);
    WW_FIELD(v, countSessionPerDay);
    WW_FIELD(v, countGamePerDay);
    WW_FIELD(v, _countGame);
    WW_FIELD(v, _countDays);
    WW_FIELD(v, _countSession);
}

RateMe_Linker* RateMe_Linker::Current() {
    for (RateMe_Linker* l : engine::world::findObjectsOfType<RateMe_Linker>(true))
        if (l->StandsInFor(typeid(RateMe_Linker)) && l->IsManaged() && !l->destroyPending() && !l->gameObject()->destroyPending())
            return l;
    return Instance();
}

bool RateMe_Linker::Retired() { return g_retired; }
void RateMe_Linker::ForgetRun() {
    g_sessionCounted = false;
    g_retired = false;
}

void RateMe_Linker::Read() {
    RateMeCounters c = RateMeCounters::Unpack(engine::prefs::getInt(COUNT_STATE, 0));
    _countDays = c.days;
    _countSession = c.sessions;
    _countGame = c.games;
}

void RateMe_Linker::Write() {
    engine::prefs::setInt(COUNT_STATE, Counters().Pack());
    engine::prefs::save();
}

void RateMe_Linker::Init() {
    engine::scenes::dontDestroyOnLoad(gameObject());
    Read();
    // Environments close their singletons; a counter made again later in the same process is
    // the same session.
    if (g_sessionCounted || g_retired) return;
    g_sessionCounted = true;
    StartSession();
}

void RateMe_Linker::StartSession() {
    const int today = DayOfYear(engine::local_clock::today());
    const int lastDay = engine::prefs::getInt(LAST_DAY, -1);
    if (lastDay != today) {
        if (countSessionPerDay) _countSession = 0;
        if (countGamePerDay) _countGame = 0;
        // The first day ever stays at 0, and a gap adds one however long it is: starts on days 10,
        // 11 and 20 give 0, 1, 2.
        _countDays = lastDay == -1 ? 0 : bump(_countDays);
        engine::prefs::setInt(LAST_DAY, today);
    }
    // Comes after the reset, so the start that opens a new day is already that day's session 1.
    _countSession = bump(_countSession);
    Write();
    Check();
}

bool RateMe_Linker::CountGame() {
    if (g_retired || destroyPending()) return false;
    _countGame = bump(_countGame);
    Write();
    return true;
}

void RateMe_Linker::AddGame() {
    if (CountGame()) Check();
}

void RateMe_Linker::Check() {
    if (!CallerCheck() || g_retired) return;
    const int status = RateMeStore::State();
    bool due = false;
    if (status == 0) {
        due = _countGame >= gameFinished && _countDays >= daysPassed && _countSession >= sessionPlayed;
    } else if (status == 1) {
        due = _countGame >= delayedGameFinished && _countDays >= delayedDaysPassed &&
              _countSession >= delayedSessionPlayed;
    } else {
        engine::log::info("RateMe_Linker: the prompt is done (status " + std::to_string(status) +
                          "); counting stops for this run");
        // Set as well as destroying the component, because a new counter made by Current() must
        // find counting stopped.
        g_retired = true;
        engine::destroy(static_cast<engine::Component*>(this));
        return;
    }
    if (!due) return;
    // Cleared and saved before the request, so the thresholds must be reached afresh even if no
    // prompt could be shown.
    _countGame = _countDays = _countSession = 0;
    Write();
    engine::log::info("RateMe_Linker: the rate-me prompt is due");
    RateMeStore::RequestRateMe();
}

}  // namespace Moonfern::Tools
