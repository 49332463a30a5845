// Every attachment of the corpus's Internet messages holds the bytes Python's email package
// decodes for the same part (compat32, get_payload(decode=True)): the reference every other
// mail program agrees with. A difference either has its reason below or fails the sweep.
#include <gtest/gtest.h>

#include <algorithm>
#include <boost/json.hpp>
#include <cstdlib>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "LetterwiseKit/Engines/NativeMessageParser.hpp"
#include "LetterwiseKit/Engines/Script/JSCMessageParser.hpp"
#include "LetterwiseKit/MIME/NativeEML.hpp"
#include "LetterwiseKit/Model/MailFormat.hpp"
#include "LetterwiseKit/Model/MailParseError.hpp"
#include "LetterwiseKit/Platform/Sha256.hpp"
#include "LetterwiseKit/Text/Utf8.hpp"
#include "Support/ProgramRun.hpp"
#include "Support/TempDir.hpp"
#include "Support/TestPaths.hpp"

namespace letterwise {
namespace {

// What is compared of a part is its digest and size; the bytes themselves are not kept. The flag
// marks a part already paired with an attachment, so it cannot vouch for a second one.
struct ReferencePart {
  std::string type;
  std::string sha256;
  std::int64_t size = 0;
  bool used = false;
};

// The leaf parts Python finds in each file, by path; none when python3 cannot be run.
std::optional<std::map<std::string, std::vector<ReferencePart>>> referenceParts(
    const std::vector<std::filesystem::path>& files) {
  test::TempDir dir;
  const auto output = dir.path() / "parts.jsonl";
  // One run of the script handles the whole corpus, with every file path passed as an argument,
  // instead of starting Python once for each message.
  std::vector<std::string> arguments{(test::sourceDir() / "Kit/Tests/Support/python_mime_parts.py").string()};
  for (const auto& file : files) arguments.push_back(file.string());
  const pid_t pid = test::startProgram("python3", arguments, dir.path() / "errors.txt", {}, output);
  // A program that cannot be started and one that does not finish with status 0 are treated alike,
  // so partial output is never used as a reference.
  if (pid < 0 || test::waitForProgram(pid, 300) != 0) return std::nullopt;
  std::map<std::string, std::vector<ReferencePart>> parts;
  const std::string text = test::fileText(output);
  // Each line is one JSON object. The last may lack its line feed: then end is the text's size,
  // start becomes one more than that, and the loop stops.
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const boost::json::object line = boost::json::parse(text.substr(start, end - start)).as_object();
    // Moved on before the check below can skip the line; otherwise a line without parts would be
    // read again forever.
    start = end + 1;
    // Creates the entry even when the line has no parts, so such a file is present with an empty
    // list.
    std::vector<ReferencePart>& list = parts[std::string(line.at("file").as_string())];
    if (!line.contains("parts")) continue;
    for (const auto& part : line.at("parts").as_array()) {
      const auto& object = part.as_object();
      list.push_back({std::string(object.at("type").as_string()), std::string(object.at("sha256").as_string()),
                      object.at("size").as_int64()});
    }
  }
  return parts;
}

// Differences whose reason is known, by the file's path below the corpus and the attachment's
// name: each file was looked at, and the reason is what Python does with it.
const std::map<std::string, std::string>& knownDifferences() {
  // These shared reasons are copied into the map on the first call only; later calls just return
  // the map.
  const std::string base64 = "base64 text that Python decodes otherwise (damaged or cut short)";
  const std::string sameBoundary = "parts nested under the boundary of their parent, which Python splits otherwise";
  const std::string requestLine =
      "an HTTP request line before the header fields, which Python takes for the end of the header block, so it "
      "finds one text part";
  const std::string foldedBoundary =
      "a quoted boundary folded onto a second line, which Python keeps with its line break and so finds no part";
  const std::string encodedMessage = "a base64-encoded message/rfc822, which Python does not decode and walk into";
  // The keys must be spelled exactly as the sweep builds them: path relative to the corpus, " | ",
  // then the attachment's file name in UTF-8. Being static, the map is the same object on each
  // call, so an iterator from one call can be compared with end() from another.
  static const std::map<std::string, std::string> known{
      {"bouncycastle-smime/basicAS2.message.eml | edifact.edi", requestLine},
      {"bouncycastle-smime/basicAS2.message.eml | smime.p7s", requestLine},
      {"bouncycastle-smime/rawAS2.message.eml | EDIINTSIG.p7s", requestLine},
      {"cpython-email/msg_15.eml | xx.gif", sameBoundary},
      {"spamscope-mail-parser/mail_malformed_1.eml | 20160523_916527.jpg_.zip", sameBoundary},
      {"hunnysoft-via-mail-mime-parser/m0021.eml | blueball.png", foldedBoundary},
      {"hunnysoft-via-mail-mime-parser/m0021.eml | greenball.png", foldedBoundary},
      {"hunnysoft-via-mail-mime-parser/m0021.eml | redball.png", foldedBoundary},
      {"mime4j/mimetools-testmsgs/multi-clen.eml | attachment-1", foldedBoundary},
      {"mime4j/mimetools-testmsgs/multi-clen.eml | attachment-2", foldedBoundary},
      {"mime4j/mimetools-testmsgs/multi-digest.eml | attachment-1", foldedBoundary},
      {"mime4j/mimetools-testmsgs/multi-2gifs-base64.eml | 3d-compress.gif", encodedMessage},
      {"mime4j/mimetools-testmsgs/multi-2gifs-base64.eml | 3d-eye.gif", encodedMessage},
      {"mime4j/mimetools-testmsgs/twopart.eml | /home1/eucyon/data/img_event/postcard/uk7200_110_6.jpg", base64},
      {"php-mime-mail-parser/m0018.eml | \uC0AC\uC9C4.JPG", base64},
      {"spamassassin/nice/mime4.eml | attachment-1", base64},
      {"php-mime-mail-parser/issue126.eml | ATT00001.txt",
       "a part whose Content-Transfer-Encoding is given twice, which Python reads from the first header block"},
      {"cpython-email/msg_39.eml | attachment-3", sameBoundary},
      {"cpython-email/msg_39.eml | attachment-4", sameBoundary},
      {"cpython-email/msg_39.eml | attachment-5", sameBoundary},
      {"cpython-email/msg_39.eml | attachment-6", sameBoundary},
  };
  return known;
}

// An attachment without a matching reference part. Explained ones are kept as well, so the report
// lists them with their reason.
struct Difference {
  std::string where;
  std::string reason;  // empty when unexplained
};

}  // namespace

