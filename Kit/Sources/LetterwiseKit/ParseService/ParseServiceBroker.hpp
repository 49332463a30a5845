#pragma once

// A program that confines itself can start no other program, yet a listing needs the parse
// service, started on its first request and again after a file stops it. The broker is a
// process of its own, forked before the confinement, that keeps the launcher: the confined
// program asks it for each new connection, and it starts the service as the launcher does.
// It can be asked for nothing else but to kill the service, and it ends, with the services it
// started, when the program's end of it closes or the program ends.

#include <sys/types.h>

#include <memory>
#include <mutex>

#include "LetterwiseKit/ParseService/ParseServiceLauncher.hpp"
#include "LetterwiseKit/Confinement/FrameSocket.hpp"

namespace letterwise {

class ParseServiceBroker {
 public:
  // Forks the broker with `launcher`; call while this process runs one thread. Throws
  // PlatformError when it cannot be made.
  explicit ParseServiceBroker(std::shared_ptr<ParseServiceLauncher> launcher);
  ParseServiceBroker(const ParseServiceBroker&) = delete;
  ParseServiceBroker& operator=(const ParseServiceBroker&) = delete;

  // A new connection to the service, as ParseServiceLauncher::connect gives it; throws
  // PlatformError with the launcher's sentence, or when the broker is gone.
  FrameSocket connect(bool previousEnded = false);

  // Has the running service killed, as ParseServiceLauncher::kill does; without an answer.
  void kill();

  bool offersService() const { return offersService_; }

 private:
  std::mutex asking_;
  FrameSocket channel_{-1};  // under asking_
  bool offersService_ = false;
};

}  // namespace letterwise
