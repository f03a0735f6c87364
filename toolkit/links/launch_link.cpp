/*
 * Opens a web address from a button press or a dialog button. Both routes meet in OnClick(), which
 * passes through WithParentalCheck and reaches ControlResult with the answer.
 */
#include "toolkit/links/launch_link.h"

#include "engine/log.h"
#include "engine/reflect.h"
#include "engine/ui/selectable.h"
#include "engine/url.h"
#include "toolkit/links/gate.h"

namespace Moonfern::Tools {

WW_REGISTER(LaunchLink, "Moonfern.Tools.LaunchLink", engine::Component)

void LaunchLink::visit(engine::Visitor& v) {
    WW_FIELD(v, link);
    WW_FIELD(v, useParentalControl);
}

void LaunchLink::awake() {
    if (auto* button = gameObject()->getComponent<engine::ui::Button>()) button->onClick.addListener([this] { OnClick(); });
    else engine::log::error("No Button Component to launch.");
}

void LaunchLink::OnClick() {
    // The answer can come long after the press, so the callback holds a Ref and tests it instead
    // of keeping a bare this.
    engine::Ref<LaunchLink> self(this);
    WithParentalCheck(useParentalControl, [self](bool pass) {
        if (self) self->ControlResult(pass);
    });
}

void LaunchLink::OnInit(DialogBox_DataElement* datas) {
    // Other kinds of element leave link as it was.
    if (auto* text = dynamic_cast<DialogBox_StringData*>(datas)) link = text->text;
}

void LaunchLink::OnClick(DialogBox_DataElement*) { OnClick(); }

void LaunchLink::ControlResult(bool pass) {
    if (pass) engine::url::open(link);
}

}  // namespace Moonfern::Tools
