/*
 * Builds a small menu world for the tests and reads the resulting row back as plain strings. SetUp
 * clears the shared state, opens the screen and creates the config, canvas and templates; a test
 * then calls BuildMenu, which turns specs into playlist assets, adds the scroll view and wakes a
 * MenuDisplay once its fields are filled. Row reads the result through the fixture's menu pointer,
 * so it needs BuildMenu first, while Workshop and Story search MenuDisplay's static lists. Those
 * statics, Notes() and the save store outlive a single test, so they are reset at both ends.
 */
#include "menu_fixture.h"

#include "engine/anim/animator.h"
#include "engine/scene.h"
#include "shell/transition.h"
#include "toolkit/actions/interaction.h"

namespace menutest {

// One list for the whole process, created on first use. MenuSpyManager adds "setup" and "play" to
// it from its overrides, so the order of entries is the order in which those ran.
std::vector<std::string>& Notes() {
    static std::vector<std::string> notes;
    return notes;
}

// All three records share this one manager class, so Notes() tells that a game was set up and
// played but not which record it came from.
WW_REGISTER(MenuSpyManager, "Test.MenuSpyManager", Workshop_GameManager)
WW_REGISTER_WORKSHOP_RECORD(MenuSpyRecord, Workshop_Data, MenuSpyManager, (Workshop_Data_Attribute{"Spy", true}))
WW_REGISTER_WORKSHOP_RECORD(MenuDotsRecord, Workshop_Data, MenuSpyManager, (Workshop_Data_Attribute{"Dots", true}))
WW_REGISTER_WORKSHOP_RECORD(MenuHiddenRecord, Workshop_Data, MenuSpyManager, (Workshop_Data_Attribute{"Hidden", false}))

void MenuFixture::SetUp() {
    LoopFixture::SetUp();
    // A fatal assertion in the base set-up only returns from that function, so the failure has to
    // be checked here before going on. The same holds after openScreen.
    if (HasFatalFailure()) return;
    openScreen(1280, 800);
    if (HasFatalFailure()) return;
    // Leftovers of an earlier test go before the Menu scene is loaded, so nothing that runs during
    // the load can pick them up.
    ww::test::ResetServices();
    MenuDisplay::ResetStatics();
    persistence::SaveStore::ResetForTests();
    Notes().clear();
    engine::scenes::loadSceneNow("Menu");
    // Cleared after the load, so a test that searches the log does not find messages from loading
    // the scene.
    engine::log::clear();

    auto* camGo = GameObject::create("Main Camera");
    camera = camGo->addComponent<engine::Camera>();
    camera->backgroundColor = engine::Color::black();

    auto* cfgGo = GameObject::create("Config");
    config = cfgGo->addComponent<GlobalConfig>();
    WorkshopInfo spy;
    // An entry is tied to its record by type, not by name. The colours and the transition numbers
    // 4, 5 and 2 all differ, so a wrong lookup shows up as a wrong value.
    spy.type = Moonfern::Tools::SerializableType(MenuSpyRecord::staticRecordType().Type());
    spy.backgroundColor = {1, 0, 0, 1};
    spy.transitionNumber = 4;
    WorkshopInfo dots;
    dots.type = Moonfern::Tools::SerializableType(MenuDotsRecord::staticRecordType().Type());
    dots.backgroundColor = {0, 1, 0, 1};
    dots.transitionNumber = 5;
    config->workshops = {spy, dots};
    config->storyTransitionNumber = 2;

    canvas = GameObject::create("Canvas");
    canvas->addComponent<engine::RectTransform>();
    canvas->addComponent<engine::ui::Canvas>();
    BuildTemplates();
}

void MenuFixture::TearDown() {
    // The save store is reset before the base teardown, MenuDisplay's statics and the services
    // after it. Code that runs during the base teardown therefore still finds the latter two as
    // the test left them.
    persistence::SaveStore::ResetForTests();
    LoopFixture::TearDown();
    MenuDisplay::ResetStatics();
    ww::test::ResetServices();
    Notes().clear();
}

void MenuFixture::BuildTemplates() {
    templates = GameObject::create("Templates");
    // The inactive parent keeps all templates inactive in the hierarchy while their own active
    // flags stay on. A copy placed under an active parent is live without being switched on.
    templates->setActive(false);

    storyTemplate = GameObject::create("Story Template", templates);
    storyTemplate->addComponent<engine::RectTransform>()->sizeDelta = {kStoryWidth, 200};
    auto* storyBg = storyTemplate->addComponent<engine::ui::Image>();
    storyTemplate->addComponent<engine::Animator>();
    storyTemplate->addComponent<Moonfern::Tools::LoadScene>();
    auto* storySetup = storyTemplate->addComponent<StoryButtonSetup>();
    auto* storyInside = GameObject::create("Inside", storyTemplate);
    storyInside->addComponent<engine::RectTransform>();
    auto* storyIcon = GameObject::create("Icon", storyInside);
    storyIcon->addComponent<engine::RectTransform>();
    storySetup->background = storyBg;
    // The story's icon field takes the GameObject, while the workshop's icon field further down
    // takes the Image component.
    storySetup->icon = storyIcon;

    workshopTemplate = GameObject::create("Workshop Template", templates);
    workshopTemplate->addComponent<engine::RectTransform>()->sizeDelta = {kButtonSize, kButtonSize};
    auto* wsBg = workshopTemplate->addComponent<engine::ui::Image>();
    workshopTemplate->addComponent<engine::Animator>();
    // The target scene is fixed for workshops. The story template's LoadScene above gets none
    // here, since each story has a scene of its own.
    workshopTemplate->addComponent<Moonfern::Tools::LoadScene>()->sceneToLoad = "Workshop";
    auto* wsSetup = workshopTemplate->addComponent<WorkshopButtonSetup>();
    auto* wsIcon = GameObject::create("Icon", workshopTemplate);
    wsIcon->addComponent<engine::RectTransform>();
    wsSetup->background = wsBg;
    wsSetup->icon = wsIcon->addComponent<engine::ui::Image>();

    separatorTemplate = GameObject::create("Separator Template", templates);
    separatorTemplate->addComponent<engine::RectTransform>()->sizeDelta = {kSeparatorWidth, 100};

    auto* grid = GameObject::create("Grid Template", templates);
    // The height of 160 is exactly two rows of 80, matching the row constraint of 2 below. The
    // width starts at 0 and is left to the fitter, so it follows the number of columns: three
    // workshops need two.
    grid->addComponent<engine::RectTransform>()->sizeDelta = {0, kGridHeight};
    gridTemplate = grid->addComponent<engine::ui::GridLayoutGroup>();
    gridTemplate->cellSize = {kButtonSize, kButtonSize};
    gridTemplate->constraint = engine::ui::GridLayoutGroup::Constraint::FixedRowCount;
    gridTemplate->constraintCount = 2;
    auto* fitter = grid->addComponent<engine::ui::ContentSizeFitter>();
    fitter->horizontalFit = engine::ui::ContentSizeFitter::FitMode::PreferredSize;
}

GameObject* MenuFixture::BuildScrollView() {
    auto* view = GameObject::create("Row", canvas);
    auto* viewRt = view->addComponent<engine::RectTransform>();
    // Anchors at opposite corners with a zero sizeDelta make the view as large as the canvas.
    viewRt->anchorMin = {0, 0};
    viewRt->anchorMax = {1, 1};
    viewRt->sizeDelta = {0, 0};
    scroll = view->addComponent<engine::ui::ScrollRect>();
    scroll->vertical = false;
    // Unrestricted movement without inertia means the content is neither pulled back at the ends
    // nor keeps drifting, so its position is the one it was given.
    scroll->movementType = engine::ui::ScrollRect::MovementType::Unrestricted;
    scroll->inertia = false;
    content = GameObject::create("Content", view);
    content->setActive(false);  // woken once its fields are set
    auto* rt = content->addComponent<engine::RectTransform>();
    // Anchored to the left edge over the full height, with the pivot on that edge: the height
    // follows the view, and the width starts at 0 and grows to the right.
    rt->anchorMin = {0, 0};
    rt->anchorMax = {0, 1};
    rt->pivot = {0, 0.5f};
    rt->sizeDelta = {0, 0};
    scroll->content = rt;
    return content;
}

// Each call makes new assets and a new scroll view and points orderer, scroll, content and menu at
// them. An earlier view is not destroyed, but Row() no longer sees it.
MenuDisplay* MenuFixture::BuildMenu(const std::vector<PlaylistSpec>& playlists, bool showHidden) {
    auto ord = std::make_unique<PlaylistOrderer>();
    for (const PlaylistSpec& p : playlists) {
        auto list = std::make_unique<Playlist>();
        list->setName(p.story);
        list->globalTags = Moonfern::Tools::Property::EnumFlags(p.globalTags);
        auto story = std::make_shared<StoryItem>();
        story->scene = p.story;
        story->tags = Moonfern::Tools::Property::EnumFlags(p.storyTags);
        if (p.storyHidden) story->defaultState = EButtonState::Hidden;
        // The story goes in first and its workshops follow in spec order, so the expected row can
        // be read straight from the spec.
        list->items.push_back(story);
        for (const WorkshopSpec& w : p.workshops) {
            auto item = std::make_shared<WorkshopItem>();
            item->name = w.name;
            // "Dots" and "Spy" are short forms; any other text is passed on as it is, so a spec
            // can name "MenuHiddenRecord" or a type that does not exist.
            item->workshopType = w.type == "Dots" ? "MenuDotsRecord" : w.type == "Spy" ? "MenuSpyRecord" : w.type;
            item->assetPath = "MenuAssets/" + w.name;
            item->tags = Moonfern::Tools::Property::EnumFlags(w.tags);
            if (w.hidden) item->defaultState = EButtonState::Hidden;
            list->items.push_back(item);
        }
        // The move hands the list over to the resources; the orderer keeps just the plain pointer
        // that comes back.
        ord->playlists.push_back(static_cast<Playlist*>(engine::resources::add(std::move(list))));
    }
    orderer = static_cast<PlaylistOrderer*>(engine::resources::add(std::move(ord)));

    BuildScrollView();
    menu = content->addComponent<MenuDisplay>();
    menu->display = orderer;
    menu->defaultStory = storyTemplate;
    menu->defaultWorkshop = workshopTemplate;
    menu->separator = separatorTemplate;
    menu->gridContainer = gridTemplate;
    menu->showHiddenContent = showHidden;
    content->setActive(true);
    // A test can switch the canvas off beforehand to get a menu that has not woken yet; no frame
    // is run for it then.
    if (canvas->activeInHierarchy()) frames(1);  // its first frame makes the row
    return menu;
}

// Objects other than a grid container are labelled with their own name. A container with the
// children "BT_Workshop A" and "BT_Workshop B" gives "[A B]", and one without children gives "[]".
std::string MenuFixture::Label(GameObject* go) {
    if (go->name() != MenuDisplay::CONTAINER_NAME) return go->name();
    std::string s = "[";
    for (GameObject* c : go->children()) {
        std::string n = c->name();
        // The prefix with its trailing space is 12 characters long, so "BT_Workshop Hop" becomes
        // "Hop". Names without the prefix stay whole.
        if (n.rfind("BT_Workshop ", 0) == 0) n = n.substr(12);
        s += (s.size() > 1 ? " " : "") + n;
    }
    return s + "]";
}

// Empty entries are skipped, so an index into the result can differ from the index in
// _displayedInstances.
std::vector<std::string> MenuFixture::Row() const {
    std::vector<std::string> out;
    for (const auto& r : menu->_displayedInstances)
        if (r) out.push_back(Label(r.get()));
    return out;
}

// Entries without a button count as not found, so null means either an unknown name or a workshop
// that has no button now. With duplicate names the first one that has a button wins.
GameObject* MenuFixture::Workshop(const std::string& name) const {
    for (const auto& w : MenuDisplay::_workshops)
        if (w.workshopItem.name == name && w._workshop) return w._workshop->gameObject();
    return nullptr;
}

// Matches on the scene, which BuildMenu sets to the spec's story name, and skips entries without a
// button in the same way.
StoryButtonSetup* MenuFixture::Story(const std::string& scene) const {
    for (const auto& s : MenuDisplay::_stories)
        if (s.storyItem.scene == scene && s._story) return s._story.get();
    return nullptr;
}

// Adds 1 for each exact match, so a copy whose name got a suffix is not counted.
int MenuFixture::CountNamed(const std::string& name) {
    int n = 0;
    engine::world::forEachObject([&](GameObject* go) { n += go->name() == name; }, true);
    return n;
}

}  // namespace menutest
