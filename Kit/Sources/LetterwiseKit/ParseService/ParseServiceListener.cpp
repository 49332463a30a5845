#include "LetterwiseKit/ParseService/ParseServiceListener.hpp"

#include <unistd.h>

#include <memory>
#include <mutex>
#include <thread>

#include "LetterwiseKit/Platform/PlatformError.hpp"

namespace letterwise::ParseServiceListener {
namespace {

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
    std::thread([connection, &host] { serve(connection, host); }).detach();
  }
}

}  // namespace letterwise::ParseServiceListener
