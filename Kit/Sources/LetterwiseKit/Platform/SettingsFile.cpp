/*
 * Loads and replaces small JSON settings files. read() opens the path once and judges the
 * descriptor it got, so the file type, the caller's check and the content all concern the same
 * file; a refusal there gives an empty optional. write() reports a failed system call by throwing,
 * and puts the new text under the final name only once it is complete.
 */
#include "LetterwiseKit/Platform/SettingsFile.hpp"

#include <fcntl.h>
#include <unistd.h>
#include <boost/json.hpp>
#include <cerrno>
#include <string>

#include "LetterwiseKit/Platform/FileDescriptor.hpp"
#include "LetterwiseKit/Platform/PlatformError.hpp"

namespace letterwise::SettingsFile {

bool isValidDomain(std::string_view domain) {
  if (domain.empty() || domain.size() > 255 || domain == "." || domain == "..") return false;
  for (char c : domain)
    if (c == '/' || c == '\0') return false;
  return true;
}

std::optional<boost::json::object> read(const std::filesystem::path& file,
                                        const std::function<bool(const struct stat&)>& accept) {
  // Non-blocking, so that a FIFO put in the file's place cannot hang the reader.
  FileDescriptor d(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  if (d.get() < 0) return std::nullopt;
  struct stat status {};
  if (::fstat(d.get(), &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
  if (accept && !accept(status)) return std::nullopt;
  if (status.st_size > maxBytes) return std::nullopt;

  std::string text;
  char buffer[16384];
  for (;;) {
    const ssize_t got = ::read(d.get(), buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return std::nullopt;
    if (got == 0) break;
    text.append(buffer, static_cast<std::size_t>(got));
    if (static_cast<std::int64_t>(text.size()) > maxBytes) return std::nullopt;  // it grew while read
  }

  boost::system::error_code error;
  boost::json::value value = boost::json::parse(text, error);
  if (error || !value.is_object()) return std::nullopt;
  return std::move(value.get_object());
}

void write(const std::filesystem::path& file, const boost::json::object& settings) {
  const auto folder = file.parent_path();
  std::error_code ec;
  const bool created = std::filesystem::create_directories(folder, ec);
  if (ec) throw PlatformError::posix(ec.value());
  // Only a folder made by this call gets its mode set; one that already existed keeps its own.
  if (created) std::filesystem::permissions(folder, std::filesystem::perms::owner_all, ec);

  // In the same folder, so that the rename stays within one file system; mkostemp writes the
  // chosen name over the X's in this string.
  std::string temporary = (folder / ("." + file.filename().string() + ".XXXXXX")).string();
  FileDescriptor d(::mkostemp(temporary.data(), O_CLOEXEC));
  if (d.get() < 0) throw PlatformError::posix(errno);
  // The code comes by value, so errno is read before unlink can change it.
  auto fail = [&](int code) {
    ::unlink(temporary.c_str());
    throw PlatformError::posix(code);
  };
  const std::string text = boost::json::serialize(settings);
  std::size_t written = 0;
  while (written < text.size()) {
    const ssize_t put = ::write(d.get(), text.data() + written, text.size() - written);
    if (put < 0 && errno == EINTR) continue;
    if (put < 0) fail(errno);
    written += static_cast<std::size_t>(put);
  }
  // The data goes to disk before the rename, or a crash could leave the final name on a file
  // without its content.
  if (::fsync(d.get()) != 0) fail(errno);
  if (::rename(temporary.c_str(), file.c_str()) != 0) fail(errno);
}

}  // namespace letterwise::SettingsFile
