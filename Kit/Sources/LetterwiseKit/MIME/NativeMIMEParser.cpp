#include "LetterwiseKit/MIME/NativeMIMEParser.hpp"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

#include "LetterwiseKit/Model/MailParseError.hpp"
#include "LetterwiseKit/Platform/ProcessMemory.hpp"
#include "LetterwiseKit/Text/LineStartSearch.hpp"

namespace letterwise {
namespace {

bool onlySpacesAndTabs(ByteView bytes) {
  return std::all_of(bytes.begin(), bytes.end(), [](std::uint8_t b) { return b == ' ' || b == '\t'; });
}

bool startsWith(ByteView bytes, ByteView prefix) {
  return bytes.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), bytes.begin());
}

}  // namespace

NativeMIMEParser::NativeMIMEParser(int messageDepth, TimeZone zone)
    : messageDepth_(messageDepth), zone_(std::move(zone)), root_(NativeMIMENode::makeRoot()), current_(root_.get()) {}

NativeMIMEParser::~NativeMIMEParser() = default;

NativeMIMEMessage NativeMIMEParser::parse(ByteView data) {
  read(data);
  return extract();
}

NativeMIMEMessage NativeMIMEParser::parseReleasing(std::span<std::uint8_t> data) {
  read(data, data);
  return extract();
}

bool NativeMIMEParser::exceedsPartLimit(ByteView data) {
  // Every part opens at a line that starts with "--": most messages have too few such lines
  // to need the pass.
  std::size_t dashLines = 0;
  for (std::size_t start = 0; start + 1 < data.size() && dashLines <= maxParts;) {
    if (data[start] == '-' && data[start + 1] == '-') ++dashLines;
    const void* lineFeed = std::memchr(data.data() + start, '\n', data.size() - start);
    if (!lineFeed) break;
    start = static_cast<std::size_t>(static_cast<const std::uint8_t*>(lineFeed) - data.data()) + 1;
  }
  if (dashLines <= maxParts) return false;
  NativeMIMEParser parser(0, TimeZone::utc());
  try {
    parser.read(data);
  } catch (const MailParseError&) {
    // The part limit, or another limit met first, which the caller's own reading will meet.
  }
  return parser.partCount_ > maxParts;
}

// Where the lines a part's body can take at once end: at the next line that may be a
// boundary, or at the end when no boundary is open.
std::size_t NativeMIMEParser::bodyLinesEnd(ByteView data, std::size_t start) const {
  if (boundaries_.empty()) return data.size();
  if (data.size() - start >= 2 && data[start] == '-' && data[start + 1] == '-') return start;
  for (std::size_t p = findLineFeedBefore(data, start, '-'); p < data.size();
       p = findLineFeedBefore(data, p + 1, '-')) {
    if (p + 2 < data.size() && data[p + 2] == '-') return p + 1;
  }
  return data.size();
}

void NativeMIMEParser::read(ByteView data, std::span<std::uint8_t> releasable) { readLines(data, true, releasable); }

void NativeMIMEParser::readLines(ByteView data, bool last, std::span<std::uint8_t> releasable) {
  // The loop reads forward only, and the parts keep copies of what they take, so the bytes
  // before `start` are never read again: they go back a step at a time, not a syscall a line.
  constexpr std::size_t releaseStep = std::size_t{1} << 20;
  std::size_t released = 0;
  auto release = [&](std::size_t upTo) {
    if (releasable.empty() || upTo - released < releaseStep) return;
    ProcessMemory::releasePages(releasable.subspan(released, upTo - released));
    released = upTo;
  };
  // Every pass of this loop consumes at least one byte.
  for (std::size_t start = 0; start < data.size(); release(start)) {
    // Body lines up to the next possible boundary go to their part in one piece. Bytes that
    // end at a line end and not at the end of all of them leave the rest of the body to the
    // next call: a part takes its lines in any number of pieces alike.
    if (current_->state == NativeMIMENode::State::body) {
      const std::size_t end = bodyLinesEnd(data, start);
      if (end > start) {
        current_->updateLines(data.subspan(start, end - start));
        if (last && end == data.size()) finalize(*root_, false);
        start = end;
        continue;
      }
    }
    const auto* lineFeed = static_cast<const std::uint8_t*>(std::memchr(data.data() + start, '\n', data.size() - start));
    std::size_t end = lineFeed ? static_cast<std::size_t>(lineFeed - data.data()) : data.size();
    std::size_t next = lineFeed ? end + 1 : data.size();
    ByteView line = data.subspan(start, end - start);
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line = line.first(line.size() - 1);
    processLine(line, data.subspan(start + line.size(), next - start - line.size()), last && next >= data.size());
    start = next;
  }
}

