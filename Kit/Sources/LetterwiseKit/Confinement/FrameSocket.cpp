/*
 * Sends and receives messages, each a block of bytes with open descriptors attached, over a Unix
 * stream socket. A frame is an eight-byte header with the payload length and descriptor count,
 * then one carrier byte for each further batch of descriptors, then the payload. The send and
 * receive sides must agree on this order, because the stream itself has no message borders. One
 * frame takes several system calls and no lock is held, so a socket needs one sender and one
 * receiver at a time.
 */
#include "LetterwiseKit/Confinement/FrameSocket.hpp"

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include "LetterwiseKit/Platform/PlatformError.hpp"

namespace letterwise {
namespace {

// Payload length, then descriptor count, in this machine's byte order: both ends are on it.
constexpr std::size_t headerBytes = 8;
// Payloads are read in steps of this much, so a long claim costs memory only as bytes come.
constexpr std::size_t readStep = 1u << 20;

// Gives protocol faults the same error type and domain as failed system calls, with EPROTO as the
// code.
PlatformError brokenFrame(const std::string& why) {
  return PlatformError(PlatformErrorInfo{std::string(PlatformErrorInfo::posixDomain), EPROTO,
                                         "The operation couldn’t be completed. " + why, nullptr});
}

void closeAll(std::vector<int>& descriptors) {
  for (int fd : descriptors) ::close(fd);
  descriptors.clear();
}

// Writes all of `bytes`, the descriptors riding on the first byte.
void sendAll(int fd, const std::uint8_t* bytes, std::size_t size, const int* descriptors, std::size_t count) {
  // The buffer has room for one message's worth of descriptors, so `count` must not exceed
  // maxDescriptorsPerMessage; send cuts its list to fit.
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * FrameSocket::maxDescriptorsPerMessage)] = {};
  while (size > 0) {
    iovec part{const_cast<std::uint8_t*>(bytes), size};
    msghdr message{};
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    if (count > 0) {
      message.msg_control = control;
      message.msg_controllen = CMSG_SPACE(sizeof(int) * count);
      cmsghdr* header = CMSG_FIRSTHDR(&message);
      header->cmsg_level = SOL_SOCKET;
      header->cmsg_type = SCM_RIGHTS;
      header->cmsg_len = CMSG_LEN(sizeof(int) * count);
      std::memcpy(CMSG_DATA(header), descriptors, sizeof(int) * count);
    }
    // Bytes alone go with send, the one way a confined process that hands nothing on has.
    ssize_t written = count > 0 ? ::sendmsg(fd, &message, MSG_NOSIGNAL) : ::send(fd, bytes, size, MSG_NOSIGNAL);
    // After an interruption nothing was sent, so the count is kept and the descriptors go along on
    // the next try. A peer that is gone shows up here as an error, since MSG_NOSIGNAL holds back
    // SIGPIPE.
    if (written < 0) {
      if (errno == EINTR) continue;
      throw PlatformError::posix(errno);
    }
    count = 0;  // they went with the first byte
    bytes += written;
    size -= static_cast<std::size_t>(written);
  }
}

// Reads exactly `size` bytes into `into`, keeping every descriptor that arrives. False when
// the stream ended before the first byte and `endIsClean`.
bool receiveAll(int fd, std::uint8_t* into, std::size_t size, std::vector<int>& descriptors, bool endIsClean) {
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * FrameSocket::maxDescriptorsPerMessage)];
  std::size_t got = 0;
  while (got < size) {
    iovec part{into + got, size - got};
    msghdr message{};
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    // The flag marks received descriptors close-on-exec as they arrive, leaving no moment in which
    // another thread's exec could pass them on.
    ssize_t read = ::recvmsg(fd, &message, MSG_CMSG_CLOEXEC);
    if (read < 0) {
      if (errno == EINTR) continue;
      throw PlatformError::posix(errno);
    }
    for (cmsghdr* header = CMSG_FIRSTHDR(&message); header; header = CMSG_NXTHDR(&message, header)) {
      if (header->cmsg_level != SOL_SOCKET || header->cmsg_type != SCM_RIGHTS) continue;
      // The length covers the header as well: for three descriptors it is CMSG_LEN(0) plus 12
      // bytes, and 12 / 4 gives 3.
      std::size_t count = (header->cmsg_len - CMSG_LEN(0)) / sizeof(int);
      for (std::size_t i = 0; i < count; ++i) {
        int received;
        std::memcpy(&received, CMSG_DATA(header) + i * sizeof(int), sizeof(int));
        descriptors.push_back(received);
      }
    }
    // Checked after the loop above, so that the descriptors that did arrive are already in the
    // list and the caller can close them.
    if (message.msg_flags & MSG_CTRUNC) throw brokenFrame("Too many descriptors came with a message.");
    // At least one byte was asked for, so a read of 0 means the other end has closed.
    if (read == 0) {
      if (got == 0 && endIsClean) return false;
      throw brokenFrame("The connection ended inside a message.");
    }
    got += static_cast<std::size_t>(read);
  }
  return true;
}

}  // namespace

