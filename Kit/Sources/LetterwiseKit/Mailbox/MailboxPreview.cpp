#include "LetterwiseKit/Mailbox/MailboxPreview.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "LetterwiseKit/Analysis/MessageAnalyzer.hpp"
#include "LetterwiseKit/Mailbox/MboxScanner.hpp"
#include "LetterwiseKit/Mailbox/SourceKind.hpp"
#include "LetterwiseKit/Mailbox/Summarizer.hpp"
#include "LetterwiseKit/Platform/LinuxWording.hpp"
#include "LetterwiseKit/Platform/Locale.hpp"
#include "LetterwiseKit/Platform/PlatformError.hpp"
#include "LetterwiseKit/Text/Utf8.hpp"

namespace letterwise {
namespace {

namespace fs = std::filesystem;
using Kind = MessageProblem::Kind;

// The scan reads in chunks of this size rather than the scanner's usual megabyte: a preview
// should hold little more than its first message, and the chunk was most of what it held
// while it was made (the scan costs the same at either size, the file being in the cache).
constexpr std::size_t scanChunk = std::size_t{64} << 10;

// Each row reads this much more than the header limit, room for the separator line.
constexpr std::int64_t separatorAllowance = 1024;

// "Old.mbox/" names the package, not an empty last component.
fs::path withoutTrailingSeparator(const fs::path& item) {
  return item.has_filename() || !item.has_relative_path() ? item : item.parent_path();
}

// The file the preview reads, or why the item is no mailbox.
fs::path mailboxFileOf(const fs::path& item, const std::string& name) {
  auto kind = SourceKind::of(item);
  if (kind && kind->kind == SourceKind::Case::mboxPackage) return kind->mbox;
  if (kind && kind->kind == SourceKind::Case::mboxFile) return item;
  if (kind && kind->kind == SourceKind::Case::folder)
    throw MessageProblem(Kind::damaged, name + " is a folder with no file named mbox in it");
  throw MessageProblem(Kind::damaged, name + " is not a mailbox");
}

// Exactly `count` bytes from the offset; a file that ends before them is being rewritten.
void readExactly(const MboxScanner::OpenFile& file, std::uint8_t* buffer, std::size_t count, std::int64_t offset,
                 const fs::path& path) {
  if (MboxScanner::readAt(file.fd.get(), buffer, count, offset, path) < count) throw PlatformError::reading(path, EIO);
}

// The header window of one entry, its separator line dropped, summarised. `window` is
// the caller's buffer, reused from row to row.
MailboxPreview::Row row(const MboxScanner::OpenFile& file, const MboxScanner::Range& range, Bytes& window,
                        const fs::path& path) {
  const std::int64_t length = range.end - range.start;
  const auto count = static_cast<std::size_t>(std::min<std::int64_t>(length, static_cast<std::int64_t>(window.size())));
  readExactly(file, window.data(), count, range.start, path);
  ByteView rest;
  if (const void* lineFeed = std::memchr(window.data(), '\n', count)) {
    const auto after = static_cast<std::size_t>(static_cast<const std::uint8_t*>(lineFeed) - window.data()) + 1;
    rest = ByteView(window.data() + after, count - after);
  }
  return {Summarizer::summarizeRFC822(rest), length};
}

}  // namespace

MailboxPreview MailboxPreview::make(const fs::path& given, const MailboxLimits& limits) {
  const fs::path item = withoutTrailingSeparator(given);
  MailboxPreview preview;
  preview.name = validUtf8(item.filename().string());
  preview.mailboxFile = mailboxFileOf(item, preview.name);
  const fs::path& path = preview.mailboxFile;

  // Positioned reads, not a mapping: a file cut short meanwhile is an error to report, not
  // a fault that ends the process.
  try {
    MboxScanner::OpenFile file = MboxScanner::openFile(path);
    preview.mailboxBytes = file.size;
    // Only the listed ranges are kept (the first at least): the rest are only counted.
    const std::int64_t wanted = std::max<std::int64_t>(limits.quickLookListedMessages, 0);
    const MboxScanner::Head scanned = MboxScanner::scanFileHead(
        file.fd.get(), file.size, path, limits.maxMessagesPerSource, static_cast<std::size_t>(std::max<std::int64_t>(wanted, 1)), scanChunk,
        limits.maxMailboxBytes);
    if (scanned.ranges.empty()) {
      throw MessageProblem(Kind::damaged, preview.name + ": " + std::to_string(file.size) +
                                              " bytes and no line starting \"From \", so no messages");
    }
    preview.total = scanned.found;
    preview.totalIsLowerBound = scanned.truncated || scanned.bytesLeft > 0;

    const std::size_t listed = std::min(static_cast<std::size_t>(wanted), scanned.ranges.size());
    // No larger than the longest listed entry: a mailbox of small messages needs no more.
    std::int64_t longest = 0;
    for (std::size_t i = 0; i < listed; ++i)
      longest = std::max(longest, scanned.ranges[i].end - scanned.ranges[i].start);
    Bytes window(static_cast<std::size_t>(
        std::min(std::max<std::int64_t>(limits.maxHeaderBytes, 0) + separatorAllowance, longest)));
    preview.rows.reserve(listed);
    for (std::size_t i = 0; i < listed; ++i) preview.rows.push_back(row(file, scanned.ranges[i], window, path));

    const MboxScanner::Range& firstRange = scanned.ranges.front();
    const std::int64_t firstLength = firstRange.end - firstRange.start;
    if (firstLength <= maxFirstMessageBytes) {
      Bytes entry(static_cast<std::size_t>(firstLength));
      readExactly(file, entry.data(), entry.size(), firstRange.start, path);
      preview.first = MboxScanner::messageBytes(entry);
    } else {
      preview.firstProblem = MessageProblem(Kind::tooLargeToPreview,
                                            "the first message: " + std::to_string(firstLength) +
                                                " bytes, over the preview's " + std::to_string(maxFirstMessageBytes),
                                            firstLength, maxFirstMessageBytes);
    }
  } catch (const PlatformError& error) {
    throw MessageProblem::opening(path, error);
  }
  return preview;
}

LoadedMessage MailboxPreview::loadFirst(MessageParsing& parser, const AnalysisLimits& analysis) const {
  if (firstProblem) throw *firstProblem;
  if (!first) throw MessageProblem(Kind::internalError, "no first message");
  ParsedMessage message = parser.parse(*first, name, MailFormat::eml);
  auto report = MessageAnalyzer::analyze(message, ByteView(*first), MailFormat::eml, analysis);
  return LoadedMessage{std::move(message), std::move(report)};
}

std::string MailboxPreview::notice() const {
  const auto listed = static_cast<std::int64_t>(rows.size());
  const std::string shown = " The first email is shown below.";
  if (totalIsLowerBound) {
    return "Showing the first " + locale::groupedInteger(listed) + " of more than " + locale::groupedInteger(total) +
           " emails." + shown;
  }
  if (listed < total) {
    return "Showing the first " + locale::groupedInteger(listed) + " of " + locale::groupedInteger(total) + " emails." +
           shown;
  }
  return locale::groupedInteger(total) + (total == 1 ? " email" : " emails") + " in this mailbox." + shown;
}

std::string MailboxPreview::footer() const {
  if (totalIsLowerBound)
    return std::string(
        onLinux("Quick Look shows the list and the first message. Open in Letterwise to read the rest."));
  if (total < 2)
    return std::string(onLinux("Quick Look shows the list and the message. Open in Letterwise to work with it."));
  if (total == 2) {
    return std::string(
        onLinux("Quick Look shows the list and the first message. Open in Letterwise to read the other one."));
  }
  return std::string(
             onLinux("Quick Look shows the list and the first message. Open in Letterwise to read the other ")) +
         locale::groupedInteger(total - 1) + ".";
}

}  // namespace letterwise
