#include "LetterwiseKit/Mailbox/MboxScanner.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <utility>

#include "LetterwiseKit/Platform/FileDescriptor.hpp"
#include "LetterwiseKit/Platform/PlatformError.hpp"
#include "LetterwiseKit/Text/LineStartSearch.hpp"

namespace letterwise::MboxScanner {
namespace {

constexpr std::size_t separatorLength = 5;  // "From "

bool isSeparatorAt(const std::uint8_t* data) { return std::memcmp(data, "From ", separatorLength) == 0; }

bool startsWithSeparator(ByteView data) { return data.size() >= separatorLength && isSeparatorAt(data.data()); }

bool isBlank(std::uint8_t byte) { return byte == ' ' || byte == '\t' || byte == '\r' || byte == '\n'; }

// Old Mac mail programs ended lines with a carriage return alone: a file whose start holds
// carriage returns and no line feed is split at them.
constexpr std::size_t lineEndWindow = 65536;
bool endsLinesWithCarriageReturns(ByteView start) {
  if (start.empty()) return false;
  return std::memchr(start.data(), '\n', start.size()) == nullptr &&
         std::memchr(start.data(), '\r', start.size()) != nullptr;
}

// Calls visit(p + 1) for every line end at p that the five bytes "From " follow inside the
// data, in order, until visit returns false; returns false when it was stopped. "\nF" is rare
// enough to check the rest one at a time.
template <typename Visit>
bool forEachSeparatorAfterLineEnd(const std::uint8_t* data, std::size_t size, bool carriageReturns, Visit&& visit) {
  if (size < separatorLength + 1) return true;
  // Line ends from size - separatorLength on leave no room for the separator.
  const ByteView searched(data, size - separatorLength + 1);
  if (carriageReturns) {
    // The separator's "F" lies in the searched bytes too, as the line feeds' search below
    // asks: a carriage return in their last byte has no room for the rest of it.
    const std::size_t ends = searched.size() - 1;
    for (const void* at = std::memchr(data, '\r', ends); at != nullptr;) {
      const std::size_t p = static_cast<std::size_t>(static_cast<const std::uint8_t*>(at) - data);
      if (isSeparatorAt(data + p + 1) && !visit(p + 1)) return false;
      at = std::memchr(data + p + 1, '\r', ends - p - 1);
    }
    return true;
  }
  for (std::size_t p = findLineFeedBefore(searched, 0, 'F'); p < searched.size();
       p = findLineFeedBefore(searched, p + 1, 'F')) {
    if (isSeparatorAt(data + p + 1) && !visit(p + 1)) return false;
  }
  return true;
}

// Turns separator offsets, met in file order, into ranges under the limit, keeping the first
// `keep` of them and counting the rest.
class RangeCollector {
 public:
  RangeCollector(std::int64_t limit, std::size_t keep = SIZE_MAX) : limit_(limit), keep_(keep) {}

  // Bytes met before any separator: a message written before the first one, when they hold
  // more than blank lines, is listed too.
  void noteLeading(ByteView bytes) {
    if (head_.found == 0 && !leading_) leading_ = !std::all_of(bytes.begin(), bytes.end(), isBlank);
  }

  // False once the limit is reached; the offset is then where the last range ends.
  bool add(std::int64_t start) {
    if (head_.found == 0 && leading_ && start > 0 && !addOne(0)) return false;
    return addOne(start);
  }

  Head finish(std::int64_t size) {
    if (head_.found > 0 && static_cast<std::uint64_t>(head_.found) <= keep_)
      head_.ranges.back().end = head_.truncated ? stoppedAt_ : size;
    return std::move(head_);
  }

  static Result whole(Head head) { return {std::move(head.ranges), head.truncated, head.bytesLeft}; }