NativeMIMEMessage NativeMIMEParser::parseReading(const ReadSome& readSome, std::size_t step) {
  Bytes window(std::max<std::size_t>(step, 1));
  std::size_t held = 0;
  for (;;) {
    // A line longer than the window makes it grow; there is always room to read into.
    if (window.size() - held <= step / 2) window.resize(window.size() * 2);
    const std::size_t got = readSome(std::span(window).subspan(held));
    const bool last = held + got < window.size();
    held += got;
    if (last) {
      readLines(ByteView(window).first(held), true);
      break;
    }
    // Up to the last line feed with a byte after it: what follows waits for the next round,
    // and so the last round is never empty.
    const void* lineFeed = held > 1 ? ::memrchr(window.data(), '\n', held - 1) : nullptr;
    if (lineFeed == nullptr) continue;  // one line longer than the window: it grows above
    const std::size_t cut = static_cast<std::size_t>(static_cast<const std::uint8_t*>(lineFeed) - window.data()) + 1;
    readLines(ByteView(window).first(cut), false);
    std::memmove(window.data(), window.data() + cut, held - cut);
    held -= cut;
  }
  return extract();
}

void NativeMIMEParser::processLine(ByteView line, ByteView ending, bool final) {
  bool boundaryLine = false;
  if (!boundaries_.empty() && line.size() > 2 && line[0] == '-' && line[1] == '-') {
    ByteView rest = line.subspan(2);
    // Innermost first; a line that is no boundary of an inner part may still be one of an
    // outer part, which then ends the inner parts that were left open.
    for (auto boundary = boundaries_.rbegin(); boundary != boundaries_.rend(); ++boundary) {
      if (!startsWith(rest, boundary->value)) continue;
      ByteView after = rest.subspan(boundary->value.size());
      NativeMIMENode* owner = boundary->node;
      if (onlySpacesAndTabs(after)) {
        if (!owner->children.empty()) finalize(*owner->children.back(), true);
        if (++partCount_ > maxParts) throw MailParseError("Maximum number of MIME parts (" + std::to_string(maxParts) + ") exceeded");
        current_ = &NativeMIMENode::make(*owner, owner->multipart, maxNestingDepth);
        boundaryLine = true;
        break;
      }
      if (after.size() >= 2 && after[0] == '-' && after[1] == '-' && onlySpacesAndTabs(after.subspan(2))) {
        finalize(*owner, true);
        current_ = owner->parent ? owner->parent : root_.get();
        boundaryLine = true;
        break;
      }
    }
  }
  if (!boundaryLine) feed(*current_, line, ending);
  if (final) finalize(*root_, false);
}

void NativeMIMEParser::feed(NativeMIMENode& node, ByteView line, ByteView ending) {
  switch (node.state) {
    case NativeMIMENode::State::header:
      if (line.empty()) {
        node.state = NativeMIMENode::State::body;
        processHeadersAndRegister(node);
      } else {
        node.addHeaderLine(line);
      }
      break;
    case NativeMIMENode::State::body:
      node.update(line, ending);
      break;
    case NativeMIMENode::State::finished:
      break;
  }
}

void NativeMIMEParser::processHeadersAndRegister(NativeMIMENode& node) {
  node.processHeaders();
  if (!node.isMultipart()) return;
  std::optional<JSString> boundary = node.contentType.params.get(u"boundary");
  if (!boundary || boundary->empty()) return;
  Bytes value;
  NJS::appendUTF8(*boundary, value);
  boundaries_.push_back({std::move(value), &node});
}

void NativeMIMEParser::finalize(NativeMIMENode& node, bool atBoundary) {
  if (node.state == NativeMIMENode::State::finished) return;
  if (node.state == NativeMIMENode::State::header) processHeadersAndRegister(node);
  auto own = std::find_if(boundaries_.rbegin(), boundaries_.rend(), [&](const Boundary& b) { return b.node == &node; });
  if (own != boundaries_.rend()) boundaries_.erase(std::next(own).base());
  // Earlier children were finished at the boundary lines that followed them. The depth of
  // this recursion is bounded by the nesting limit.
  if (!node.children.empty()) finalize(*node.children.back(), atBoundary);
  // A part of a multipart that the message's end cuts off ends as one a boundary ends would.
  node.finalizeContent(atBoundary || node.parent != nullptr);
  node.state = NativeMIMENode::State::finished;
}

}  // namespace letterwise
