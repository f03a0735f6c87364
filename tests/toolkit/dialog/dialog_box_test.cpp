// Dialog boxes: built from their asset on the first show and kept, the elements' places,
// and what a button's click does with the element's data.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/ui/selectable.h"
#include "support/loop_fixture.h"
#include "toolkit/dialog/dialog_box.h"

using namespace engine;
using namespace Moonfern::Tools;

namespace {

// Writes down what the dialog hands it.
class DataRecorder : public Component, public IDialogButton {
    WW_TYPE(DataRecorder)
public:
    bool wantsUpdate() const override { return false; }
    // Init and click notes go into one list, so a test can check their order as well as their
    // content.
    void OnInit(DialogBox_DataElement* d) override { notes.push_back("init " + label(d)); }
    void OnClick(DialogBox_DataElement* d) override { notes.push_back("click " + label(d)); }
    // The element may be null when a button has nothing to pass on; it is then written down as
    // none.
    static std::string label(DialogBox_DataElement* d) { return d ? d->label.value : "none"; }
    // Static because the recorders that run belong to the built dialog and not to the template the
    // test holds. It outlives each test, so SetUp has to clear it.
    static inline std::vector<std::string> notes;
};
WW_REGISTER(DataRecorder, "Tests.DataRecorder", Component)

class DialogBoxTest : public LoopFixture {
protected:
    void SetUp() override {
        LoopFixture::SetUp();
        scenes::createScene("T");
        DataRecorder::notes.clear();
        // Templates live in an inactive holder, as content templates sit outside the scene.
        holder = GameObject::create("Templates");
        holder->setActive(false);
        dialogTpl = ui("Dialog", holder);
        auto* t = dialogTpl->addComponent<DialogBoxTemplate>();
        // The content sits inside the dialog template and so becomes part of the built dialog,
        // while the text and button templates stay outside it in the holder.
        t->contentTransform = ui("Content", dialogTpl);
        t->defaultTextTemplate = ui("Text", holder);
        GameObject* button = ui("Button", holder);
        button->addComponent<ui::Button>();
        t->defaultButtonTemplate = button;
        ui("Close", dialogTpl)->addComponent<ReturnHome>()->root = dialogTpl;
        groupTpl = ui("Group", holder);
        recorderButton = ui("RecorderButton", holder);
        recorderButton->addComponent<ui::Button>();
        // A button with a receiver on it hands the click over; the default button has none, which
        // is what makes the two behave differently in the click test.
        recorderButton->addComponent<DataRecorder>();

        events = std::make_unique<DialogBoxEventData>();
        events->IsDefault = true;
        auto sel = std::make_shared<DialogBox_SelectorData>();
        sel->label.value = "sel";
        auto str = std::make_shared<DialogBox_StringData>();
        str->label.value = "str";
        str->text = "hello";
        // The order matters to the lookup test, which expects sel at index 0 and str at index 1.
        events->elements = {sel, str};
        DialogBoxEventData::defaultData = events.get();

        box = std::make_unique<DialogBox>();
        box->dialogBoxTemplate = dialogTpl;
    }
    void TearDown() override {
        // events owns the data and defaultData merely points to it, so the pointer is cleared
        // before the owner lets go.
        DialogBoxEventData::defaultData.reset();
        box.reset();
        events.reset();
        LoopFixture::TearDown();
    }
    static GameObject* ui(const std::string& name, GameObject* parent) {
        auto* go = GameObject::create(name, parent);
        go->addComponent<RectTransform>();
        return go;
    }
    template <class E>
    std::shared_ptr<E> element(const std::string& label) {
        auto e = std::make_shared<E>();
        e->label = label;
        return e;
    }
    // Gives the object built for this box, or null if there is none or it has gone. Using find
    // instead of the index operator keeps the check from adding an empty entry to the map.
    GameObject* shown() const {
        auto& built = PooledDialogBox::Instance()->dialogBoxes;
        auto it = built.find(box.get());
        return it == built.end() || !it->second ? nullptr : it->second->gameObject();
    }
    // Call it only after Show, since shown() is null until the dialog has been built.
    ui::Button* buttonOf(const std::string& path) const {
        return shown()->find(path)->getComponentInChildren<ui::Button>(true);
    }

