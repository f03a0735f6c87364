/*
 * Composes a support mail and opens it as a "mailto:" address. The body is assembled once in awake
 * and kept in infos, while the address is put together from the current fields at the moment the
 * gate lets a press through. Subject and body are escaped on the way into the address, so their
 * spaces, line breaks and "&" cannot break up the query.
 */
#include "toolkit/links/send_mail.h"

#include <cctype>

#include "engine/asset.h"
#include "engine/log.h"
#include "engine/reflect.h"
#include "engine/text_asset.h"
#include "engine/ui/selectable.h"
#include "engine/url.h"
#include "toolkit/links/gate.h"

namespace Moonfern::Tools {

WW_REGISTER(SendMail, "Moonfern.Tools.SendMail", engine::Component)

std::string EscapeURL(const std::string& text) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    // Bytes are taken as unsigned: a negative char would be invalid for isalnum and would give a
    // negative index into hex.
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') out += char(c);
        else if (c == ' ') out += '+';
        else {
            out += '%';
            // High four bits first, then the low four: "&" is 0x26 and becomes "%26".
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

std::string EscapeMailText(const std::string& text) {
    std::string out;
    for (char c : EscapeURL(text)) {
        // A plus sign in the source text has already become "%2B", so a "+" found here can only
        // stand for a space.
        if (c == '+') out += "%20";
        else out += c;
    }
    return out;
}

void SendMail::visit(engine::Visitor& v) {
    WW_FIELD(v, email);
    WW_FIELD(v, subject);
    WW_FIELD(v, useParentalControl);
    WW_FIELD(v, writingInstructions);
    WW_FIELD(v, writingMessage);
    WW_FIELD(v, infos);
    WW_FIELD(v, platform);
}

void SendMail::awake() {
    if (auto* button = gameObject()->getComponent<engine::ui::Button>()) {
        button->onClick.addListener([this] { OnClick(); });
    } else {
        engine::log::error("No Button Component to send.");
    }
    // Replaces whatever visit loaded into infos. Later changes to writingMessage do not reach the
    // mail unless BuildBody is run and stored again.
    infos = BuildBody();
}

std::string SendMail::BuildBody() {
    // A category of -1 leaves the default or loaded writingMessage in place.
    if (writingInstructions.category != -1) writingMessage = writingInstructions.ToString();
    std::string body = writingMessage + "\n" + std::string(SEPARATOR_LENGTH, '-') + "\n";
    if (auto* info = engine::resources::load<engine::TextAsset>(infoLocation)) body += info->text;
    body += "Device = " + engine::device::model() + "\nOS = " + engine::device::systemDescription() + "\n";
    body += BodyComplement();
    return body;
}

std::string SendMail::MailAddress() const {
    return "mailto:" + email + "?subject=" + EscapeMailText(subject + " " + platform) + "&body=" + EscapeMailText(infos);
}

void SendMail::OnClick() {
    // The gate may answer after this component is gone, hence the Ref tested in the callback.
    engine::Ref<SendMail> self(this);
    WithParentalCheck(useParentalControl, [self](bool pass) {
        if (self) self->Control(pass);
    });
}

void SendMail::Control(bool pass) {
    if (pass) engine::url::open(MailAddress());
}

}  // namespace Moonfern::Tools
