#pragma once

// The confinement of a process that reads files from others: after it, the process can read
// only the descriptors it already holds or is sent. Landlock takes every file-system access
// away; a seccomp filter refuses new sockets, connections, program execution and tracing.

#include <filesystem>
#include <vector>

namespace letterwise::Sandbox {

struct Outcome {
  bool fileSystemClosed = false;  // Landlock is in force
  int landlockVersion = 0;        // the kernel's Landlock ABI, 0 without Landlock
};

// Confines the calling process and every thread it starts from now on, for good: no path can
// be opened, listed, made or removed, except that the files in `readable` (devices such as
// the random source) can still be opened for reading. Threads already running keep their
// file-system freedom, so call this before starting any. Where the kernel has no Landlock, the
// seccomp filter is applied alone and the outcome says so. Throws PlatformError when the
// seccomp filter cannot be applied: a process that cannot be confined must not go on to read
// anything.
Outcome confine(const std::vector<std::filesystem::path>& readable = {});

// The one line a service writes on standard error when it runs without Landlock.
inline constexpr const char* withoutLandlockNotice =
    "letterwise-parser: this kernel has no Landlock; the parse service runs with its system-call filter only\n";

}  // namespace letterwise::Sandbox
