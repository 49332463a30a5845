#pragma once

// A program that reads a file from someone else confines itself once its inputs, its output
// and the modules it needs are open: from then on a reader that was taken over can reach
// nothing but what the program already holds (see Sandbox).

#include <filesystem>
#include <functional>
#include <vector>

#include "LetterwiseKit/Confinement/Sandbox.hpp"

namespace letterwise::ConfinedProcess {

// Confines the process for good, then runs `work` on a thread of its own and gives back what
// it returns or throws. `readable` names what the process may still read by path (folders it
// lists, the fonts a printout needs); the random source stays readable, which the script
// engine opens with each context. `program` names whose filter applies (see Sandbox). Throws
// PlatformError when the process cannot be confined.
int run(const std::function<int()>& work, const std::vector<std::filesystem::path>& readable = {},
        Sandbox::Program program = Sandbox::Program::reader);

// The steps around Sandbox::confine that every confined process takes, run() among them.
// Before: standard input comes from /dev/null, so that a reader taken over cannot read what is
// typed at a terminal the program was started from, nor change how that terminal reads; a
// terminal on standard output or error is opened again for writing only, so nothing typed can
// be read through it either, and its flags are the process's own.
// Throws PlatformError.
void leaveStandardInput();
// Before, too: every descriptor above standard error that the process was handed without
// close-on-exec is closed, but those in `keep`, so that a reader taken over finds nothing that
// the program's starter left open (a file, a socket, a terminal). run() keeps none.
void closeStrayDescriptors(const std::vector<int>& keep = {});
// After: the log's socket is closed once the confinement is logged (see closeSystemLog).
void closeLog();

// Ends the process with `status` once what it wrote is out. A confined process ends without
// running its exit handlers: the engine it kept would be torn down on the main thread, which
// never ran it and can no longer learn its own stack's bounds, and the sanitizers' leak check
// needs what the confinement refuses.
[[noreturn]] void end(int status);

}  // namespace letterwise::ConfinedProcess
