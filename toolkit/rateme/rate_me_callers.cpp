/*
 * Gives scenes two ways to ask for the rate-me prompt, and a holder for request thresholds. The
 * button asks on a click, with or without the parental check, while the session counter asks from
 * awake once the stored count is high enough. Both hand the request to RateMeStore, and the
 * counter shares its saved key with RateMe.
 */
#include "toolkit/rateme/rate_me_callers.h"

#include "engine/prefs.h"
#include "engine/reflect.h"
#include "engine/scene.h"
#include "engine/ui/selectable.h"
#include "toolkit/rateme/rate_me_linker.h"
#include "toolkit/rateme/rate_me_store.h"

namespace Moonfern::Tools {

WW_REGISTER(RateMeCaller, "Moonfern.Tools.RateMeCaller", engine::Component)
WW_REGISTER(RequestRateMeBySessionCount, "Moonfern.Tools.RequestRateMeBySessionCount", engine::Component)
WW_REGISTER(RateMeRequest, "Moonfern.Tools.RateMeRequest", MonoSingletonBase)

void RateMeCaller::visit(engine::Visitor& v) { WW_FIELD(v, withControl); }

void RateMeCaller::awake() {
    RateMe_Linker* linker = RateMe_Linker::Current();
    if (!linker || !linker->HaveLinker()) {
        engine::destroy(gameObject());
        // Returning here avoids adding a click listener to an object that is being removed.
        return;
    }
    if (auto* button = gameObject()->getComponent<engine::ui::Button>())
        button->onClick.addListener([this] {
            if (withControl) RateMeStore::AskRateMe();
            else RateMeStore::AskRateMe_NoControl();
        });
}

void RequestRateMeBySessionCount::visit(engine::Visitor& v) { WW_FIELD(v, sessionCountBeforeRequest); }

void RequestRateMeBySessionCount::awake() {
    const int sessions = engine::prefs::getInt(SESSION_KEY, 0);
    // With the default of 3 and an empty count, the first three awakes store 1, 2 and 3, and the
    // fourth asks. Asking does not change the count here, so later awakes ask again until it is
    // lowered elsewhere.
    if (sessions < sessionCountBeforeRequest) {
        engine::prefs::setInt(SESSION_KEY, sessions + 1);
        engine::prefs::save();
        return;
    }
    RateMeStore::AskRateMe();
}

void RateMeRequest::visit(engine::Visitor& v) {
    WW_FIELD(v, daysCount);
    WW_FIELD(v, sessionsCount);
    WW_FIELD(v, experiencesCount);
    WW_FIELD(v, delayedDaysCount);
    WW_FIELD(v, delayedSessionsCount);
    WW_FIELD(v, delayedExperiencesCount);
    WW_FIELD(v, delayed);
}

void RateMeRequest::Init() {
    engine::scenes::dontDestroyOnLoad(gameObject());
    // A snapshot: a status change after this point does not reach the field.
    delayed = RateMeStore::State() == 1;
}

}  // namespace Moonfern::Tools
