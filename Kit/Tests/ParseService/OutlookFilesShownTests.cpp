// Outlook and winmail.dat files with unusual parties, times, property types, RTF bodies,
// embedded messages and shared sector chains, run through letterwise load and
// letterwise show --inspector as a person runs them: what the readers found reaches both.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "Support/CompressedRtfWriter.hpp"
#include "Support/MsgBuilder.hpp"
#include "Support/ProgramRun.hpp"
#include "Support/TempDir.hpp"
#include "Support/TnefWriter.hpp"

namespace letterwise {
namespace {

using ::testing::HasSubstr;

namespace fs = std::filesystem;

std::string text(const Bytes& bytes) { return {bytes.begin(), bytes.end()}; }
Bytes bytesOf(std::string_view text) { return Bytes(text.begin(), text.end()); }

// Runs letterwise with the arguments; its exit status and standard output.
std::pair<int, std::string> letterwise(const test::TempDir& folder, std::vector<std::string> arguments) {
  const fs::path output = folder.path() / "output.txt";
  const pid_t pid = test::startProgram(LW_LETTERWISE_PROGRAM, std::move(arguments), folder.path() / "errors.txt",
                                       {"LANG=C.UTF-8", "TZ=UTC"}, output);
  // A run that yields no exit status becomes -1, which fails every comparison with 0.
  const std::optional<int> status = test::waitForProgram(pid, 60);
  return {status.value_or(-1), test::fileText(output)};
}

// The ordinary message that other builders change by one property, so a difference in the output
// comes from that property.
test::MsgPart sentBy(const std::string& name) {
  test::MsgPart message;
  message.unicode(0x0037, "Invoice").unicode(0x1000, "Please pay the invoice today.");
  message.unicode(0x0C1A, name).unicode(0x0C1F, "ann@corp.example").unicode(0x0C1E, "SMTP");
  return message;
}

Bytes representedByAnAddress() {
  test::MsgPart message = sentBy("Ann Lee");
  // The time is in milliseconds since 1970. 1705312800789 loses its 789 ms, and 1705312800 -
  // 978307200 (the seconds from 1970 to 2001) = 727005600, the date expected below.
  message.unicode(0x0042, "ceo@bank.example").time(0x0039, test::filetimeOf(1705312800789));
  return test::buildMsg(message);
}

// Stores property 0x0C1A as a time, where the other messages store text. The reader has to ignore
// the value and say so, and still load the message.
Bytes senderNameAsATime() {
  test::MsgPart message;
  message.unicode(0x0037, "Typed").unicode(0x1000, "A body.");
  message.time(0x0C1A, test::filetimeOf(1705312800000)).unicode(0x0C1F, "ann@corp.example");
  return test::buildMsg(message);
}

// There is no plain-text property, so the body can come only from the RTF. The space after
// \bin5000 ends the number, which leaves x, x and the closing brace: the 3 bytes named in the
// warning. The text before it must survive.
Bytes rtfBinaryPastTheEnd() {
  test::MsgPart message;
  message.unicode(0x0037, "RTF only")
      .binary(0x1009, test::compressRtfLiterally(bytesOf("{\\rtf1\\ansi Hello world \\bin5000 xx}")));
  return test::buildMsg(message);
}

Bytes winmailWithAnEmbeddedMessage() {
  // Builds one TNEF file, and with a nested one it adds a second attachment. Order matters:
  // attribute 0x00069002 opens an attachment, and the name and data written after it belong to
  // that attachment.
  auto winmail = [](std::u16string_view subject, const std::string& file, const std::optional<Bytes>& embedded) {
    test::TnefWriter tnef;
    test::MapiProperties message;
    message.unicode(0x0037, subject);
    tnef.attribute(1, 0x00069003, message.bytes());
    tnef.attribute(2, 0x00069002, Bytes(14, 0));
    tnef.attribute(2, 0x00018010, bytesOf(file));
    tnef.attribute(2, 0x0006800F, bytesOf("a,b\n"));
    if (embedded) {
      tnef.attribute(2, 0x00069002, Bytes(14, 0));
      // The notice stands where a simple reader looks for the data, while the real message is in
      // the properties that follow. The test expects the embedded message's name and its own
      // attachment to be found.
      tnef.attribute(2, 0x0006800F,
                     bytesOf("This attachment is a MAPI 1.0 embedded message and is not supported by this mail system."));
      test::MapiProperties properties;
      properties.integer(0x3705, 5);
      Bytes object;
      object.reserve(16 + embedded->size());
      // Sixteen bytes stand in front of the embedded TNEF, so a reader must skip them before it
      // finds the nested file's start.
      object.assign(16, 0x11);
      object.insert(object.end(), embedded->begin(), embedded->end());
      properties.object(0x3701, object);
      tnef.attribute(2, 0x00069005, properties.bytes());
    }
    return tnef.bytes();
  };
  // The inner file is built first and passed in as bytes. Its subject gives the expected name
  // "Inner report.tnef".
  return winmail(u"Outer", "notes.csv", winmail(u"Inner report", "figures.csv", std::nullopt));
}

// Writes nine attachments, then points the last eight at the first one's sectors. Together they
// claim 9 x 1200000 = 10.8 million bytes from a file of little more than 1.2 million, so a reader
// that copied each stream in full would produce far more data than it was given.
Bytes attachmentsSharingOneChain() {
  constexpr std::size_t size = 1200000;
  test::MsgPart message;
  message.unicode(0x0037, "Shared").unicode(0x1000, "Body.");
  for (int i = 0; i < 9; ++i) {
    test::MsgPart attachment;
    attachment.unicode(0x3707, "part" + std::to_string(i) + ".bin")
        .binary(0x3701, Bytes(i == 0 ? size : 4096, static_cast<std::uint8_t>('a' + i)));
    message.attachments.push_back(attachment);
  }
  test::CompoundFile file = test::buildMsgFile(message);
  const std::u16string data = u"/__substg1.0_37010102";
  const std::uint32_t first = file.startSector(u"__attach_version1.0_#00000000" + data);
  // The digit is appended to seven zeros to give the eight-digit storage name, which works only
  // while the index stays below ten. In a 128-byte directory entry the start sector lies at offset
  // 116 and the size at 120, and both must change for the entry to claim the whole shared chain.
  for (int i = 1; i < 9; ++i) {
    const std::u16string path = u"__attach_version1.0_#0000000" + std::u16string(1, u'0' + i) + data;
    file.setEntryU32(path, 116, first);
    file.setEntryU32(path, 120, static_cast<std::uint32_t>(size));
  }
  return file.bytes;
}

TEST(OutlookFilesShownTests, LoadAndTheInspectorShowWhatTheReadersFound) {
  struct Case {
    std::string file;
    Bytes bytes;
    std::vector<std::string> loaded;
    std::vector<std::string> shown;
  };
  // Quotes and backslashes are escaped in the JSON that load prints. This full sentence with its
  // quoted stream name is therefore looked for only in the inspector's output, and the RTF warning
  // below has a doubled backslash in its load form.
  const std::string spent = "could not read property stream \"__substg1.0_37010102\": compound file is inconsistent";
  const std::vector<Case> cases{
      {"represented.msg",
       representedByAnAddress(),
       // Dates are written as seconds since 2001: a whole second, as the file's Date would be.
       {"\"from\":{\"name\":\"ceo@bank.example\",\"email\":\"ann@corp.example\"}", "\"date\":727005600,"},
       {"ceo@bank.example <ann@corp.example>"}},
      {"typed.msg",
       senderNameAsATime(),
       {"msg-0: property 0x0C1A is stored as type 0x0040, not as the text its tag calls for; ignored"},
       // The inspector names the place by what a reader sees, not by the reader's id.
       {"The message: property 0x0C1A is stored as type 0x0040, not as the text its tag calls for; ignored"}},
      {"rtf.msg",
       rtfBinaryPastTheEnd(),
       {"Hello world", "msg-0: the RTF body's \\\\bin claims 5000 bytes where 3 remain; the body ends there"},
       {"Hello world", "The message: the RTF body's \\bin claims 5000 bytes where 3 remain; the body ends there"}},
      {"winmail.dat",
       winmailWithAnEmbeddedMessage(),
       {"\"Inner report.tnef\"", "\"figures.csv\"", "\"notes.csv\""},
       {"Inner report.tnef", "figures.csv"}},
      {"shared.msg",
       attachmentsSharingOneChain(),
       {"\"part6.bin\"", "could not read property stream", "its streams claim more data than the file holds"},
       {"part6.bin", spent}},
  };
  test::TempDir folder;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const fs::path path = folder.write(c.file, text(c.bytes));
    const auto [loadStatus, loaded] = letterwise(folder, {"load", path.string()});
    // Every file here is odd or damaged in part, yet both commands must succeed: the problems are
    // reported beside the message and do not refuse it.
    EXPECT_EQ(loadStatus, 0);
    for (const std::string& expected : c.loaded) EXPECT_THAT(loaded, HasSubstr(expected));
    const auto [showStatus, shown] = letterwise(folder, {"show", "--inspector", path.string()});
    EXPECT_EQ(showStatus, 0);
    for (const std::string& expected : c.shown) EXPECT_THAT(shown, HasSubstr(expected));
  }
}

}  // namespace
}  // namespace letterwise
