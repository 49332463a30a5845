#pragma once

// Starts the parse service program on demand and hands out connections to it. The program
// is spawned with one end of a socket pair as its control channel, so no named socket exists
// and no other local process can reach the service or pose as it. Each connection is a new
// socket pair whose far end travels to the service over the control channel. One service
// process serves every connection of the launcher; when it ends, the next connection starts
// a new one. Closing the control channel (the launcher going) ends the service; the kernel
// kills it when this process ends, however it ends.

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <vector>

#include "LetterwiseKit/Confinement/FrameSocket.hpp"

namespace letterwise {

class ParseServiceLauncher {
 public:
  // The program's name, and the descriptor its control channel arrives on.
  static constexpr std::string_view programName = "letterwise-parser";
  static constexpr int controlDescriptor = 3;
  // How long a new service may take to say, with an empty frame on its control channel, that
  // it is set up and takes connections. One that ends or stays silent before then did not
  // start: every request would find it gone, so the connection fails as a start failure.
  static constexpr int readySeconds = 30;

  // A launcher of the program at `executable`; none means the program is missing, and every
  // connection then fails.
  explicit ParseServiceLauncher(std::optional<std::filesystem::path> executable);
  ~ParseServiceLauncher();
  ParseServiceLauncher(const ParseServiceLauncher&) = delete;
  ParseServiceLauncher& operator=(const ParseServiceLauncher&) = delete;

  // The launcher of this process for the service named `serviceName`, made on first use:
  // the program is looked for beside the running program, then where the running program's
  // install or build tree keeps it. Null for a name that is not the parse service's.
  static std::shared_ptr<ParseServiceLauncher> forService(std::string_view serviceName);
  // The places looked at for a program at `running`, in order.
  static std::vector<std::filesystem::path> candidates(const std::filesystem::path& running);

  const std::optional<std::filesystem::path>& executable() const { return executable_; }

  // A new connection to the service, starting the service first when none runs. Throws
  // PlatformError when the program is missing or cannot be started. After a connection that
  // the service ended (`previousEnded`), the running service is most likely on its way out:
  // its control channel can still take a connection it will never serve, so it is given a
  // moment to end before it is used again.
  FrameSocket connect(bool previousEnded = false);

  // Closes the control channel of the running service, which then ends, and kills it when it
  // has not ended within stopSeconds; the next connection starts a new one. The launcher going
  // does the same.
  void stop();
  static constexpr double stopSeconds = 2;
  // Kills the running service at once: a request it holds was given up on, and a service held
  // up in it (a reader taken over) would otherwise go on until its own watchdog ends it. The
  // next connection starts a new one.
  void kill();

  // How many service processes were started, and the exit status of the last that ended (its
  // exit code, or 128 plus the signal that ended it); absent while none has ended.
  int launches() const;
  std::optional<int> lastExitStatus() const;

  // Waits at most `seconds` for the running service, if any, to end; true when none runs.
  bool waitForExit(double seconds) const;

 private:
  struct State;
  struct Process;

  // Starts a service process and waits for it to be ready; the lock is held.
  void spawn();
  // Throws the start failure when the process ends or stays silent before it is ready.
  void awaitReady(const Process& process);

  std::optional<std::filesystem::path> executable_;
  // Shared with the threads that wait for each process to end.
  std::shared_ptr<State> state_;
  std::mutex spawnLock_;
  std::shared_ptr<Process> running_;  // under spawnLock_
};

}  // namespace letterwise
