// Mail and link buttons: escaping, the mail address and body, which addresses open and
// when; the build and platform switches.
#include <gtest/gtest.h>

#include <string>

#include "engine/gameobject.h"
#include "engine/log.h"
#include "engine/ui/canvas.h"
#include "engine/ui/selectable.h"
#include "engine/url.h"
#include "support/case_name.h"
#include "support/leaving_fixture.h"
#include "toolkit/links/launch_link.h"
#include "toolkit/links/platform.h"
#include "toolkit/links/send_mail.h"

namespace {

using namespace Moonfern::Tools;

// One text with its two expected forms. They differ only for a space: "+" in the form encoding,
// "%20" in mail text, because a mail program may show a plus as it stands.
struct EscapeCase {
    const char* name;
    const char* text;
    const char* form;  // EscapeURL
    const char* mail;  // EscapeMailText
};
// A real plus becomes %2B in both forms, so it cannot be taken for a space. Text beyond ASCII is
// escaped byte by byte: the two bytes of an accented e give %C3%A9.
const EscapeCase kEscapes[] = {
    {"Space", "Bug Android", "Bug+Android", "Bug%20Android"},
    {"Plus", "a+b", "a%2Bb", "a%2Bb"},
    {"Unreserved", "a-b_c.d~e", "a-b_c.d~e", "a-b_c.d~e"},
    {"LinesAndEquals", "x=1\n&y", "x%3D1%0A%26y", "x%3D1%0A%26y"},
    {"Utf8", "\xc3\xa9t\xc3\xa9", "%C3%A9t%C3%A9", "%C3%A9t%C3%A9"},
};
class EscapeTest : public ::testing::TestWithParam<EscapeCase> {};
TEST_P(EscapeTest, Escapes) {
    EXPECT_EQ(EscapeURL(GetParam().text), GetParam().form);
    EXPECT_EQ(EscapeMailText(GetParam().text), GetParam().mail);
}
INSTANTIATE_TEST_SUITE_P(Texts, EscapeTest, ::testing::ValuesIn(kEscapes), ww::test::CaseName);

class LinksTest : public ww::test::LeavingFixture {
protected:
    template <class T>
    T* buttonWith(bool withButton = true) {
        auto* go = engine::GameObject::create("Button");
        go->setActive(false);
        if (withButton) go->addComponent<engine::ui::Button>();
        T* t = go->addComponent<T>();
        return t;
    }
    // Needs a Button on the same object, so it does not suit objects made with withButton false.
    static void press(engine::Component* c) { c->getComponent<engine::ui::Button>()->onClick.invoke(); }
};

// The info file is written before the mail button is activated, so its text is there when infos is
// put together. The body runs in a fixed order: instruction, a line of 74 dashes, the info text,
// then device and system.
TEST_F(LinksTest, MailBodyCarriesInstructionInfoAndDevice) {
    writeResource("mailinfo.txt", "Wispwood 1.2\n");
    SendMail* mail = buttonWith<SendMail>();
    mail->gameObject()->setActive(true);
    const std::string expectedStart =
        "[Write your message above this line]\n" + std::string(74, '-') + "\nWispwood 1.2\nDevice = ";
    // Compared only up to "Device = ", since what follows depends on the machine.
    EXPECT_EQ(mail->infos.substr(0, expectedStart.size()), expectedStart);
    EXPECT_NE(mail->infos.find("\nOS = " + engine::device::systemDescription() + "\n"), std::string::npos);
    EXPECT_EQ(mail->MailAddress().rfind("mailto:hello@wispwood.example?subject=Bug%20Android&body=%5BWrite%20your%20", 0), 0u)
        << mail->MailAddress();
    // A plus or a bare space anywhere in the address would mean that some part went through the
    // form encoding or was not escaped.
    EXPECT_EQ(mail->MailAddress().find('+'), std::string::npos);
    EXPECT_EQ(mail->MailAddress().find(' '), std::string::npos);
}

// Without the file, "Device" follows the dashes directly, with no blank line in the gap.
TEST_F(LinksTest, MailWithoutInfoAssetLeavesThatPartOut) {
    SendMail* mail = buttonWith<SendMail>();
    mail->gameObject()->setActive(true);
    EXPECT_EQ(mail->infos.rfind("[Write your message above this line]\n" + std::string(74, '-') + "\nDevice = ", 0), 0u);
}

// The first button opens exactly what MailAddress() returns. The second is told of a failed check
// through Control(false) and must open nothing.
TEST_F(LinksTest, MailOpensAtOnceOnlyWithoutTheGate) {
    SendMail* open = buttonWith<SendMail>();
    open->useParentalControl = false;
    open->gameObject()->setActive(true);
    press(open);
    ASSERT_EQ(engine::url::opened().size(), 1u);
    EXPECT_EQ(engine::url::opened()[0], open->MailAddress());
    EXPECT_TRUE(engine::log::contains("Open URL: mailto:hello@wispwood.example?subject=Bug%20Android"));

    // Emptied so that the check below speaks for the second button alone.
    engine::url::clearOpened();
    SendMail* gated = buttonWith<SendMail>();
    gated->gameObject()->setActive(true);
    gated->Control(false);
    EXPECT_TRUE(engine::url::opened().empty());
}

// Activation by itself must log the error; nothing is pressed. The last word, "send" or "launch",
// tells which component lacks its Button.
TEST_F(LinksTest, ButtonsWithoutAUiButtonSayWhich) {
    buttonWith<SendMail>(false)->gameObject()->setActive(true);
    EXPECT_TRUE(engine::log::contains("No Button Component to send.", engine::LogLevel::Error));
    buttonWith<LaunchLink>(false)->gameObject()->setActive(true);
    EXPECT_TRUE(engine::log::contains("No Button Component to launch.", engine::LogLevel::Error));
}

struct LinkCase {
    const char* name;
    const char* link;
    bool opens;
};
// Accepted are http, https and mailto, with the scheme in either case. A scheme with nothing
// behind it is refused, and so is an https address followed by a line break and a command, as a
// whole and not cut at the break.
const LinkCase kLinks[] = {
    {"Https", "https://wispwood.example/help", true},
    {"Http", "http://wispwood.example", true},
    {"Mail", "mailto:hello@wispwood.example", true},
    {"UpperCaseScheme", "HTTPS://wispwood.example", true},
    {"File", "file:///etc/passwd", false},
    {"Program", "/usr/bin/xterm", false},
    {"Javascript", "javascript:alert(1)", false},
    {"SchemeOnly", "https://", false},
    {"Empty", "", false},
    {"ShellTail", "https://a.example\n; rm -rf ~", false},
};
class LaunchLinkTest : public LinksTest, public ::testing::WithParamInterface<LinkCase> {};
// An accepted address must be recorded unchanged, so "HTTPS" keeps its capitals. A refused one,
// the empty string included, must leave an error in the log rather than fail silently.
TEST_P(LaunchLinkTest, OpensOnlyWebAndMailAddresses) {
    const LinkCase& c = GetParam();
    LaunchLink* link = buttonWith<LaunchLink>();
    link->link = c.link;
    link->useParentalControl = false;
    link->gameObject()->setActive(true);
    press(link);
    if (c.opens) {
        ASSERT_EQ(engine::url::opened().size(), 1u);
        EXPECT_EQ(engine::url::opened()[0], c.link);
    } else {
        EXPECT_TRUE(engine::url::opened().empty());
        EXPECT_TRUE(engine::log::contains("Open URL refused", engine::LogLevel::Error));
    }
}
INSTANTIATE_TEST_SUITE_P(Links, LaunchLinkTest, ::testing::ValuesIn(kLinks), ww::test::CaseName);

// Calls ControlResult directly in the place of the gate's answer. The link keeps its default gate
// setting, so only the true result may open it.
TEST_F(LinksTest, GatedLinkOpensOnlyOnAPass) {
    LaunchLink* link = buttonWith<LaunchLink>();
    link->link = "https://wispwood.example";
    link->gameObject()->setActive(true);
    link->ControlResult(false);
    EXPECT_TRUE(engine::url::opened().empty());
    link->ControlResult(true);
    EXPECT_EQ(engine::url::opened().size(), 1u);
}

// In a development build the object stays and only the marker component goes. In a release build
// the whole object goes. Both need a frame to take effect.
TEST_F(LinksTest, DevelopmentOnlyObjectsExistOnlyInDevelopmentBuilds) {
    for (bool development : {true, false}) {
        DevelopmentOnly::SetDevelopmentBuild(development);
        auto* go = engine::GameObject::create("DevTools");
        go->setActive(false);
        go->addComponent<DevelopmentOnly>();
        // Tells whether the object still exists after the frame; go may be used only once this has
        // been found true.
        engine::Ref<engine::GameObject> kept(go);
        go->setActive(true);
        frames(1);
        if (development) {
            ASSERT_TRUE(kept) << "development build";
            EXPECT_EQ(go->getComponent<DevelopmentOnly>(), nullptr);
        } else {
            EXPECT_FALSE(kept) << "release build";
        }
    }
    // The choice is static and would carry over into later tests, so the override is removed.
    DevelopmentOnly::SetDevelopmentBuild(std::nullopt);
}

// The logo is active for one frame before it is hidden. Activating the manager must bring it back
// at once, as no frame runs before the check.
TEST_F(LinksTest, LogoManagerShowsTheLogoScreen) {
    auto* logo = engine::GameObject::create("Logo");
    logo->addComponent<engine::ui::CanvasScaler>();
    logo->addComponent<LogoItem>();
    frames(1);
    logo->setActive(false);
    auto* manager = engine::GameObject::create("LogoManager");
    manager->setActive(false);
    manager->addComponent<LogoManager>();
    manager->setActive(true);
    EXPECT_TRUE(logo->activeSelf());
}

}  // namespace
