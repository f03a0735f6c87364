#pragma once
// The data a dialog box hands to the components on its elements, and the interface those
// components take it through (kept apart so that such components need not see the pool).
#include <string>
#include <vector>

#include "engine/reflect.h"
#include "persistence/guid.h"
#include "toolkit/animation/selector.h"

namespace Moonfern::Tools {

// Data handed to the components on dialog elements.
struct DialogBox_DataElement {
    virtual ~DialogBox_DataElement() = default;
    virtual const char* Kind() const { return "DialogBox_DataElement"; }
    virtual void visit(engine::Visitor& v);
    GUIDSelect label;
};
struct DialogBox_StringData : DialogBox_DataElement {
    const char* Kind() const override { return "DialogBox_StringData"; }
    void visit(engine::Visitor& v) override;
    std::string text;
};
struct DialogBox_SelectorData : DialogBox_DataElement {
    const char* Kind() const override { return "DialogBox_SelectorData"; }
    void visit(engine::Visitor& v) override;
    std::vector<Selector> triggers;
};

// Components placed on dialog elements that take the element's data.
class IDialogButton {
public:
    virtual ~IDialogButton() = default;
    virtual void OnInit(DialogBox_DataElement* datas) = 0;
    virtual void OnClick(DialogBox_DataElement* datas) = 0;
};

}  // namespace Moonfern::Tools
