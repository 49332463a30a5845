#pragma once

// A connected Unix-domain stream socket that carries frames: a length-prefixed payload with
// the open descriptors that go with it. What stands in for the platform's message passing
// between the application and the parse service. Descriptors cross by SCM_RIGHTS, at most
// 253 to a message, so a frame with more sends them in several messages.

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "LetterwiseKit/Model/Bytes.hpp"

namespace letterwise {

class FrameSocket {
 public:
  // The largest payload either end writes or reads; a longer claim ends the exchange.
  static constexpr std::uint32_t maxFrameBytes = 512u << 20;
  // The most descriptors one frame may carry.
  static constexpr std::uint32_t maxFrameDescriptors = 4096;
  // The most descriptors the kernel takes in one message.
  static constexpr std::uint32_t maxDescriptorsPerMessage = 253;

  struct Frame {
    Bytes payload;
    std::vector<int> descriptors;  // open, close-on-exec, owned by whoever takes the frame
  };

  // Takes over an open socket descriptor.
  explicit FrameSocket(int fd) : fd_(fd) {}
  ~FrameSocket();
  FrameSocket(FrameSocket&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  FrameSocket& operator=(FrameSocket&& other) noexcept;
  FrameSocket(const FrameSocket&) = delete;
  FrameSocket& operator=(const FrameSocket&) = delete;

  // Two connected ends, both close-on-exec. Throws PlatformError.
  static std::pair<FrameSocket, FrameSocket> pair();

  // Writes one frame whole, through partial writes; the descriptors stay the caller's (the
  // other end receives copies). Throws PlatformError, also when the other end is gone (no
  // SIGPIPE is raised).
  void send(ByteView payload, const std::vector<int>& descriptors = {}) const;

  // Reads the next frame whole. Absent when the other end closed between frames. Throws
  // PlatformError when a read fails, the stream ends inside a frame, or the frame is
  // malformed or over the limits (a payload over `maxBytes` among them); descriptors received
  // with a bad frame are closed.
  std::optional<Frame> receive(std::uint32_t maxBytes = maxFrameBytes) const;

  // Ends both directions for both ends, so a reader blocked on either end wakes up.
  void shutdown() const;

  int fd() const { return fd_; }
  // Gives the descriptor up without closing it.
  int release() { return std::exchange(fd_, -1); }

 private:
  int fd_ = -1;
};

}  // namespace letterwise
