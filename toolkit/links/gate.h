#pragma once
// The one way the leaving actions (links, mail, store rating) pass the parental gate.
#include <functional>

namespace Moonfern::Tools {

// With `useControl`, runs a parental check and calls `then(true)` once it passes; a check
// already running keeps the gate and this request is dropped. Without, calls `then(true)`
// at once.
void WithParentalCheck(bool useControl, std::function<void(bool)> then);
// True while the gate waits for an answer.
bool ParentalCheckRunning();

}  // namespace Moonfern::Tools
