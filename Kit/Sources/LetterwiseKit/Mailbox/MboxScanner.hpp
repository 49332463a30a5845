#pragma once

// An mbox file is a run of messages, each opening with a line that starts "From ". The
// scanner finds where each message lies without decoding anything, and takes one message
// out with its ">From " quoting undone.

#include <cstdint>
#include <filesystem>
#include <vector>

#include "LetterwiseKit/Model/Bytes.hpp"
#include "LetterwiseKit/Platform/FileDescriptor.hpp"

namespace letterwise::MboxScanner {

// Half open: the message's separator line up to the next one's (or the end).
struct Range {
  std::int64_t start = 0;
  std::int64_t end = 0;

  friend bool operator==(const Range&, const Range&) = default;
};

struct Result {
  std::vector<Range> ranges;
  // The scan stopped at its limit while another message followed.
  bool truncated = false;
  // Bytes past the most a scan reads, never looked at; the last range ends where it stopped.
  std::int64_t bytesLeft = 0;

  friend bool operator==(const Result&, const Result&) = default;
};

// The messages of the bytes, at most `limit` of them (a negative limit never stops). When
// the limit stops the scan, the last range ends where the first message beyond it begins.
Result scan(ByteView data, std::int64_t limit);

// The same for a whole file, read by positioned reads in large chunks rather than mapped: a
// file that another program truncates meanwhile must not take the process down with a
// fault. The file is scanned up to the size it had when opened; bytes appended since are
// left for the next scan. Throws PlatformError when the file cannot be opened or read, or
// when it ends before that size.
// At most `maxBytes` of the file are scanned (a negative value never stops).
Result scanFile(const std::filesystem::path& path, std::int64_t limit, std::int64_t maxBytes = -1);

// An mbox file open for reading, with its size when it was opened.
struct OpenFile {
  FileDescriptor fd;
  std::int64_t size = 0;
};

// Opens a regular file without following a symbolic link and without waiting on a pipe.
// Throws PlatformError when it cannot.
OpenFile openFile(const std::filesystem::path& path);

// The first ranges of a scan, and how many it found in all.
struct Head {
  std::vector<Range> ranges;
  std::int64_t found = 0;
  bool truncated = false;
  std::int64_t bytesLeft = 0;  // as in Result

  friend bool operator==(const Head&, const Head&) = default;
};

// The same as scanFile over a file the caller opened and measured, so that what the caller
// reads next comes from the very file that was scanned, keeping only the first `keep` ranges:
// a caller that lists a few holds no more than those, however many the file has. `path` only
// names the file in errors. The file is read `chunk` bytes at a time, which is what the scan
// holds; the default is large enough that the calls cost nothing beside the copy, small
// enough to stay in cache between the copy and the scan.
inline constexpr std::size_t largeChunk = std::size_t{1} << 20;
Head scanFileHead(int fd, std::int64_t size, const std::filesystem::path& path, std::int64_t limit,
                  std::size_t keep, std::size_t chunk = largeChunk, std::int64_t maxBytes = -1);

// Fills `count` bytes of the buffer from the file's offset by positioned reads, and says
// how many it got: fewer only where the file ends. Throws PlatformError when a read fails.
std::size_t readAt(int fd, std::uint8_t* buffer, std::size_t count, std::int64_t offset,
                   const std::filesystem::path& path);

// One message range, separator line included, to the message's own bytes: the separator
// line dropped and one level of quoting taken off every quoted separator line.
Bytes messageBytes(ByteView range);

// One ">" removed from every line that starts with one or more ">" and then "From ".
Bytes unescapeFromLines(ByteView data);

}  // namespace letterwise::MboxScanner
