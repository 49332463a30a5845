#include "LetterwiseKit/ParseService/ParseServiceListener.hpp"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "LetterwiseKit/Platform/PlatformError.hpp"

namespace letterwise::ParseServiceListener {
namespace {

// Connections served at once. Each holds a thread and a descriptor, and the application
// opens a few (one a window); past this a flood would take the threads the parse needs and
// the memory its budget allows.
constexpr int maxConnections = 64;

// One accepted connection; the replies, written from the host's queue, are sent whole one at
// a time.
struct Connection {
  explicit Connection(int fd) : socket(fd) {}
  FrameSocket socket;
  std::mutex writing;
  std::atomic<int> running{0};                // requests taken and not yet answered
  std::atomic<std::int64_t> lastUsed{now()};  // when it last sent a frame or was answered

  static std::int64_t now() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
  }
};

// Ends the connections that send nothing for the idle time while none of their requests runs.
// It wakes now and then and shuts such a connection down, which ends the receive its thread
// waits in: the confined service may sleep and shut a socket down, but not poll one.
class IdleConnections : public std::enable_shared_from_this<IdleConnections> {
 public:
  explicit IdleConnections(double idleSeconds)
      : idleMilliseconds_(std::isfinite(idleSeconds) && idleSeconds > 0 && idleSeconds < 1e9
                              ? static_cast<std::int64_t>(std::ceil(idleSeconds * 1000))
                              : 0) {}

  void add(const std::shared_ptr<Connection>& connection) {
    if (idleMilliseconds_ == 0) return;
    std::lock_guard lock(mutex_);
    std::erase_if(connections_, [](const auto& held) { return held.expired(); });
    connections_.push_back(connection);
    if (!started_) {
      started_ = true;
      // Lives as long as the service: the listener returns only as the process ends.
      std::thread([self = shared_from_this()] { self->watch(); }).detach();
    }
  }

 private:
  [[noreturn]] void watch() {
    const auto step = std::chrono::milliseconds(std::clamp<std::int64_t>(idleMilliseconds_ / 4, 10, 1000));
    for (;;) {
      std::this_thread::sleep_for(step);
      std::lock_guard lock(mutex_);
      const std::int64_t now = Connection::now();
      for (const auto& held : connections_)
        if (auto connection = held.lock())
          if (connection->running.load() == 0 && now - connection->lastUsed.load() > idleMilliseconds_)
            connection->socket.shutdown();
    }
  }

  const std::int64_t idleMilliseconds_;
  std::mutex mutex_;
  std::vector<std::weak_ptr<Connection>> connections_;  // under mutex_
  bool started_ = false;                                // under mutex_
};

void serve(const std::shared_ptr<Connection>& connection, ParseServiceXPC& host) {
  for (;;) {
    std::optional<FrameSocket::Frame> frame;
    try {
      frame = connection->socket.receive();
    } catch (const PlatformError&) {
      // A malformed message ends this connection only.
    }
    if (!frame) break;
    ++connection->running;
    connection->lastUsed = Connection::now();
    host.perform(std::move(frame->payload), std::move(frame->descriptors), [connection](Bytes reply) {
      connection->lastUsed = Connection::now();
      --connection->running;
      // An answer too long to send goes as an empty one, which the application cannot read
      // and says so, rather than as none at all, which would leave it waiting.
      if (reply.size() > FrameSocket::maxFrameBytes) reply.clear();
      std::lock_guard lock(connection->writing);
      try {
        connection->socket.send(reply);
      } catch (const PlatformError&) {
        // The application's end is gone; nobody waits for this answer.
      }
    });
  }
  connection->socket.shutdown();
}

}  // namespace

void run(const FrameSocket& control, ParseServiceXPC& host, double idleSeconds) {
  auto served = std::make_shared<std::atomic<int>>(0);
  const auto idle = std::make_shared<IdleConnections>(idleSeconds);
  for (;;) {
    std::optional<FrameSocket::Frame> frame;
    try {
      frame = control.receive();
    } catch (const PlatformError&) {
      return;
    }
    if (!frame) return;
    // A new connection is a message with exactly one descriptor, the connection's socket.
    if (frame->descriptors.size() != 1) {
      for (int fd : frame->descriptors) ::close(fd);
      continue;
    }
    auto connection = std::make_shared<Connection>(frame->descriptors.front());
    // A connection refused is closed as it goes: its end sees the close at once and can try
    // again later, and the ones already served go on.
    if (served->load() >= maxConnections) continue;
    ++*served;
    try {
      idle->add(connection);
      std::thread([connection, &host, served] {
        serve(connection, host);
        --*served;
      }).detach();
    } catch (const std::system_error&) {
      --*served;
    }
  }
}

}  // namespace letterwise::ParseServiceListener
