// A file that holds no message is "This email can't be opened" with its reason, alike in both
// engines and in its list row, never a blank message; a UTF-16 file is read as the text it is.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <random>

#include "LetterwiseKit/Engines/NativeMessageParser.hpp"
#include "LetterwiseKit/Engines/Script/JSCMessageParser.hpp"
#include "LetterwiseKit/Model/MailParseError.hpp"
#include "LetterwiseKit/ParseService/ParseServiceCore.hpp"
#include "LetterwiseKit/Problems/MessageProblem.hpp"
#include "OpenFiles.hpp"
#include "Support/CompoundFileWriter.hpp"
#include "Support/TestPaths.hpp"

namespace letterwise {
namespace {

// The parser is built on first use and then shared by every test in the process, so no test may
// count on a fresh script engine.
JSCMessageParser& scriptEngine() {
  static JSCMessageParser parser;
  return parser;
}

std::string text(const Bytes& bytes) { return {bytes.begin(), bytes.end()}; }

// 4 KB that no reader can take for a message, the same every run.
std::string randomBytes() {
  // The standard fixes mt19937's output for a given seed, so the bytes are also alike on every
  // platform. A distribution class would not promise that, which is why the low eight bits are
  // taken directly.
  std::mt19937 generator(49);
  std::string bytes(4096, '\0');
  for (char& byte : bytes) byte = static_cast<char>(generator() & 0xFF);
  return bytes;
}

// The length must not exceed the size of the bytes, or the end iterator would pass the end of the
// buffer.
std::string cut(const Bytes& bytes, std::size_t length) { return text(Bytes(bytes.begin(), bytes.begin() + length)); }

// Format detection runs inside the try as well, so a refusal from either step counts. An exception
// of another type escapes and fails the test.
std::string failureOf(MessageParsing& engine, const std::string& bytes, const std::string& name) {
  try {
    engine.parse(test::bytesOf(bytes), name, detectMailFormat(test::bytesOf(bytes), name));
  } catch (const MailParseError& error) {
    return error.description;
  }
  // Matches none of the expected reasons, so an engine that accepts a broken file shows up as a
  // plain text mismatch.
  return "(opened)";
}

TEST(BrokenFilesTests, AFileThatHoldsNoMessageIsRefusedWithItsReasonEverywhere) {
  const Bytes quarterly = test::readFixture(test::sourceDir() / "samples" / "quarterly.msg");
  // A well-formed compound file with a word processor's streams and no message properties. It gets
  // past the container checks, so the refusal must come from looking for the message itself.
  const test::CompoundFile document = test::writeCompoundFile(test::CfbNode::folder(
      u"", {test::CfbNode::stream(u"WordDocument", Bytes(600, 7)), test::CfbNode::stream(u"1Table", Bytes(80, 1))}));
  struct Case {
    std::string shape;
    std::string name;
    std::string bytes;
    std::string reason;
  };
  // The UTF-16 case gives its length, 18 bytes for nine characters, because a string built from
  // the bare literal would stop at the first zero byte. The two cuts of the same sample end at
  // different depths and must still give the same reason.
  const std::vector<Case> cases{
      {"empty", "m.eml", "", "The file is empty."},
      {"a byte-order mark", "m.eml", "\xEF\xBB\xBF", "The file holds nothing but a byte-order mark."},
      {"a UTF-16 byte-order mark", "m.eml", "\xFF\xFE", "The file holds nothing but a byte-order mark."},
      {"blank lines", "m.eml", " \r\n\r\n\t", "The file holds nothing but blank lines and spaces."},
      {"random bytes named .msg", "m.msg", randomBytes(),
       "The file has no header fields, so it is not an email message."},
      {"text without headers", "m.eml", "A note.\r\nNo header anywhere.\r\n",
       "The file has no header fields, so it is not an email message."},
      {"UTF-16 without a byte-order mark", "m.eml", std::string("F\0r\0o\0m\0:\0 \0a\0\r\0\n\0", 18),
       "The file has no header fields, so it is not an email message."},
      {"cut inside its first header", "m.eml", "From: ann@exa", "The file ends before its first header field does."},
      {"an .msg cut inside its directory", "m.msg", cut(quarterly, 1536),
       "The file ends before any of the message it holds."},
      {"an .msg cut before its streams", "m.msg", cut(quarterly, 3000),
       "The file ends before any of the message it holds."},
      {"a document named .msg", "m.msg", text(document.bytes),
       "This is a compound file but not an Outlook message: it holds no message properties."},
  };
  test::OpenFiles files;
  NativeMessageParser native;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shape);
    EXPECT_EQ(failureOf(scriptEngine(), c.bytes, c.name), c.reason);
    EXPECT_EQ(failureOf(native, c.bytes, c.name), c.reason);
    // The span names a file by its index in files.descriptors(), not by its descriptor number, so
    // both must come from the same OpenFiles.
    const int file = files.add(c.bytes);
    // Takes the route of a list row instead of a full parse. The callback hands out a reference to
    // the local engine, which therefore has to outlive the call.
    const MessageSummary row =
        ParseServiceCore::summarize(SummaryItem{ByteSpan{file, 0, std::nullopt}, false}, files.descriptors(),
                                    MailboxLimits::standard(), [&]() -> MessageParsing& { return native; });
    // A failure here ends the whole test, so later cases do not run; the lines below dereference
    // the optional.
    ASSERT_TRUE(row.failure);
    // The detail may hold more than the reason, so a substring is enough, while the headline must
    // be the same for each shape of damage.
    EXPECT_THAT(row.failure->detail, ::testing::HasSubstr(c.reason));
    EXPECT_EQ(row.failure->userMessage().headline, "This email can\u2019t be opened.");
  }
}

