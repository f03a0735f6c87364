#pragma once
// The older, stand-alone rate-me prompt: counts its own sessions in "rateme", then asks
// whether the child enjoys the application, leading to the store page or to a feedback mail.
#include <string>

#include "engine/gameobject.h"

namespace Moonfern::Tools {

class RateMe : public engine::Component {
    WW_TYPE(RateMe)
public:
    void visit(engine::Visitor& v) override;
    void start() override;

    // "yes", "no" or "quit", from the enjoy screen's buttons.
    void EnjoyResponse(const std::string& response);
    // "yes", "no" or "quit", from the feedback screen's buttons.
    void FeedBackResponse(const std::string& response);
    void Open();
    void Close();
    // Remind me later: status 1, then closes. The answer to "quit" and to the back key.
    void RemindLater();
    // The feedback mail's address.
    std::string MailAddress() const;

    std::string storePageGoogle;
    std::string storePageAmazon;
    engine::Ref<engine::GameObject> container;
    engine::Ref<engine::GameObject> feedback;
    engine::Ref<engine::GameObject> enjoy;
    int firstPopUp = 7;
    int delayedPopUp = 5;
    std::string emailAddress;
    std::string subject;
    std::string text;

private:
    static void SetStatus(int status);
};

}  // namespace Moonfern::Tools
