#pragma once

// What a confined child that is not the command's own output may write, and where it goes. The
// child gets /dev/null for standard input and output, so it can neither read what is typed at
// the terminal it was started from nor write escape sequences to it, and a pipe for standard
// error, whose lines the parent writes on to its own standard error, one whole line at a time,
// with every control character made visible.

#include <sys/types.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <thread>

namespace letterwise {

class ChildOutput {
 public:
  // The longest line relayed as one: a longer one is cut into lines of this length.
  static constexpr std::size_t maxLineBytes = 4096;

  // Makes the pipe. Throws PlatformError.
  ChildOutput();
  // Closes the pipe's ends still held and waits for the relay, when one was started.
  ~ChildOutput();
  ChildOutput(const ChildOutput&) = delete;
  ChildOutput& operator=(const ChildOutput&) = delete;

  // In the child, right after fork (async-signal-safe): /dev/null on descriptors 0 and 1, the
  // pipe on 2. False when a descriptor could not be placed; the child should end then.
  bool placeInChild() noexcept;
  // The descriptors a child started by posix_spawn is to get on 0, 1 and 2, in that order;
  // valid until the relay starts.
  int nullDescriptor() const { return null_; }
  int errorDescriptor() const { return write_; }

  // In the parent, once the child runs: closes its copy of the writing end and relays each line
  // the child writes, made visible, to `sink` (by default this process's standard error), on a
  // thread of its own, until every copy of the writing end is closed.
  void relay(std::function<void(const std::string&)> sink = {});
  // Waits until the relay has written every line: once the child has ended.
  void finish();
  // Leaves the relay to run on by itself, for a child that lives on.
  void detach();

  // The line with each C0 and C1 control character, DEL and ill-formed byte written as \xNN
  // (or \u{NNNN}), and the backslash as \\, so that nothing in it acts on a terminal.
  static std::string visible(std::string_view line);

 private:
  int read_ = -1;
  int write_ = -1;
  int null_ = -1;
  std::thread relay_;
};

}  // namespace letterwise