TEST(BrokenFilesTests, AUtf16FileIsReadAsTheTextItIs) {
  const std::u16string message = u"From: Ann <ann@example.com>\r\nSubject: Gr\u00FC\u00DFe\r\n\r\nBody\r\n";
  // Builds the same message in both byte orders, starting with the matching byte-order mark, then
  // checks both engines and the list row.
  for (const bool bigEndian : {false, true}) {
    std::string bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (char16_t unit : message) {
      const char high = static_cast<char>(unit >> 8);
      const char low = static_cast<char>(unit & 0xFF);
      bytes += bigEndian ? std::string{high, low} : std::string{low, high};
    }
    NativeMessageParser native;
    for (MessageParsing* engine : std::initializer_list<MessageParsing*>{&scriptEngine(), &native}) {
      SCOPED_TRACE(engine->engineName() + (bigEndian ? " big-endian" : " little-endian"));
      // The format is passed as eml and not detected, so this checks the engine's own handling of
      // UTF-16.
      const ParsedMessage parsed = engine->parse(test::bytesOf(bytes), "m.eml", MailFormat::eml);
      EXPECT_EQ(parsed.subject, "Gr\u00FC\u00DFe");
      ASSERT_TRUE(parsed.from);
      EXPECT_EQ(parsed.from->email, "ann@example.com");
      // The CR LF of the file comes out as a single LF.
      EXPECT_EQ(parsed.text, "Body\n");
      EXPECT_THAT(parsed.warnings, ::testing::Contains(::testing::HasSubstr("saved as UTF-16 text")));
    }
    test::OpenFiles files;
    const int file = files.add(bytes);
    // The row must agree with the parse: no failure, and the same decoded subject.
    const MessageSummary row =
        ParseServiceCore::summarize(SummaryItem{ByteSpan{file, 0, std::nullopt}, false}, files.descriptors(),
                                    MailboxLimits::standard(), [&]() -> MessageParsing& { return native; });
    EXPECT_FALSE(row.failure);
    EXPECT_EQ(row.subject, "Gr\u00FC\u00DFe");
  }
}

}  // namespace
}  // namespace letterwise
