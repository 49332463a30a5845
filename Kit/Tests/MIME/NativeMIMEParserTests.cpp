#include <gtest/gtest.h>

#include <cctype>

#include "LetterwiseKit/MIME/NativeMIMEHeaders.hpp"
#include "LetterwiseKit/MIME/NativeMIMENode.hpp"
#include "LetterwiseKit/MIME/NativeMIMEParser.hpp"
#include "LetterwiseKit/Model/MailParseError.hpp"
#include "LetterwiseKit/Platform/TimeZone.hpp"
#include "LetterwiseKit/Text/Utf8.hpp"
#include "Support/TestPaths.hpp"

namespace letterwise {
namespace {

NativeMIMEMessage parseMime(std::string_view text) {
  NativeMIMEParser parser(0, TimeZone::utc());
  return parser.parse(test::bytesOf(text));
}

std::string textOf(const NativeMIMEMessage& message) { return message.text.value_or("<none>"); }
std::string htmlOf(const NativeMIMEMessage& message) { return message.html.value_or("<none>"); }

std::string failureOf(std::string_view text) {
  try {
    parseMime(text);
  } catch (const MailParseError& error) {
    return error.description;
  }
  return "";
}

std::string withCRLF(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

constexpr std::string_view alternative =
    "From: Ann <ann@example.org>\n"
    "Subject: Hello\n"
    "Content-Type: multipart/alternative; boundary=\"b1\"\n"
    "\n"
    "preamble\n"
    "--b1\n"
    "Content-Type: text/plain; charset=utf-8\n"
    "\n"
    "plain text\n"
    "--b1\n"
    "Content-Type: text/html\n"
    "\n"
    "<p>html</p>\n"
    "--b1--\n"
    "epilogue\n";

TEST(NativeMIMEParserTests, AlternativePartsAndLineEnds) {
  NativeMIMEMessage lf = parseMime(alternative);
  EXPECT_EQ(textOf(lf), "plain text\n");
  EXPECT_EQ(htmlOf(lf), "<p>html</p>\n");
  EXPECT_EQ(parseMime(withCRLF(alternative)), lf);
  // A line that ends in two carriage returns loses both.
  EXPECT_EQ(textOf(parseMime("\nline\r\r\n")), "line\n");
  // One body line without a line feed still ends with one.
  EXPECT_EQ(textOf(parseMime("Subject: x\n\nonly")), "only\n");
}

TEST(NativeMIMEParserTests, BoundaryLines) {
  auto body = [](std::string_view delimiter, std::string_view closing) {
    return textOf(parseMime(std::string("Content-Type: multipart/mixed; boundary=b\n\n") + std::string(delimiter) + "\n\none\n" +
                            std::string(closing) + "\nafter\n"));
  };
  EXPECT_EQ(body("--b \t", "--b-- \t"), "one\n");
  // Any other character after the boundary: no boundary line, the line stays in the body.
  EXPECT_EQ(body("--b", "--bx"), "one\n--bx\nafter\n");
  EXPECT_EQ(body("--b", "--b--x"), "one\n--b--x\nafter\n");
  // The outer delimiter ends the inner multipart even without its closing line.
  NativeMIMEMessage nested = parseMime(
      "Content-Type: multipart/mixed; boundary=outer\n\n"
      "--outer\nContent-Type: multipart/mixed; boundary=inner\n\n"
      "--inner\n\nfirst\n"
      "--outer\n\nsecond\n"
      "--outer--\n");
  EXPECT_EQ(textOf(nested), "first\n\nsecond\n");
}

TEST(NativeMIMEParserTests, HeaderStorageAndByteOrderMarks) {
  NativeMIMEMessage message = parseMime(
      "\xEF\xBB\xBFSubject: marked\n"
      "Content-Type: text/html\n"
      "Content-Type: text/plain\n"
      "Content-Transfer-Encoding: base64\n"
      "Content-Transfer-Encoding: 8bit\n"
      "\n"
      "\xEF\xBB\xBFYWJj\n");
  EXPECT_EQ(utf16ToUtf8(message.subject.value_or(u"")), "marked");
  // The later Content-Type and the earlier transfer encoding win; a body's mark stays.
  EXPECT_EQ(textOf(message), "abc");
  EXPECT_EQ(textOf(parseMime("Subject: x\n\nfirst\n\xEF\xBB\xBFsecond\n")), "first\n\xEF\xBB\xBFsecond\n");
}

TEST(NativeMIMEParserTests, TransferEncodings) {
  struct Case {
    std::string encoding;
    std::string body;
    std::string text;
  };
  const std::vector<Case> cases{
      {"BASE64", "aGVs\nbG8=\n", "hello"},
      {"x-base64-ish", "aGVsbG8=", "hello"},
      {"quoted-printable; foo", "caf=C3=A9=\nnext\n", "caf\xC3\xA9next\n"},
      {"quoted-printable", "ab=4", "ab=4\n"},
      {"7bit", "a=41\n", "a=41\n"},
      {"binary", "a\n", "a\n"},
      {"unknown", "a\n", "a\n"},
  };
  for (const auto& [encoding, body, text] : cases) {
    std::string message = "Content-Transfer-Encoding: " + encoding + "\n\n" + body;
    EXPECT_EQ(textOf(parseMime(message)), text) << encoding;
    EXPECT_EQ(textOf(parseMime(withCRLF(message))), text) << encoding << " with CR LF";
  }
  // Escaped bytes stay raw in a body of another charset, and are read in it.
  EXPECT_EQ(textOf(parseMime("Content-Type: text/plain; charset=iso-8859-1\nContent-Transfer-Encoding: quoted-printable\n\n"
                             "=E9t=C3=A9\n")),
            "\xC3\xA9t\xC3\x83\xC2\xA9\n");
}

// Quoted-printable text is decoded in chunks of about 100 K UTF-16 units, each read as a
// whole: a chunk that opens with "=" and one more unit before its first escape drops them.
// Counted in bytes, the chunks of these two-byte letters would end elsewhere.
TEST(NativeMIMEParserTests, QuotedPrintableChunksCountUnits) {
  const std::string letters = [] {
    std::string line;
    for (int i = 0; i < 99; ++i) line += "\xC3\xA9";
    return line + "\n";
  }();
  std::string body;
  for (std::size_t units = 0; units < NativeMIMENode::qpChunkUnits; units += 100) body += letters;
  std::string expected = body;
  const std::string header = "Content-Type: text/plain; charset=utf-8\nContent-Transfer-Encoding: quoted-printable\n\n";
  EXPECT_EQ(textOf(parseMime(header + body + "=\xC3\xA9=41\n")), expected + "A\n");
  EXPECT_EQ(textOf(parseMime(header + body + "x=\xC3\xA9=41\n")), expected + "x=\xC3\xA9" "A\n");
  // A line that is not ASCII is read in the charset first: a byte UTF-8 cannot read becomes
  // U+FFFD, and a windows-1252 letter is read twice, before and after the escapes.
  EXPECT_EQ(textOf(parseMime(header + "=\n=C3=A9 caf\xE9 =\n\n")), "\xC3\xA9 caf\xEF\xBF\xBD \n");
  EXPECT_EQ(textOf(parseMime("Content-Type: text/plain; charset=windows-1252\nContent-Transfer-Encoding: quoted-printable\n\n"
                             "caf\xE9=E9\n")),
            "caf\xC3\x83\xC2\xA9\xC3\xA9\n");
}

// The text between escapes, soft line breaks and lone "="s is copied in blocks: runs of
// every length around a block's size, on both sides of each, come out whole.
TEST(NativeMIMEParserTests, QuotedPrintableRunsOfEveryLength) {
  const std::string header = "Content-Type: text/plain; charset=utf-8\nContent-Transfer-Encoding: quoted-printable\n\n";
  for (std::size_t length = 0; length <= 40; ++length) {
    std::string run;
    for (std::size_t i = 0; i < length; ++i) run += static_cast<char>('a' + i % 26);
    const std::string body = run + "=41" + run + "=\n" + run + "=zz" + run + "=C3=A9" + run + "\n";
    EXPECT_EQ(textOf(parseMime(header + body)), run + "A" + run + run + "=zz" + run + "\xC3\xA9" + run + "\n")
        << length;
  }
}

// Base64 bodies are decoded as they arrive; whatever way the lines cut the
// groups, the bytes are those of the whole body's alphabet decoded at once.
TEST(NativeMIMEParserTests, Base64BodiesAcrossLines) {
  struct Case {
    std::string body;
    std::string bytes;
  };
  using namespace std::string_literals;
  const std::vector<Case> cases{
      {"aGVsbG8=\n", "hello"},
      {"aG\nVs\r\nbG\n8=\n", "hello"},
      {"a\nG\nV\ns\nb\nG\n8\n", "hello"},
      {"aGk=aGk=\n", "hi\x1A\x1A"},
      {" aG Vs\tbG8 *!\n", "hello"},
      {"aGVsbG8\n", "hello"},
      {"aGVsbA\n", "hell"},
      {"aGVsbGQ\n", "helld"},
      {"aGVsbGQhZ\n", "helld!d\0\0"s},
      {"Z\n", "d\0\0"s},
      {"====\n\n", ""},
      {"", ""},
  };
  for (const auto& [body, bytes] : cases) {
    std::string message = "Content-Type: image/png\nContent-ID: <i@x>\nContent-Transfer-Encoding: base64\n\n" + body;
    for (const std::string& form : {message, withCRLF(message)}) {
      NativeMIMEMessage parsed = parseMime(form);
      ASSERT_EQ(parsed.attachments.size(), 1u);
      ASSERT_TRUE(parsed.attachments[0].content);
      EXPECT_EQ(*parsed.attachments[0].content, test::bytesOf(bytes)) << body;
      Bytes alphabet;
      for (char c : body)
        if (std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '/') alphabet.push_back(static_cast<std::uint8_t>(c));
      EXPECT_EQ(*parsed.attachments[0].content, NativeMIMEHeaders::decodeBase64(alphabet)) << body;
    }
  }
}

// A part's body lines go to it in one piece up to the next line that may be a boundary; lines
// that only look like one stay in the body, and a body the file ends in is whole, without the
// line end of the boundary that follows it.
TEST(NativeMIMEParserTests, BodiesBesideLinesThatLookLikeBoundaries) {
  struct Case {
    std::string encoding;
    std::string body;
    std::string tail;
    std::string bytes;  // for Base64, the body's alphabet decoded at once
  };
  const std::vector<Case> cases{
      {"base64", "aGVs\n--\nbG8=\n", "--b--\n", ""},
      {"base64", "aGVs\n--bx\nbG8=\n", "--b--\n", ""},
      {"base64", "aGVs\n-- b\nbG8=\n", "--b \t\n", ""},
      {"base64", "aGVs\n--\nbG8=", "", ""},
      {"7bit", "one\n--\n--bx\r\r\ntwo\n", "--b--\n", "one\n--\n--bx\r\r\ntwo"},
      {"7bit", "one\n--b-\ntwo", "", "one\n--b-\ntwo"},
  };
  for (const auto& c : cases) {
    std::string message =
        "Content-Type: multipart/mixed; boundary=b\n\n--b\nContent-Type: image/png\nContent-ID: <i@x>\n"
        "Content-Transfer-Encoding: " +
        c.encoding + "\n\n" + c.body + c.tail;
    Bytes expected = test::bytesOf(c.bytes);
    if (c.encoding == "base64") {
      Bytes alphabet;
      for (char u : c.body)
        if (std::isalnum(static_cast<unsigned char>(u)) || u == '+' || u == '/')
          alphabet.push_back(static_cast<std::uint8_t>(u));
      expected = NativeMIMEHeaders::decodeBase64(alphabet);
    }
    for (const bool crlf : {false, true}) {
      NativeMIMEMessage parsed = parseMime(crlf ? withCRLF(message) : message);
      ASSERT_EQ(parsed.attachments.size(), 1u) << c.body;
      ASSERT_TRUE(parsed.attachments[0].content);
      // A part that is not Base64 holds its lines as the file has them.
      EXPECT_EQ(*parsed.attachments[0].content,
                crlf && c.encoding != "base64" ? test::bytesOf(withCRLF(c.bytes)) : expected)
          << c.body;
    }
  }
}

// Parts whose bodies no one reads are listed all the same, beside those that are read.
TEST(NativeMIMEParserTests, UnreadBodiesStillListed) {
  NativeMIMEMessage parsed = parseMime(
      "Content-Type: multipart/mixed; boundary=b\n\n"
      "--b\nContent-Type: text/plain\n\nshown\n"
      "--b\nContent-Type: text/plain\nContent-Disposition: attachment; filename=a.txt\nContent-Transfer-Encoding: base64\n\naGVsbG8=\n"
      "--b\nContent-Type: application/pdf; name=b.pdf\nContent-Transfer-Encoding: base64\n\naGVsbG8=\n"
      "--b\nContent-Type: image/png\nContent-ID: <c@x>\nContent-Transfer-Encoding: base64\n\naGVsbG8=\n"
      "--b\nContent-Type: message/rfc822\nContent-Transfer-Encoding: base64\n\nU3ViamVjdDogaW5uZXIKCmlubmVyIHRleHQK\n"
      "--b--\n");
  EXPECT_EQ(textOf(parsed), "shown\n\n\n--------------\nSubject: inner\n--------------\n\ninner text\n");
  ASSERT_EQ(parsed.attachments.size(), 3u);
  EXPECT_EQ(utf16ToUtf8(parsed.attachments[0].filename.value_or(u"")), "a.txt");
  EXPECT_FALSE(parsed.attachments[0].content);
  EXPECT_EQ(utf16ToUtf8(parsed.attachments[1].filename.value_or(u"")), "b.pdf");
  EXPECT_EQ(parsed.attachments[2].content, test::bytesOf("hello"));
}

TEST(NativeMIMEParserTests, FlowedText) {
  struct Case {
    JSString text;
    bool delSp;
    JSString expected;
  };
  const std::vector<Case> cases{
      {u"one \ntwo\n", true, u"onetwo\n"},
      {u"one \ntwo\n", false, u"one two\n"},
      {u"-- \nsig\n", false, u"-- \nsig\n"},
      {u"text\n-- \nsig", false, u"text\n-- \nsig"},
      {u" stuffed\r\n  twice", false, u"stuffed\n twice"},
      {u"a \n b", false, u"a  b"},
  };
  for (const auto& [text, delSp, expected] : cases)
    EXPECT_EQ(utf16ToUtf8(NativeMIMENode::decodeFlowedText(text, delSp)), utf16ToUtf8(expected)) << utf16ToUtf8(text);
  EXPECT_EQ(textOf(parseMime("Content-Type: text/plain; format=Flowed; delsp=YES\n\nsoft \nbreak\n")), "softbreak\n");
  EXPECT_TRUE(NativeMIMENode::isWord(JSString(u"FLOWED"), u"flowed"));
  EXPECT_FALSE(NativeMIMENode::isWord(std::nullopt, u"flowed"));
}

TEST(NativeMIMEParserTests, DigestPartsAreMessages) {
  NativeMIMEMessage message = parseMime(
      "Content-Type: multipart/digest; boundary=d\n\n"
      "--d\nContent-Disposition: attachment\n\nSubject: inner\n\nbody\n"
      "--d--\n");
  ASSERT_EQ(message.attachments.size(), 1u);
  EXPECT_EQ(utf16ToUtf8(message.attachments[0].mimeType), "message/rfc822");
}

std::string manyParts(int count) {
  std::string text = "Content-Type: multipart/mixed; boundary=b\n\n";
  for (int i = 0; i < count; ++i) text += "--b\nContent-Disposition: attachment\n\n";
  return text;
}

std::string deepParts(int levels) {
  std::string text = "Content-Type: multipart/mixed; boundary=x0y\n\n";
  for (int i = 0; i < levels; ++i)
    text += "--x" + std::to_string(i) + "y\nContent-Type: multipart/mixed; boundary=x" + std::to_string(i + 1) + "y\n\n";
  return text;
}

std::string bigHeader(std::size_t bytes) {
  std::string name = "X-Big: ";
  return name + std::string(bytes - name.size(), 'a') + "\r\n\r\nbody\r\n";
}

TEST(NativeMIMEParserTests, Limits) {
  EXPECT_EQ(failureOf(manyParts(50000)), "");
  EXPECT_EQ(failureOf(manyParts(50001)), "Maximum number of MIME parts (50000) exceeded");
  EXPECT_EQ(failureOf(deepParts(256)), "");
  EXPECT_EQ(failureOf(deepParts(257)), "Maximum MIME nesting depth of 256 levels exceeded");
  EXPECT_EQ(failureOf(bigHeader(2097152)), "");
  EXPECT_EQ(failureOf(bigHeader(2097153)), "Maximum header size of 2097152 bytes exceeded");
}

// The quick count that lets the script engine refuse before it reads: parts of the message's
// own level only, and only at boundaries.
TEST(NativeMIMEParserTests, ThePartLimitIsKnownFromTheMessagesOwnLevel) {
  std::string dashes = "Subject: no parts\n\n";
  for (int i = 0; i < 50001; ++i) dashes += "--b\n";
  const std::string nested = "Content-Type: multipart/mixed; boundary=outer\n\n--outer\n"
                             "Content-Type: message/rfc822\n\n" + manyParts(50001) + "--outer--\n";
  const std::pair<std::string, bool> cases[] = {
      {manyParts(3), false},   {manyParts(50000), false}, {manyParts(50001), true},
      {dashes, false},         {nested, false},
  };
  for (const auto& [message, exceeds] : cases)
    EXPECT_EQ(NativeMIMEParser::exceedsPartLimit(test::bytesOf(message)), exceeds) << message.substr(0, 60);
}

TEST(NativeMIMEParserTests, IsoStrings) {
  EXPECT_EQ(utf16ToUtf8(NativeMIMEParser::isoString(0)), "1970-01-01T00:00:00.000Z");
  EXPECT_EQ(utf16ToUtf8(NativeMIMEParser::isoString(1709802303042)), "2024-03-07T09:05:03.042Z");
  EXPECT_EQ(utf16ToUtf8(NativeMIMEParser::isoString(-1)), "1969-12-31T23:59:59.999Z");
  EXPECT_EQ(utf16ToUtf8(NativeMIMEParser::isoString(253402300800000)), "+010000-01-01T00:00:00.000Z");
  EXPECT_EQ(utf16ToUtf8(NativeMIMEParser::isoString(-62198755200000)), "-000001-01-01T00:00:00.000Z");
}

}  // namespace
}  // namespace letterwise
