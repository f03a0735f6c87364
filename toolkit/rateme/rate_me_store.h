#pragma once
// The rate-me prompt: asks whether the child enjoys the application, then leads to a rating
// in the store (the review service, or the store page) or to the contact mail. Its status
// ("shown": 0 never answered, 1 remind me later, 2 done) and the three review request slots
// live in preferences, so that at most three review requests are made in any 365 days.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/gameobject.h"
#include "engine/local_clock.h"
#include "toolkit/popup/popup_base.h"

namespace Moonfern::Tools {

// The platform's review flow: each step answers 0 on success, else an error code.
class IReviewService {
public:
    virtual ~IReviewService() = default;
    virtual int RequestReviewFlow() = 0;
    virtual int LaunchReviewFlow() = 0;
};

class RateMeStore : public PopUpBase {
    WW_TYPE(RateMeStore)
public:
    inline static const std::string COUNT_NAME = "it";
    static constexpr int AVOID_SHOW_AFTER = 3;
    static constexpr int FOR_MONTH = 12;
    inline static const std::string RATE_ME_STATUS = "shown";
    inline static const std::string DELAY_DATE = "delay";
    inline static const std::string FIRST_LAUNCH = "launch";

    struct Print {
        std::string name;
        bool printed = false;
        int dayOfYear = 0;
        int year = 0;
    };

    void visit(engine::Visitor& v) override;
    // The pop-up's own initialisation, then the slots, the stars and the buttons.
    void Init() override;
    int OffsetCanvas() const override { return 9; }

    // --- the status and slots, in preferences ---
    static int State();
    // Deletes "shown" and "delay": the prompt may be asked again from the start.
    static void ResetPrompt();
    // True while the prompt may still be shown (status is not 2).
    static bool CheckDisposition();
    // Slot n is named "it_n"; its preferences are name + "_printed" and name + "_date".
    static std::vector<Print> LoadPrints();
    // The first free slot (a used one older than 364 days is freed and saved); -1 for none.
    // Logs each slot it looks at.
    static int FreeSlot(std::vector<Print>& prints, const engine::LocalDate& today);
    static void MarkUsed(Print& print, const engine::LocalDate& today);
    // The review service used from now on; none puts the default back (opens the store page).
    static void SetReviewService(std::unique_ptr<IReviewService> service);

    // --- showing, on the prompt of the loaded scenes (logged when there is none) ---
    static RateMeStore* Find();
    static void RequestRateMe();
    static void AskRateMe();
    static void AskRateMe_NoControl();

    // --- the prompt's own steps ---
    using PopUpBase::Display;
    // Shows the pop-up with one of its three panels.
    void Display(engine::GameObject* shown);
    // Hides the three panels with the pop-up.
    void Hide() override;
    void RateMeNow();
    void RemindMeLater();
    void SendMailPressed();
    void ChooseStar(int index);
    void Validate();
    void StoreRating();

    engine::Ref<engine::GameObject> requesterPanel;
    engine::Ref<engine::GameObject> rateMePanel;
    engine::Ref<engine::GameObject> mailPanel;
    engine::Ref<engine::GameObject> reviewPanel;
    engine::Ref<engine::ui::Button> rateMeNow;
    engine::Ref<engine::ui::Button> remindMeLater;
    engine::Ref<engine::ui::Button> sendMail;
    engine::Ref<engine::ui::Button> validate;
    engine::Ref<engine::ui::Button> review;
    std::vector<engine::Ref<engine::GameObject>> stars;
    int contactStars = 3;
    int state = 0;
    std::vector<Print> prints;
    int clicked = -1;

private:
    static IReviewService& ReviewService();
    bool _storeInit = false;
};

}  // namespace Moonfern::Tools
