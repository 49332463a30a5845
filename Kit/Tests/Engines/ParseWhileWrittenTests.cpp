// A file another program writes while an engine reads it through a private mapping:
// a page the parse has not written shows every write made to the file meanwhile, and a page
// given back reads the file again, so a reader may meet different bytes each time it looks at
// the same place. Whatever it meets, the parse ends with a message or a stated problem; the
// sanitizer build catches any read or write out of bounds on the way. The writer never cuts
// the file short (a file cut short ends in a bus error, reported as the stopped sentence).
//
// The interleaving differs from run to run, but no interleaving may fail: a run finds a fault
// only sometimes, and passes whenever there is none.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "LetterwiseKit/Engines/Engines.hpp"
#include "LetterwiseKit/Engines/NativeMessageParser.hpp"
#include "LetterwiseKit/Model/MailFormat.hpp"
#include "LetterwiseKit/Model/MailParseError.hpp"
#include "LetterwiseKit/Platform/FileReader.hpp"
#include "LetterwiseKit/Confinement/MappedFile.hpp"
#include "Support/MsgBuilder.hpp"
#include "Support/TempDir.hpp"
#include "Support/TestPaths.hpp"

namespace letterwise {
namespace {

using test::bytesOf;

struct Fixture {
  std::string filename;
  Bytes bytes;
  int runs;
};

std::string repeated(std::string_view piece, std::size_t size) {
  std::string text;
  while (text.size() < size) text += piece;
  return text;
}

// Raw eight-bit text of a two-byte charset sent as quoted-printable: each line goes through
// the charset's decoder as the parse meets it. Mostly ASCII with a broken pair now and then,
// so that the text decodes to nearly a unit a byte and leaves its room no slack.
std::string legacyText(std::string_view charset, std::string_view pair, std::size_t lines) {
  std::string text = "From: a@example.com\r\nSubject: text\r\nMIME-Version: 1.0\r\nContent-Type: text/plain; charset=" +
                     std::string(charset) + "\r\nContent-Transfer-Encoding: quoted-printable\r\n\r\n";
  const std::string piece = "plain words " + std::string(pair) + " more words \xFF ";
  for (std::size_t i = 0; i < lines; ++i) text += repeated(piece, 6000) + "=\r\n" + repeated(piece, 3000) + "\r\n";
  return text;
}

std::string base64Lines(std::size_t lines) {
  std::string text;
  for (std::size_t i = 0; i < lines; ++i)
    text += "QUJDREVGR0hJSktMTU5PUFFSU1RVVldYWVphYmNkZWZnaGlqa2xtbm9wcXJzdHV2d3h5ejAx\r\n";
  return text;
}

// Nested boundaries, folded and encoded header fields, quoted-printable and Base64 parts, an
// attached message and a long line of multibyte UTF-8.
std::string multipart(std::size_t parts) {
  std::string text =
      "From: =?utf-8?B?w4RiYyDDpMO2w7w=?= <a@example.com>\r\nTo: b@example.com,\r\n c@example.com\r\n"
      "Subject: =?iso-8859-1?Q?=E4=F6=FC?= and =?utf-8?Q?caf=C3=A9?=\r\nMIME-Version: 1.0\r\n"
      "Content-Type: multipart/mixed; boundary=\"outer\"\r\n\r\npreamble\r\n";
  for (std::size_t i = 0; i < parts; ++i) {
    text +=
        "--outer\r\nContent-Type: multipart/alternative; boundary=inner\r\n\r\n--inner\r\n"
        "Content-Type: text/plain; charset=utf-8\r\nContent-Transfer-Encoding: quoted-printable\r\n\r\n" +
        repeated("caf=C3=A9 na=C3=AFve =\r\n", 400) + "\r\n--inner\r\nContent-Type: text/html; charset=utf-8\r\n\r\n" +
        repeated("<p>\xC3\xA4\xE2\x82\xAC\xF0\x9F\x98\x80 <a href=\"https://example.com/x\">link</a></p>", 60) +
        "\r\n--inner--\r\n--outer\r\nContent-Type: image/png; name=p.png\r\nContent-ID: <p@x>\r\n"
        "Content-Transfer-Encoding: base64\r\n\r\n" +
        base64Lines(60) +
        "--outer\r\nContent-Type: message/rfc822\r\n\r\nFrom: c@example.com\r\nSubject: inner\r\n\r\n" +
        repeated("inner text\r\n", 50);
  }
  return text + "--outer--\r\n";
}

std::string emlx(const std::string& message) {
  return std::to_string(message.size()) + "\n" + message +
         "<?xml version=\"1.0\"?>\n<plist version=\"1.0\"><dict></dict></plist>\n";
}

Bytes outlookMessage(std::size_t attachments) {
  test::MsgPart message;
  message.unicode(0x0037, "subject \xC3\xA4").unicode(0x1000, repeated("body text \xE2\x82\xAC ", 2000));
  for (std::size_t i = 0; i < attachments; ++i) {
    test::MsgPart attachment;
    attachment.unicode(0x3707, "file" + std::to_string(i) + ".txt").binary(0x3701, bytesOf(repeated("data ", 300)));
    message.attachments.push_back(std::move(attachment));
  }
  return test::buildMsg(message);
}

std::vector<Fixture> fixtures() {
  return {
      {"mixed.eml", bytesOf(multipart(6)), 40},
      {"gbk.eml", bytesOf(legacyText("gbk", "\xC4\xE3\xBA\xC3", 8)), 40},
      {"gb18030.eml", bytesOf(legacyText("gb18030", "\x81\x30\x81\x30\xC4\xE3", 8)), 40},
      {"sjis.eml", bytesOf(legacyText("shift_jis", "\x82\xA0\xB1", 8)), 40},
      {"big5.eml", bytesOf(legacyText("big5", "\xA4\x40", 8)), 40},
      {"mail.emlx", bytesOf(emlx(multipart(3))), 30},
      {"many.msg", outlookMessage(40), 30},
      // Past the step at which the parse gives read pages back, which then read the file again.
      {"large.eml", bytesOf(multipart(400)), 4},
  };
}

// Bytes that the readers look for: line ends, boundary dashes, escapes, encoded-word marks and
// the lead bytes of multibyte text.
constexpr std::string_view marks = "\n\r-=?_:;\"{}\\\x80\xA1\xC3\xE0\xEF\xF0\xFF\x81\x30";

// Keeps writing over the file in place until told to stop: random bytes and marks over random
// ranges, ranges of a second message of the same size (the first with its letters' case
// swapped, so that boundaries, field names and encoded text stop matching), and the whole of
// either message.
void keepWriting(int descriptor, const Bytes& original, const std::atomic<bool>& stop, unsigned seed) {
  Bytes other = original;
  for (std::uint8_t& byte : other) {
    if (byte >= 'a' && byte <= 'z')
      byte = static_cast<std::uint8_t>(byte - 32);
    else if (byte >= 'A' && byte <= 'Z')
      byte = static_cast<std::uint8_t>(byte + 32);
  }
  std::mt19937 random(seed);
  const std::size_t lengths[] = {1, 2, 4, 16, 512, 4096, 65536};
  Bytes scratch;
  while (!stop.load(std::memory_order_relaxed)) {
    const std::size_t start = random() % original.size();
    const std::size_t length = std::min(original.size() - start, lengths[random() % std::size(lengths)]);
    const std::uint8_t* from = nullptr;
    switch (random() % 5) {
      case 0:
      case 1:
        scratch.resize(length);
        for (std::uint8_t& byte : scratch)
          byte = random() % 2 ? static_cast<std::uint8_t>(random())
                              : static_cast<std::uint8_t>(marks[random() % marks.size()]);
        from = scratch.data();
        break;
      case 2:
        from = other.data() + start;
        break;
      case 3:
        from = original.data() + start;
        break;
      default:
        if (::pwrite(descriptor, random() % 2 ? other.data() : original.data(), original.size(), 0) < 0) return;
        continue;
    }
    if (::pwrite(descriptor, from, length, static_cast<off_t>(start)) < 0) return;
  }
}

// Writes over a file on a thread of its own for as long as it lives.
class Writer {
 public:
  Writer(const std::filesystem::path& path, const Bytes& original)
      : file_(::open(path.c_str(), O_WRONLY | O_CLOEXEC)),
        thread_([this, &original] { keepWriting(file_.get(), original, stop_, 7u); }) {}
  ~Writer() {
    stop_ = true;
    thread_.join();
  }
  Writer(const Writer&) = delete;
  Writer& operator=(const Writer&) = delete;

