#pragma once

// The confinement of a process that reads files from others: after it, the process can read
// only the descriptors it already holds or is sent, and the few paths it names. A seccomp
// filter allows the system calls a parse needs and refuses every other with EPERM (io_uring,
// new sockets and connections, datagrams that name where they go, program execution, new processes, signals to other
// processes, changes to a descriptor's file, tracing); Landlock takes every file-system right away, and where the
// kernel offers them, TCP binds and connections, abstract Unix sockets and signals out of the process. Once confined, a
// process stays so, with every thread it starts.

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace letterwise::Sandbox {

struct Outcome {
  int landlockVersion = 0;        // the kernel's Landlock ABI, 0 without Landlock
  bool fileSystemClosed = false;  // every file-system right of that ABI is handled
  bool networkClosed = false;     // TCP bind and connect are handled (ABI 4)
  bool scoped = false;            // abstract Unix sockets and signals stay inside (ABI 6)
  std::size_t allowedCalls = 0;   // system calls the filter lets through

  friend bool operator==(const Outcome&, const Outcome&) = default;
};

// The one log line that says what the kernel offered and what was applied.
std::string describe(const Outcome& outcome);

// Whether the confined process hands descriptors on (to the parse service it asks). Only then
// may it send a message with more than bytes in it, and never through the log's socket.
enum class Sending { bytes, descriptors };

// Confines the calling process for good: no path can be opened, listed, made or removed,
// except that the files and folders in `readable` (a device such as the random source, the
// folders of fonts a printout needs) can still be read. Landlock binds only the calling
// thread and those it starts, so the call fails when another thread already runs. The log's
// socket is connected before Landlock closes the way to it, and the line of describe() goes
// through it; from then on no datagram may name a destination. Throws PlatformError
// when anything cannot be applied, Landlock included on a kernel that has it: a process
// that cannot be confined must not go on to read anything.
Outcome confine(const std::vector<std::filesystem::path>& readable = {}, Sending sending = Sending::bytes);

}  // namespace letterwise::Sandbox
