#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstring>
#include <future>
#include <thread>

#include "LetterwiseKit/Confinement/FrameSocket.hpp"
#include "LetterwiseKit/Platform/PlatformError.hpp"
#include "Support/Descriptors.hpp"
#include "Support/TempDir.hpp"

namespace letterwise {
namespace {

ino_t inodeOf(int fd) {
  struct stat status {};
  return ::fstat(fd, &status) == 0 ? status.st_ino : 0;
}

Bytes pattern(std::size_t size) {
  Bytes bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + i / 251);
  return bytes;
}

// Frames of every shape: no payload, large payloads that need many partial writes and reads,
// and descriptor counts below, at and past what one message can carry.
TEST(FrameSocketTests, FramesArriveWholeWithTheirDescriptors) {
  test::TempDir folder;
  auto file = folder.write("a", "x");
  struct Case {
    std::size_t payload;
    int descriptors;
  };
  for (Case c : {Case{0, 0}, Case{5, 1}, Case{0, 253}, Case{3u << 20, 254}, Case{1, 300}}) {
    auto [left, right] = FrameSocket::pair();
    auto sent = test::openReadOnly(file, c.descriptors);
    auto payload = pattern(c.payload);
    // The writer has its own thread: the frame is larger than the socket holds.
    std::thread writer([&, &left = left] { left.send(payload, sent); });
    auto frame = right.receive();
    writer.join();
    ASSERT_TRUE(frame.has_value());
    EXPECT_EQ(frame->payload, payload);
    ASSERT_EQ(frame->descriptors.size(), sent.size());
    for (std::size_t i = 0; i < sent.size(); ++i) {
      EXPECT_EQ(inodeOf(frame->descriptors[i]), inodeOf(sent[i]));
      EXPECT_NE(frame->descriptors[i], sent[i]);
      EXPECT_EQ(::fcntl(frame->descriptors[i], F_GETFD) & FD_CLOEXEC, FD_CLOEXEC);
    }
    for (int fd : sent) ::close(fd);
    for (int fd : frame->descriptors) ::close(fd);
  }
}

TEST(FrameSocketTests, AnEndBetweenFramesIsCleanAndInsideOneIsAnError) {
  {
    auto [left, right] = FrameSocket::pair();
    left.send(pattern(10));
    left = FrameSocket(-1);
    EXPECT_EQ(right.receive()->payload, pattern(10));
    EXPECT_FALSE(right.receive().has_value());
  }
  {
    auto [left, right] = FrameSocket::pair();
    std::uint32_t header[2] = {100, 0};
    ASSERT_EQ(::write(left.fd(), header, sizeof header), static_cast<ssize_t>(sizeof header));
    ASSERT_EQ(::write(left.fd(), "abc", 3), 3);
    left = FrameSocket(-1);
    EXPECT_THROW(right.receive(), PlatformError);
  }
}

TEST(FrameSocketTests, ClaimsOverTheLimitsAreRefusedBeforeAnyPayloadIsRead) {
  for (auto header : {std::array<std::uint32_t, 2>{FrameSocket::maxFrameBytes + 1, 0},
                      std::array<std::uint32_t, 2>{0, FrameSocket::maxFrameDescriptors + 1}}) {
    auto [left, right] = FrameSocket::pair();
    ASSERT_EQ(::write(left.fd(), header.data(), 8), 8);
    EXPECT_THROW(right.receive(), PlatformError);
  }
}

// A reader that knows how long an honest frame can be refuses a longer claim, and takes one
// at its bound.
TEST(FrameSocketTests, AReaderMayAskForAShorterBound) {
  auto [left, right] = FrameSocket::pair();
  left.send(pattern(64));
  EXPECT_EQ(right.receive(64)->payload, pattern(64));
  const std::array<std::uint32_t, 2> header{65, 0};
  ASSERT_EQ(::write(left.fd(), header.data(), 8), 8);
  EXPECT_THROW(right.receive(64), PlatformError);
}

TEST(FrameSocketTests, DescriptorsThatDoNotMatchTheirFrameAreClosed) {
  test::TempDir folder;
  auto sent = test::openReadOnly(folder.write("a", "x"), 2);
  auto [left, right] = FrameSocket::pair();
  int before = test::openDescriptorCount();
  // The header says one descriptor, two come with it.
  std::uint32_t header[2] = {0, 1};
  iovec part{header, sizeof header};
  alignas(cmsghdr) char control[CMSG_SPACE(2 * sizeof(int))] = {};
  msghdr message{};
  message.msg_iov = &part;
  message.msg_iovlen = 1;
  message.msg_control = control;
  message.msg_controllen = sizeof control;
  cmsghdr* rights = CMSG_FIRSTHDR(&message);
  rights->cmsg_level = SOL_SOCKET;
  rights->cmsg_type = SCM_RIGHTS;
  rights->cmsg_len = CMSG_LEN(2 * sizeof(int));
  std::memcpy(CMSG_DATA(rights), sent.data(), 2 * sizeof(int));
  ASSERT_EQ(::sendmsg(left.fd(), &message, 0), static_cast<ssize_t>(sizeof header));
  EXPECT_THROW(right.receive(), PlatformError);
  EXPECT_EQ(test::openDescriptorCount(), before);
  for (int fd : sent) ::close(fd);
}

TEST(FrameSocketTests, WritingToAnEndThatIsGoneFailsWithoutASignal) {
  auto [left, right] = FrameSocket::pair();
  right = FrameSocket(-1);
  EXPECT_THROW(left.send(pattern(1 << 20)), PlatformError);
}

}  // namespace
}  // namespace letterwise
