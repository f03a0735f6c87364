#pragma once
// The support mail button: on a press (behind the parental gate by default) it opens a
// "mailto:" address whose body carries an instruction line, the "mailinfo" text of the
// resources and the device and system the application runs on.
#include <string>

#include "engine/gameobject.h"
#include "toolkit/translation/translation_asset.h"

namespace Moonfern::Tools {

// Escapes `text` as form data: letters, digits and "-_.~" stay, a space becomes "+", every
// other byte becomes "%XX".
std::string EscapeURL(const std::string& text);
// EscapeURL with every "+" written "%20", as mail programs read a "+" literally.
std::string EscapeMailText(const std::string& text);

class SendMail : public engine::Component {
    WW_TYPE(SendMail)
public:
    inline static const std::string infoLocation = "mailinfo";
    static constexpr int SEPARATOR_LENGTH = 74;

    void visit(engine::Visitor& v) override;
    void awake() override;

    void OnClick();
    // The parental gate's answer: opens the mail address when `pass`.
    void Control(bool pass);
    // The address Control(true) opens.
    std::string MailAddress() const;
    // The body, from the instruction line and the resources; awake() stores it in `infos`.
    std::string BuildBody();
    virtual std::string BodyComplement() { return ""; }

    std::string email = "hello@wispwood.example";
    std::string subject = "Bug";
    bool useParentalControl = true;
    TranslationData writingInstructions;
    std::string writingMessage = "[Write your message above this line]";
    std::string infos;
    std::string platform = "Android";
};

}  // namespace Moonfern::Tools
