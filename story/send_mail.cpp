/*
 * Turns a press of the Button on the same object into an opened mail link: awake hooks up OnClick,
 * which asks the parental check, and the answer reaches Control, which builds the address only on
 * a pass.
 */
#include "story/send_mail.h"

#include "engine/log.h"
#include "engine/reflect.h"
#include "engine/ui/selectable.h"
#include "engine/url.h"
#include "toolkit/links/gate.h"
#include "toolkit/links/send_mail.h"

WW_REGISTER(SendMail, "SendMail", engine::Component)

void SendMail::visit(engine::Visitor& v) {
    WW_FIELD(v, email);
    WW_FIELD(v, subject);
    WW_FIELD(v, body);
}

void SendMail::awake() {
    if (auto* button = gameObject()->getComponent<engine::ui::Button>()) button->onClick.addListener([this] { OnClick(); });
    else engine::log::error("No Button Component to send.");
}

std::string SendMail::MailAddress() const {
    using Moonfern::Tools::EscapeMailText;
    return "mailto:" + email + "?subject=" + EscapeMailText(subject) + "&body=" + EscapeMailText(body);
}

void SendMail::OnClick() {
    // The callback tests this reference first, so an answer that comes after the component is gone
    // does nothing.
    engine::Ref<SendMail> self(this);
    Moonfern::Tools::WithParentalCheck(true, [self](bool pass) {
        if (self) self->Control(pass);
    });
}

void SendMail::Control(bool pass) {
    if (pass) engine::url::open(MailAddress());
}