 private:
  bool addOne(std::int64_t start) {
    if (limit_ >= 0 && head_.found >= limit_) {
      head_.truncated = true;
      stoppedAt_ = start;
      return false;
    }
    // The range before this one ends here when it was kept.
    if (head_.found > 0 && static_cast<std::uint64_t>(head_.found) <= keep_) head_.ranges.back().end = start;
    if (static_cast<std::uint64_t>(head_.found) < keep_) head_.ranges.push_back({start, 0});
    ++head_.found;
    return true;
  }

  std::int64_t limit_;
  std::size_t keep_;
  std::int64_t stoppedAt_ = 0;
  bool leading_ = false;
  Head head_;
};

}  // namespace

std::size_t readAt(int fd, std::uint8_t* buffer, std::size_t count, std::int64_t offset,
                   const std::filesystem::path& path) {
  std::size_t done = 0;
  while (done < count) {
    ssize_t got = ::pread(fd, buffer + done, count - done, static_cast<off_t>(offset) + static_cast<off_t>(done));
    if (got < 0) {
      if (errno == EINTR) continue;
      throw PlatformError::reading(path, errno);
    }
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
  return done;
}

Result scan(ByteView data, std::int64_t limit) {
  RangeCollector ranges(limit);
  if (data.size() < separatorLength) return RangeCollector::whole(ranges.finish(0));
  if (isSeparatorAt(data.data()) && !ranges.add(0)) return RangeCollector::whole(ranges.finish(0));
  const bool carriageReturns = endsLinesWithCarriageReturns(data.first(std::min(data.size(), lineEndWindow)));
  bool first = !isSeparatorAt(data.data());
  forEachSeparatorAfterLineEnd(data.data(), data.size(), carriageReturns, [&](std::size_t start) {
    if (std::exchange(first, false)) ranges.noteLeading(data.first(start));
    return ranges.add(static_cast<std::int64_t>(start));
  });
  return RangeCollector::whole(ranges.finish(static_cast<std::int64_t>(data.size())));
}

OpenFile openFile(const std::filesystem::path& path) {
  // No symbolic link is followed and no pipe can hold the open up.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) throw PlatformError::reading(path, errno);
  OpenFile file{FileDescriptor(fd), 0};
  struct stat info {};
  if (::fstat(fd, &info) != 0) throw PlatformError::reading(path, errno);
  if (S_ISDIR(info.st_mode)) throw PlatformError::reading(path, EISDIR);
  if (!S_ISREG(info.st_mode)) throw PlatformError::reading(path, EINVAL);
  file.size = info.st_size;
  return file;
}

Result scanFile(const std::filesystem::path& path, std::int64_t limit, std::int64_t maxBytes) {
  OpenFile file = openFile(path);
  return RangeCollector::whole(scanFileHead(file.fd.get(), file.size, path, limit, SIZE_MAX, largeChunk, maxBytes));
}

Head scanFileHead(int fd, std::int64_t fileSize, const std::filesystem::path& path, std::int64_t limit,
                  std::size_t keep, std::size_t chunk, std::int64_t maxBytes) {
  const std::int64_t size = maxBytes >= 0 ? std::min(fileSize, maxBytes) : fileSize;
  RangeCollector ranges(limit, keep);
  const std::size_t chunkSize = std::max(chunk, separatorLength);
  // The last bytes of each chunk are carried to the front of the next one, so that a line
  // feed whose "From " crosses the border is seen once, in the next chunk.
  Bytes buffer(separatorLength + chunkSize);
  std::size_t carried = 0;
  std::int64_t bufferOffset = 0;  // file offset of buffer[0]
  std::int64_t readOffset = 0;
  bool going = true;
  Bytes start(static_cast<std::size_t>(std::min<std::int64_t>(size, lineEndWindow)));
  start.resize(readAt(fd, start.data(), start.size(), 0, path));
  const bool carriageReturns = endsLinesWithCarriageReturns(start);
  // Until the first separator, the bytes met may be a message written before it.
  bool beforeFirst = true;
  while (going && readOffset < size) {
    std::size_t wanted = static_cast<std::size_t>(std::min<std::int64_t>(chunkSize, size - readOffset));
    std::size_t got = readAt(fd, buffer.data() + carried, wanted, readOffset, path);
    // Shorter than when it was opened: another program is rewriting it.
    if (got < wanted) throw PlatformError::reading(path, EIO);
    std::size_t length = carried + got;
    if (readOffset == 0) {
      if (got >= separatorLength && isSeparatorAt(buffer.data())) {
        beforeFirst = false;
        going = ranges.add(0);
      }
    }
    if (going) {
      going = forEachSeparatorAfterLineEnd(buffer.data(), length, carriageReturns, [&](std::size_t start) {
        if (std::exchange(beforeFirst, false)) ranges.noteLeading(ByteView(buffer.data(), start));
        return ranges.add(bufferOffset + static_cast<std::int64_t>(start));
      });
    }
    // The last bytes may begin a separator that the next read completes; they are looked at
    // again with it.
    if (beforeFirst) ranges.noteLeading(ByteView(buffer.data(), length - std::min(separatorLength, length)));
    readOffset += static_cast<std::int64_t>(got);
    carried = std::min(separatorLength, length);
    std::memmove(buffer.data(), buffer.data() + length - carried, carried);
    bufferOffset = readOffset - static_cast<std::int64_t>(carried);
  }
  Head head = ranges.finish(size);
  if (!head.truncated) head.bytesLeft = fileSize - size;
  return head;
}

Bytes messageBytes(ByteView range) {
  // Lines ended by carriage returns alone read as lines ended by line feeds.
  if (endsLinesWithCarriageReturns(range)) {
    Bytes lines(range.begin(), range.end());
    std::replace(lines.begin(), lines.end(), std::uint8_t{'\r'}, std::uint8_t{'\n'});
    return messageBytes(lines);
  }
  // A message written before the first separator has none to drop.
  if (!startsWithSeparator(range)) return unescapeFromLines(range);
  const void* lineFeed = std::memchr(range.data(), '\n', range.size());
  ByteView rest = range;
  if (lineFeed != nullptr)
    rest = range.subspan(static_cast<std::size_t>(static_cast<const std::uint8_t*>(lineFeed) - range.data()) + 1);
  return unescapeFromLines(rest);
}

namespace {

// A line of one or more ">" and then "From ".
bool isQuotedSeparatorAt(ByteView data, std::size_t line) {
  std::size_t i = line;
  while (i < data.size() && data[i] == '>') ++i;
  return i > line && data.size() - i >= separatorLength && isSeparatorAt(data.data() + i);
}

// Calls visit(offset) for each line start, in order: 0 and every byte after a line feed.
template <typename Visit>
void forEachLineStart(ByteView data, Visit&& visit) {
  std::size_t line = 0;
  while (line < data.size()) {
    visit(line);
    const void* lineFeed = std::memchr(data.data() + line, '\n', data.size() - line);
    if (lineFeed == nullptr) return;
    line = static_cast<std::size_t>(static_cast<const std::uint8_t*>(lineFeed) - data.data()) + 1;
  }
}

}  // namespace

Bytes unescapeFromLines(ByteView data) {
  // Each line start looks at most at its own line, so both passes stay linear.
  std::vector<std::size_t> quoted;
  forEachLineStart(data, [&](std::size_t line) {
    if (data[line] == '>' && isQuotedSeparatorAt(data, line)) quoted.push_back(line);
  });
  if (quoted.empty()) return Bytes(data.begin(), data.end());
  Bytes out;
  out.reserve(data.size() - quoted.size());
  std::size_t from = 0;
  for (std::size_t line : quoted) {
    out.insert(out.end(), data.begin() + static_cast<std::ptrdiff_t>(from), data.begin() + static_cast<std::ptrdiff_t>(line));
    from = line + 1;  // the first ">" goes
  }
  out.insert(out.end(), data.begin() + static_cast<std::ptrdiff_t>(from), data.end());
  return out;
}

}  // namespace letterwise::MboxScanner
