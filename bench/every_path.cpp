// Hostile shapes through every path a file takes after its parse, as a user meets them: the
// `load`, `show --inspector`, `export --appendix` and `list` commands and the preview's load and
// render, each a program run of its own, beside samples/phishing.eml in the same run. A shape
// costing more than its size shows as a cell far above the sample's for the same path; each
// cell reports its wall time and its program's peak resident memory (with those of the processes
// it leaves running, added).
//
// LW_PATH_SECONDS bounds one program run (120 s by default); LW_PATH_SHAPES keeps the shapes
// whose names it lists (comma-separated), LW_PATH_SIZES the sizes in MB; LW_PATH_DIR keeps the
// files made there, for a closer look.
#include <benchmark/benchmark.h>

#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "LetterwiseKit/Model/Bytes.hpp"
#include "LetterwiseKit/Platform/ImageCodec.hpp"
#include "Support/CompressedRtfWriter.hpp"
#include "Support/MsgBuilder.hpp"
#include "Support/ProgramRun.hpp"
#include "Support/TempDir.hpp"
#include "Support/TestPaths.hpp"
#include "Support/TnefWriter.hpp"

namespace {

using namespace letterwise;
namespace fs = std::filesystem;

Bytes bytesOf(const std::string& text) { return Bytes(text.begin(), text.end()); }

std::string number(std::size_t n) { return std::to_string(n); }

// A winmail.dat of one-byte attachments, each with a short name: about 60 bytes apiece.
Bytes tnefAttachments(std::size_t size) {
  test::TnefWriter tnef;
  test::MapiProperties message;
  message.unicode(0x0037, u"many attachments");
  message.unicode(0x1000, u"See the attached files.");
  tnef.attribute(1, 0x00069003, message.bytes());
  for (std::size_t i = 0; tnef.bytes().size() < size; ++i) {
    tnef.attribute(2, 0x00069002, Bytes(14, 0));
    tnef.attribute(2, 0x00018010, bytesOf("f" + number(i) + ".txt"));
    tnef.attribute(2, 0x0006800F, bytesOf("x"));
  }
  return tnef.bytes();
}

// An Outlook message of small named attachments: about 1 KB apiece in the compound file.
Bytes msgAttachments(std::size_t size) {
  test::MsgPart message;
  message.unicode(0x0037, "many attachments").unicode(0x1000, "See the attached files.");
  const std::size_t count = size / 1000;
  for (std::size_t i = 0; i < count; ++i) {
    test::MsgPart attachment;
    attachment.unicode(0x3707, "file" + number(i) + ".txt").binary(0x3701, bytesOf("attachment " + number(i)));
    message.attachments.push_back(std::move(attachment));
  }
  return test::buildMsg(message);
}

// An HTML body naming ten times as many cid: pictures as the message carries.
Bytes cidPictures(std::size_t size) {
  // A 1×1 PNG.
  const std::string png =
      "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==";
  const std::size_t pictures = size / 45;
  std::string html = "<html><body><p>Pictures:</p>";
  for (std::size_t i = 0; i < pictures; ++i) html += "<img src=\"cid:i" + number(i) + "@x\">";
  html += "</body></html>";
  std::string text =
      "From: a@example.com\r\nTo: b@example.com\r\nSubject: pictures\r\nMIME-Version: 1.0\r\n"
      "Content-Type: multipart/related; boundary=b\r\n\r\n--b\r\nContent-Type: text/html\r\n\r\n" +
      html + "\r\n";
  for (std::size_t i = 0; i < pictures; i += 10)
    text += "--b\r\nContent-Type: image/png\r\nContent-ID: <i" + number(i) +
            "@x>\r\nContent-Transfer-Encoding: base64\r\n\r\n" + png + "\r\n";
  return bytesOf(text + "--b--\r\n");
}

// A subject of encoded words one after another, which decode into one text.
Bytes encodedWords(std::size_t size) {
  std::string text = "From: a@example.com\r\nTo: b@example.com\r\nSubject: ";
  // A header block past 2 MiB is refused by both engines.
  size = std::min<std::size_t>(size, 1'900'000);
  for (std::size_t i = 0; text.size() < size; ++i) text += (i ? "\r\n " : "") + std::string("=?utf-8?q?ab?=");
  return bytesOf(text + "\r\nContent-Type: text/plain\r\n\r\nbody\r\n");
}

// A plain body of nothing but distinct bare web addresses, one a line.
Bytes bareURLs(std::size_t size) {
  std::string text =
      "From: a@example.com\r\nTo: b@example.com\r\nSubject: addresses\r\nContent-Type: text/plain\r\n\r\n";
  for (std::size_t i = 0; text.size() < size; ++i) text += "https://example.com/item/" + number(i) + "\r\n";
  return bytesOf(text);
}

// A compressed RTF body, the message's only body, of back references declaring 4 GiB.
Bytes rtfBomb(std::size_t size) {
  test::MsgPart message;
  message.unicode(0x0037, "bomb").binary(0x1009, test::compressedRtfRepeating(size));
  return test::buildMsg(message);
}

// A web archive of HTML frame parts behind one frameset.
Bytes frameParts(std::size_t size) {
  // Past 50,000 parts a message is refused by both engines.
  const std::size_t frames = std::min<std::size_t>(size / 190, 49'000);
  std::string frameset = "<html><frameset rows=\"*\">";
  for (std::size_t i = 0; i < frames; ++i) frameset += "<frame src=\"f" + number(i) + ".htm\">";
  frameset += "</frameset></html>";
  std::string text =
      "From: <Saved by a browser>\r\nSubject: frames\r\nMIME-Version: 1.0\r\n"
      "Content-Type: multipart/related; type=\"text/html\"; boundary=b\r\n\r\n"
      "--b\r\nContent-Type: text/html; charset=utf-8\r\nContent-Location: https://example.com/\r\n\r\n" +
      frameset + "\r\n";
  for (std::size_t i = 0; i < frames; ++i)
    text += "--b\r\nContent-Type: text/html; charset=utf-8\r\nContent-Location: https://example.com/f" + number(i) +
            ".htm\r\n\r\n<html><body><p>frame " + number(i) + "</p></body></html>\r\n";
  return bytesOf(text + "--b--\r\n");
}

// "<a " over and over before one ">", in an HTML part beside a plain one, which the script
// engine's package turns into text.
Bytes anchorsSharingOneCloser(std::size_t size) {
  std::string html;
  while (html.size() < size) html += "<a ";
  html += ">";
  return bytesOf(
      "From: a@example.com\r\nSubject: anchors\r\nContent-Type: multipart/mixed; boundary=b\r\n\r\n"
      "--b\r\nContent-Type: text/html\r\n\r\n" +
      html + "\r\n--b\r\nContent-Type: text/plain\r\n\r\nplain\r\n--b--\r\n");
}

// An HTML body at the bottom of 32 message/rfc822 levels, each level a message of its own.
Bytes nestedMessages(std::size_t size) {
  std::string html = "<html><body>";
  while (html.size() < size) html += "<p>Some <b>words</b> of the message, and more of them.</p>\r\n";
  std::string message = "Subject: inner\r\nContent-Type: text/html\r\n\r\n" + html + "</body></html>\r\n";
  for (int level = 0; level < 32; ++level)
    message =
        "From: a@example.com\r\nSubject: level " + number(level) + "\r\nContent-Type: message/rfc822\r\n\r\n" + message;
  return bytesOf(message);
}

// An HTML body showing cid: pictures of 8192 × 8192 pixels, each a few hundred KB of PNG.
Bytes pngBombs(std::size_t size) {
  static const std::string png = [] {
    const std::optional<Bytes> encoded = ImageCodec::encodePNG(Bitmap::filled(8192, 8192, 0xFF808080));
    return encoded ? test::base64(*encoded) : std::string();
  }();
  std::string html = "<html><body>";
  std::string parts;
  for (std::size_t i = 0; html.size() + parts.size() + png.size() < size || i == 0; ++i) {
    html += "<img src=\"cid:p" + number(i) + "@x\">";
    parts += "--b\r\nContent-Type: image/png\r\nContent-ID: <p" + number(i) +
             "@x>\r\nContent-Transfer-Encoding: base64\r\n\r\n" + png + "\r\n";
  }
  return bytesOf("From: a@example.com\r\nSubject: pictures\r\nMIME-Version: 1.0\r\n"
                 "Content-Type: multipart/related; boundary=b\r\n\r\n--b\r\nContent-Type: text/html\r\n\r\n" +
                 html + "</body></html>\r\n" + parts + "--b--\r\n");
}

// One inline message of a few KB holding the given picture as its only cid: picture.
Bytes withPicture(const std::string& type, const Bytes& picture) {
  return bytesOf("From: a@example.com\r\nSubject: picture\r\nMIME-Version: 1.0\r\n"
                 "Content-Type: multipart/related; boundary=b\r\n\r\n--b\r\nContent-Type: text/html\r\n\r\n"
                 "<p>Picture:</p><img src=\"cid:p@x\">\r\n--b\r\nContent-Type: image/" +
                 type + "\r\nContent-ID: <p@x>\r\nContent-Transfer-Encoding: base64\r\n\r\n" + test::base64(picture) +
                 "\r\n--b--\r\n");
}

void putU16le(Bytes& out, std::uint32_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}
void putU32le(Bytes& out, std::uint32_t v) {
  putU16le(out, v & 0xFFFF);
  putU16le(out, v >> 16);
}

// An 8192 × 8192 run-length BMP that ends at once: about a KB that decodes to 256 MiB.
Bytes rleBitmap(std::size_t) {
  Bytes bmp{'B', 'M'};
  const std::uint32_t offset = 14 + 40 + 1024;
  putU32le(bmp, offset + 2);
  putU32le(bmp, 0);
  putU32le(bmp, offset);
  putU32le(bmp, 40);
  putU32le(bmp, 8192);
  putU32le(bmp, 8192);
  putU16le(bmp, 1);
  putU16le(bmp, 8);
  putU32le(bmp, 1);  // run-length, eight bits a pixel
  putU32le(bmp, 2);
  putU32le(bmp, 2835);
  putU32le(bmp, 2835);
  putU32le(bmp, 256);
  putU32le(bmp, 0);
  for (int i = 0; i < 256; ++i) putU32le(bmp, static_cast<std::uint32_t>(i * 0x010101));
  bmp.push_back(0);
  bmp.push_back(1);  // end of the picture
  return withPicture("bmp", bmp);
}

// Bits into a JPEG scan, a 0xFF byte followed by its stuffed zero.
class ScanBits {
 public:
  void put(std::uint32_t bits, int count) {
    for (int i = count - 1; i >= 0; --i) {
      byte_ = static_cast<std::uint8_t>((byte_ << 1) | ((bits >> i) & 1));
      if (++filled_ == 8) flush();
    }
  }
  Bytes finish() {
    while (filled_ != 0) put(1, 1);
    return std::move(out_);
  }

 private:
  void flush() {
    out_.push_back(byte_);
    if (byte_ == 0xFF) out_.push_back(0);
    byte_ = 0;
    filled_ = 0;
  }
  Bytes out_;
  std::uint8_t byte_ = 0;
  int filled_ = 0;
};

// A grey progressive JPEG of 8000 × 8000 pixels: its DC scan, then empty AC scans (runs of
// end-of-band) over every block, as many as the size holds, each a pass over every pixel.
Bytes progressiveJPEG(std::size_t size) {
  const std::uint32_t side = 8000;
  const std::uint32_t blocks = (side / 8) * (side / 8);
  Bytes jpeg{0xFF, 0xD8, 0xFF, 0xDB, 0x00, 0x43, 0x00};
  jpeg.insert(jpeg.end(), 64, 1);
  const Bytes frame{0xFF, 0xC2, 0x00, 0x0B, 0x08, 0x1F, 0x40, 0x1F, 0x40, 0x01, 0x01, 0x11, 0x00};
  jpeg.insert(jpeg.end(), frame.begin(), frame.end());
  // One code each: "0" is a DC difference of nothing, and a run of end-of-band.
  for (std::uint8_t table : {std::uint8_t{0x00}, std::uint8_t{0x10}}) {
    const Bytes huffman{0xFF, 0xC4, 0x00, 0x14, table, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                        static_cast<std::uint8_t>(table ? 0xE0 : 0x00)};
    jpeg.insert(jpeg.end(), huffman.begin(), huffman.end());
  }
  auto scan = [&](std::uint8_t first, std::uint8_t last, const Bytes& data) {
    const Bytes header{0xFF, 0xDA, 0x00, 0x08, 0x01, 0x01, 0x00, first, last, 0x00};
    jpeg.insert(jpeg.end(), header.begin(), header.end());
    jpeg.insert(jpeg.end(), data.begin(), data.end());
  };
  ScanBits dc;
  for (std::uint32_t i = 0; i < blocks; ++i) dc.put(0, 1);
  scan(0, 0, dc.finish());
  ScanBits ac;
  for (std::uint32_t left = blocks; left > 0;) {
    const std::uint32_t run = std::min<std::uint32_t>(left, (1u << 15) - 1);
    ac.put(0, 1);
    ac.put(run - (1u << 14), 14);
    left -= run;
  }
  const Bytes acData = ac.finish();
  while (jpeg.size() + acData.size() + 12 < size) scan(1, 63, acData);
  jpeg.push_back(0xFF);
  jpeg.push_back(0xD9);
  return withPicture("jpeg", jpeg);
}

// A To header of short named addresses, up to the header block's limit.
Bytes manyAddresses(std::size_t size) {
  std::string text = "From: a@example.com\r\nSubject: addresses\r\nTo: ";
  size = std::min<std::size_t>(size, 1'900'000);
  for (std::size_t i = 0; text.size() < size; ++i) text += (i ? ",\r\n P" : "P") + number(i) + " <" + number(i) + "@x.io>";
  return bytesOf(text + "\r\nContent-Type: text/plain\r\n\r\nbody\r\n");
}

// A winmail.dat whose recipient table has a row for each 64 bytes or so.
Bytes tnefRecipients(std::size_t size) {
  test::TnefWriter tnef;
  test::MapiProperties message;
  message.unicode(0x0037, u"many recipients");
  tnef.attribute(1, 0x00069003, message.bytes());
  std::vector<test::MapiProperties> rows(size / 64);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    rows[i].unicode(0x3001, u"R");
    rows[i].unicode(0x3003, std::u16string(u"r") + std::u16string(number(i).begin(), number(i).end()) + u"@x.io");
  }
  tnef.attribute(1, 0x00069004, test::MapiProperties::table(rows));
  return tnef.bytes();
}

// An Outlook message whose transport headers are Received and Authentication-Results lines.
Bytes transportHeaders(std::size_t size) {
  std::string block;
  for (std::size_t i = 0; block.size() < size / 2; ++i)
    block += i % 10 < 7 ? "Received: from hop" + number(i) + ".example by mx.example; Mon, 1 Jan 2024 10:00:00 +0000\r\n"
                        : "Authentication-Results: mx.example; spf=pass smtp.mailfrom=hop" + number(i) + ".example\r\n";
  test::MsgPart message;
  message.unicode(0x0037, "many hops").unicode(0x1000, "body").unicode(0x007D, block + "\r\n");
  return test::buildMsg(message);
}

// A digest of short entries whose dates name no zone.
Bytes digestEntries(std::size_t size) {
  std::string text = "From: a@example.com\r\nSubject: digest\r\nContent-Type: multipart/digest; boundary=b\r\n\r\n";
  // Past 50,000 parts a message is refused by both engines.
  for (std::size_t i = 0; text.size() < size && i < 49'999; ++i)
    text += "--b\r\n\r\nFrom: e" + number(i) + "@x.io\r\nDate: Mon, 1 Jan 2024 10:00:00\r\nSubject: entry " + number(i) +
            "\r\n\r\nentry\r\n";
  return bytesOf(text + "--b--\r\n");
}

// Forwarded messages side by side, each only an HTML body.
Bytes htmlMessages(std::size_t size) {
  std::string text = "From: a@example.com\r\nSubject: forwards\r\nContent-Type: multipart/mixed; boundary=b\r\n\r\n";
  for (std::size_t i = 0; text.size() < size && i < 49'999; ++i)
    text += "--b\r\nContent-Type: message/rfc822\r\n\r\nSubject: f" + number(i) +
            "\r\nContent-Type: text/html\r\n\r\n<p>forwarded <b>" + number(i) + "</b></p>\r\n";
  return bytesOf(text + "--b--\r\n");
}

// Quotes inside quotes, then a line of text.
Bytes deepQuotes(std::size_t size) {
  std::string html;
  while (html.size() < size) html += "<blockquote>";
  return bytesOf("From: a@example.com\r\nSubject: quotes\r\nContent-Type: text/html\r\n\r\n" + html + "deep\r\n");
}

struct Shape {
  const char* name;
  Bytes (*make)(std::size_t);
  const char* filename;
  std::vector<int> megabytes{1, 10, 30};  // a shape that stops scaling ends at its largest
};

const Shape shapes[] = {
    {"tnefAttachments", tnefAttachments, "winmail.dat"},
    {"msgAttachments", msgAttachments, "many.msg"},
    {"cidPictures", cidPictures, "pictures.eml"},
    {"encodedWords", encodedWords, "words.eml", {1, 2}},
    {"bareURLs", bareURLs, "addresses.eml"},
    {"rtfBomb", rtfBomb, "bomb.msg"},
    {"frameParts", frameParts, "frames.mht", {1, 10}},
    {"anchors", anchorsSharingOneCloser, "anchors.eml"},
    {"nestedMessages", nestedMessages, "nested.eml"},
    {"pngBombs", pngBombs, "bombs.eml"},
    {"rleBitmap", rleBitmap, "bitmap.eml", {1}},
    {"progressiveJPEG", progressiveJPEG, "scans.eml", {1}},
    {"manyAddresses", manyAddresses, "addresses.eml", {1, 2}},
    {"tnefRecipients", tnefRecipients, "recipients.dat"},
    {"transportHeaders", transportHeaders, "hops.msg"},
    {"digestEntries", digestEntries, "digest.eml", {1, 3}},
    {"htmlMessages", htmlMessages, "forwards.eml", {1, 3}},
    {"deepQuotes", deepQuotes, "quotes.eml"},
};

enum class Path { load, show, exportAppendix, preview, list };
const char* pathName(Path path) {
  switch (path) {
    case Path::load:
      return "load";
    case Path::show:
      return "show";
    case Path::exportAppendix:
      return "export";
    case Path::preview:
      return "preview";
    case Path::list:
      return "list";
  }
  return "";
}

fs::path buildDir() { return fs::canonical("/proc/self/exe").parent_path().parent_path(); }

fs::path workDir() {
  if (const char* kept = std::getenv("LW_PATH_DIR"); kept && *kept) {
    fs::create_directories(kept);
    return kept;
  }
  static test::TempDir dir;
  return dir.path();
}

double limitSeconds() {
  const char* text = std::getenv("LW_PATH_SECONDS");
  return text && std::atof(text) > 0 ? std::atof(text) : 120;
}

bool wanted(const char* variable, const std::string& item) {
  const char* text = std::getenv(variable);
  if (!text || !*text) return true;
  std::stringstream list(text);
  for (std::string word; std::getline(list, word, ',');)
    if (word == item) return true;
  return false;
}

struct Outcome {
  double seconds = 0;
  double peakMB = 0;
  int status = -1;  // 128 + the signal when one ended it
};

// A program may leave processes to end on their own (the preview's parsing process ends with
// its window): this process adopts them (PR_SET_CHILD_SUBREAPER, set as the paths are registered) and adds their
// peaks to the program's, as if both were reached at once. The sum of the peaks of those that
// end within a few seconds of the program.
long adoptedPeakKilobytes() {
  long kilobytes = 0;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  for (;;) {
    int status = 0;
    rusage usage{};
    const pid_t adopted = wait4(-1, &status, WNOHANG, &usage);
    if (adopted < 0) return kilobytes;  // none left
    if (adopted > 0) {
      kilobytes += usage.ru_maxrss;
      continue;
    }
    if (std::chrono::steady_clock::now() > end) return kilobytes;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

Outcome run(Path path, const fs::path& file) {
  const fs::path build = buildDir();
  std::string program = (build / "App" / "letterwise").string();
  std::vector<std::string> arguments;
  switch (path) {
    case Path::load:
      arguments = {"load", file.string()};
      break;
    case Path::show:
      arguments = {"show", "--inspector", file.string()};
      break;
    case Path::exportAppendix:
      arguments = {"export", "--appendix", file.string(), (workDir() / "out.pdf").string()};
      break;
    case Path::preview:
      program = (build / "QuickLook" / "letterwise-preview").string();
      arguments = {"--exit", file.string()};
      break;
    case Path::list:
      arguments = {"list", file.string()};
      break;
  }
  Outcome outcome;
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = test::startProgram(program.c_str(), arguments, workDir() / "errors.txt");
  if (pid < 0) return outcome;
  const auto end = start + std::chrono::duration<double>(limitSeconds());
  int status = 0;
  rusage usage{};
  while (wait4(pid, &status, WNOHANG, &usage) != pid) {
    if (std::chrono::steady_clock::now() > end) kill(pid, SIGKILL);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  outcome.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  outcome.peakMB = static_cast<double>(usage.ru_maxrss + adoptedPeakKilobytes()) / 1024.0;
  outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return outcome;
}

// The sample's time for each path, from the runs registered first.
std::map<Path, double>& baseline() {
  static std::map<Path, double> times;
  return times;
}

void report(benchmark::State& state, const Outcome& outcome, Path path) {
  state.SetIterationTime(outcome.seconds);
  state.counters["peakRSS_MB"] = outcome.peakMB;
  state.counters["status"] = outcome.status;
  if (baseline().count(path) && baseline()[path] > 0) state.counters["xBaseline"] = outcome.seconds / baseline()[path];
  if (outcome.status == 128 + SIGKILL) state.SetLabel("over the time limit");
}

void BM_Baseline(benchmark::State& state, Path path) {
  const fs::path sample = test::sourceDir() / "samples" / "phishing.eml";
  for (auto _ : state) {
    const Outcome outcome = run(path, sample);
    report(state, outcome, path);
    baseline()[path] = outcome.seconds;
  }
}

void BM_Shape(benchmark::State& state, const Shape& shape, Path path) {
  const std::size_t size = static_cast<std::size_t>(state.range(0)) << 20;
  const fs::path file = workDir() / (std::to_string(state.range(0)) + "-" + shape.filename);
  if (!fs::exists(file)) {
    // Made in a child of its own: a program started later counts the memory of the process
    // that started it in its peak, and the bench's own would hold what making a file took.
    const pid_t maker = fork();
    if (maker == 0) {
      const Bytes bytes = shape.make(size);
      std::ofstream(file, std::ios::binary)
          .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
      _exit(0);
    }
    int status = 0;
    waitpid(maker, &status, 0);
  }
  state.counters["fileMB"] = static_cast<double>(fs::file_size(file)) / 1e6;
  for (auto _ : state) report(state, run(path, file), path);
}

void registerAll() {
  ::prctl(PR_SET_CHILD_SUBREAPER, 1);
  const Path paths[] = {Path::load, Path::show, Path::exportAppendix, Path::preview, Path::list};
  for (Path path : paths)
    benchmark::RegisterBenchmark((std::string("Paths/phishing/") + pathName(path)).c_str(),
                                 [path](benchmark::State& state) { BM_Baseline(state, path); })
        ->Iterations(1)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
  for (const Shape& shape : shapes) {
    if (!wanted("LW_PATH_SHAPES", shape.name)) continue;
    for (Path path : paths) {
      auto* registered =
          benchmark::RegisterBenchmark((std::string("Paths/") + shape.name + "/" + pathName(path)).c_str(),
                                       [&shape, path](benchmark::State& state) { BM_Shape(state, shape, path); });
      for (int megabytes : shape.megabytes)
        if (wanted("LW_PATH_SIZES", std::to_string(megabytes))) registered->Arg(megabytes);
      registered->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
    }
  }
}

const int registered = (registerAll(), 0);

}  // namespace