    GameObject* holder = nullptr;
    GameObject* dialogTpl = nullptr;
    GameObject* groupTpl = nullptr;
    GameObject* recorderButton = nullptr;
    std::unique_ptr<DialogBoxEventData> events;
    std::unique_ptr<DialogBox> box;
};

TEST_F(DialogBoxTest, GroupHoldsItsButtonsAndTheTextFollowsTheGroup) {
    auto group = element<HorizontalElement>("Row");
    group->horizontalPrefab = groupTpl;
    // The buttons belong to the group and not to the box, so they have to end up under Row.
    group->elements.items = {element<ButtonElement>("Yes"), element<ButtonElement>("No")};
    box->elements.items = {group, element<TextElement>("Caption")};
    DialogBox::Show(box.get());
    GameObject* dialog = shown();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->activeInHierarchy());
    GameObject* content = dialog->find("Content");
    // Two children and not four: the group counts as one, and its buttons are found one level
    // deeper.
    ASSERT_EQ(content->childCount(), 2u);
    EXPECT_EQ(content->child(0)->name(), "Row");
    EXPECT_EQ(content->child(1)->name(), "Caption");
    ASSERT_EQ(content->child(0)->childCount(), 2u);
    EXPECT_EQ(content->child(0)->child(0)->name(), "Yes");
    EXPECT_EQ(content->child(0)->child(1)->name(), "No");
}

TEST_F(DialogBoxTest, ShownTwiceIsBuiltOnceAndReused) {
    box->elements.items = {element<ButtonElement>("Ok")};
    DialogBox::Show(box.get());
    GameObject* first = shown();
    ASSERT_NE(first, nullptr);
    // The second call must leave the dialog as it is: it logs a message and returns without
    // building another.
    DialogBox::Show(box.get());  // already on screen
    EXPECT_TRUE(log::contains("Multiple instance of the same dialogBox is not yet supported !\nExiting"));
    EXPECT_EQ(PooledDialogBox::Instance()->gameObject()->childCount(), 1u);
    buttonOf("Content/Ok")->onClick.invoke();  // no data, no receiver: closes the dialog
    EXPECT_FALSE(first->activeSelf());
    DialogBox::Show(box.get());
    // Closing only switched the dialog off, so the next Show brings back the same object.
    EXPECT_EQ(shown(), first);
    EXPECT_TRUE(first->activeSelf());
    EXPECT_EQ(PooledDialogBox::Instance()->gameObject()->childCount(), 1u);
    EXPECT_EQ(first->find("Content")->childCount(), 1u) << "not built a second time";
}

TEST_F(DialogBoxTest, ButtonClickFollowsTheElementsData) {
    auto withSelectors = element<ButtonElement>("Selectors");
    withSelectors->idData.value = "sel";
    auto sent = element<ButtonElement>("Sent");
    sent->buttonTemplate = recorderButton;
    sent->idData.value = "str";
    sent->sendData = true;
    // Names the same data as Sent but leaves sendData unset, so its receiver is handed null and
    // notes none.
    auto kept = element<ButtonElement>("Kept");
    kept->buttonTemplate = recorderButton;
    kept->idData.value = "str";
    box->elements.items = {withSelectors, sent, kept};
    DialogBox::Show(box.get());
    // OnInit already ran during Show, in the order of the elements. Selectors uses the default
    // button without a recorder and leaves no note.
    EXPECT_EQ(DataRecorder::notes, (std::vector<std::string>{"init str", "init none"}));
    buttonOf("Content/Selectors")->onClick.invoke();
    EXPECT_TRUE(shown()->activeSelf()) << "selector data fires its triggers instead of closing";
    buttonOf("Content/Sent")->onClick.invoke();
    buttonOf("Content/Kept")->onClick.invoke();
    EXPECT_TRUE(shown()->activeSelf()) << "a receiver takes the click; the dialog stays";
    // Both clicks repeat what init handed over: the element for Sent and nothing for Kept.
    EXPECT_EQ(DataRecorder::notes, (std::vector<std::string>{"init str", "init none", "click str", "click none"}));
}

TEST_F(DialogBoxTest, EventDataLooksLabelsUpExactly) {
    EXPECT_EQ(events->GetData("str"), events->elements[1].get());
    EXPECT_EQ(events->GetData("sel"), events->elements[0].get());
    // The same letters in another case do not match.
    EXPECT_EQ(events->GetData("Str"), nullptr);
    EXPECT_EQ(events->GetData(""), nullptr);
}

}  // namespace