// Parses each message, pairs its attachments with Python's parts by content, and looks for a
// reason wherever no part is left to pair. The native engine is checked against the script
// engine's attachments on the way.
TEST(AttachmentReferenceSweepTests, EveryAttachmentHoldsTheBytesPythonDecodes) {
  const auto corpus = test::corpusDir();
  if (!corpus) GTEST_SKIP() << "no shared corpus";
  const auto files = test::corpusFiles({".eml", ".emlx"});
  const auto reference = referenceParts(files);
  if (!reference) {
    const char* ci = std::getenv("CI");
    // Where CI is "true" a missing reference is a failure, since a skip could pass unnoticed
    // there; elsewhere the test is skipped.
    if (ci && std::string_view(ci) == "true") FAIL() << "CI=true, and python3 could not read the corpus";
    GTEST_SKIP() << "python3 could not be run";
  }
  JSCMessageParser script;
  std::size_t total = 0;
  std::size_t matching = 0;
  std::vector<Difference> differences;
  for (const auto& file : files) {
    const Bytes data = test::readFixture(file);
    const MailFormat format = file.extension() == ".emlx" ? MailFormat::emlx : MailFormat::eml;
    const std::string relative = std::filesystem::relative(file, *corpus).string();
    std::optional<ParsedMessage> parsed;
    std::optional<ParsedMessage> native;
    try {
      // Both engines parse the same bytes, and if either refuses them the file is left out
      // altogether.
      parsed = script.parse(data, file.filename().string(), format);
      native = NativeMessageParser().parse(data, file.filename().string(), format);
    } catch (const MailParseError&) {
      continue;  // a refused file has no attachments to compare
    }
    auto found = reference->find(file.string());
    // A copy for this file, because pairing sets the used flags and the reference itself is const.
    // A file Python did not report gets an empty list, so all its attachments need a reason.
    std::vector<ReferencePart> parts = found == reference->end() ? std::vector<ReferencePart>{} : found->second;
    // Claims the first unused part with the same digest and size; type, name and order play no
    // role. With two equal attachments and one such part, the first is matched and the second
    // becomes a difference.
    auto take = [&](const std::string& digest, std::int64_t size) {
      for (ReferencePart& part : parts) {
        if (!part.used && part.sha256 == digest && part.size == size) return part.used = true;
      }
      return false;
    };
    // Set once a TNEF attachment has been passed, and kept for the rest of the file, because what
    // was read out of it follows it in the list.
    bool afterTnef = false;
    // Without evidence there is nothing to compare and the file adds nothing to the totals.
    std::vector<MessageEvidence::Attachment> attachments =
        parsed->evidence ? parsed->evidence->attachments : std::vector<MessageEvidence::Attachment>{};
    for (const auto& attachment : attachments) {
      ++total;
      const ByteView bytes(attachment.content.data(), attachment.content.size());
      const std::string digest = sha256Hex(bytes);
      const bool tnef = NativeEML::isTnef(utf8ToUtf16(attachment.declaredType), utf8ToUtf16(attachment.filename));
      if (take(digest, attachment.size)) {
        ++matching;
        // A TNEF attachment that matches must still set the flag, since its contents come later.
        afterTnef = afterTnef || tnef;
        continue;
      }
      const std::string where = relative + " | " + attachment.filename;
      std::string reason;
      // The reasons are tried from general to particular, and the first that fits is taken:
      // message parts, then contents of a TNEF attachment, then the table of single files. If none
      // fits, the reason stays empty.
      if (attachment.declaredType.starts_with("message/")) {
        reason =
            "a " + attachment.declaredType + " part, which Python holds as a message or header blocks, not as bytes";
      } else if (afterTnef) {
        reason = "read out of a TNEF attachment, which Python does not open";
      } else if (auto known = knownDifferences().find(where); known != knownDifferences().end()) {
        reason = known->second;
      }
      differences.push_back({where, reason});
      // Updated only after the reason was chosen, so a TNEF attachment that differs cannot be
      // explained by itself.
      afterTnef = afterTnef || tnef;
    }
    // The native engine keeps the bytes of the parts a Content-ID names: they must be the same.
    for (const auto& part : native->inlineParts) {
      // The engines' parts are paired by Content-ID and file name together. An inline part with no
      // such partner is passed over, not reported.
      auto same = std::find_if(attachments.begin(), attachments.end(), [&](const auto& a) {
        return a.contentId == part.contentId && a.filename == part.filename;
      });
      if (same != attachments.end()) {
        EXPECT_EQ(part.content, same->content) << relative << " | " << part.filename;
      }
    }
  }
  // Printed before the checks, so the totals and the whole list of differences appear in the
  // output of a passing run too.
  std::cout << matching << " of " << total << " attachments hold the bytes Python decodes\n";
  for (const Difference& difference : differences) {
    std::cout << "  " << difference.where << ": " << (difference.reason.empty() ? "UNEXPLAINED" : difference.reason)
              << "\n";
    // An expectation rather than an assertion, so one run names every unexplained difference and
    // not just the first.
    EXPECT_FALSE(difference.reason.empty()) << difference.where << " holds bytes Python does not decode";
  }
}

}  // namespace letterwise
