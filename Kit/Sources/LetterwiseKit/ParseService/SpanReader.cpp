#include "LetterwiseKit/ParseService/SpanReader.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>

#include "LetterwiseKit/Problems/MessageProblem.hpp"

namespace letterwise::SpanReader {
namespace {

using Kind = MessageProblem::Kind;

int descriptor(const ByteSpan& span, Files files) {
  if (span.file < 0 || static_cast<std::uint64_t>(span.file) >= files.size())
    throw MessageProblem(Kind::internalError, "no file " + std::to_string(span.file) + " in the request");
  return files[static_cast<std::size_t>(span.file)];
}

}  // namespace

std::int64_t spanSize(const ByteSpan& span, Files files) {
  const int fd = descriptor(span, files);
  struct stat status {};
  if (fstat(fd, &status) != 0)
    throw MessageProblem(Kind::cannotOpen, "could not stat the file (errno " + std::to_string(errno) + ")");
  // A pipe, a device or a socket has no size to bound the read by and may never end; a
  // folder fails at its first read.
  if (!S_ISREG(status.st_mode) && !S_ISDIR(status.st_mode))
    throw MessageProblem(Kind::cannotOpen, "not a regular file, so it is not read");
  const std::int64_t fileSize = status.st_size;
  if (span.offset < 0 || span.offset > fileSize)
    throw MessageProblem(Kind::fileGone,
                         "the message starts past the end of the file: the mailbox is shorter than when it was listed");
  const std::int64_t left = fileSize - span.offset;
  if (span.length && *span.length < left) return *span.length;
  return left;
}

Bytes read(const ByteSpan& span, Files files, std::int64_t max) {
  const std::int64_t wanted = std::min(spanSize(span, files), max);
  if (wanted < 1) return {};
  const int fd = descriptor(span, files);
  Bytes buffer(static_cast<std::size_t>(wanted));
  std::size_t done = 0;
  // Each pass either adds bytes or ends the loop; an interrupted read is simply asked again.
  while (done < buffer.size()) {
    const ssize_t got = pread(fd, buffer.data() + done, buffer.size() - done,
                              static_cast<off_t>(span.offset + static_cast<std::int64_t>(done)));
    if (got < 0) {
      if (errno == EINTR) continue;
      throw MessageProblem(Kind::cannotOpen, "read failed (errno " + std::to_string(errno) + ")");
    }
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
  buffer.resize(done);
  return buffer;
}

}  // namespace letterwise::SpanReader
