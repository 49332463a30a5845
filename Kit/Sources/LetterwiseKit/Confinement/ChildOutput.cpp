/*
 * Carries a child's standard error to the parent through a pipe and turns it into lines that are
 * harmless to print. The object is made before the child starts; the child's side takes the
 * descriptors, and the parent then calls relay, which hands the reading end to a thread. That
 * thread splits the bytes into lines and passes each through visible to the sink. It runs until
 * the pipe reports its end, so finish and the destructor block while some process still holds the
 * writing end.
 */
#include "LetterwiseKit/Confinement/ChildOutput.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "LetterwiseKit/Platform/PlatformError.hpp"

namespace letterwise {
namespace {

// Continues after partial writes and interruptions. On any other failure the rest of the text is
// dropped without an error.
void writeAll(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t written = ::write(fd, text.data(), text.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    text.remove_prefix(static_cast<std::size_t>(written));
  }
}

// Setting the field to -1 makes a second call do nothing, so the destructor can follow a relay
// that already closed these ends.
void closeHeld(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

constexpr char hex[] = "0123456789abcdef";

void escapeByte(std::string& out, std::uint8_t byte) {
  out += "\\x";
  out += hex[byte >> 4];
  out += hex[byte & 15];
}

// The length of the well-formed UTF-8 sequence at the start of `bytes` and its code point, or 0.
std::size_t sequence(std::string_view bytes, char32_t& code) {
  // Reads the first byte at once, so `bytes` must not be empty.
  const auto b = [&](std::size_t i) { return static_cast<std::uint8_t>(bytes[i]); };
  const std::uint8_t lead = b(0);
  std::size_t length = 0;
  char32_t least = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    code = lead & 0x1F;
    least = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    code = lead & 0x0F;
    least = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    code = lead & 0x07;
    least = 0x10000;
  } else {
    return 0;
  }
  if (bytes.size() < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if ((b(i) & 0xC0) != 0x80) return 0;
    code = (code << 6) | (b(i) & 0x3F);
  }
  // Refuses overlong forms, surrogates and values past the Unicode range. E2 82 AC gives 0x20AC
  // and passes; E0 80 80 gives 0, below 0x800, and fails.
  if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  return length;
}

}  // namespace

ChildOutput::ChildOutput() {
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) throw PlatformError::posix(errno);
  read_ = ends[0];
  write_ = ends[1];
  null_ = ::open("/dev/null", O_RDWR | O_CLOEXEC);
  if (null_ < 0) {
    // Closing may change errno, so it is saved first. The destructor does not run when a
    // constructor throws, so both pipe ends are closed here.
    const int error = errno;
    closeHeld(read_);
    closeHeld(write_);
    throw PlatformError::posix(error);
  }
}

ChildOutput::~ChildOutput() {
  closeHeld(write_);
  closeHeld(null_);
  if (relay_.joinable()) relay_.join();
  closeHeld(read_);
}

bool ChildOutput::placeInChild() noexcept {
  // dup2 leaves the copies open across exec, as standard descriptors are.
  const bool placed = ::dup2(null_, STDIN_FILENO) == STDIN_FILENO && ::dup2(null_, STDOUT_FILENO) == STDOUT_FILENO &&
                      ::dup2(write_, STDERR_FILENO) == STDERR_FILENO;
  ::close(read_);
  if (null_ > STDERR_FILENO) ::close(null_);
  if (write_ > STDERR_FILENO) ::close(write_);
  return placed;
}

void ChildOutput::relay(std::function<void(const std::string&)> sink) {
  // While the parent held its own copy of the writing end, the read below would never report the
  // end of the pipe.
  closeHeld(write_);
  closeHeld(null_);
  if (!sink) sink = [](const std::string& line) { writeAll(STDERR_FILENO, line + "\n"); };
  // The thread owns the descriptor from here on and closes it. It captures nothing of the object,
  // so it can outlive it after detach.
  const int fd = std::exchange(read_, -1);
  relay_ = std::thread([fd, sink = std::move(sink)] {
    std::string pending;
    char buffer[4096];
    for (;;) {
      const ssize_t got = ::read(fd, buffer, sizeof buffer);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) break;
      pending.append(buffer, static_cast<std::size_t>(got));
      // Whole lines as they come; a line that never ends goes in pieces of the longest length.
      std::size_t start = 0;
      // With 5000 bytes pending and no newline, one piece of 4096 goes out and 904 stay for the
      // next read. A line of exactly 4096 bytes with its newline already there goes out whole.
      for (;;) {
        const std::size_t end = pending.find('\n', start);
        const std::size_t length = (end == std::string::npos ? pending.size() : end) - start;
        if (length >= maxLineBytes && (end == std::string::npos || length > maxLineBytes)) {
          sink(visible(std::string_view(pending).substr(start, maxLineBytes)));
          start += maxLineBytes;
          continue;
        }
        if (end == std::string::npos) break;
        sink(visible(std::string_view(pending).substr(start, end - start)));
        start = end + 1;
      }
      pending.erase(0, start);
    }
    // Output that ended without a newline is still passed on.
    if (!pending.empty()) sink(visible(pending));
    ::close(fd);
  });
}

void ChildOutput::finish() {
  if (relay_.joinable()) relay_.join();
}

void ChildOutput::detach() {
  // The thread is no longer joinable afterwards, so finish and the destructor do not wait for it.
  if (relay_.joinable()) relay_.detach();
}

// An escape byte 1B becomes \x1b, and a tab stays as it is. Doubling the backslash keeps a literal
// "\x1b" in the input distinct from an escaped byte.
std::string ChildOutput::visible(std::string_view line) {
  std::string out;
  out.reserve(line.size());
  while (!line.empty()) {
    const auto byte = static_cast<std::uint8_t>(line.front());
    if (byte < 0x80) {
      if (byte == '\\')
        out += "\\\\";
      else if ((byte < 0x20 && byte != '\t') || byte == 0x7F)
        escapeByte(out, byte);
      else
        out += static_cast<char>(byte);
      line.remove_prefix(1);
      continue;
    }
    char32_t code = 0;
    const std::size_t length = sequence(line, code);
    if (length == 0) {
      // Only one byte is consumed, so whatever follows is judged afresh: E2 41 comes out as \xe2A.
      escapeByte(out, byte);
      line.remove_prefix(1);
    } else if (code <= 0x9F) {
      out += "\\u{00";
      out += hex[(code >> 4) & 15];
      out += hex[code & 15];
      out += '}';
      line.remove_prefix(length);
    } else {
      out.append(line.substr(0, length));
      line.remove_prefix(length);
    }
  }
  return out;
}

}  // namespace letterwise
