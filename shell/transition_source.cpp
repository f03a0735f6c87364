// The toolkit's cinematic events listen to the shell's screen transition without knowing it:
// the shell hands them the way to it at start-up.
#include "shell/transition.h"
#include "toolkit/actions/cinematic_event.h"

namespace Moonfern::Tools {
namespace {
const bool registered = (CinematicEvent::SharedTransitionLookup() =
                             [] { return static_cast<ITransitionEventSource*>(Transition::Instance()); },
                         true);
}  // namespace
}  // namespace Moonfern::Tools
