#include "LetterwiseKit/ParseService/ParseServiceBroker.hpp"

#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "LetterwiseKit/Platform/PlatformError.hpp"

namespace letterwise {
namespace {

constexpr std::uint8_t killRequest = 2;

// A request is one byte: 0 or 1 for a connection, whether the previous one was ended by the
// service; the answer is the connection's socket, or the launcher's failure as its code, a line
// feed and its sentence. 2 kills the running service, without an answer.
[[noreturn]] void serve(FrameSocket channel, const std::shared_ptr<ParseServiceLauncher>& launcher) {
  for (;;) {
    std::optional<FrameSocket::Frame> request;
    try {
      request = channel.receive();
    } catch (const PlatformError&) {
    }
    if (!request || request->payload.size() != 1) break;
    for (int fd : request->descriptors) ::close(fd);
    if (request->payload.front() == killRequest) {
      launcher->kill();
      continue;
    }
    try {
      FrameSocket connection = launcher->connect(request->payload.front() != 0);
      channel.send({}, {connection.fd()});
    } catch (const PlatformError& error) {
      const std::string answer = std::to_string(error.info.code) + "\n" + error.info.localizedDescription;
      try {
        channel.send(Bytes(answer.begin(), answer.end()));
      } catch (const PlatformError&) {
        break;
      }
    }
  }
  // Its services end with it, whatever they do with their control channels closing.
  launcher->kill();
  std::fflush(nullptr);
  ::_exit(0);
}

PlatformError brokerGone() {
  return PlatformError(PlatformErrorInfo{std::string(PlatformErrorInfo::cocoaDomain), 4099,
                                         "The parse service could not be started: its launcher ended", nullptr});
}

}  // namespace

ParseServiceBroker::ParseServiceBroker(std::shared_ptr<ParseServiceLauncher> launcher)
    : offersService_(launcher && launcher->executable().has_value()) {
  auto [ours, theirs] = FrameSocket::pair();
  const pid_t parent = ::getpid();
  const pid_t broker = ::fork();
  if (broker < 0) throw PlatformError::posix(errno);
  if (broker == 0) {
    // It starts programs for the one that forked it and has no reason to outlive it.
    if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != parent) ::_exit(0);
    ::close(ours.release());
    serve(std::move(theirs), launcher);
  }
  channel_ = std::move(ours);
}

void ParseServiceBroker::kill() {
  std::lock_guard lock(asking_);
  try {
    channel_.send(Bytes{killRequest});
  } catch (const PlatformError&) {
    // The broker is gone, and its services with it.
  }
}

FrameSocket ParseServiceBroker::connect(bool previousEnded) {
  std::lock_guard lock(asking_);
  std::optional<FrameSocket::Frame> answer;
  try {
    channel_.send(Bytes{static_cast<std::uint8_t>(previousEnded ? 1 : 0)});
    answer = channel_.receive();
  } catch (const PlatformError&) {
    throw brokerGone();
  }
  if (!answer) throw brokerGone();
  if (answer->descriptors.size() == 1) return FrameSocket(answer->descriptors.front());
  for (int fd : answer->descriptors) ::close(fd);
  const std::string text(answer->payload.begin(), answer->payload.end());
  const std::size_t lineFeed = text.find('\n');
  if (lineFeed == std::string::npos) throw brokerGone();
  long code = std::strtol(text.substr(0, lineFeed).c_str(), nullptr, 10);
  throw PlatformError(
      PlatformErrorInfo{std::string(PlatformErrorInfo::cocoaDomain), code, text.substr(lineFeed + 1), nullptr});
}

}  // namespace letterwise
