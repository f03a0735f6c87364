/*
 * Runs the rate-me prompt from the first question to the store. RequestRateMe shows the requester
 * panel; its "now" button leads through the parental check to the star panel, and its "later"
 * button stores status 1 with the date. Validate sends a low rating to the mail panel and a higher
 * one to StoreRating, which takes a dated slot before calling the review service. Status 2 is
 * stored only when that service reports success, and it is also what makes the usage counter
 * retire. Status and slots are read back from preferences, so they hold across runs.
 */
#include "toolkit/rateme/rate_me_store.h"

#include "engine/log.h"
#include "engine/prefs.h"
#include "engine/reflect.h"
#include "engine/ui/image.h"
#include "engine/ui/selectable.h"
#include "engine/url.h"
#include "engine/world.h"
#include "toolkit/links/gate.h"
#include "toolkit/rateme/rate_me_linker.h"

namespace Moonfern::Tools {

WW_REGISTER(RateMeStore, "Moonfern.Tools.RateMeStore", PopUpBase)

namespace {
// Without a platform review flow the store page takes its place.
class StorePageReview final : public IReviewService {
public:
    // There is nothing to prepare for a store page, so StoreRating goes straight on to the launch
    // step.
    int RequestReviewFlow() override { return 0; }
    int LaunchReviewFlow() override {
        RateMe_Linker* linker = RateMe_Linker::Current();
        // Code 1 means there is no link to open, code 2 that opening it failed; either way
        // StoreRating leaves the status unchanged.
        if (!linker || !linker->HaveLinker() || linker->GoogleLink().empty()) return 1;
        return engine::url::open(linker->GoogleLink()) ? 0 : 2;
    }
};
std::unique_ptr<IReviewService>& serviceSlot() {
    static std::unique_ptr<IReviewService> service;
    return service;
}
std::string slotName(int n) { return RateMeStore::COUNT_NAME + "_" + std::to_string(n); }
void setActive(const engine::Ref<engine::GameObject>& go, bool active) {
    if (go) go->setActive(active);
}
}  // namespace

void RateMeStore::visit(engine::Visitor& v) {
    PopUpBase::visit(v);
    WW_FIELD(v, requesterPanel);
    WW_FIELD(v, rateMePanel);
    WW_FIELD(v, mailPanel);
    WW_FIELD(v, reviewPanel);
    WW_FIELD(v, rateMeNow);
    WW_FIELD(v, remindMeLater);
    WW_FIELD(v, sendMail);
    WW_FIELD(v, validate);
    WW_FIELD(v, review);
    WW_FIELD(v, stars);
    WW_FIELD(v, contactStars);
    WW_FIELD(v, state);
    WW_FIELD(v, clicked);
}

// --- preferences ---

int RateMeStore::State() { return engine::prefs::getInt(RATE_ME_STATUS, 0); }

void RateMeStore::ResetPrompt() {
    // The review slots are kept, so a reset prompt still has to find a free one.
    engine::prefs::deleteKey(RATE_ME_STATUS);
    engine::prefs::deleteKey(DELAY_DATE);
    engine::prefs::save();
}

bool RateMeStore::CheckDisposition() { return State() != 2; }

std::vector<RateMeStore::Print> RateMeStore::LoadPrints() {
    std::vector<Print> out;
    for (int n = 0; n < AVOID_SHOW_AFTER; ++n) {
        Print p;
        p.name = slotName(n);
        p.printed = engine::prefs::getInt(p.name + "_printed", 0) == 1;
        const int date = engine::prefs::getInt(p.name + "_date", 0);
        // Undoes DateStamp: 2024061 gives year 2024 and day 61. A missing date gives year 0, which
        // FreeSlot sees as long expired.
        p.year = date / 1000;
        p.dayOfYear = date % 1000;
        out.push_back(p);
    }
    return out;
}

// Updates the list entry as well as the preferences, so a later FreeSlot on the same list passes
// over this slot. The name must be filled in, since both keys are built from it.
void RateMeStore::MarkUsed(Print& print, const engine::LocalDate& today) {
    print.printed = true;
    print.year = today.year;
    print.dayOfYear = DayOfYear(today);
    engine::prefs::setInt(print.name + "_printed", 1);
    engine::prefs::setInt(print.name + "_date", DateStamp(today));
    engine::prefs::save();
}

int RateMeStore::FreeSlot(std::vector<Print>& list, const engine::LocalDate& today) {
    const int year = today.year;
    const int day = DayOfYear(today);
    for (std::size_t i = 0; i < list.size(); ++i) {
        Print& p = list[i];
        engine::log::info(p.name + " -> " +
                          (p.printed ? "Printed : " + std::to_string(p.dayOfYear) + "/" + std::to_string(p.year)
                                     : std::string("Not Printed")));
        if (!p.printed) return int(i);
        // Years count as 365 days: used on day 100 of 2023, a slot has age 364 on day 99 of 2024
        // and stays taken; on day 100 the age is 365 and it is freed.
        const int age = (year - p.year) * 365 + (day - p.dayOfYear);
        if (age > 364) {
            p.printed = false;
            // The old date may stay in place, as it is not looked at while the slot is unprinted;
            // MarkUsed overwrites it.
            engine::prefs::setInt(p.name + "_printed", 0);
            engine::prefs::save();
            return int(i);
        }
    }
    return -1;
}

void RateMeStore::SetReviewService(std::unique_ptr<IReviewService> service) { serviceSlot() = std::move(service); }

// The default is made on first use and again after a null service was set. The reference is valid
// only until SetReviewService replaces the service.
IReviewService& RateMeStore::ReviewService() {
    if (!serviceSlot()) serviceSlot() = std::make_unique<StorePageReview>();
    return *serviceSlot();
}

// --- showing ---

RateMeStore* RateMeStore::Find() {
    for (RateMeStore* s : engine::world::findObjectsOfType<RateMeStore>(true))
        if (!s->destroyPending() && !s->gameObject()->destroyPending()) return s;
    engine::log::warning("RateMeStore: no rate-me prompt in the loaded scenes");
    return nullptr;
}

void RateMeStore::RequestRateMe() {
    if (!CheckDisposition()) return;
    if (RateMeStore* s = Find()) s->Display(s->requesterPanel.get());
}

void RateMeStore::AskRateMe() {
    // A second press while the parental check is open must not start another one.
    if (!CheckDisposition() || ParentalCheckRunning()) return;
    WithParentalCheck(true, [](bool pass) {
        if (!pass) return;
        // Looked up only when the answer arrives, because the scene's prompt may have changed
        // during the check.
        if (RateMeStore* s = Find()) s->Display(s->rateMePanel.get());
    });
}

// Skips both the status and the parental check, so it shows the star panel even at status 2.
void RateMeStore::AskRateMe_NoControl() {
    if (RateMeStore* s = Find()) s->Display(s->rateMePanel.get());
}

// --- the prompt ---

void RateMeStore::Init() {
    PopUpBase::Init();
    // A repeated Init must not add the listeners again, or one press would run its action twice.
    if (_storeInit) return;
    _storeInit = true;
    prints = LoadPrints();
    for (std::size_t i = 0; i < stars.size(); ++i) {
        // An empty entry keeps its place, so the index passed to ChooseStar still matches the
        // star's position.
        if (!stars[i]) continue;
        if (auto* b = stars[i]->getComponentInChildren<engine::ui::Button>(true))
            b->onClick.addListener([this, i] { ChooseStar(int(i)); });
    }
    ChooseStar(-1);
    if (validate) validate->onClick.addListener([this] { Validate(); });
    if (rateMeNow) rateMeNow->onClick.addListener([this] { RateMeNow(); });
    if (remindMeLater) remindMeLater->onClick.addListener([this] { RemindMeLater(); });
    if (sendMail) sendMail->onClick.addListener([this] { SendMailPressed(); });
    state = State();
}

void RateMeStore::Display(engine::GameObject* shown) {
    PopUpBase::Display();
    // The base class may not have shown the pop-up; the panels are then left as they are.
    if (!IsShown()) return;
    setActive(requesterPanel, false);
    setActive(rateMePanel, false);
    setActive(mailPanel, false);
    if (shown) shown->setActive(true);
}

void RateMeStore::Hide() {
    PopUpBase::Hide();
    setActive(requesterPanel, false);
    setActive(rateMePanel, false);
    setActive(mailPanel, false);
}

void RateMeStore::RateMeNow() {
    ManualHide();
    AskRateMe();
}

void RateMeStore::RemindMeLater() {
    ManualHide();
    // From now on the usage counter compares against its delayed thresholds.
    state = 1;
    engine::prefs::setInt(RATE_ME_STATUS, 1);
    engine::prefs::setInt(DELAY_DATE, DateStamp(engine::local_clock::today()));
    engine::prefs::save();
}

void RateMeStore::SendMailPressed() { ManualHide(); }

void RateMeStore::ChooseStar(int index) {
    clicked = index;
    for (std::size_t i = 0; i < stars.size(); ++i) {
        if (!stars[i]) continue;
        for (engine::ui::Image* img : stars[i]->getComponentsInChildren<engine::ui::Image>(true)) {
            if (img->gameObject()->name().find("Full") == std::string::npos) continue;
            // Index 2 lights stars 0, 1 and 2, and -1 lights none. The cast to int matters:
            // compared as unsigned, -1 would light them all.
            img->gameObject()->setActive(int(i) <= index);
            break;
        }
    }
}

void RateMeStore::Validate() {
    // clicked starts at 0: with contactStars at 3, three stars (index 2) lead to the mail panel
    // and four (index 3) to the store. No choice at all (-1) also leads to the mail panel.
    if (clicked < contactStars) {
        setActive(rateMePanel, false);
        setActive(mailPanel, true);
        return;
    }
    StoreRating();
}

void RateMeStore::StoreRating() {
    Hide();
    const engine::LocalDate today = engine::local_clock::today();
    // Read afresh, as the list loaded in Init may no longer match the preferences.
    prints = LoadPrints();
    const int slot = FreeSlot(prints, today);
    // With all slots in use the store page is opened directly, without the review service, and the
    // status stays as it was.
    if (slot < 0) {
        RateMe_Linker* linker = RateMe_Linker::Current();
        if (linker && linker->HaveLinker()) engine::url::open(linker->GoogleLink());
        return;
    }
    // Marked before the request, so an attempt uses up its slot whether or not it succeeds.
    MarkUsed(prints[std::size_t(slot)], today);
    IReviewService& service = ReviewService();
    int code = service.RequestReviewFlow();
    if (code == 0) code = service.LaunchReviewFlow();
    if (code == 0) {
        state = 2;
        engine::prefs::setInt(RATE_ME_STATUS, 2);
        engine::prefs::save();
        return;
    }
    // A failure costs a second slot if one is free: starting from three free slots, one failed
    // attempt leaves one.
    const int further = FreeSlot(prints, today);
    if (further >= 0) MarkUsed(prints[std::size_t(further)], today);
    engine::log::error("RateMeStore: the review flow failed with error code " + std::to_string(code));
}

}  // namespace Moonfern::Tools
