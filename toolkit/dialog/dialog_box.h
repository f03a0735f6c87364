#pragma once
// Dialog boxes built from data: a DialogBox asset lists elements (texts, pictures,
// buttons, horizontal groups); the pool builds the screen from its template on first use,
// keeps it, and shows it again on later requests.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/asset.h"
#include "engine/gameobject.h"
#include "persistence/guid.h"
#include "services/mono_singleton.h"
#include "services/scriptable_override.h"
#include "toolkit/animation/selector.h"
#include "toolkit/dialog/dialog_data.h"
#include "toolkit/translation/translation_asset.h"

namespace engine::ui {
class Button;
}

namespace Moonfern::Tools {

class DialogBoxTemplate;

enum class ElementType { None = 0, Horizontal = 1, Text = 2, PrefabObject = 3, Button = 4 };

struct DialogElement {
    virtual ~DialogElement() = default;
    virtual ElementType DialogElementType() const = 0;
    virtual void visit(engine::Visitor& v);
    std::string label;
    bool sendData = false;
    GUIDSelect idData;
};

// A list of elements; content names each record's class in "kind".
struct DialogElements {
    std::vector<std::shared_ptr<DialogElement>> items;
};

struct HorizontalElement : DialogElement {
    ElementType DialogElementType() const override { return ElementType::Horizontal; }
    void visit(engine::Visitor& v) override;
    engine::Ref<engine::GameObject> horizontalPrefab;
    DialogElements elements;
};

struct TextElement : DialogElement {
    ElementType DialogElementType() const override { return ElementType::Text; }
    void visit(engine::Visitor& v) override;
    engine::Ref<engine::GameObject> textTemplate;
    TranslationData text;
};

struct PrefabElement : DialogElement {
    ElementType DialogElementType() const override { return ElementType::PrefabObject; }
    void visit(engine::Visitor& v) override;
    engine::Ref<engine::GameObject> imagePrefab;
};

struct ButtonElement : DialogElement {
    ElementType DialogElementType() const override { return ElementType::Button; }
    void visit(engine::Visitor& v) override;
    engine::Ref<engine::GameObject> buttonTemplate;
    TranslationData buttonText;
    std::vector<Selector> events;
};

class DialogBox : public ScriptableOverride<DialogBox> {
    WW_TYPE(DialogBox)
public:
    void visit(engine::Visitor& v) override;
    void Init() override {}
    static void Show(DialogBox* dialogBox);

    engine::Ref<engine::GameObject> dialogBoxTemplate;
    DialogElements elements;
};

class DialogBoxEventData : public ScriptableOverride<DialogBoxEventData> {
    WW_TYPE(DialogBoxEventData)
public:
    void visit(engine::Visitor& v) override;
    void Init() override {}
    // The first element whose label value is `id` exactly, or none.
    DialogBox_DataElement* GetData(const std::string& id);

    std::vector<std::shared_ptr<DialogBox_DataElement>> elements;
};

class DialogBoxTemplate : public engine::Component {
    WW_TYPE(DialogBoxTemplate)
public:
    void visit(engine::Visitor& v) override;
    bool wantsUpdate() const override { return false; }
    bool IsActive() const;
    void IsActive(bool active);

    engine::Ref<engine::GameObject> contentTransform;
    engine::Ref<engine::GameObject> defaultButtonTemplate;
    engine::Ref<engine::GameObject> defaultTextTemplate;
    engine::Ref<engine::GameObject> currentTransform;
};

class PooledDialogBox : public MonoSingleton<PooledDialogBox> {
    WW_TYPE(PooledDialogBox)
public:
    bool wantsUpdate() const override { return false; }
    void Show(DialogBox* toShow);

    std::map<DialogBox*, engine::Ref<DialogBoxTemplate>> dialogBoxes;

private:
    void Build(DialogBoxTemplate& dialog, DialogBox& box);
    void BuildElement(DialogBoxTemplate& dialog, const DialogElement& element);
    void AttachData(DialogBoxTemplate& dialog, engine::GameObject* copy, const DialogElement& element,
                    engine::ui::Button* button);
};

class DialogBoxCaller : public engine::Component {
    WW_TYPE(DialogBoxCaller)
public:
    void visit(engine::Visitor& v) override;
    bool wantsUpdate() const override { return false; }
    void CallDialogBox();
    engine::Ref<DialogBox> toCall;
};

// Closes the screen it belongs to; the escape key does the same.
class ReturnHome : public engine::Component {
    WW_TYPE(ReturnHome)
public:
    void visit(engine::Visitor& v) override;
    void update() override;
    // Acts on presses, which come with device events (a held one keeps frames coming).
    engine::FrameNeed frameNeed() const override { return engine::FrameNeed::onEvent(); }
    void OnTouch();
    engine::Ref<engine::GameObject> root;
};

}  // namespace Moonfern::Tools

WW_ENUM(Moonfern::Tools::ElementType, {"None", 0}, {"Horizontal", 1}, {"Text", 2}, {"PrefabObject", 3}, {"Button", 4})