FrameSocket::~FrameSocket() {
  if (fd_ >= 0) ::close(fd_);
}

FrameSocket& FrameSocket::operator=(FrameSocket&& other) noexcept {
  // Without this test, assigning a socket to itself would close the descriptor it is meant to
  // keep.
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

std::pair<FrameSocket, FrameSocket> FrameSocket::pair() {
  int ends[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) throw PlatformError::posix(errno);
  return {FrameSocket(ends[0]), FrameSocket(ends[1])};
}

// Both limits are checked before the first byte goes out, so a refused message leaves the stream
// usable. A failure later may leave half a frame behind. The descriptors are not closed here; the
// caller still holds its own.
void FrameSocket::send(ByteView payload, const std::vector<int>& descriptors) const {
  if (payload.size() > maxFrameBytes) throw brokenFrame("The message is too long to send.");
  if (descriptors.size() > maxFrameDescriptors) throw brokenFrame("The message carries too many files.");
  std::uint32_t header[2] = {static_cast<std::uint32_t>(payload.size()),
                             static_cast<std::uint32_t>(descriptors.size())};
  std::size_t first = std::min<std::size_t>(descriptors.size(), maxDescriptorsPerMessage);
  sendAll(fd_, reinterpret_cast<const std::uint8_t*>(header), headerBytes, descriptors.data(), first);
  // The rest of the descriptors ride on one carrier byte per message.
  for (std::size_t sent = first; sent < descriptors.size(); sent += maxDescriptorsPerMessage) {
    const std::uint8_t carrier = 0;
    sendAll(fd_, &carrier, 1, descriptors.data() + sent,
            std::min<std::size_t>(descriptors.size() - sent, maxDescriptorsPerMessage));
  }
  if (!payload.empty()) sendAll(fd_, payload.data(), payload.size(), nullptr, 0);
}

// Returns nothing when the other end closed between two frames, and throws when it closed inside
// one. After a throw the position in the stream may be lost, so the next bytes need not be a
// header.
std::optional<FrameSocket::Frame> FrameSocket::receive(std::uint32_t maxBytes) const {
  Frame frame;
  try {
    std::uint32_t header[2];
    if (!receiveAll(fd_, reinterpret_cast<std::uint8_t*>(header), headerBytes, frame.descriptors, true)) {
      if (!frame.descriptors.empty()) throw brokenFrame("Files came without a message.");
      return std::nullopt;
    }
    const std::uint32_t length = header[0];
    const std::uint32_t count = header[1];
    // The announced length is checked against the smaller of both limits before memory is set
    // aside for the payload.
    if (length > std::min(maxBytes, maxFrameBytes)) throw brokenFrame("The message is too long.");
    if (count > maxFrameDescriptors) throw brokenFrame("The message carries too many files.");
    // The header takes the first batch, so a count equal to maxDescriptorsPerMessage needs no
    // carrier and one more needs one. Zero is handled apart, since the unsigned subtraction would
    // wrap.
    const std::uint32_t carriers = count == 0 ? 0 : (count - 1) / maxDescriptorsPerMessage;
    for (std::uint32_t i = 0; i < carriers; ++i) {
      std::uint8_t carrier;
      receiveAll(fd_, &carrier, 1, frame.descriptors, false);
      if (frame.descriptors.size() > count) break;
    }
    while (frame.payload.size() < length) {
      std::size_t have = frame.payload.size();
      // A payload of 3,000,000 bytes is read in steps of 1,048,576, 1,048,576 and 902,848.
      std::size_t step = std::min<std::size_t>(readStep, length - have);
      frame.payload.resize(have + step);
      receiveAll(fd_, frame.payload.data() + have, step, frame.descriptors, false);
      // More descriptors than announced end the loop early, and the comparison below then throws.
      if (frame.descriptors.size() > count) break;
    }
    if (frame.descriptors.size() != count) throw brokenFrame("The files that came do not match the message.");
    return frame;
  } catch (...) {
    // Descriptors that arrived before the failure would otherwise stay open with nobody knowing
    // their numbers.
    closeAll(frame.descriptors);
    throw;
  }
}

// Ends both directions but keeps the descriptor open until the object goes, so its number is not
// reused meanwhile. A receive that is waiting on this socket wakes and sees the end of the stream.
void FrameSocket::shutdown() const { ::shutdown(fd_, SHUT_RDWR); }

}  // namespace letterwise
