/*
 * Runs a rate-me prompt steered by a saved status: 1 after remind-me-later, 2 once finished. On
 * start it either counts one more session or opens the enjoy screen. A "no" there leads to the
 * feedback screen, while a "yes" on either screen must pass the parental check before a link opens
 * and status 2 is stored. Open pauses touch dispatch and Close resumes it.
 */
#include "toolkit/rateme/rate_me.h"

#include "engine/log.h"
#include "engine/prefs.h"
#include "engine/reflect.h"
#include "engine/url.h"
#include "toolkit/links/gate.h"
#include "toolkit/links/send_mail.h"
#include "toolkit/rateme/rate_me_callers.h"
#include "toolkit/rateme/rate_me_store.h"
#include "toolkit/touch/touch_event_manager.h"

namespace Moonfern::Tools {

WW_REGISTER(RateMe, "Moonfern.Tools.RateMe", engine::Component)

namespace {
void show(const engine::Ref<engine::GameObject>& go, bool active) {
    if (go) go->setActive(active);
}
}  // namespace

void RateMe::visit(engine::Visitor& v) {
    WW_FIELD(v, storePageGoogle);
    WW_FIELD(v, storePageAmazon);
    WW_FIELD(v, container);
    WW_FIELD(v, feedback);
    WW_FIELD(v, enjoy);
    WW_FIELD(v, firstPopUp);
    WW_FIELD(v, delayedPopUp);
    WW_FIELD(v, emailAddress);
    WW_FIELD(v, subject);
    WW_FIELD(v, text);
}

// Does not save by itself; callers follow it with Close() or a direct save.
void RateMe::SetStatus(int status) { engine::prefs::setInt(RateMeStore::RATE_ME_STATUS, status); }

void RateMe::start() {
    const int status = RateMeStore::State();
    if (status == 2) return;
    const int sessions = engine::prefs::getInt(RequestRateMeBySessionCount::SESSION_KEY, 0);
    // By default status 0 opens at a stored count of 7: starts one to seven raise it from 0 to 7,
    // and the eighth opens. Status 1 needs 5, and a status other than 0, 1 or 2 opens at once.
    const bool open = (status == 1 && sessions >= delayedPopUp) || (status == 0 && sessions >= firstPopUp) ||
                      (status != 0 && status != 1);
    if (open) {
        Open();
        return;
    }
    engine::prefs::setInt(RequestRateMeBySessionCount::SESSION_KEY, sessions + 1);
    engine::prefs::save();
}

void RateMe::Open() {
    // Restarting from 1, not 0, means that after remind-me-later four starts raise the count to 5
    // and the fifth opens, if nothing else changes it.
    engine::prefs::setInt(RequestRateMeBySessionCount::SESSION_KEY, 1);
    engine::prefs::save();
    show(container, true);
    show(enjoy, true);
    show(feedback, false);
    if (auto* touch = TouchEventManager::Instance()) {
        touch->ResetAll();
        touch->Pause();
    }
}

void RateMe::Close() {
    if (auto* touch = TouchEventManager::Instance()) touch->Resume();
    show(container, false);
    show(enjoy, false);
    show(feedback, false);
    engine::prefs::save();
}

void RateMe::RemindLater() {
    SetStatus(1);
    Close();
}

std::string RateMe::MailAddress() const {
    // Unescaped, an ampersand in the subject or body would end that field early.
    return "mailto:" + emailAddress + "?subject=" + EscapeMailText(subject) + "&body=" + EscapeMailText(text);
}

void RateMe::EnjoyResponse(const std::string& response) {
    if (response == "quit") {
        RemindLater();
    } else if (response == "no") {
        show(feedback, true);
        show(enjoy, false);
    } else if (response == "yes") {
        engine::Ref<RateMe> self(this);
        WithParentalCheck(true, [self](bool pass) {
            // The answer may come after this object is gone. A failed check leaves the status as
            // it was.
            if (!pass || !self) return;
            engine::url::open(self->storePageGoogle);
            SetStatus(2);
            engine::prefs::save();
        });
    } else {
        engine::log::warning("RateMe.EnjoyResponse: unknown answer \"" + response + "\"");
    }
}

void RateMe::FeedBackResponse(const std::string& response) {
    if (response == "quit") {
        RemindLater();
    } else if (response == "no") {
        // Declining feedback also counts as finished, so later starts return early.
        SetStatus(2);
        Close();
    } else if (response == "yes") {
        engine::Ref<RateMe> self(this);
        WithParentalCheck(true, [self](bool pass) {
            if (!pass || !self) return;
            engine::url::open(self->MailAddress());
            SetStatus(2);
            engine::prefs::save();
        });
    } else {
        engine::log::warning("RateMe.FeedBackResponse: unknown answer \"" + response + "\"");
    }
}

}  // namespace Moonfern::Tools
