/*
 * Checks the indented outlines of a message's structure, made by MIMESkeleton for MIME text and by
 * MSGOutline for Outlook compound files. Both return a StructureOutline, a list of lines with
 * depths and a flag telling whether something was left out. MIME input is written as literal
 * strings, while Outlook input is assembled from named streams and folders by the test support
 * writer. Limits on the number of lines and on depth are tested separately, and a corpus sweep
 * closes the file.
 */
#include <gtest/gtest.h>

#include "LetterwiseKit/Analysis/Headers/MSGOutline.hpp"
#include "LetterwiseKit/Analysis/Headers/StructureOutline.hpp"
#include "LetterwiseKit/Json/JsonFields.hpp"
#include "Support/CompoundFileWriter.hpp"
#include "Support/TestPaths.hpp"

namespace letterwise {
namespace {

using Lines = std::vector<StructureLine>;

}  // namespace

// GoogleTest finds PrintTo by argument-dependent lookup in the namespace of StructureLine. It
// therefore stands outside the unnamed namespace, which is closed above and reopened below.
void PrintTo(const StructureLine& line, std::ostream* out) { *out << line.depth << " \"" << line.text << "\""; }

namespace {

StructureOutline mime(std::string_view message, std::optional<std::int64_t> maxParts = std::nullopt) {
  return MIMESkeleton::lines(asBytes(message), maxParts);
}

// Holds "--b1" in mid-line in the preamble, which must not open a part, and an epilogue after the
// closing delimiter, which must not be listed.
const std::string mixed =
    "Content-Type: multipart/mixed; boundary=\"b1\"\r\n"
    "\r\n"
    "preamble --b1 not at a line start\r\n"
    "--b1\r\n"
    "Content-Type: text/plain; charset=UTF-8\r\n"
    "\r\n"
    "hello\r\n"
    "--b1\r\n"
    "Content-Type: application/pdf; name=\"a.pdf\"\r\n"
    "Content-Transfer-Encoding: base64\r\n"
    "\r\n"
    "JVBERi0=\r\n"
    "--b1--\r\n"
    "epilogue\r\n";

TEST(StructureOutlineTests, OutlinesMimeMessages) {
  struct Case {
    std::string name;
    std::string message;
    Lines lines;
    bool truncated = false;
  };
  // A multipart line carries no size. The line break before a delimiter belongs to the delimiter,
  // so "hello" counts 5 bytes, and base64 parts are measured as encoded: "JVBERi0=" is 8. An
  // extended name* parameter wins over a plain name, and one that cannot be decoded is shown raw.
  // A message/rfc822 part is opened only when it is not base64, and its 28 bytes include the inner
  // headers.
  const std::vector<Case> cases{
      {"single part", "Content-Type: text/plain; charset=UTF-8\r\n\r\nhello", {{0, "text/plain; charset=utf-8 \u00B7 5 bytes"}}},
      {"no content type", "Subject: x\n\nab", {{0, "text/plain \u00B7 2 bytes"}}},
      {"no headers at all", "\r\nab", {{0, "text/plain \u00B7 2 bytes"}}},
      {"empty", "", {{0, "text/plain \u00B7 Zero KB"}}},
      {"multipart with attachment",
       mixed,
       {{0, "multipart/mixed"},
        {1, "text/plain; charset=utf-8 \u00B7 5 bytes"},
        {1, "application/pdf \u00B7 \u201Ca.pdf\u201D \u00B7 base64 \u00B7 8 bytes encoded"}}},
      {"bidi control in a name",
       "Content-Type: application/octet-stream\nContent-Disposition: attachment; filename=\"a\u202Efdp.exe\"\n\nx",
       {{0, "application/octet-stream \u00B7 \u201Ca\u27E8U+202E\u27E9fdp.exe\u201D \u00B7 1 byte"}}},
      {"RFC 2231 name",
       "Content-Type: image/png; name*=utf-8''caf%C3%A9.png; NAME=second\n\nx",
       {{0, "image/png \u00B7 \u201Ccaf\u00E9.png\u201D \u00B7 1 byte"}}},
      {"undecodable RFC 2231 name stays whole",
       "Content-Type: image/png; name*0*=utf-8''%ZZ\n\nx",
       {{0, "image/png \u00B7 \u201Cutf-8''%ZZ\u201D \u00B7 1 byte"}}},
      {"folded header, comment and upper case",
       "Content-Type: TEXT/HTML (a comment);\n\tcharset=\"ISO-8859-1\"\nContent-Transfer-Encoding: Quoted-Printable\n\nab",
       {{0, "text/html; charset=iso-8859-1 \u00B7 quoted-printable \u00B7 2 bytes"}}},
      {"embedded message",
       "Content-Type: message/rfc822\n\nContent-Type: text/plain\n\nhi",
       {{0, "message/rfc822 \u00B7 28 bytes"}, {1, "text/plain \u00B7 2 bytes"}}},
      {"base64 embedded message is not opened",
       "Content-Type: message/rfc822\nContent-Transfer-Encoding: base64\n\nQUJD",
       {{0, "message/rfc822 \u00B7 base64 \u00B7 4 bytes encoded"}}},
      {"no closing delimiter",
       "Content-Type: multipart/alternative; boundary=x\n\n--x\n\na\n--x\nContent-Type: text/html\n\nb",
       {{0, "multipart/alternative"}, {1, "text/plain \u00B7 1 byte"}, {1, "text/html \u00B7 1 byte"}}},
      {"no boundary", "Content-Type: multipart/mixed\n\n--x\n\na\n--x--", {{0, "multipart/mixed"}}},
      {"boundary never found", "Content-Type: multipart/mixed; boundary=y\n\n--x\n\na\n", {{0, "multipart/mixed"}}},
  };
  for (const auto& c : cases) {
    const auto outline = mime(c.message);
    EXPECT_EQ(outline.lines, c.lines) << c.name;
    EXPECT_EQ(outline.truncated, c.truncated) << c.name;
  }
}

TEST(StructureOutlineTests, MimeLimits) {
  std::string five = "Content-Type: multipart/mixed; boundary=z\n\n";
  for (int i = 0; i < 5; ++i) five += "--z\n\npart\n";
  five += "--z--\n";
  // The limit counts the multipart's own line too, so 3 leaves room for the root and two of the
  // five parts. Without a limit there are 6 lines.
  auto outline = mime(five, 3);
  EXPECT_EQ(outline.lines.size(), 3u);
  EXPECT_TRUE(outline.truncated);
  EXPECT_FALSE(mime(five).truncated);
  EXPECT_EQ(mime(five).lines.size(), 6u);

  // Thirteen nested multiparts: depths 0 to 12 are listed, the part at depth 13 is not.
  std::string nested = "\n\nleaf\n";
  // Builds from the inside out: level 13 sets the leaf, then each level from 12 down to 0 wraps
  // the text so far in a multipart of its own.
  for (int level = 13; level >= 0; --level) {
    // Without the closing z, the delimiter "--n1" would also match the start of "--n13" or
    // "--n12".
    const std::string boundary = "n" + std::to_string(level) + "z";  // no boundary a prefix of another
    const std::string type = level == 13 ? "text/plain" : "multipart/mixed; boundary=" + boundary;
    if (level == 13) {
      nested = "Content-Type: text/plain\n\nleaf\n";
    } else {
      nested = "Content-Type: " + type + "\n\n--" + boundary + "\n" + nested + "--" + boundary + "--\n";
    }
  }
  // A boundary as long as the header window allows is found like a short one; a body shorter
  // than the delimiter has no parts.
  const std::string longBoundary(60000, 'b');
  auto longOne = mime("Content-Type: multipart/mixed; boundary=\"" + longBoundary + "\"\n\n--" + longBoundary +
                      "\nContent-Type: text/plain\n\nx\n--" + longBoundary + "--\n");
  // Fatal, because the next check indexes the second line.
  ASSERT_EQ(longOne.lines.size(), 2u);
  EXPECT_EQ(longOne.lines[1].text, "text/plain \u00B7 1 byte");
  // The body is the 4 bytes "--b\n" against a delimiter of 60002, so the search must not run past
  // the end, and only the root is listed.
  EXPECT_EQ(mime("Content-Type: multipart/mixed; boundary=\"" + longBoundary + "\"\n\n--b\n").lines.size(), 1u);

  outline = mime(nested);
  // The message has fourteen levels, 0 to 13, and the thirteen lines stop at depth 12. The leaf
  // that is dropped is what sets truncated.
  ASSERT_EQ(outline.lines.size(), 13u) << testing::PrintToString(outline.lines);
  EXPECT_EQ(outline.lines.back().depth, 12);
  EXPECT_TRUE(outline.truncated);
}

TEST(StructureOutlineTests, StructureLineJson) {
  const StructureLine line{2, "text/plain \u00B7 5 bytes"};
  EXPECT_EQ(serializeJson(toJson(line)), "{\"depth\":2,\"text\":\"text/plain \u00B7 5 bytes\"}");
  EXPECT_EQ(fromJson<StructureLine>(toJson(line)), line);
  // Both keys are required, so a missing text or depth throws instead of taking a default.
  EXPECT_THROW(fromJson<StructureLine>(parseJson(R"({"depth":1})")), JsonError);
  EXPECT_THROW(fromJson<StructureLine>(parseJson(R"({"text":"x"})")), JsonError);
}

// One byte of content is enough, because most checks here depend on which streams exist and how
// they are named, not on what they hold.
test::CfbNode stream(std::u16string name) { return test::CfbNode::stream(std::move(name), test::bytesOf("x")); }

// Builds a message with a plain text and a compressed RTF body, two recipients and three
// attachments. The second attachment holds its data as a folder named with 3701000D, which marks
// an embedded message, while 37010102 marks a file. The __nameid folder is there to show that it
// adds no line.
test::CompoundFile outlookFile(bool transportHeaders) {
  using test::CfbNode;
  std::vector<CfbNode> root{
      stream(u"__substg1.0_1000001F"),
      stream(u"__substg1.0_10090102"),
      CfbNode::folder(u"__recip_version1.0_#00000000", {stream(u"__substg1.0_3001001F")}),
      CfbNode::folder(u"__recip_version1.0_#00000001", {stream(u"__substg1.0_3001001F")}),
      CfbNode::folder(u"__attach_version1.0_#00000000", {stream(u"__substg1.0_37010102")}),
      CfbNode::folder(u"__attach_version1.0_#00000001", {CfbNode::folder(u"__substg1.0_3701000D")}),
      CfbNode::folder(u"__attach_version1.0_#00000002", {stream(u"__substg1.0_37010102")}),
      CfbNode::folder(u"__nameid_version1.0"),
  };
  if (transportHeaders)
    root.push_back(CfbNode::stream(u"__substg1.0_007D001F", Bytes(2400, 'a')));
  return test::writeCompoundFile(CfbNode::folder(u"Root Entry", std::move(root)));
}

TEST(StructureOutlineTests, OutlinesOutlookFiles) {
  const auto file = outlookFile(false);
  const Lines all{{0, "Outlook message (MAPI compound file)"},
                  {1, "Body: plain text, compressed RTF"},
                  {1, "No Internet transport headers"},
                  {1, "2 recipients"},
                  {1, "Attachment 1: file"},
                  {1, "Attachment 2: embedded message"},
                  {1, "Attachment 3: file"}};
  // The transport header line is present even when there are no such headers, so the recipient
  // count stays at index 3.
  EXPECT_EQ(MSGOutline::lines(file.bytes), (StructureOutline{all, false}));
  // A limit equal to the number of lines cuts nothing and must not set truncated.
  EXPECT_EQ(MSGOutline::lines(file.bytes, 7), (StructureOutline{all, false}));
  EXPECT_EQ(MSGOutline::lines(file.bytes, 5), (StructureOutline{Lines(all.begin(), all.begin() + 5), true}));
  // The limit cuts only the attachment lines: with 2, the four summary lines are still written and
  // the three attachments are dropped.
  EXPECT_EQ(MSGOutline::lines(file.bytes, 2), (StructureOutline{Lines(all.begin(), all.begin() + 4), true}));

  const auto withHeaders = MSGOutline::lines(outlookFile(true).bytes);
  // The size is that of the stream in bytes, so 2400 bytes show as 2 KB.
  EXPECT_EQ(withHeaders.lines[2].text, "Internet transport headers (2 KB)");

  const auto bare = test::writeCompoundFile(test::CfbNode::folder(
      u"Root Entry", {stream(u"__substg1.0_1013001F"), test::CfbNode::folder(u"__recip_version1.0_#00000000")}));
  // A recipient folder counts even when it is empty, and a count of one takes the singular.
  EXPECT_EQ(MSGOutline::lines(bare.bytes).lines,
            (Lines{{0, "Outlook message (MAPI compound file)"}, {1, "Body: HTML"}, {1, "No Internet transport headers"},
                   {1, "1 recipient"}}));
  const auto empty = test::writeCompoundFile(test::CfbNode::folder(u"Root Entry"));
  // A file with only a root folder still gets its summary lines, with wording for the missing
  // body.
  EXPECT_EQ(MSGOutline::lines(empty.bytes).lines[1].text, "No message body");
  EXPECT_EQ(MSGOutline::lines(empty.bytes).lines[3].text, "0 recipients");

  // Names are matched in either case, and a non-ASCII letter that the full case mapping turns
  // into ASCII ones (the long s, the "st" ligature) matches as its mapping does; a look-alike
  // that maps to itself does not.
  const auto folded = test::writeCompoundFile(test::CfbNode::folder(
      u"Root Entry",
      {stream(u"__SUBSTG1.0_1000001F"), stream(u"__\u017Fub\uFB05g1.0_1013001F"), stream(u"__sub\u0455tg1.0_1009001F"),
       test::CfbNode::folder(u"__RECIP_version1.0_#00000000"),
       test::CfbNode::folder(u"__Attach_Version1.0_#00000000", {test::CfbNode::folder(u"__\u017Fubstg1.0_3701000D")}),
       test::CfbNode::folder(u"__attach_version1.0_#00000001", {stream(u"__substg1.0_3701000d")}),
       test::CfbNode::folder(u"__att\u0430ch_version1.0_#00000002")}));
  // The third attachment folder has a Cyrillic letter in its name and is not counted, and the
  // look-alike RTF stream is left out of the body line. The second attachment is embedded although
  // its 3701000d entry is a stream, so the name decides and not the kind of entry.
  EXPECT_EQ(MSGOutline::lines(folded.bytes).lines, (Lines{{0, "Outlook message (MAPI compound file)"},
                                                          {1, "Body: plain text, HTML"},
                                                          {1, "No Internet transport headers"},
                                                          {1, "1 recipient"},
                                                          {1, "Attachment 1: embedded message"},
                                                          {1, "Attachment 2: embedded message"}}));

  // Bytes that are no compound file give one explanatory line instead of an exception, and
  // truncated stays false since no limit was reached.
  EXPECT_EQ(MSGOutline::lines(asBytes("not a compound file")),
            (StructureOutline{{{0, "Outlook message (compound file could not be read for its outline)"}}, false}));
}

// Both outlines must survive every real file without throwing and within their limits.
TEST(StructureOutlineTests, CorpusSweep) {
  const auto files = test::corpusFiles({".eml", ".emlx", ".mht", ".mbox", ".msg", ".oft"});
  if (files.empty()) GTEST_SKIP() << "no corpus";
  for (const auto& path : files) {
    const Bytes bytes = test::readFixture(path);
    const auto ext = path.extension().string();
    // The extension picks the outline, so an .mbox or .emlx file goes to the MIME reader as it is,
    // wrapper lines included. That is enough here, as only the survival, a non-empty result and
    // the depth are checked.
    const auto outline = (ext == ".msg" || ext == ".oft") ? MSGOutline::lines(bytes, 200) : MIMESkeleton::lines(bytes, 200);
    EXPECT_FALSE(outline.lines.empty()) << path;
    for (const auto& line : outline.lines) EXPECT_LE(line.depth, 12) << path;
  }
}

}  // namespace
}  // namespace letterwise
