// The back key pops the most recent register, and leaves the application on an empty stack.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "engine/input/input.h"
#include "engine/ui/selectable.h"
#include "shell/back_button.h"
#include "support/fresh_state.h"
#include "support/loop_fixture.h"

using namespace engine;
using namespace Moonfern::Tools;

namespace {

// Builds stacks of back handlers, then either scripts escape presses at fixed times or works on
// the shared Exit stack directly. Handlers are pushed when they are added or enabled, and a press
// goes to the one on top. A press script must be loaded before the loop runs on, as its times
// count from the moment of the call. The loop is then stopped between two presses, so a check sees
// the effect of a known number of them. Input is shut down before the base fixture is torn down,
// the reverse of SetUp.
class BackButtonTest : public LoopFixture {
protected:
    void SetUp() override {
        LoopFixture::SetUp();
        ww::test::FreshSingletons();
        scenes::createScene("T");
        EngineOptions o;
        o.headless = true;
        input::init(o);
    }
    void TearDown() override {
        input::shutdown();
        LoopFixture::TearDown();
    }
    // Presses escape once at each of the given times (seconds from now).
    void pressEscapeAt(std::initializer_list<double> times) {
        nlohmann::json events = nlohmann::json::array();
        // The script holds absolute times: with Time::time at 2.0, a press asked for at 0.1 is
        // written as 2.1.
        for (double t : times) events.push_back({{"t", Time::time + t}, {"key", "escape"}});
        auto file = dataDir_ / "keys.json";
        // The temporary stream closes at the end of this statement, so the file is complete before
        // loadScript reads it.
        std::ofstream(file) << events.dump();
        ASSERT_TRUE(input::loadScript(file));
    }
    GameObject* panel(const char* name) {
        auto* go = GameObject::create(name);
        return go;
    }
};

TEST_F(BackButtonTest, PanelsCloseInReverseOrderThenTheApplicationQuits) {
    auto* menu = panel("Menu");
    auto* menuReg = GameObject::create("MenuBack")->addComponent<BackButtonRegister>();
    // Without a listener on backCallback, going back hides the objects in this list.
    menuReg->toRegister.push_back(menu);
    auto* dialog = panel("Dialog");
    bool dialogClosed = false;
    auto* dialogReg = GameObject::create("DialogBack")->addComponent<BackButtonRegister>();
    // The listener holds dialogClosed by reference, so the local has to outlive the presses run
    // below.
    dialogReg->backCallback.addListener([&] {
        dialogClosed = true;
        dialog->setActive(false);
    });
    pressEscapeAt({0.1, 0.2, 0.3});
    // The loop stops at 0.15, 0.25 and 0.35, each halfway past one press: the dialog closes first,
    // then the menu, and the third press finds the stack empty.
    seconds(0.15);
    EXPECT_TRUE(dialogClosed);
    EXPECT_TRUE(menu->activeSelf());
    seconds(0.1);
    EXPECT_FALSE(menu->activeSelf());
    EXPECT_FALSE(app::quitRequested());
    seconds(0.1);
    EXPECT_TRUE(app::quitRequested());
    EXPECT_TRUE(log::contains("Exit application by user request."));
}

TEST_F(BackButtonTest, DialogOverAPanelClosesThroughItsButtonThenThePanelThenQuits) {
    auto* panel = GameObject::create("MenuPanel");
    auto* panelReg = GameObject::create("PanelBack")->addComponent<BackButtonRegister>();
    panelReg->toRegister.push_back(panel);
    auto* dialog = GameObject::create("Dialog");
    // Hidden while its button and back component are built, so buttonExit is already set when the
    // dialog is shown.
    dialog->setActive(false);
    auto* close = GameObject::create("Close", dialog);
    close->addComponent<RectTransform>();
    auto* button = close->addComponent<ui::Button>();
    button->onClick.addListener([dialog] { dialog->setActive(false); });
    auto* reg = close->addComponent<BackButtonThroughUI>();
    reg->buttonExit = button;
    dialog->setActive(true);  // shown over the panel: registers on top
    pressEscapeAt({0.1, 0.2, 0.3});
    seconds(0.15);
    EXPECT_FALSE(dialog->activeSelf());
    EXPECT_TRUE(panel->activeSelf());
    seconds(0.1);
    EXPECT_FALSE(panel->activeSelf());
    EXPECT_FALSE(app::quitRequested());
    seconds(0.1);
    EXPECT_TRUE(app::quitRequested());
}

TEST_F(BackButtonTest, CatcherSwallowsEveryPressWhileEnabled) {
    auto* catcher = GameObject::create("Catcher")->addComponent<BackButtonCatcher>();
    pressEscapeAt({0.1, 0.2, 0.3});
    // Two presses have passed by 0.25. The catcher is still the one entry, so a press does not pop
    // it.
    seconds(0.25);
    EXPECT_FALSE(app::quitRequested());
    ASSERT_TRUE(Exit::Existing());
    EXPECT_EQ(Exit::Existing()->toInterract.Count(), 1);
    // Disabling takes the catcher off at once, with no frame needed, and the third press at 0.3
    // then meets an empty stack and quits.
    catcher->setEnabled(false);
    EXPECT_EQ(Exit::Existing()->toInterract.Count(), 0);
    seconds(0.1);
    EXPECT_TRUE(app::quitRequested());
}

TEST_F(BackButtonTest, ReverseRegisterHidesOnEnableAndShowsOnBack) {
    auto* hint = panel("Hint");
    auto* go = GameObject::create("Reverse");
    // Enabling is what hides the listed objects, so the list must be filled while the object is
    // still inactive.
    go->setActive(false);
    auto* reg = go->addComponent<BackButtonReverseRegister>();
    reg->toRegister.push_back(hint);
    go->setActive(true);
    EXPECT_FALSE(hint->activeSelf());
    pressEscapeAt({0.1});
    seconds(0.15);
    EXPECT_TRUE(hint->activeSelf());
    EXPECT_FALSE(app::quitRequested());
}

TEST_F(BackButtonTest, DestroyedRegisterLeavesTheStackButADisabledOneStays) {
    auto* gone = GameObject::create("Gone")->addComponent<BackButtonRegister>();
    auto* idle = GameObject::create("Idle")->addComponent<BackButtonRegister>();
    Exit* exit = Exit::Existing();
    ASSERT_TRUE(exit);
    EXPECT_EQ(exit->toInterract.Count(), 2);
    // Unlike the catcher, a disabled register keeps its place.
    idle->setEnabled(false);
    EXPECT_EQ(exit->toInterract.Count(), 2);
    destroy(gone->gameObject());
    // The frame lets the destruction take effect. The destroyed entry lay below idle, so an entry
    // can leave from under the top.
    frames(1);
    EXPECT_EQ(exit->toInterract.Count(), 1);
    EXPECT_EQ(exit->toInterract.Peek(), idle);
}

TEST_F(BackButtonTest, ClickAutoResolveOnlyResolvesTheTop) {
    auto* a = GameObject::create("A")->addComponent<BackButtonRegister>();
    auto* b = GameObject::create("B")->addComponent<BackButtonRegister>();
    int resolvedA = 0, resolvedB = 0;
    a->backCallback.addListener([&] { ++resolvedA; });
    b->backCallback.addListener([&] { ++resolvedB; });
    Exit* exit = Exit::Existing();
    // The register b was added last and is on top, so the request for a changes nothing, while the
    // one for b runs its callback and pops it.
    exit->ClickAutoResolve(a);
    EXPECT_EQ(resolvedA, 0);
    exit->ClickAutoResolve(b);
    EXPECT_EQ(resolvedB, 1);
    EXPECT_EQ(exit->toInterract.Peek(), a);
}

TEST_F(BackButtonTest, VerboseStackLogsItsOperations) {
    // Instance() is used because no register has been added yet, and the flag must be on before
    // the first one is, or its line would not be logged.
    Exit* exit = Exit::Instance();
    exit->isVerbose = true;
    auto* a = GameObject::create("Panel")->addComponent<BackButtonRegister>();
    EXPECT_TRUE(log::contains("Add Panel to the exit stack."));
    a->UnRegister();
    EXPECT_TRUE(log::contains("Remove Panel to the exit stack."));
    // The stack is already empty here: a repeated removal is reported in the log and does nothing
    // else that the test relies on.
    a->UnRegister();
    EXPECT_TRUE(log::contains("Try to remove Panel from the exit stack, but wasn't on top."));
    pressEscapeAt({0.05});
    seconds(0.1);
    EXPECT_TRUE(log::contains("Catch Escape key. Try to go back."));
}

}  // namespace
