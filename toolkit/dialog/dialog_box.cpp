/*
 * Reads dialog assets and turns them into screens. Showing a box goes through the pool, which
 * copies the box's template on the first request, builds its elements under it and leaves it
 * switched off, then switches it on; later requests find the same screen by the asset's address.
 * While building, the template's currentTransform serves as a cursor naming the parent of the next
 * element. Each button's listeners are attached once, at build time, and connect it to the event
 * data asset, to a component on the element or to the component that closes the screen.
 */
#include "toolkit/dialog/dialog_box.h"

#include "engine/content.h"
#include "engine/input/input.h"
#include "engine/log.h"
#include "engine/reflect.h"
#include "engine/ui/canvas.h"
#include "engine/ui/selectable.h"
#include "toolkit/translation/translation.h"

namespace Moonfern::Tools {

WW_REGISTER(DialogBox, "Moonfern.Tools.DialogBox", ScriptableOverrideBase)
WW_REGISTER(DialogBoxEventData, "Moonfern.Tools.DialogBoxEventData", ScriptableOverrideBase)
WW_REGISTER(DialogBoxTemplate, "Moonfern.Tools.DialogBoxTemplate", engine::Component)
WW_REGISTER(PooledDialogBox, "Moonfern.Tools.PooledDialogBox", MonoSingletonBase)
WW_REGISTER(DialogBoxCaller, "Moonfern.Tools.DialogBoxCaller", engine::Component)
WW_REGISTER(ReturnHome, "Moonfern.Tools.ReturnHome", engine::Component)

namespace {

// The names here must match those KindOf returns, since visitKinds writes the one and feeds it to
// the other when reading back.
std::shared_ptr<DialogElement> MakeElement(const std::string& kind) {
    if (kind == "HorizontalElement") return std::make_shared<HorizontalElement>();
    if (kind == "TextElement") return std::make_shared<TextElement>();
    if (kind == "PrefabElement") return std::make_shared<PrefabElement>();
    if (kind == "ButtonElement") return std::make_shared<ButtonElement>();
    return nullptr;
}
const char* KindOf(const DialogElement& e) {
    switch (e.DialogElementType()) {
        case ElementType::Horizontal: return "HorizontalElement";
        case ElementType::Text: return "TextElement";
        case ElementType::PrefabObject: return "PrefabElement";
        case ElementType::Button: return "ButtonElement";
        default: return "";
    }
}
std::shared_ptr<DialogBox_DataElement> MakeData(const std::string& kind) {
    if (kind == "DialogBox_DataElement") return std::make_shared<DialogBox_DataElement>();
    if (kind == "DialogBox_StringData") return std::make_shared<DialogBox_StringData>();
    if (kind == "DialogBox_SelectorData") return std::make_shared<DialogBox_SelectorData>();
    return nullptr;
}

// Reads or writes a list whose records name their class in "kind"; unknown kinds are
// logged with their place and left out.
template <class T, class Make, class Kind>
void visitKinds(engine::Visitor& v, const char* name, std::vector<std::shared_ptr<T>>& items, Make make,
                Kind kindOf, const char* owner) {
    // The visitor decides the length: on a differing count the list grows with null items, which
    // are created below, or loses its tail.
    const std::size_t n = v.beginList(name, items.size());
    if (n != items.size()) items.resize(n);
    bool dropped = false;
    for (std::size_t i = 0; i < items.size(); ++i) {
        std::shared_ptr<T>& item = items[i];
        // A record that cannot be entered keeps its slot, which may be null, so code walking these
        // lists tests each pointer.
        if (!v.beginRecord(nullptr)) continue;
        std::string kind = item ? kindOf(*item) : "";
        const std::string before = kind;
        v.value("kind", kind);
        // An item whose kind is unchanged is visited in place, keeping its address and the fields
        // the visitor does not touch. A new or different kind starts from a fresh object.
        if (!item || kind != before) item = make(kind);
        if (item) {
            item->visit(v);
        } else {
            engine::log::error(std::string(owner) + ": " + name + " " + std::to_string(i) + " has unknown kind \"" +
                               kind + "\"; left out");
            dropped = true;
        }
        v.endRecord();
    }
    v.endList();
    // Removed only after the loop, so that the indices in the log match the places in the visited
    // list.
    if (dropped) std::erase(items, nullptr);
}

// Points the first shared translation component under `copy` at `text` and runs it again.
void Translate(engine::GameObject* copy, const TranslationData& text) {
    auto* t = copy->getComponentInChildren<Translation>(true);
    if (!t) return;
    // Without a reference the component keeps the translations set in its template, while category
    // and entry are still replaced.
    if (text.reference) t->translations = text.reference;
    t->category = text.category;
    t->catName = text.catName;
    t->entry = text.entry;
    t->entName = text.entName;
    // Has to follow the assignments, so that the component runs with the new entry.
    t->Reenable();
}

// IDialogButton is not an engine component type, so it cannot be asked for directly; each
// component is cast in turn and the first that implements it is taken.
IDialogButton* FindDialogButton(engine::GameObject* copy) {
    for (auto* c : copy->getComponentsInChildren<engine::Component>(true))
        if (auto* d = dynamic_cast<IDialogButton*>(c)) return d;
    return nullptr;
}

}  // namespace

void DialogElement::visit(engine::Visitor& v) {
    WW_FIELD(v, label);
    WW_FIELD(v, sendData);
    WW_FIELD(v, idData);
}

void HorizontalElement::visit(engine::Visitor& v) {
    DialogElement::visit(v);
    WW_FIELD(v, horizontalPrefab);
    // The same element factory is used as for the box itself, so groups can be nested inside
    // groups.
    visitKinds(v, "elements", elements.items, MakeElement, KindOf, "DialogBox");
}

void TextElement::visit(engine::Visitor& v) {
    DialogElement::visit(v);
    WW_FIELD(v, textTemplate);
    WW_FIELD(v, text);
}

void PrefabElement::visit(engine::Visitor& v) {
    DialogElement::visit(v);
    WW_FIELD(v, imagePrefab);
}

void ButtonElement::visit(engine::Visitor& v) {
    DialogElement::visit(v);
    WW_FIELD(v, buttonTemplate);
    WW_FIELD(v, buttonText);
    WW_FIELD(v, events);
}

void DialogBox::visit(engine::Visitor& v) {
    ScriptableOverride<DialogBox>::visit(v);
    WW_FIELD(v, dialogBoxTemplate);
    // The owner text is a temporary that lives until the call returns, which is as long as
    // visitKinds uses the pointer.
    visitKinds(v, "elements", elements.items, MakeElement, KindOf,
               (std::string("DialogBox ") + (resourcePath.empty() ? name() : resourcePath)).c_str());
}

void DialogBox::Show(DialogBox* dialogBox) {
    // Without a pool instance the request is dropped silently.
    if (PooledDialogBox* pool = PooledDialogBox::Instance()) pool->Show(dialogBox);
}

void DialogBox_DataElement::visit(engine::Visitor& v) { WW_FIELD(v, label); }
void DialogBox_StringData::visit(engine::Visitor& v) {
    DialogBox_DataElement::visit(v);
    WW_FIELD(v, text);
}
void DialogBox_SelectorData::visit(engine::Visitor& v) {
    DialogBox_DataElement::visit(v);
    WW_FIELD(v, triggers);
}

void DialogBoxEventData::visit(engine::Visitor& v) {
    ScriptableOverride<DialogBoxEventData>::visit(v);
    visitKinds(
        v, "elements", elements, MakeData, [](const DialogBox_DataElement& d) { return std::string(d.Kind()); },
        (std::string("DialogBoxEventData ") + (resourcePath.empty() ? name() : resourcePath)).c_str());
}

// The result stays owned by elements; callers get a plain pointer and must not delete it.
DialogBox_DataElement* DialogBoxEventData::GetData(const std::string& id) {
    for (auto& e : elements)
        if (e && e->label.value == id) return e.get();
    return nullptr;
}

void DialogBoxTemplate::visit(engine::Visitor& v) {
    WW_FIELD(v, contentTransform);
    WW_FIELD(v, defaultButtonTemplate);
    WW_FIELD(v, defaultTextTemplate);
}

bool DialogBoxTemplate::IsActive() const { return gameObject()->activeInHierarchy(); }

void DialogBoxTemplate::IsActive(bool active) {
    gameObject()->setActive(active);
    gameObject()->setAsLastSibling();
}

void PooledDialogBox::Show(DialogBox* toShow) {
    if (!toShow) return;
    auto it = dialogBoxes.find(toShow);
    // An entry whose screen has been destroyed counts as missing and is built anew;
    // insert_or_assign below then replaces the empty reference.
    if (it == dialogBoxes.end() || !it->second) {
        if (!toShow->dialogBoxTemplate) {
            engine::log::error("DialogBox " + toShow->resourcePath + ": no dialogBoxTemplate; nothing shown");
            return;
        }
        engine::GameObject* copy = engine::instantiate(toShow->dialogBoxTemplate.get(), gameObject());
        auto* dialog = copy->getComponent<DialogBoxTemplate>();
        if (!dialog) {
            engine::log::error("DialogBox " + toShow->resourcePath + ": its template has no DialogBoxTemplate");
            // The unusable copy is removed and no entry is stored, so the next request tries again
            // from the start.
            engine::destroy(copy);
            return;
        }
        it = dialogBoxes.insert_or_assign(toShow, engine::Ref<DialogBoxTemplate>(dialog)).first;
        Build(*dialog, *toShow);
    }
    DialogBoxTemplate& dialog = *it->second;
    // Applies to a screen left open by an earlier request. One built just above passes, because
    // Build switches it off at the end.
    if (dialog.IsActive()) {
        engine::log::warning("Multiple instance of the same dialogBox is not yet supported !\nExiting");
        return;
    }
    dialog.IsActive(true);
}

void PooledDialogBox::Build(DialogBoxTemplate& dialog, DialogBox& box) {
    // Elements go under contentTransform, or directly under the screen's own object when none is
    // set.
    dialog.currentTransform = dialog.contentTransform ? dialog.contentTransform : engine::Ref<engine::GameObject>(dialog.gameObject());
    if (auto* canvas = dialog.getComponent<engine::ui::Canvas>()) canvas->sortingOrder = 1000;
    for (auto& e : box.elements.items)
        if (e) BuildElement(dialog, *e);
    dialog.gameObject()->setActive(false);
}

void PooledDialogBox::BuildElement(DialogBoxTemplate& dialog, const DialogElement& element) {
    // Copies a template under the current parent and names the copy after the element's label. A
    // missing template gives null, and the callers then skip the element.
    auto make = [&](const engine::Ref<engine::GameObject>& tpl) -> engine::GameObject* {
        if (!tpl) return nullptr;
        engine::GameObject* copy = engine::instantiate(tpl.get(), dialog.currentTransform.get());
        copy->setName(element.label);
        return copy;
    };
    switch (element.DialogElementType()) {
        case ElementType::Horizontal: {
            const auto& h = static_cast<const HorizontalElement&>(element);
            engine::GameObject* copy = make(h.horizontalPrefab);
            if (!copy) break;
            // The group becomes the parent while its children are built, then the cursor goes back
            // up. For text A, a group of B and C, then text D: A and D land beside the group, B
            // and C inside it. Without the step back, D would end up in the group.
            dialog.currentTransform = copy;
            for (auto& e : h.elements.items)
                if (e) BuildElement(dialog, *e);
            dialog.currentTransform = copy->parent();
            break;
        }
        case ElementType::Text: {
            const auto& t = static_cast<const TextElement&>(element);
            // The element's own template wins over the dialog's default; with neither, the text is
            // left out.
            engine::GameObject* copy = make(t.textTemplate ? t.textTemplate : dialog.defaultTextTemplate);
            if (!copy) break;
            AttachData(dialog, copy, element, nullptr);
            Translate(copy, t.text);
            break;
        }
        case ElementType::PrefabObject: {
            const auto& p = static_cast<const PrefabElement&>(element);
            // Unlike texts and buttons, prefab elements have no default to fall back on.
            if (engine::GameObject* copy = make(p.imagePrefab)) AttachData(dialog, copy, element, nullptr);
            break;
        }
        case ElementType::Button: {
            const auto& b = static_cast<const ButtonElement&>(element);
            engine::GameObject* copy = make(b.buttonTemplate ? b.buttonTemplate : dialog.defaultButtonTemplate);
            if (!copy) break;
            auto* button = copy->getComponentInChildren<engine::ui::Button>(true);
            // Called even when the copy holds no Button: the element's component still gets its
            // OnInit, and only the click listeners are left out.
            AttachData(dialog, copy, element, button);
            if (button) {
                // The listener keeps its own copy of the selectors, and mutable lets it fire them
                // although the element is const here.
                std::vector<Selector> events = b.events;
                button->onClick.addListener([events]() mutable {
                    for (Selector& s : events) s.Fire();
                });
            }
            Translate(copy, b.buttonText);
            break;
        }
        default:
            break;
    }
}

// Hands the element's data to the component found on the copy and, for a button, adds the listener
// that reacts to clicks.
void PooledDialogBox::AttachData(DialogBoxTemplate& dialog, engine::GameObject* copy, const DialogElement& element,
                                 engine::ui::Button* button) {
    IDialogButton* target = FindDialogButton(copy);
    DialogBox_DataElement* d = nullptr;
    // Stays null when there is no default data asset or no entry carries the element's id; the
    // code below accepts that.
    if (DialogBoxEventData* data = DialogBoxEventData::GetDefaultData()) d = data->GetData(element.idData.value);
    const bool send = element.sendData;
    // OnInit runs in either case; with sendData off it receives null even if data was found.
    if (target) target->OnInit(send ? d : nullptr);
    if (!button) return;
    engine::Ref<DialogBoxTemplate> owner(&dialog);
    button->onClick.addListener([owner, target, d, send] {
        // Selector data fires its triggers whether or not sendData is set, and this listener then
        // leaves the screen open. With other data or none, a button without its own component
        // closes the screen through ReturnHome. A component, if present, gets OnClick last in both
        // cases.
        if (auto* sel = dynamic_cast<DialogBox_SelectorData*>(d)) {
            for (Selector& s : sel->triggers) s.Fire();
        } else if (!target && owner) {
            // Looked up at click time from the dialog's root, so the component may sit anywhere in
            // the screen.
            if (auto* home = owner->gameObject()->getComponentInChildren<ReturnHome>(true)) home->OnTouch();
        }
        if (target) target->OnClick(send ? d : nullptr);
    });
}

void DialogBoxCaller::visit(engine::Visitor& v) { WW_FIELD(v, toCall); }

void DialogBoxCaller::CallDialogBox() { DialogBox::Show(toCall.get()); }

void ReturnHome::visit(engine::Visitor& v) { WW_FIELD(v, root); }

void ReturnHome::OnTouch() {
    // The object is switched off, not destroyed, so a pooled screen used as root can be shown
    // again without rebuilding.
    if (root) root->setActive(false);
}

void ReturnHome::update() {
    if (engine::input::getKeyDown("escape")) OnTouch();
}

}  // namespace Moonfern::Tools
