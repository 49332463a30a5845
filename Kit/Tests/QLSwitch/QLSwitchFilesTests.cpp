/*
 * Plays both sides of the exchange through two files in one temporary folder. QLSwitchResultReader
 * puts an order into request.json, QLSwitchOrderFile takes it out again, and a result written to
 * result.json is read back with latest() and then stamped by recordPickup(). The tests look at the
 * folder after each step as well as at the returned values, because what is left behind or left
 * untouched is part of the contract. Most refusals show as false or an empty optional, not as an
 * exception.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "LetterwiseKit/Platform/FileReader.hpp"
#include "LetterwiseKit/QLSwitch/QLSwitchFiles.hpp"
#include "Support/TempDir.hpp"

namespace letterwise {
namespace {

namespace fs = std::filesystem;

constexpr const char* someId = "E621E1F8-C36C-495A-93FC-0C247A3E6E5F";
// Handed to take() and recordPickup() as the present, so an order's age is fixed by the test and
// nothing has to wait.
const Date now{1800000000.0};

// Gives the raw bytes, so a file left alone can be told from one written again with the same
// meaning in another form.
std::string contents(const fs::path& path) {
  Bytes bytes = readWholeFile(path);
  return std::string(bytes.begin(), bytes.end());
}

// A directory iterator promises no order, so the result suits comparison only where at most one
// name is expected, as in these tests.
std::vector<std::string> namesIn(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  return names;
}

// Without timing the result has no place for a pickup time; with it, the pickup time is still
// empty and waits for recordPickup().
QLSwitchResult resultFor(std::optional<std::string> id, bool withTiming) {
  QLSwitchResult result;
  result.id = std::move(id);
  result.request = "status";
  result.finishedAt = now;
  result.ok = true;
  result.message = "Read Mail's .eml preview: unset.";
  if (withTiming) result.timing = QLSwitchTiming{now, now, now, 0.002, std::nullopt};
  return result;
}

// Taking an order uses it up even when it is refused. A stale or broken file left in place would
// be met again on the next call.
TEST(QLSwitchFilesTests, TakeRemovesTheOrderFileWhateverItHeld) {
  test::TempDir dir;
  const QLSwitchOrderFile file{dir.path()};
  const fs::path request = dir.path() / "request.json";
  struct Case {
    const char* what;
    std::string text;
    bool taken;
  };
  const std::string id = std::string("\"id\": \"") + someId + "\"";
  // The good order is 1800000000 - 1799999990.5 = 9.5 seconds old, the stale one 30.1 seconds,
  // just past the limit of 30. The other rows keep the good time where they have one, so the fault
  // lies in the value that names the row.
  const std::vector<Case> cases{
      {"fresh", "{\"createdAt\": 1799999990.5, " + id + ", \"request\": \"on\"}", true},
      {"stale", "{\"createdAt\": 1799999969.9, " + id + ", \"request\": \"on\"}", false},
      {"toggle", "{\"createdAt\": 1799999990.5, " + id + ", \"request\": \"toggle\"}", false},
      {"not a UUID", "{\"createdAt\": 1799999990.5, \"id\": \"abc\", \"request\": \"on\"}", false},
      {"not JSON", "{\"createdAt\": ", false},
      {"empty", "", false},
  };
  for (const auto& c : cases) {
    // Written anew in each round, since the take before it removed the file.
    dir.write("request.json", c.text);
    auto order = file.take(now);
    EXPECT_EQ(order.has_value(), c.taken) << c.what;
    if (order) {
      EXPECT_EQ(*order, (QLSwitchOrder{someId, QLSwitchRequest::on, Date{1799999990.5}}));
    }
    EXPECT_FALSE(fs::exists(request)) << c.what;
  }
  EXPECT_EQ(file.take(now), std::nullopt);  // no file at all
}

// A missing container is an ordinary state: each call answers with false or nothing and does not
// throw. recordPickup() returns no value, so for it the test is that the next line is reached.
TEST(QLSwitchFilesTests, WithoutAContainerNothingIsReadOrWritten) {
  const QLSwitchOrderFile file{std::nullopt};
  EXPECT_FALSE(file.put(QLSwitchOrder{someId, QLSwitchRequest::off, now}));
  EXPECT_EQ(file.take(now), std::nullopt);
  const QLSwitchResultReader reader{std::nullopt};
  EXPECT_EQ(reader.latest(), std::nullopt);
  EXPECT_FALSE(reader.put(QLSwitchOrder{someId, QLSwitchRequest::off, now}));
  reader.recordPickup(now, someId);
  EXPECT_EQ(reader.containerURL(), std::nullopt);
}

// Only the first order makes the group's folder; reading a result, or a pickup, makes nothing.
TEST(QLSwitchFilesTests, TheFirstOrderMakesTheFolderAndReadingMakesNothing) {
  test::TempDir home;
  // None of the three levels exists yet, so put() has to make the parents too.
  const auto place = home.path() / "letterwise" / "groups" / "G";
  const QLSwitchResultReader reader{place};
  EXPECT_EQ(reader.latest(), std::nullopt);
  reader.recordPickup(now, someId);
  // Looks at the topmost level, so even a parent made on the way would be noticed.
  EXPECT_FALSE(fs::exists(home.path() / "letterwise"));
  ASSERT_TRUE(reader.put(QLSwitchOrder{someId, QLSwitchRequest::off, now}));
  // Compared for equality: the owner has full rights and neither the group nor others have any.
  EXPECT_EQ(fs::status(place).permissions(), fs::perms::owner_all);
  EXPECT_EQ(namesIn(place), std::vector<std::string>{"request.json"});

  // A folder others may write in is not used, for reading or for writing.
  fs::permissions(place, fs::perms::owner_all | fs::perms::others_write);

  // A good result is placed first, so that latest() can come back empty only because of the
  // folder's permissions. The plain write does not check the folder; the reader does.
  ASSERT_TRUE(QLSwitchFiles::write(resultFor(someId, true), place / "result.json"));
  EXPECT_EQ(reader.latest(), std::nullopt);
  EXPECT_FALSE(reader.put(QLSwitchOrder{someId, QLSwitchRequest::off, now}));
}

TEST(QLSwitchFilesTests, AnOrderPutIsTakenOnceAndNoTemporaryFileStays) {
  test::TempDir dir;
  const QLSwitchResultReader reader{dir.path()};
  // Made 1.25 seconds before the present, well inside the window, so the first take succeeds.
  const QLSwitchOrder order{someId, QLSwitchRequest::status, Date{now.secondsSince1970 - 1.25}};
  ASSERT_TRUE(reader.put(order));
  // A single name shows that no helper file was left beside the order.
  EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"request.json"});
  EXPECT_EQ(contents(dir.path() / "request.json").front(), '{');
  const QLSwitchOrderFile file{dir.path()};
  EXPECT_EQ(file.take(now), order);
  EXPECT_EQ(file.take(now), std::nullopt);

  // Unlike put(), the plain write does not make a missing folder; it reports false.
  EXPECT_FALSE(QLSwitchFiles::write(order, dir.path() / "missing" / "request.json"));
  EXPECT_TRUE(namesIn(dir.path()).empty());
}

// The pickup time goes in only if the ids agree and the result has timing to hold it.
TEST(QLSwitchFilesTests, RecordPickupStampsOnlyTheMatchingResult) {
  test::TempDir dir;
  const QLSwitchResultReader reader{dir.path()};
  const fs::path file = dir.path() / "result.json";
  EXPECT_EQ(reader.latest(), std::nullopt);

  // Another order's result stays byte for byte, even in a form we would not write.
  const std::string foreign =
      "{\"after\":\"unset\",\"before\":\"unset\",\"finishedAt\":1,\"id\":\"other\",\"message\":\"\","
      "\"ok\":true,\"request\":\"status\",\"runs\":[],\"sandboxed\":false,"
      "\"switchedByLetterwise\":false}";
  dir.write("result.json", foreign);
  // Shows that the foreign file can be read, so the unchanged bytes below come from the id that
  // differs and not from a failed reading.
  ASSERT_TRUE(reader.latest().has_value());
  reader.recordPickup(now, someId);
  EXPECT_EQ(contents(file), foreign);

  // The matching id without timing: written again with the same content.
  ASSERT_TRUE(QLSwitchFiles::write(resultFor(someId, false), file));
  const std::string before = contents(file);
  reader.recordPickup(now, someId);
  EXPECT_EQ(contents(file), before);

  // With timing, the pickup time goes in and nothing else changes.
  ASSERT_TRUE(QLSwitchFiles::write(resultFor(someId, true), file));
  reader.recordPickup(Date{now.secondsSince1970 + 3.5}, someId);
  // Built by the same helper with one field changed, so comparing the whole result also shows that
  // the other fields survived the rewriting.
  QLSwitchResult expected = resultFor(someId, true);
  expected.timing->appPickedUpAt = Date{now.secondsSince1970 + 3.5};
  EXPECT_EQ(reader.latest(), expected);

  // A result without an id is nobody's.
  ASSERT_TRUE(QLSwitchFiles::write(resultFor(std::nullopt, true), file));
  const std::string anonymous = contents(file);
  // An absent id matches no order, so this call must leave the file as it is.
  reader.recordPickup(now, someId);
  EXPECT_EQ(contents(file), anonymous);
}

TEST(QLSwitchFilesTests, AResultFileThatIsNotOursReadsAsNone) {
  test::TempDir dir;
  const QLSwitchResultReader reader{dir.path()};
  // Valid JSON, but the required fields are missing, so the strict reader refuses it and latest()
  // turns that into no result.
  dir.write("result.json", "{\"ok\": true}");
  EXPECT_EQ(reader.latest(), std::nullopt);
  // One byte over the largest size that is read.
  dir.write("result.json", std::string(QLSwitchFiles::largestFile + 1, ' '));
  EXPECT_EQ(reader.latest(), std::nullopt);
  fs::create_directory(dir.path() / "folder");
  EXPECT_EQ(QLSwitchFiles::readJson(dir.path() / "folder"), std::nullopt);
  // Neither an endless device nor a pipe without a writer is read.
  fs::remove(dir.path() / "result.json");
  // The device reports a size of zero and never ends, so a limit on the reported size alone would
  // not stop a reader.
  fs::create_symlink("/dev/zero", dir.path() / "result.json");
  EXPECT_EQ(reader.latest(), std::nullopt);
  fs::remove(dir.path() / "result.json");
  // Opening a pipe for reading normally waits for a writer. A reader that opened it that way would
  // hang here instead of failing.
  ASSERT_EQ(::mkfifo((dir.path() / "result.json").c_str(), 0600), 0);
  EXPECT_EQ(reader.latest(), std::nullopt);
  // A link to a good result is not followed either.
  dir.write("elsewhere.json", "{}");
  // Clears away the pipe first, because create_symlink throws if the name is taken.
  fs::remove(dir.path() / "result.json");
  fs::create_symlink(dir.path() / "elsewhere.json", dir.path() / "result.json");
  EXPECT_EQ(QLSwitchFiles::readJson(dir.path() / "result.json"), std::nullopt);
  // The same content reads well under its own name, so the refusal above is due to the link.
  EXPECT_TRUE(QLSwitchFiles::readJson(dir.path() / "elsewhere.json").has_value());
}

}  // namespace
}  // namespace letterwise
