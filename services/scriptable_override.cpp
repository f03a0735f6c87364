/*
 * Registers the abstract asset base and holds the shared family map.
 */
#include "services/scriptable_override.h"

namespace Moonfern::Tools {

WW_REGISTER_ABSTRACT(ScriptableOverrideBase, "Moonfern.Tools.ScriptableOverrideBase", engine::ScriptableObject)

std::map<const engine::TypeInfo*, ScriptableOverrideBase::Family>& ScriptableOverrideBase::Scriptables() {
    // Built on first call, so it exists even for callers during static initialization.
    static std::map<const engine::TypeInfo*, Family> m;
    return m;
}

}  // namespace Moonfern::Tools
