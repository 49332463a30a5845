/*
 * Tests how a second launch passes its file paths to the instance already running: first the
 * message format, then the channel over a local socket in a temporary folder. In the handover
 * tests one InstanceChannel starts with no paths and listens, is given its onPaths callback, and
 * then a second one on the same folder sends its list. Both live in this process, so the test has
 * to run the event loop with pumpUntil before it looks at what arrived. The rest covers lists that
 * are refused, peers that are dropped and folders the channel will not use.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLocalSocket>
#include <fstream>

#include "InstanceChannel.hpp"
#include "InstanceMessage.hpp"
#include "Support/OffscreenApplication.hpp"
#include "Support/TempDir.hpp"

namespace letterwise {
namespace {

namespace fs = std::filesystem;
using Paths = std::vector<fs::path>;

// Runs events until `done` holds or the time is up. It does not say which happened, so callers
// check the result themselves. A `done` that stays false makes it a fixed wait, which the tests
// use to show that nothing arrives.
void pumpUntil(const std::function<bool()>& done, int milliseconds = 5000) {
  QElapsedTimer timer;
  timer.start();
  while (!done() && timer.elapsed() < milliseconds) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

TEST(InstanceMessageTests, CarriesAbsolutePathsOnlyAndDropsAnythingElseWhole) {
  const Paths paths{"/home/a/mail.eml", "/tmp/x y/ü.mbox"};
  EXPECT_EQ(InstanceMessage::decode(InstanceMessage::encode(paths)), paths);
  EXPECT_EQ(InstanceMessage::decode(InstanceMessage::encode({})), Paths{});

  using namespace std::string_literals;
  // A message is the magic followed by the paths, each ended by a NUL byte. The `s` literals below
  // keep those NULs, where a plain C string would stop at the first one.
  const std::string magic(InstanceMessage::magic);
  const std::vector<std::string> refused{
      "",
      "/a.eml\0"s,                                // no magic
      magic + "/a.eml",                           // not ended
      magic + "/a.eml\0relative.eml\0"s,          // a relative path spoils the whole list
      magic + "/a.eml\0\0"s,                      // an empty path
      magic + std::string(InstanceMessage::maxBytes, '/') + '\0',
  };
  // The last entry puts maxBytes slashes after the magic, so its total is over the byte cap
  // although it is properly ended.
  for (const auto& bytes : refused) EXPECT_EQ(InstanceMessage::decode(bytes), std::nullopt) << bytes.size();

  std::string many = magic;
  // The `<=` makes maxPaths + 1 entries, one more than a message may hold.
  for (std::size_t i = 0; i <= InstanceMessage::maxPaths; ++i) many += "/a\0"s;
  EXPECT_EQ(InstanceMessage::decode(many), std::nullopt);
}

TEST(InstanceMessageTests, ALongListTravelsInMessagesTheRunningInstanceTakesWhole) {
  Paths many;
  // Two full messages and five paths over, which is why three messages are expected below.
  for (std::size_t i = 0; i < 2 * InstanceMessage::maxPaths + 5; ++i)
    many.push_back("/m/" + std::to_string(i) + ".eml");
  // Long paths, so that the bytes reach the cap before the count does.
  Paths heavy(300, fs::path("/" + std::string(4000, 'x')));
  // A heavy path takes 4,001 characters and its NUL, so 300 of them need 1,200,600 bytes. That is
  // over the cap of 1,048,576 but fits in two messages, although 300 is far below the count cap.
  for (const auto& paths : {many, heavy, Paths{}}) {
    const auto messages = InstanceMessage::encodeWithinCaps(paths);
    ASSERT_TRUE(messages);
    Paths joined;
    for (const auto& message : *messages) {
      EXPECT_LE(message.size(), InstanceMessage::maxBytes);
      auto decoded = InstanceMessage::decode(message);
      ASSERT_TRUE(decoded) << "a message the instance would drop";
      joined.insert(joined.end(), decoded->begin(), decoded->end());
    }
    // The comparison covers order as well: joining the messages in sequence must give back the
    // list as it was.
    EXPECT_EQ(joined, paths);
  }
  EXPECT_EQ(InstanceMessage::encodeWithinCaps(many)->size(), 3u);
  EXPECT_EQ(InstanceMessage::encodeWithinCaps(heavy)->size(), 2u);
  // One path too long for any message fails the whole list, so the short path beside it is not
  // sent alone.
  EXPECT_EQ(InstanceMessage::encodeWithinCaps({"/a", "/" + std::string(InstanceMessage::maxBytes, 'x')}), std::nullopt);
}

TEST(InstanceChannelTests, ASecondLaunchHandsItsPathsOverAsAbsolutePaths) {
  test::ensureOffscreenApplication<QApplication>();
  test::TempDir runtime;
  const fs::path folder = runtime.path() / "letterwise";
  InstanceChannel first(folder);
  std::vector<Paths> received;
  ASSERT_EQ(first.start({}), InstanceChannel::Start::listening) << first.failure();
  // Set before the second channel exists, so no list can arrive without a receiver.
  first.onPaths = [&](Paths paths) { received.push_back(std::move(paths)); };

  // lstat looks at the folder itself and would show a link as a link. The mask drops the file type
  // and keeps the permission bits, including setuid, setgid and sticky, so exactly 0700 is
  // required.
  struct stat status {};
  ASSERT_EQ(::lstat(folder.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0700u);

  InstanceChannel second(folder);
  EXPECT_EQ(second.start({"relative/one.eml", "/abs/two.mbox"}), InstanceChannel::Start::handedOver);
  pumpUntil([&] { return !received.empty(); });
  ASSERT_EQ(received.size(), 1u);
  // The relative path is completed with the sender's working folder, since the receiving instance
  // may have been started in another one.
  EXPECT_EQ(received[0], (Paths{fs::current_path() / "relative/one.eml", "/abs/two.mbox"}));
}

// 10,000 paths or 1 MiB is all one message may hold; a file manager's Open With on a big
// folder sends more, and every one of them arrives.
TEST(InstanceChannelTests, AListPastTheCapsArrivesWholeInParts) {
  test::ensureOffscreenApplication<QApplication>();
  test::TempDir runtime;
  const fs::path folder = runtime.path() / "letterwise";
  InstanceChannel first(folder);
  Paths received;
  int messages = 0;
  ASSERT_EQ(first.start({}), InstanceChannel::Start::listening) << first.failure();
  first.onPaths = [&](Paths paths) {
    ++messages;
    received.insert(received.end(), paths.begin(), paths.end());
  };
  Paths sent;
  // With maxPaths at 10,000 this makes 12,500 paths: one full message and one of 2,500, hence the
  // two callbacks expected below.
  for (std::size_t i = 0; i < InstanceMessage::maxPaths + 2'500; ++i)
    sent.push_back("/m/" + std::to_string(i) + ".eml");
  InstanceChannel second(folder);
  EXPECT_EQ(second.start(sent), InstanceChannel::Start::handedOver) << second.failure();
  // Waits on the number of paths and not on the first callback, because the list arrives in parts.
  pumpUntil([&] { return received.size() >= sent.size(); }, 20'000);
  EXPECT_EQ(received, sent);
  EXPECT_EQ(messages, 2);
}

TEST(InstanceChannelTests, AListThatCannotTravelIsRefusedWithTheReason) {
  test::ensureOffscreenApplication<QApplication>();
  test::TempDir runtime;
  const fs::path folder = runtime.path() / "letterwise";
  InstanceChannel first(folder);
  bool told = false;
  ASSERT_EQ(first.start({}), InstanceChannel::Start::listening) << first.failure();
  first.onPaths = [&](Paths) { told = true; };
  InstanceChannel second(folder);
  // The first path could travel by itself. The second is one byte over maxBytes before its NUL or
  // the magic is counted.
  EXPECT_EQ(second.start({"/a.eml", "/" + std::string(InstanceMessage::maxBytes, 'x')}),
            InstanceChannel::Start::refused);
  EXPECT_EQ(second.failure(), "cannot hand over a path longer than 1048576 bytes");
  pumpUntil([] { return false; }, 200);
  EXPECT_FALSE(told) << "nothing of a refused list goes over";
}

TEST(InstanceChannelTests, APeerOfAnotherUserOrWithOtherBytesIsDropped) {
  test::ensureOffscreenApplication<QApplication>();
  test::TempDir runtime;
  const fs::path folder = runtime.path() / "letterwise";
  int asked = 0;
  // The second constructor argument replaces the lookup of the peer's user id, so the test can
  // play a foreign user without needing one.
  InstanceChannel first(folder, [&](int descriptor) -> std::optional<uid_t> {
    ++asked;
    // The real answer must be this user; the channel is told another.
    EXPECT_EQ(InstanceChannel::socketPeerUid(descriptor), ::geteuid());
    return ::geteuid() + 1;
  });
  std::vector<Paths> received;
  ASSERT_EQ(first.start({}), InstanceChannel::Start::listening) << first.failure();
  first.onPaths = [&](Paths paths) { received.push_back(std::move(paths)); };
  InstanceChannel second(folder);
  // The sender still reports a handover: dropping the list happens on the listening side, and the
  // sender is not told.
  EXPECT_EQ(second.start({"/a.eml"}), InstanceChannel::Start::handedOver);
  // First waits until the peer check has run, then a little longer for a delivery that must not
  // follow it.
  pumpUntil([&] { return asked > 0; });
  pumpUntil([] { return false; }, 200);
  EXPECT_EQ(asked, 1);
  EXPECT_TRUE(received.empty());

  // Of this user, but not a list of paths.
  test::TempDir other;
  // No lookup is passed here, so the peer counts as this user and only the bytes can be the reason
  // for dropping it.
  InstanceChannel listening(other.path() / "letterwise");
  ASSERT_EQ(listening.start({}), InstanceChannel::Start::listening);
  listening.onPaths = [&](Paths paths) { received.push_back(std::move(paths)); };
  QLocalSocket socket;
  socket.connectToServer(QString::fromStdString(listening.socketPath().string()));
  ASSERT_TRUE(socket.waitForConnected(2000));
  socket.write("open /etc/passwd please\n");
  socket.waitForBytesWritten(2000);
  socket.disconnectFromServer();
  pumpUntil([] { return false; }, 300);
  EXPECT_TRUE(received.empty());
}

TEST(InstanceChannelTests, AStaleSocketIsReplacedAndAFolderOfAnotherKindRefused) {
  test::ensureOffscreenApplication<QApplication>();
  test::TempDir runtime;
  const fs::path folder = runtime.path() / "letterwise";
  fs::create_directory(folder);
  // This is mode 0744, open to reading by others. The channel is expected to narrow it to 0700
  // when it starts.
  fs::permissions(folder, fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read);
  // What a dead instance leaves: a file where the socket was.
  std::ofstream(folder / InstanceChannel::socketName) << "stale";
  {
    InstanceChannel channel(folder);
    // No instance answers behind the stale file, so this launch becomes the listening one even
    // though it brought a path.
    EXPECT_EQ(channel.start({"/a.eml"}), InstanceChannel::Start::listening) << channel.failure();
    EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all);
  }

  const fs::path file = runtime.write("not-a-folder", "x");
  InstanceChannel onFile(file);
  EXPECT_EQ(onFile.start({}), InstanceChannel::Start::unavailable);
  EXPECT_NE(onFile.failure().find("is not a folder"), std::string::npos) << onFile.failure();

  // The link leads to the folder that was accepted above, so it is the link itself that is
  // refused.
  fs::create_directory_symlink(folder, runtime.path() / "link");
  InstanceChannel onLink(runtime.path() / "link");
  EXPECT_EQ(onLink.start({}), InstanceChannel::Start::unavailable);
}

TEST(InstanceChannelTests, NoFolderWithoutAnAbsoluteRuntimeFolder) {
  const char* saved = std::getenv("XDG_RUNTIME_DIR");
  // Copied at once, because changing the variable may invalidate the pointer getenv returned.
  // Afterwards `saved` is only tested for null, which tells an unset variable from an empty one.
  std::string kept = saved ? saved : "";
  unsetenv("XDG_RUNTIME_DIR");
  EXPECT_EQ(InstanceChannel::defaultFolder(), std::nullopt);
  setenv("XDG_RUNTIME_DIR", "relative", 1);
  EXPECT_EQ(InstanceChannel::defaultFolder(), std::nullopt);
  setenv("XDG_RUNTIME_DIR", "/run/user/1000", 1);
  EXPECT_EQ(InstanceChannel::defaultFolder(), fs::path("/run/user/1000/letterwise"));
  // The environment belongs to the whole process, so later tests must find the variable as it was.
  if (saved) setenv("XDG_RUNTIME_DIR", kept.c_str(), 1);
  else unsetenv("XDG_RUNTIME_DIR");
}

}  // namespace
}  // namespace letterwise
