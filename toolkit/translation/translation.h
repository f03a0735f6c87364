#pragma once
// Components of the shared translation table: a text set from a table entry, a picture per
// language, and replacers that put run-time values into a displayed text.
#include <functional>
#include <string>
#include <vector>

#include "engine/gameobject.h"
#include "engine/render/sprite.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "toolkit/dialog/dialog_data.h"
#include "toolkit/translation/translation_asset.h"

namespace Moonfern::Tools {

// Sets every UI text of its object to one entry of the table in the active language.
class Translation : public engine::Component {
    WW_TYPE(Translation)
public:
    void visit(engine::Visitor& v) override;
    bool wantsUpdate() const override { return false; }
    void awake() override;
    void onEnable() override;
    // Runs the creation and enabling steps again (after a table or index change).
    void Reenable();

    engine::Ref<TranslationAsset> translations;
    std::vector<engine::Ref<engine::ui::Text>> texts;
    int category = -1;
    std::string catName;
    int entry = -1;
    std::string entName;
};

struct ImgLang {
    void visit(engine::Visitor& v);
    engine::Ref<engine::Sprite> sprite;
    SystemLanguage lang = SystemLanguage::English;
};

// Shows the picture of the device language, else the English one, else the first.
class ImageSwap : public engine::Component {
    WW_TYPE(ImageSwap)
public:
    void visit(engine::Visitor& v) override;
    bool wantsUpdate() const override { return false; }
    void onEnable() override;

    std::vector<ImgLang> Traduction;
    engine::Ref<engine::ui::Image> refer;
    bool init = false;
};

// Replacers on one text (its object and descendants) share the work: the first to start
// owns the text and, after every frame's updates, rewrites it from its first content with
// each replacer's placeholder replaced in turn.
class TextReplacerBase : public engine::Component {
    WW_TYPE(TextReplacerBase)
public:
    void visit(engine::Visitor& v) override;
    void start() override;
    void lateUpdate() override;
    // Frames while an update callback runs or the last pass changed the text.
    engine::FrameNeed frameNeed() const override;

    virtual std::string ReplaceBy() const = 0;
    virtual void ReplaceBy(std::string value) = 0;
    virtual void InitData() {}
    // Runs the update callback, when one is set.
    virtual void UpdateReplace();

    std::string toReplace = "{0}";
    engine::Ref<engine::ui::Text> area;
    std::string initialText;
    std::string initialTmpText;
    bool isFirst = false;
    std::function<void()> callBackUpdate;
    std::vector<engine::Ref<TextReplacerBase>> replacers;
    bool changed_ = true;  // the last pass wrote a new text

    // Every occurrence of `what` in `text` replaced by `by`; an empty `what` replaces nothing.
    static std::string ReplaceAll(std::string text, const std::string& what, const std::string& by);
};

// On a dialog-box element it also takes the text of the element's string data.
class TextReplacer : public TextReplacerBase, public IDialogButton {
    WW_TYPE(TextReplacer)
public:
    void visit(engine::Visitor& v) override;
    void OnInit(DialogBox_DataElement* datas) override;
    void OnClick(DialogBox_DataElement*) override {}
    std::string ReplaceBy() const override { return replaceBy; }
    void ReplaceBy(std::string value) override { replaceBy = std::move(value); }
    std::string replaceBy;
};

class TextReplacer_Store : public TextReplacerBase {
    WW_TYPE(TextReplacer_Store)
public:
    void visit(engine::Visitor& v) override;
    std::string ReplaceBy() const override { return replaceBy; }
    void ReplaceBy(std::string value) override { replaceBy = std::move(value); }
    std::string replaceBy = "Google Store";
};

// The application's version, from the text asset "version".
class TextReplacer_Version : public TextReplacerBase {
    WW_TYPE(TextReplacer_Version)
public:
    static constexpr const char* RESOURCE_PATH = "version";
    void visit(engine::Visitor& v) override;
    std::string ReplaceBy() const override { return replaceBy; }
    void ReplaceBy(std::string value) override { replaceBy = std::move(value); }
    void InitData() override;
    std::string replaceBy;
};

}  // namespace Moonfern::Tools
