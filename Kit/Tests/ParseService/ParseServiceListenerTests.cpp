#include "LetterwiseKit/ParseService/ParseServiceListener.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <thread>
#include <vector>

#include "LetterwiseKit/Confinement/FrameSocket.hpp"

namespace letterwise {
namespace {

// Answers every request at once with its own bytes.
class EchoHost final : public ParseServiceXPC {
 public:
  void perform(Bytes envelope, std::vector<int> files, Reply reply) override {
    for (int fd : files) ::close(fd);
    reply(std::move(envelope));
  }
};

// A new connection, handed to the service as the launcher hands it.
FrameSocket connect(const FrameSocket& control) {
  auto [ours, theirs] = FrameSocket::pair();
  control.send({}, {theirs.fd()});
  return std::move(ours);
}

// Connections held open without a word cannot keep the service's places: once they have been
// silent for its idle time they are closed, and a new connection is answered.
TEST(ParseServiceListenerTests, IdleConnectionsEndAndLeaveRoomForANewOne) {
  auto [control, theirs] = FrameSocket::pair();
  static EchoHost host;
  std::thread([channel = std::move(theirs)]() mutable { ParseServiceListener::run(channel, host, 0.2); }).detach();

  std::vector<FrameSocket> held;
  for (int i = 0; i < 64; ++i) held.push_back(connect(control));
  // One of them asks something first: a connection in use is answered.
  held.front().send(Bytes{'h', 'i'});
  ASSERT_EQ(held.front().receive()->payload, (Bytes{'h', 'i'}));
  // Each held connection is ended by the service, which a receive here sees as its end.
  for (auto& connection : held) EXPECT_FALSE(connection.receive().has_value());
  FrameSocket fresh = connect(control);
  fresh.send(Bytes{'n', 'e', 'w'});
  auto answer = fresh.receive();
  ASSERT_TRUE(answer.has_value());
  EXPECT_EQ(answer->payload, (Bytes{'n', 'e', 'w'}));
}

}  // namespace
}  // namespace letterwise
