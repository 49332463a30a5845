// letterwise list and letterwise load, run as a person runs them on a folder of damaged and
// unusual files: a row that lists normally opens, and a row marked failed fails to load.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include "Support/MsgBuilder.hpp"
#include "Support/ProgramRun.hpp"
#include "Support/TempDir.hpp"

namespace letterwise {
namespace {

namespace fs = std::filesystem;

std::string text(const Bytes& bytes) { return {bytes.begin(), bytes.end()}; }

// Runs letterwise with the arguments; its exit status and standard output.
std::pair<int, std::string> letterwise(const test::TempDir& folder, std::vector<std::string> arguments) {
  const fs::path output = folder.path() / "output.txt";
  const pid_t pid = test::startProgram(LW_LETTERWISE_PROGRAM, std::move(arguments), folder.path() / "errors.txt",
                                       {"LANG=C.UTF-8", "TZ=UTC"}, output);
  const std::optional<int> status = test::waitForProgram(pid, 60);
  return {status.value_or(-1), test::fileText(output)};
}

// A message named after its file, so that its row says which it is.
test::CompoundFile outlookMessage(const std::string& subject, bool namedProperties) {
  test::MsgPart message;
  message.unicode(0x0037, subject).unicode(0x1000, "Body of " + subject);
  message.unicode(0x0C1A, "Ann").unicode(0x0C1F, "ann@example.org").unicode(0x0C1E, "SMTP");
  if (namedProperties) {
    // One string entry whose name lies 4000 bytes past a 14-byte string stream.
    Bytes names{10, 0, 0, 0, 'K', 0, 'e', 0, 'y', 0, 's', 0, '!', 0};
    Bytes entries{0xA0, 0x0F, 0, 0, 0x01, 0, 0, 0};
    message.namedProperties(entries, names);
  }
  return test::buildMsgFile(message);
}

TEST(ListAgreesWithLoadTests, EveryRowOfAFolderOfDamagedFilesSaysWhatItsLoadSays) {
  test::TempDir folder;
  const fs::path box = folder.folder("box");
  // A header padded past the list's window, in front of the sender and subject.
  folder.write("box/padded.eml", "X-Pad: " + std::string(70000, 'a') +
                                     "\r\nFrom: Ann <ann@example.com>\r\nSubject: padded.eml\r\n"
                                     "Date: Mon, 15 Jan 2024 10:00:00 +0000\r\n\r\nbody\r\n");
  // A message written before the first separator, and one after it.
  folder.write("box/leading.mbox",
               "From: lead@example.com\nSubject: leading.mbox first\n\nlead\n\n"
               "From x@y Mon Jan 15 10:00:00 2024\nFrom: b@example.com\n"
               "Subject: leading.mbox second\n\nbody\n");
  // Lines ended by carriage returns alone.
  std::string carriageReturns;
  for (int i = 0; i < 3; ++i)
    carriageReturns += "From x@y Mon Jan 15 10:00:00 2024\rFrom: m" + std::to_string(i) +
                       "@example.com\rSubject: cr.mbox " + std::to_string(i) + "\r\rbody\r";
  folder.write("box/cr.mbox", carriageReturns);
  // A separator line of a megabyte, longer than the window a row's summary reads first.
  folder.write("box/long.mbox",
               "From " + std::string(1 << 20, 'a') + "\nFrom: long@example.com\nSubject: long.mbox row\n\nbody\n");
  // The Outlook shapes: a named-property map that points past its string stream, a header
  // whose sector shift does not fit its version, a file cut inside its directory.
  folder.write("box/nameid.msg", text(outlookMessage("nameid.msg", true).bytes));
  test::CompoundFile shifted = outlookMessage("shift.msg", false);
  shifted.setU16(0x1E, 12);
  folder.write("box/shift.msg", text(shifted.bytes));
  const Bytes whole = outlookMessage("cut.msg", false).bytes;
  folder.write("box/cut.msg", text(Bytes(whole.begin(), whole.begin() + 1536)));
  folder.write("box/random.msg", std::string(4096, '\x9C'));

  const auto [listed, rows] = letterwise(folder, {"list", box.string()});
  ASSERT_EQ(listed, 0) << rows;
  std::vector<std::string> lines;
  std::istringstream stream(rows);
  for (std::string line; std::getline(stream, line);) lines.push_back(line);
  const auto rowOf = [&](const std::string& name) {
    for (const auto& line : lines)
      if (line.find(name) != std::string::npos) return line;
    return std::string();
  };
  EXPECT_THAT(rowOf("padded.eml"), ::testing::HasSubstr("2024-01-15 10:00  Ann <ann@example.com>  padded.eml"));
  EXPECT_THAT(rowOf("leading.mbox first"), ::testing::HasSubstr("lead@example.com"));
  EXPECT_THAT(rowOf("leading.mbox second"), ::testing::HasSubstr("b@example.com"));
  for (int i = 0; i < 3; ++i) EXPECT_THAT(rowOf("cr.mbox " + std::to_string(i)), ::testing::HasSubstr("@example.com"));
  EXPECT_THAT(rowOf("long.mbox row"), ::testing::HasSubstr("long@example.com"));
  for (const std::string name : {"padded.eml", "nameid.msg", "shift.msg", "cut.msg", "random.msg"}) {
    SCOPED_TRACE(name);
    const std::string row = rowOf(name);
    ASSERT_FALSE(row.empty()) << rows;
    const bool rowFailed = row.find("failed (") != std::string::npos;
    const auto [loaded, json] = letterwise(folder, {"load", (box / name).string()});
    EXPECT_EQ(rowFailed, loaded != 0) << row;
  }
  EXPECT_THAT(rowOf("cut.msg"), ::testing::HasSubstr("failed (damaged)"));
  EXPECT_THAT(rowOf("random.msg"), ::testing::HasSubstr("failed (damaged)"));
  EXPECT_THAT(rowOf("nameid.msg"), ::testing::HasSubstr("Ann <ann@example.org>"));
  EXPECT_THAT(rowOf("shift.msg"), ::testing::HasSubstr("Ann <ann@example.org>"));
  const auto [loaded, json] = letterwise(folder, {"load", (box / "nameid.msg").string()});
  EXPECT_THAT(
      json, ::testing::HasSubstr("the named-property map is damaged (a name lies past the end of its string stream)"));
}

// Outlook gives ordinary attachments content ids too: a row says a message has attachments
// exactly when its load lists one, whether or not a body shows the one with an id.
TEST(ListAgreesWithLoadTests, ARowSaysAttachmentsWhereTheLoadListsThem) {
  test::TempDir folder;
  const fs::path box = folder.folder("box");
  const auto write = [&](const std::string& name, const std::string& html) {
    test::MsgPart message;
    message.unicode(0x0037, name).unicode(0x1000, "See the picture.").binary(0x1013, Bytes(html.begin(), html.end()));
    test::MsgPart picture;
    picture.unicode(0x3707, "photo.jpg").unicode(0x3712, "<photo@example.org>").binary(0x3701, Bytes{0xFF, 0xD8});
    message.attachments = {picture};
    folder.write("box/" + name, text(test::buildMsg(message)));
  };
  write("shown.msg", "<p>" + std::string(5000, 'x') + "<img src=\"cid:photo@example.org\"></p>");
  write("listed.msg", "<p>The photo is attached.</p>");

  const auto [listed, rows] = letterwise(folder, {"list", box.string()});
  ASSERT_EQ(listed, 0) << rows;
  for (const auto& [name, attached] : {std::pair{"shown.msg", false}, std::pair{"listed.msg", true}}) {
    SCOPED_TRACE(name);
    std::istringstream stream(rows);
    std::string row;
    for (std::string line; std::getline(stream, line);)
      if (line.find(name) != std::string::npos) row = line;
    ASSERT_FALSE(row.empty()) << rows;
    EXPECT_EQ(row.find("[attachments]") != std::string::npos, attached) << row;
    const auto [loaded, json] = letterwise(folder, {"load", (box / name).string()});
    ASSERT_EQ(loaded, 0) << json;
    EXPECT_EQ(json.find("\"attachmentNames\":[\"photo.jpg\"]") != std::string::npos, attached);
    EXPECT_EQ(json.find("\"attachmentNames\":[]") != std::string::npos, !attached);
  }
}

}  // namespace
}  // namespace letterwise
