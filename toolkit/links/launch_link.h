#pragma once
// A button that opens a web page, behind the parental gate unless switched off.
#include <string>

#include "engine/gameobject.h"
#include "toolkit/dialog/dialog_box.h"

namespace Moonfern::Tools {

class LaunchLink : public engine::Component, public IDialogButton {
    WW_TYPE(LaunchLink)
public:
    void visit(engine::Visitor& v) override;
    void awake() override;

    void OnClick();
    // On a dialog element: a text element's text becomes the address.
    void OnInit(DialogBox_DataElement* datas) override;
    void OnClick(DialogBox_DataElement* datas) override;
    // The parental gate's answer: opens `link` when `pass`.
    void ControlResult(bool pass);

    std::string link;
    bool useParentalControl = true;
};

}  // namespace Moonfern::Tools
