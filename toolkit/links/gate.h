#pragma once
// The one way the leaving actions (links, mail, store rating) pass the parental gate.
#include <functional>

namespace Moonfern::Tools {

// With `useControl`, runs a parental check and calls `then` with its result; without, calls
// `then(true)` at once.
void WithParentalCheck(bool useControl, std::function<void(bool)> then);

}  // namespace Moonfern::Tools
