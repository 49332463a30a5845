#pragma once

// The memory a process that parses files from others may take, set once before its first
// parse, so that no file can take the machine down: past it an allocation fails, and the
// parse ends with the stopped problem instead of the machine swapping.

#include <cstdint>
#include <filesystem>

namespace letterwise::ParseBudget {

// The data-memory limit (RLIMIT_DATA): 8 GiB. JavaScriptCore reserves about 5.3 GiB of
// writable private address space when it starts (Debian's libjavascriptcoregtk-4.1 does not
// start under 5.25 GiB), and the kernel counts that reservation against the limit; what is
// left holds a parse at about 4 GB resident, which a 30 MB message is far from needing.
inline constexpr std::uint64_t dataBytes = std::uint64_t{8} << 30;

// Lowers the process's soft data limit to dataBytes (a lower limit stays). False when the
// kernel refused, and in sanitizer builds, whose shadow memory the limit would count.
bool apply();

// From now on a reader that runs out of memory and crashes (abort, illegal instruction or
// trap) has the stopped problem for `path` written on standard error, and the crash then goes
// on to the handler installed before, or ends the process with its core; a file mapped for
// reading (MappedFile) that another program cuts short meanwhile (a bus error inside that
// mapping) ends the process with status 1, after that reason. A bus error anywhere else is a
// crash like the others. Call it on each thread that parses: the handler runs on an alternate
// stack of that thread's.
void reportCrashesAsStopped(const std::filesystem::path& path);

}  // namespace letterwise::ParseBudget
