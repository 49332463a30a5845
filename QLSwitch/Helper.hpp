#pragma once

// The helper's one job: take the waiting order from the group's shared folder, carry it out,
// leave the result and the signal, and log each step.

#include "LetterwiseKit/Model/Date.hpp"
#include "LetterwiseKit/Platform/Logger.hpp"

namespace letterwise {

// The helper's log, every line also on standard error (its launcher sends that stream to
// /dev/null).
const Logger& helperLog();

// `startedAt` is when the process started: an order is judged fresh against that moment, not
// the moment its file is read.
void runTheWaitingRequest(Date startedAt);

// Whether the helper runs confined. On Linux it runs as the user, unconfined.
bool isSandboxed();

}  // namespace letterwise
