/*
 * Registers the common controller base as an abstract component and lists the fields visitors see
 * in both bases.
 */
#include "toolkit/controllers/controller.h"

namespace Moonfern::Tools {

WW_REGISTER_ABSTRACT(Controller<>, "Moonfern.Tools.Controller", engine::Component)

void Container<void>::visit(engine::Visitor& v) {
    WW_FIELD(v, name);
    WW_FIELD(v, reference);
}

void Controller<void, void>::visit(engine::Visitor& v) { WW_FIELD(v, playMode); }

}  // namespace Moonfern::Tools