 private:
  FileDescriptor file_;
  std::atomic<bool> stop_ = false;
  std::thread thread_;
};

// How many of `runs` parses, each through a mapping of its own, end in a message or a stated
// problem.
int parsesThatEnd(MessageParsing& engine, const std::filesystem::path& path, const std::string& filename, int runs) {
  int ended = 0;
  for (int run = 0; run < runs; ++run) {
    const FileDescriptor input = openRegularFile(path);
    std::optional<MappedFile> mapped = MappedFile::map(input);
    if (!mapped) continue;
    try {
      engine.parseReleasing(mapped->bytes(), filename, detectMailFormat(mapped->bytes(), filename));
      ++ended;
    } catch (const MailParseError&) {
      ++ended;
    }
  }
  return ended;
}

TEST(ParseWhileWrittenTests, AFileChangedWhileItIsReadEndsInAMessageOrAStatedProblem) {
  const test::TempDir folder;
  // The script engine lends the mapping to the script, whose host functions read it in place.
  const std::unique_ptr<MessageParsing> script = Engines::make("jsc");
  NativeMessageParser native;
  for (const Fixture& fixture : fixtures()) {
    SCOPED_TRACE(fixture.filename);
    const auto path = folder.write(fixture.filename, std::string(asChars(fixture.bytes)));
    const Writer writer(path, fixture.bytes);
    EXPECT_EQ(parsesThatEnd(native, path, fixture.filename, fixture.runs), fixture.runs);
    const int scriptRuns = std::max(1, fixture.runs / 8);
    EXPECT_EQ(parsesThatEnd(*script, path, fixture.filename, scriptRuns), scriptRuns);
  }
}

}  // namespace
}  // namespace letterwise
