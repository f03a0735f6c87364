/*
 * Puts run-time content into UI texts and images. Translation asks the shared table for one entry
 * in the active language when enabled, while ImageSwap goes by the device language and does not
 * consult the table. Replacers work as a group: each prepares its value in start, where one
 * becomes the owner, and from then on the owner alone writes the text, asking the others for
 * placeholder and value in each late update.
 */
#include "toolkit/translation/translation.h"

#include <algorithm>

#include "engine/asset.h"
#include "engine/log.h"
#include "engine/text_asset.h"

namespace Moonfern::Tools {

WW_REGISTER(Translation, "Moonfern.Tools.Translation", engine::Component)
WW_REGISTER(ImageSwap, "Moonfern.Tools.ImageSwap", engine::Component)
WW_REGISTER_ABSTRACT(TextReplacerBase, "Moonfern.Tools.TextReplacerBase", engine::Component)
WW_REGISTER(TextReplacer, "Moonfern.Tools.TextReplacer", TextReplacerBase)
WW_REGISTER(TextReplacer_Store, "Moonfern.Tools.TextReplacer_Store", TextReplacerBase)
WW_REGISTER(TextReplacer_Version, "Moonfern.Tools.TextReplacer_Version", TextReplacerBase)

void Translation::visit(engine::Visitor& v) {
    WW_FIELD(v, translations);
    WW_FIELD(v, texts);
    WW_FIELD(v, category);
    WW_FIELD(v, catName);
    WW_FIELD(v, entry);
    WW_FIELD(v, entName);
}

void Translation::awake() {
    // A table already set wins; the resource paths are tried only without one. Reenable therefore
    // picks up a new index or reference but does not reload a table that is set.
    if (!translations) translations = engine::resources::load<TranslationAsset>(TranslationAsset::RESOURCE_PATH);
    if (!translations) translations = engine::resources::load<TranslationAsset>(TranslationAsset::FALLBACK_PATH);
    texts.clear();
    for (engine::ui::Text* t : gameObject()->getComponents<engine::ui::Text>()) texts.emplace_back(t);
}

void Translation::onEnable() {
    if (!translations || category < 0 || entry < 0 || texts.empty()) return;
    // If the table lacks the active language the index is -1, and GetText returns no value. A slot
    // that exists but is empty does return a value and blanks the texts.
    std::optional<std::string> s = translations->GetText(category, entry, translations->GetActiveLangIndex());
    if (!s) return;  // no text in that place: the content's own stays
    for (auto& t : texts)
        if (t) t->text = *s;
}

void Translation::Reenable() {
    awake();
    onEnable();
}

void ImgLang::visit(engine::Visitor& v) {
    WW_FIELD(v, sprite);
    WW_FIELD(v, lang);
}

void ImageSwap::visit(engine::Visitor& v) {
    WW_FIELD(v, Traduction);
    WW_FIELD(v, refer);
    WW_FIELD(v, init);
}

void ImageSwap::onEnable() {
    if (!init) {
        refer = getComponent<engine::ui::Image>();
        init = true;
    }
    if (!refer || Traduction.empty()) return;
    const SystemLanguage device = engine::locale::deviceLanguage();
    auto it = std::find_if(Traduction.begin(), Traduction.end(), [device](const ImgLang& i) { return i.lang == device; });
    if (it == Traduction.end()) {
        // The search runs backwards, so the last English picture wins. For French, English,
        // German, English, base() points past index 3 and std::prev steps back onto it.
        auto english = std::find_if(Traduction.rbegin(), Traduction.rend(), [](const ImgLang& i) { return i.lang == SystemLanguage::English; });
        it = english != Traduction.rend() ? std::prev(english.base()) : Traduction.begin();
    }
    refer->sprite = it->sprite;
}

void TextReplacerBase::visit(engine::Visitor& v) {
    WW_FIELD(v, toReplace);
    WW_FIELD(v, area);
    WW_FIELD(v, initialText);
    WW_FIELD(v, initialTmpText);
    WW_FIELD(v, isFirst);
    WW_FIELD(v, replacers);
}

std::string TextReplacerBase::ReplaceAll(std::string text, const std::string& what, const std::string& by) {
    if (what.empty()) return text;
    // The search resumes after the inserted text, so replacing "{0}" by "{0}!" ends instead of
    // matching its own output forever.
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + by.size())) text.replace(at, what.size(), by);
    return text;
}

void TextReplacerBase::start() {
    std::vector<TextReplacerBase*> set = gameObject()->getComponentsInChildren<TextReplacerBase>(true);
    const bool owned = std::any_of(set.begin(), set.end(), [this](TextReplacerBase* r) { return r != this && r->isFirst; });
    isFirst = !owned;
    area = getComponent<engine::ui::Text>();
    if (isFirst) {
        // This copy keeps the placeholders that the displayed text loses on the first pass. Text
        // written into the area later by other code is overwritten by the next pass.
        initialText = area ? area->text : std::string();
        replacers.clear();
        auto from = std::find_if(set.begin(), set.end(), [this](TextReplacerBase* r) { return r != this; });
        for (auto it = from; it != set.end(); ++it) replacers.emplace_back(*it);
    }
    InitData();
}

void TextReplacerBase::UpdateReplace() {
    if (callBackUpdate) callBackUpdate();
}

void TextReplacerBase::lateUpdate() {
    if (!isFirst || !area) return;
    UpdateReplace();
    // The owner's placeholder goes first, then the others in list order: "{0} of {1}" becomes "3
    // of {1}", then "3 of 10". When two replacers share a placeholder, the earlier one takes every
    // occurrence.
    std::string text = ReplaceAll(initialText, toReplace, ReplaceBy());
    for (auto& r : replacers) {
        if (!r) continue;
        r->UpdateReplace();
        text = ReplaceAll(std::move(text), r->toReplace, r->ReplaceBy());
    }
    // Compare before the move below empties text.
    changed_ = area->text != text;
    area->text = std::move(text);
}

engine::FrameNeed TextReplacerBase::frameNeed() const {
    if (!isFirst || !area) return engine::FrameNeed::onEvent();
    bool callbacks = bool(callBackUpdate);
    for (auto& r : replacers)
        if (r && r->callBackUpdate) callbacks = true;
    return callbacks || changed_ ? engine::FrameNeed::now() : engine::FrameNeed::onEvent();
}

void TextReplacer::visit(engine::Visitor& v) {
    TextReplacerBase::visit(v);
    WW_FIELD(v, replaceBy);
}

// Null or another kind of element fails the cast and leaves replaceBy as it was.
void TextReplacer::OnInit(DialogBox_DataElement* datas) {
    if (auto* text = dynamic_cast<DialogBox_StringData*>(datas)) replaceBy = text->text;
}

void TextReplacer_Store::visit(engine::Visitor& v) {
    TextReplacerBase::visit(v);
    WW_FIELD(v, replaceBy);
}

void TextReplacer_Version::visit(engine::Visitor& v) {
    TextReplacerBase::visit(v);
    WW_FIELD(v, replaceBy);
}

void TextReplacer_Version::InitData() {
    if (auto* t = engine::resources::load<engine::TextAsset>(RESOURCE_PATH)) {
        // Trailing line ends are cut so that "1.2\r\n" shows as "1.2" without a line break.
        std::string s = t->text;
        while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
        replaceBy = s;
    } else {
        engine::log::warning(std::string("TextReplacer_Version: no text asset \"") + RESOURCE_PATH + "\"");
    }
}

}  // namespace Moonfern::Tools
