/*
 * Parses whole messages built as strings and checks the final record: subject, parties, bodies,
 * attachment names, inline parts and warnings. The early tests fix what that record holds, through
 * NativeEML alone or through the engine that is told the format. The last two take the plain
 * in-memory parse as the reference and demand an equal record from the other ways in: pulling
 * bytes in small steps, releasing the input while reading, and reading a file again by offset. A
 * releasing parse changes its buffer, so the reference has to come from an untouched copy.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>

#include "LetterwiseKit/Engines/NativeMessageParser.hpp"
#include "LetterwiseKit/Json/Base64.hpp"
#include "LetterwiseKit/MIME/NativeEML.hpp"
#include "LetterwiseKit/Model/MailParseError.hpp"
#include "LetterwiseKit/Platform/TimeZone.hpp"
#include "Support/TestPaths.hpp"

namespace letterwise {
namespace {

ParsedMessage parseEml(std::string_view text) { return NativeEML::parse(test::bytesOf(text), TimeZone::utc()); }

// The headers go directly in front of Content-Type, so a caller's text must end with its own line
// end or the two fields would run together.
std::string mixed(const std::vector<std::string>& parts, std::string_view headers = "") {
  std::string text = std::string(headers) + "Content-Type: multipart/mixed; boundary=sep\n\n";
  for (const auto& part : parts) text += "--sep\n" + part + "\n";
  return text + "--sep--\n";
}

TEST(NativeEMLTests, SubjectAndParties) {
  EXPECT_EQ(parseEml("From: a@b.c\n\nbody\n").subject, "(no subject)");
  // A subject of nothing but blanks counts as missing.
  EXPECT_EQ(parseEml("Subject:   \n\nbody\n").subject, "(no subject)");

  ParsedMessage message = parseEml(
      "From: Team: x@y.z, w@y.z;\n"
      "Sender: \"Desk\" <desk@y.z>\n"
      "To: Group: one@y.z, two@y.z;, Solo <solo@y.z>\n"
      "Cc: c@y.z\nBcc: hidden@y.z\n"
      "Date: Thu, 07 Mar 2024 10:05:03 +0100\n\nbody\n");
  // A group has no address of its own, so a From that holds only a group leaves the sender of the
  // record to the Sender field.
  EXPECT_FALSE(message.from);
  EXPECT_EQ(message.sender, (MailAddress{"Desk", "desk@y.z"}));
  EXPECT_EQ(message.to, std::vector<MailAddress>{(MailAddress{"Solo", "solo@y.z"})});
  EXPECT_EQ(message.cc, std::vector<MailAddress>{(MailAddress{std::nullopt, "c@y.z"})});
  // 10:05:03 at +0100 is 09:05:03 UTC, which is 1709802303 seconds after 1970.
  EXPECT_EQ(message.date, Date::fromMilliseconds(1709802303000.0));
  EXPECT_EQ(message.text, "body\n");
  EXPECT_FALSE(message.html);
  EXPECT_FALSE(message.evidence);
}

TEST(NativeEMLTests, LineEndsDoNotChangeTheJson) {
  std::string lf = mixed({"Content-Type: multipart/alternative; boundary=alt\n\n--alt\nContent-Type: text/plain\n\nplain\n"
                          "--alt\nContent-Type: text/html\n\n<p>html</p>\n--alt--",
                          "Content-Type: image/png\nContent-ID: <a@b>\nContent-Transfer-Encoding: base64\n\niVBORw=="},
                         "Subject: lines\nFrom: a@b.c\n");
  std::string crlf;
  // The source holds no carriage returns, so each line feed becomes exactly one CRLF pair and the
  // two messages differ in nothing else.
  for (char c : lf) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  ParsedMessage message = parseEml(lf);
  EXPECT_EQ(message.text, "plain\n");
  EXPECT_EQ(message.html, "<p>html</p>\n");
  EXPECT_EQ(toJson(parseEml(crlf)), toJson(message));
}

TEST(NativeEMLTests, AttachmentsAndInlineParts) {
  ParsedMessage message = parseEml(mixed({
      "Content-Type: text/plain\n\nhello",
      "Content-Type: application/octet-stream\nContent-Disposition: attachment; filename=winmail.dat\n\nxx",
      "Content-Type: application/ms-tnef\n\nxx",
      "Content-Type: image/png\nContent-Disposition: inline\nContent-ID:  <logo@x> \nContent-Transfer-Encoding: base64\n\niVBORw==",
      "Content-Type: application/pdf; name=doc.pdf\nContent-ID: <doc@x>\n\n%PDF",
      "Content-Type: image/gif\nContent-Disposition: inline\n\nGIF",
      "Content-Type: multipart/related; boundary=rel\n\n--rel\nContent-Type: image/jpeg\nContent-Disposition: attachment\n"
      "Content-ID: <rel@x>\n\nJPG\n--rel--",
      "Content-Type: \n\nbare",
  }));
  // Unnamed parts are numbered by their place among all the attachments, counting named and inline
  // ones. The logo takes 3, the GIF 5 and the related JPEG 6, so the last part is attachment-7
  // although it is only fourth in this list.
  EXPECT_EQ(message.attachmentNames, (std::vector<std::string>{"winmail.dat", "attachment-2", "doc.pdf", "attachment-7"}));
  EXPECT_EQ(message.warnings,
            (std::vector<std::string>{
                "winmail.dat: TNEF attachment was not expanded (the native parser has no TNEF reader); it is still available as a download.",
                "attachment-2: TNEF attachment was not expanded (the native parser has no TNEF reader); it is still available as a download.",
            }));
  // A Content-ID is what brings a part in here. The GIF is inline but has none, so it appears
  // neither here nor among the attachment names.
  ASSERT_EQ(message.inlineParts.size(), 3u);
  EXPECT_EQ(message.inlineParts[0].filename, "attachment-3");
  EXPECT_EQ(message.inlineParts[0].declaredType, "image/png");
  // The blanks and angle brackets around the header value are gone, leaving the bare id.
  EXPECT_EQ(message.inlineParts[0].contentId, "logo@x");
  EXPECT_TRUE(message.inlineParts[0].inline_);
  // Eight base64 characters with two of padding make 4 bytes; the size is that of the decoded
  // content.
  EXPECT_EQ(message.inlineParts[0].size, 4);
  EXPECT_EQ(message.inlineParts[1].filename, "doc.pdf");
  // A Content-ID alone does not make a part inline, so doc.pdf is both listed as an attachment and
  // kept here.
  EXPECT_FALSE(message.inlineParts[1].inline_);
  EXPECT_EQ(message.inlineParts[2].contentId, "rel@x");
  // Sitting in a multipart/related outweighs the part's own attachment disposition, which is also
  // why its name is not listed.
  EXPECT_TRUE(message.inlineParts[2].inline_);
}

TEST(NativeEMLTests, TnefTypes) {
  // The type is compared without regard to case, surrounding blanks or parameters.
  EXPECT_TRUE(NativeEML::isTnef(u" Application/MS-TNEF ; name=x", u""));
  EXPECT_TRUE(NativeEML::isTnef(u"application/vnd.ms-tnef", u"a.bin"));
  // With a general type the filename decides, and it must match as a whole: the next line adds a
  // suffix and fails.
  EXPECT_TRUE(NativeEML::isTnef(u"application/octet-stream", u"WINMAIL.DAT"));
  EXPECT_FALSE(NativeEML::isTnef(u"application/octet-stream", u"winmail.dat.txt"));
}

TEST(NativeEMLTests, EngineDispatch) {
  NativeMessageParser engine;
  EXPECT_EQ(engine.engineName(), "native");
  // The first line gives the message length: 13 bytes of subject line, 1 for the empty line and 10
  // of body make 24. The property list after that must not leak into the text.
  Bytes emlx = test::bytesOf(
      "24\nSubject: cut\n\nbody text\n<?xml version=\"1.0\"?>\n<plist><dict><key>flags</key></dict></plist>\n");
  ParsedMessage fromEmlx = engine.parse(emlx, "any.name", MailFormat::emlx);
  EXPECT_EQ(fromEmlx.subject, "cut");
  EXPECT_EQ(fromEmlx.text, "body text\n");

  Bytes eml = test::bytesOf("Subject: plain\n\nhi\n");
  // Both formats share one reader, and the filename has no effect on the record.
  EXPECT_EQ(engine.parse(eml, "", MailFormat::eml), engine.parse(eml, "x.mht", MailFormat::mht));

  // A plain EXPECT_THROW would not see the wording, so the error is caught and its description
  // compared.
  try {
    engine.parse(eml, "winmail.dat", MailFormat::tnef);
    FAIL() << "TNEF was read";
  } catch (const MailParseError& error) {
    EXPECT_EQ(error.description, "The native engine does not read winmail.dat files; the JavaScriptCore engine does.");
  }
  // The bytes that parsed as eml above are refused when called msg: the caller's format is
  // followed, not guessed from the content.
  EXPECT_THROW(engine.parse(eml, "a.msg", MailFormat::msg), MailParseError);
}

// Base64 in lines of 76, as mail carries it.
std::string base64Lines(ByteView bytes) {
  const std::string encoded = base64Encode(bytes);
  std::string lines;
  // The last line may be shorter but still gets its CRLF, and empty input gives no lines.
  for (std::size_t i = 0; i < encoded.size(); i += 76) lines += encoded.substr(i, 76) + "\r\n";
  return lines;
}

TEST(NativeEMLTests, AMessageReadAFewBytesAtATimeGivesTheSameRecord) {
  // Every kind of body a part takes in pieces, lines that only look like boundaries, a nested
  // message with a boundary of its own, and a last line without its end.
  const std::string qp = "Content-Type: text/plain; charset=iso-8859-1\nContent-Transfer-Encoding: quoted-printable\n\n" +
                         std::string(90, 'q') + "=\nsoft =E9t=E9 =3D\n-- not a boundary\n--sep-not\nlast=";
  // The lines of one and two dashes are beginnings of a boundary, so a reader that sees only part
  // of a line cannot yet tell them from one.
  const std::string html = "Content-Type: text/html; charset=utf-8\nContent-Transfer-Encoding: quoted-printable\n\n"
                           "<p>caf=C3=A9</p>\n-\n--\n";
  const std::string picture = "Content-Type: image/png\nContent-ID: <p1>\nContent-Transfer-Encoding: base64\n\n"
                              "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR4nGNgYGD4DwABBAEAwS2O\nUAAAAABJRU5E\nrkJggg==";
  // The Content-ID puts these bytes into the record, so the comparison notices a lost trailing
  // blank or a lost empty line at the end.
  const std::string exact = "Content-Type: application/octet-stream\nContent-ID: <e1>\n\nexact  \nbytes\n\n";
  const std::string uu = "Content-Type: application/octet-stream; name=a.txt\nContent-Transfer-Encoding: x-uuencode\n\n"
                         "begin 644 a.txt\n#86)C\n`\nend";
  const std::string nested = "Content-Type: message/rfc822\n\nSubject: inner\nContent-Type: multipart/mixed; boundary=in\n\n"
                             "--in\nContent-Type: text/plain\n\ninner text\n--in--\n";
  // The closing line of the alternative has blanks after it, which must not stop it from ending
  // that multipart.
  const std::string text = mixed({"Content-Type: multipart/alternative; boundary=alt\n\n--alt\n" + qp + "\n--alt\n" + html +
                                      "\n--alt--  ",
                                  picture, exact, uu, nested},
                                 "Subject: pieces\nFrom: a@b.c\nDate: Thu, 07 Mar 2024 10:05:03 +0100\n") +
                           "epilogue without its line end";
  std::string crlf;
  // With CRLF a piece can end between the two characters, so a line end may arrive in two reads.
  for (char c : text) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  for (const std::string& message : {text, crlf, std::string("Subject: one line only")}) {
    const Bytes bytes = test::bytesOf(message);
    const ParsedMessage expected = NativeEML::parse(bytes);
    // Steps of 1 to 7 bytes cut through boundaries, escapes and line ends at many places; the
    // larger ones and the parser's own step let several lines arrive together.
    for (const std::size_t step : {std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{7}, std::size_t{64},
                                   std::size_t{1000}, NativeMIMEParser::readingStep}) {
      SCOPED_TRACE(step);
      // The reader has no offset and only moves forward, so the count starts again for each step.
      std::size_t done = 0;
      const ParsedMessage read = NativeEML::parseReading(
          [&](std::span<std::uint8_t> into) {
            const std::size_t size = std::min(into.size(), bytes.size() - done);
            std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(done), size, into.begin());
            done += size;
            // A short count is normal near the end, and 0 tells the parser that the input is used
            // up.
            return size;
          },
          step);
      EXPECT_EQ(read, expected);
    }
  }
}

TEST(NativeEMLTests, AFileReadOnceGivesBackWhatWasReadAndGivesTheSameRecord) {
  // Several megabytes, so that pages go back while parts are still to come: pictures named by
  // Content-ID, a quoted-printable text, a nested message with a part of its own, a plain
  // attachment that is only listed.
  Bytes picture(1 << 20);
  // A fixed but varied pattern, so that a lost or shifted stretch of the picture shows up in the
  // comparison and each run uses the same bytes.
  for (std::size_t i = 0; i < picture.size(); ++i) picture[i] = static_cast<std::uint8_t>((i * 2654435761u) >> 13);
  std::vector<std::string> parts;
  for (int n = 1; n <= 3; ++n)
    parts.push_back("Content-Type: image/png\r\nContent-Transfer-Encoding: base64\r\nContent-ID: <p" +
                    std::to_string(n) + ">\r\n\r\n" + base64Lines(picture));
  parts.push_back("Content-Type: text/plain; charset=utf-8\r\nContent-Transfer-Encoding: quoted-printable\r\n\r\n" +
                  std::string(2000, 'q') + "=C3=A9=\r\nend\r\n");
  parts.push_back(
      "Content-Type: message/rfc822\r\n\r\nSubject: inner\r\nContent-Type: multipart/mixed; "
      "boundary=in\r\n\r\n--in\r\nContent-Type: text/plain\r\n\r\ninner text\r\n--in--\r\n");
  // Without a Content-ID this part is only named in the record, which is why three inline parts
  // are expected below and not four.
  parts.push_back("Content-Type: application/octet-stream; name=big.bin\r\nContent-Transfer-Encoding: base64\r\n\r\n" +
                  base64Lines(picture));
  // The parts use CRLF while the lines added by mixed end in a bare line feed, so this message
  // mixes both kinds.
  const std::string text = mixed(parts, "Subject: once\r\nDate: Thu, 07 Mar 2024 10:05:03 +0100\r\n");
  const Bytes file = test::bytesOf(text);
  // The property list follows the message with nothing between them, so only the length line tells
  // where the message ends.
  const Bytes emlx = test::bytesOf(std::to_string(text.size()) + "\n" + text + "<?xml version=\"1.0\"?>\n<plist/>\n");

  NativeMessageParser engine;
  const ParsedMessage expected = engine.parse(file, "once.eml", MailFormat::eml);
  ASSERT_EQ(expected.inlineParts.size(), 3u);
  EXPECT_EQ(expected.inlineParts[2].content, picture);
  EXPECT_EQ(engine.parseDiscarding(file, "once.eml", MailFormat::eml), expected);
  EXPECT_EQ(engine.parseDiscarding(emlx, "once.emlx", MailFormat::emlx),
            engine.parse(emlx, "once.emlx", MailFormat::emlx));
  EXPECT_EQ(engine.parseDiscarding(file, "once.mht", MailFormat::mht), engine.parse(file, "once.mht", MailFormat::mht));
  const Bytes msg = test::readFixture(test::sourceDir() / "samples" / "quarterly.msg");
  EXPECT_EQ(engine.parseDiscarding(msg, "q.msg", MailFormat::msg), engine.parse(msg, "q.msg", MailFormat::msg));

  // Read again from the file rather than through its mapping: the same records, the message
  // found past a byte-order mark or an emlx file's length line, and nothing read past it.
  Bytes marked = test::bytesOf("\xEF\xBB\xBF");
  marked.insert(marked.end(), file.begin(), file.end());
  for (const auto& [bytes, name, format] : {std::tuple{file, "once.eml", MailFormat::eml},
                                            std::tuple{marked, "marked.eml", MailFormat::eml},
                                            std::tuple{emlx, "once.emlx", MailFormat::emlx},
                                            std::tuple{file, "once.mht", MailFormat::mht},
                                            std::tuple{msg, "q.msg", MailFormat::msg}}) {
    SCOPED_TRACE(name);
    // The parser gets a copy to use up, while readAt and the reference parse work from the
    // untouched bytes.
    Bytes mapping = bytes;
    const auto readAt = [&bytes](std::uint64_t offset, std::span<std::uint8_t> into) {
      // Limiting the offset to the file length first keeps the unsigned subtraction from wrapping:
      // at the very end it leaves 0 bytes.
      const std::size_t size = std::min<std::size_t>(into.size(), bytes.size() - std::min<std::size_t>(offset, bytes.size()));
      std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(offset), size, into.begin());
      return size;
    };
    EXPECT_EQ(engine.parseMappedFile(mapping, readAt, name, format), engine.parse(bytes, name, format));
  }

  // What was read went back: the front of the file reads as zeros now.
  Bytes consumed = file;
  EXPECT_EQ(NativeEML::parseReleasing(consumed), NativeEML::parse(file));
  // The first picture's base64 text is over 1.4 million characters, so this whole range lies
  // inside it, where no byte was zero before the parse.
  EXPECT_TRUE(
      std::all_of(consumed.begin() + 4096, consumed.begin() + (1 << 20), [](std::uint8_t b) { return b == 0; }));
}

}  // namespace
}  // namespace letterwise
