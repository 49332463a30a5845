#pragma once

namespace letterwise {

// Ends the process at once with `status`, after flushing what the streams still hold. No
// destructors run: a parse may still be running on another thread, and waiting for it or
// tearing down what it uses would hang or crash the exit.
[[noreturn]] void endProcessNow(int status);

}  // namespace letterwise
