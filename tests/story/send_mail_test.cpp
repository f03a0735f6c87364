// The story's mail button writes spaces as "%20", as the shared mail button does.
#include <gtest/gtest.h>

#include "engine/gameobject.h"
#include "engine/log.h"
#include "engine/url.h"
#include "story/send_mail.h"
#include "support/leaving_fixture.h"

namespace {

class StoryMailTest : public ww::test::LeavingFixture {};

TEST_F(StoryMailTest, AddressEscapesSubjectAndBody) {
    auto* go = engine::GameObject::create("Mail");
    // The button goes on first, because SendMail looks for one as soon as it is added.
    go->addComponent<engine::ui::Button>();
    auto* mail = go->addComponent<SendMail>();
    // The body has a space, an ampersand and a plus. Left bare, the ampersand would end the body
    // field early, so they become %20, %26 and %2B.
    mail->body = "Hello there & 1+1";
    EXPECT_EQ(mail->MailAddress(), "mailto:hello@wispwood.example?subject=Bug%20report&body=Hello%20there%20%26%201%2B1");
    // Control opens the address for true and does nothing for false.
    mail->Control(false);
    EXPECT_TRUE(engine::url::opened().empty());
    mail->Control(true);
    ASSERT_EQ(engine::url::opened().size(), 1u);
    EXPECT_EQ(engine::url::opened()[0], mail->MailAddress());
}

TEST_F(StoryMailTest, WithoutAButtonItSaysSo) {
    engine::GameObject::create("Mail")->addComponent<SendMail>();
    EXPECT_TRUE(engine::log::contains("No Button Component to send.", engine::LogLevel::Error));
}

}  // namespace
