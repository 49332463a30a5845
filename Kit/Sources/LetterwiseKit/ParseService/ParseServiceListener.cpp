#include "LetterwiseKit/ParseService/ParseServiceListener.hpp"

#include <unistd.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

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
    host.perform(std::move(frame->payload), std::move(frame->descriptors), [connection](Bytes reply) {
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

void run(const FrameSocket& control, ParseServiceXPC& host) {
  auto served = std::make_shared<std::atomic<int>>(0);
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
