/*
 * Registers the asset type by name and visits the inherited fields before `resources`.
 */
#include "services/auto_load.h"

namespace Moonfern::Tools {

WW_REGISTER(AutoLoad, "Moonfern.Tools.AutoLoad", ScriptableOverrideBase)

void AutoLoad::visit(engine::Visitor& v) {
    ScriptableOverride<AutoLoad>::visit(v);
    WW_FIELD(v, resources);
}

}  // namespace Moonfern::Tools
