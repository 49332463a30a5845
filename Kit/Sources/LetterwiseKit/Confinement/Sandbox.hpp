#pragma once

// The confinement of a process that reads files from others: after it, the process can read
// only the descriptors it already holds or is sent, and the few paths it names. A seccomp
// filter of the program's own allows the system calls it needs, with their arguments checked,
// and refuses every other with EPERM (io_uring, new sockets and connections, datagrams that
// name where they go, program execution, new processes and namespaces, signals to other
// processes, changes to a descriptor's file, tracing, executable memory outside the script
// engine, the status of a path or of another process); Landlock takes every file-system right
// away, and where the kernel offers them, TCP binds and connections, abstract Unix sockets and
// signals out of the process. Once confined, a process stays so, with every thread it starts.
// Under CI=true a refused call is also said on standard error by its name, so that a test run
// shows a call a reader makes that no rule names.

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

// The programs that confine themselves. Each gets a filter of its own, which allows only the
// calls it needs with the arguments it passes (the table of programs and their reasons is in
// Sandbox.cpp).
enum class Program {
  parseService,  // letterwise-parser: parses for the windows and the listing, with either engine
  reader,        // show, parse, load: either engine
  preview,       // the preview's parsing process: either engine, on the files it was named by path
  printout,      // export's printout: either engine, then Qt lays out the pages
  listing,       // list: lists a folder and hands the files it finds on to the parse service
  sources,       // sources: lists a folder and prints what it finds
};

// Confines the calling process for good: no path can be opened, listed, made or removed,
// except that the files and folders in `readable` (a device such as the random source, the
// folders of fonts a printout needs) can still be read. Landlock binds only the calling
// thread and those it starts, so the call fails when another thread already runs. The log's
// socket is connected before Landlock closes the way to it, and the line of describe() goes
// through it; from then on no datagram may name a destination. The local time zone is named
// in TZ first (where it is not already), so that dates need no look at /etc/localtime once
// confined. Throws PlatformError
// when anything cannot be applied, Landlock included on a kernel that has it: a process
// that cannot be confined must not go on to read anything.
Outcome confine(const std::vector<std::filesystem::path>& readable = {}, Program program = Program::reader);

}  // namespace letterwise::Sandbox
