#pragma once
// A button that opens a web page, behind the parental gate unless switched off.
#include <string>

#include "engine/gameobject.h"

namespace Moonfern::Tools {

class LaunchLink : public engine::Component {
    WW_TYPE(LaunchLink)
public:
    void visit(engine::Visitor& v) override;
    void awake() override;

    void OnClick();
    // The parental gate's answer: opens `link` when `pass`.
    void ControlResult(bool pass);

    std::string link;
    bool useParentalControl = true;
};

}  // namespace Moonfern::Tools
