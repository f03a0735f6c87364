/*
 * Registers the shared component base as an abstract engine type.
 */
#include "services/mono_singleton.h"

namespace Moonfern::Tools {

WW_REGISTER_ABSTRACT(MonoSingletonBase, "Moonfern.Tools.MonoSingletonBase", engine::Component)

}  // namespace Moonfern::Tools
