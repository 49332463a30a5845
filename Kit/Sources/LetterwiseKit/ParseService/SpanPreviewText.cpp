#include "LetterwiseKit/ParseService/SpanPreviewText.hpp"

#include <algorithm>

#include "LetterwiseKit/Mailbox/MboxScanner.hpp"
#include "LetterwiseKit/Mailbox/PreviewText.hpp"
#include "LetterwiseKit/Model/MailFormat.hpp"

namespace letterwise::PreviewText {
namespace {

constexpr std::int64_t smallestChunk = 512;
// Room for the line that opens an mbox message or an .emlx file, before its header block.
constexpr std::int64_t firstLineAllowance = 1024;
constexpr std::size_t emlxCountBytes = 2048;

// How the message of a span is read.
struct Plan {
  bool skipFirstLine = false;
  std::int64_t headerLimit = 0;  // how far from the span's start the header end is looked for
  std::int64_t messageEnd = 0;   // where the message ends within the span
};

std::optional<Plan> plan(const PreviewItem& item, ByteView firstChunk, std::int64_t spanBytes,
                         const MailboxLimits& limits) {
  Plan p{false, limits.maxHeaderBytes, spanBytes};
  if (item.isMboxMessage) {
    p.skipFirstLine = true;
    p.headerLimit = limits.maxHeaderBytes + firstLineAllowance;
    return p;
  }
  const MailFormat format = detectMailFormat(firstChunk, "");
  if (format == MailFormat::tnef || isCompoundFile(format)) return std::nullopt;
  if (format != MailFormat::emlx) return p;
  p.skipFirstLine = true;
  p.headerLimit = limits.maxHeaderBytes + firstLineAllowance;
  auto declared = emlxDeclaredLength(firstChunk.first(std::min(firstChunk.size(), emlxCountBytes)));
  auto lineFeed = std::find(firstChunk.begin(), firstChunk.end(), std::uint8_t{'\n'});
  if (declared && lineFeed != firstChunk.end()) {
    const auto bodyStart = static_cast<std::int64_t>(lineFeed - firstChunk.begin()) + 1;
    // The count is the file's claim: it may shorten the message, never lengthen the span.
    if (*declared < spanBytes - bodyStart) p.messageEnd = bodyStart + *declared;
  }
  return p;
}

// The next `count` bytes of the span after the `have` already read, appended.
void readMore(Bytes& bytes, const ByteSpan& span, SpanReader::Files files, std::int64_t count) {
  const auto have = static_cast<std::int64_t>(bytes.size());
  ByteSpan rest{span.file, span.offset + have, count};
  Bytes more = SpanReader::read(rest, files, count);
  bytes.insert(bytes.end(), more.begin(), more.end());
}

}  // namespace

Outcome make(const PreviewItem& item, SpanReader::Files files, const MailboxLimits& limits) {
  const std::int64_t spanBytes = SpanReader::spanSize(item.span, files);
  const std::int64_t chunk = std::max(limits.previewBodyBytes, smallestChunk);
  Bytes bytes = SpanReader::read(item.span, files, chunk);
  auto how = plan(item, bytes, spanBytes, limits);
  if (!how) return {};
  const std::int64_t stop = std::min(how->headerLimit, how->messageEnd);

  // Each pass reads more bytes or returns; the reads never go past the stop point.
  for (;;) {
    std::optional<std::size_t> headerStart = 0;
    if (how->skipFirstLine) {
      auto lineFeed = std::find(bytes.begin(), bytes.end(), std::uint8_t{'\n'});
      headerStart = lineFeed == bytes.end() ? std::nullopt
                                            : std::optional<std::size_t>(lineFeed - bytes.begin() + 1);
    }
    // The header end counts only within the stop point: beyond it lies another message, or
    // more header than any list line is worth.
    const auto searched = std::min(bytes.size(), static_cast<std::size_t>(std::max<std::int64_t>(stop, 0)));
    auto end = headerStart ? headerEnd(ByteView(bytes).first(searched), *headerStart) : std::nullopt;
    if (end) {
      auto windowEnd = std::min(how->messageEnd, static_cast<std::int64_t>(*end) + std::max<std::int64_t>(limits.previewBodyBytes, 0));
      const auto have = static_cast<std::int64_t>(bytes.size());
      if (have < windowEnd) readMore(bytes, item.span, files, windowEnd - have);
      windowEnd = std::min(windowEnd, static_cast<std::int64_t>(bytes.size()));
      ByteView window = ByteView(bytes).subspan(*headerStart, static_cast<std::size_t>(windowEnd) - *headerStart);
      if (item.isMboxMessage) return {text(MboxScanner::unescapeFromLines(window), limits)};
      return {text(window, limits)};
    }
    const auto have = static_cast<std::int64_t>(bytes.size());
    if (have >= stop) return {};
    const auto before = bytes.size();
    readMore(bytes, item.span, files, std::min({chunk, how->headerLimit - have, spanBytes - have}));
    // A file that shrank since it was sized gives nothing more to look at.
    if (bytes.size() == before) return {};
  }
}

}  // namespace letterwise::PreviewText
