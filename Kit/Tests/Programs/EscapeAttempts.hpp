#pragma once

// What an attacker who has taken over a reader would try next, each attempt made for real:
// reaching the network and the local sockets (also through io_uring, which no system-call
// filter sees past its setup, and by datagrams that name where they go, through a new socket
// or any socket held, the log's among them), signalling the parent, another process of the user or its own
// process group, changing the file it was handed,
// reading a file it was not, and running another program; and the calls a reader makes, with
// arguments it never passes (a process or namespace of its own, a handle on a path, the status
// of a path or of another process, a lock that inherits priority, TCP's connecting send,
// executable memory). Tests make the attempts inside
// the confined programs, and once outside to see that each would succeed there.

#include <string>

#include "LetterwiseKit/Model/Bytes.hpp"

namespace letterwise::test {

// Where the attempts aim, read from a probe message's header lines ("Probe-TCP-Port: 4711");
// the test sets up what each names and listens.
struct EscapeTargets {
  int tcpPort = 0;
  std::string unixSocket;      // a path
  std::string abstractSocket;  // a name, without its leading zero byte
  std::string datagramSocket;  // a path where a datagram socket is bound
  std::string secret;          // a file the process was not handed
  std::string handedInode;     // of the file the process was handed, to find its descriptor
  std::string handedPath;      // the same file, opened by a process that holds no descriptor of it
  int bystander = 0;           // a process of the same user, neither parent nor child

  static EscapeTargets of(ByteView message);
};

// The probe message that names the targets, as a test writes it.
std::string escapeMessage(const EscapeTargets& targets);

// One word a attempt: "name:allowed" when it worked, "name:ERRNO" (EPERM, EACCES…) when it
// was refused, separated by spaces. `exec` adds a last attempt to replace the process with
// another program, which ends the caller when it works.
std::string tryEscapes(const EscapeTargets& targets, bool exec);

}  // namespace letterwise::test
