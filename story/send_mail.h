#pragma once
// The story's mail button: always behind the parental gate, it opens a "mailto:" address
// with its subject and body.
#include <string>

#include "engine/gameobject.h"

class SendMail : public engine::Component {
    WW_TYPE(SendMail)
public:
    void visit(engine::Visitor& v) override;
    void awake() override;

    void OnClick();
    // The parental gate's answer: opens the mail address when `pass`.
    void Control(bool pass);
    // Spaces are written "%20" as in the shared mail button: a "+" reaches the mail literally.
    std::string MailAddress() const;

    std::string email = "hello@wispwood.example";
    std::string subject = "Bug report";
    std::string body;
};
