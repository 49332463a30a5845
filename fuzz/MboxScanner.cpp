// Any bytes as an mbox file: the scan of them whole and the scan of them read a few bytes at a
// time through a file find the same messages, in order, back to back, within the file; each
// message's row is summarised in valid UTF-8 and reads back from its JSON as it was.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>

#include "FuzzCheck.hpp"
#include "FuzzMessage.hpp"
#include "LetterwiseKit/Mailbox/MboxScanner.hpp"
#include "LetterwiseKit/Mailbox/Summarizer.hpp"

namespace {

using namespace letterwise;
using fuzzcheck::isValidUtf8;
using fuzzcheck::require;

void checkSummary(const MessageSummary& summary) {
  require(isValidUtf8(summary.subject));
  if (summary.from) fuzzcheck::requireValid(*summary.from);
  for (const auto& address : summary.to) fuzzcheck::requireValid(address);
  for (const auto& address : summary.cc) fuzzcheck::requireValid(address);
  require(fromJson<MessageSummary>(toJson(summary)) == summary);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // The first byte picks the scan's limit and the chunk the file is read in.
  const std::int64_t limit = data[0] < 128 ? data[0] % 16 : -1;
  const std::size_t chunk = 1 + data[0] % 61;
  const ByteView bytes(data + 1, size - 1);

  const MboxScanner::Result whole = MboxScanner::scan(bytes, limit);
  require(limit < 0 || static_cast<std::int64_t>(whole.ranges.size()) <= limit);
  std::int64_t previous = -1;
  for (const auto& range : whole.ranges) {
    require(range.start >= 0 && range.start < range.end && range.end <= static_cast<std::int64_t>(bytes.size()));
    require(previous < 0 || range.start == previous);
    previous = range.end;
  }

  const int fd = ::memfd_create("mbox", MFD_CLOEXEC);
  if (fd < 0) return 0;
  if (::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size())) {
    const auto head = MboxScanner::scanFileHead(fd, static_cast<std::int64_t>(bytes.size()), "fuzz.mbox", limit,
                                                whole.ranges.size(), chunk);
    require(head.ranges == whole.ranges && head.truncated == whole.truncated);
    require(head.found == static_cast<std::int64_t>(whole.ranges.size()));
  }
  ::close(fd);

  for (std::size_t i = 0; i < whole.ranges.size() && i < 32; ++i) {
    const auto& range = whole.ranges[i];
    const ByteView message =
        bytes.subspan(static_cast<std::size_t>(range.start), static_cast<std::size_t>(range.end - range.start));
    checkSummary(Summarizer::summarizeRFC822(MboxScanner::messageBytes(message)));
  }
  checkSummary(Summarizer::summarizeRFC822(bytes));
  return 0;
}
