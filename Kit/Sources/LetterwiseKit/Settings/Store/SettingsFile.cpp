#include "LetterwiseKit/Settings/Store/SettingsFile.hpp"

#include <fcntl.h>
#include <stdio.h>
#include <time.h>
#include <unistd.h>
#include <boost/json.hpp>
#include <cerrno>
#include <cstring>
#include <string>

#include "LetterwiseKit/Platform/FileDescriptor.hpp"
#include "LetterwiseKit/Platform/PlatformError.hpp"

namespace letterwise::SettingsFile {

namespace {

Loaded unreadable(std::string why) { return {Loaded::State::unreadable, {}, std::move(why)}; }

std::string lowerFirst(std::string text) {
  if (!text.empty() && text.front() >= 'A' && text.front() <= 'Z') text.front() = static_cast<char>(text.front() + 32);
  return text;
}

// Moves `from` to `to` unless something is at `to` already.
int renameWithoutReplacing(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno;
  // A file system without the flag: a second name, then the first one goes. link() refuses a
  // taken name just as the flag does.
  if (::link(from.c_str(), to.c_str()) != 0) return errno;
  if (::unlink(from.c_str()) != 0) return errno;
  return 0;
}

}  // namespace

bool isValidDomain(std::string_view domain) {
  if (domain.empty() || domain.size() > 255 || domain == "." || domain == "..") return false;
  for (char c : domain)
    if (c == '/' || c == '\0') return false;
  return true;
}

Loaded load(const std::filesystem::path& file, const std::function<bool(const struct stat&)>& accept) {
  // Non-blocking, so that a FIFO put in the file's place cannot hang the reader.
  FileDescriptor d(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  if (d.get() < 0) {
    if (errno == ENOENT || errno == ENOTDIR) return {};
    return unreadable(lowerFirst(std::strerror(errno)));
  }
  struct stat status {};
  if (::fstat(d.get(), &status) != 0) return unreadable(lowerFirst(std::strerror(errno)));
  if (!S_ISREG(status.st_mode)) return unreadable("it is not a file");
  if (accept && !accept(status)) return unreadable("its owner or permissions are not trusted");
  if (status.st_size > maxBytes) return unreadable("it is larger than 1 MB");

  std::string text;
  char buffer[16384];
  for (;;) {
    const ssize_t got = ::read(d.get(), buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return unreadable(lowerFirst(std::strerror(errno)));
    if (got == 0) break;
    text.append(buffer, static_cast<std::size_t>(got));
    if (static_cast<std::int64_t>(text.size()) > maxBytes) return unreadable("it is larger than 1 MB");
  }

  boost::system::error_code error;
  boost::json::value value = boost::json::parse(text, error);
  if (error) return unreadable("it is not valid JSON");
  if (!value.is_object()) return unreadable("it does not hold a JSON object");
  return {Loaded::State::read, std::move(value.get_object()), {}};
}

std::optional<boost::json::object> read(const std::filesystem::path& file,
                                        const std::function<bool(const struct stat&)>& accept) {
  auto loaded = load(file, accept);
  if (loaded.state != Loaded::State::read) return std::nullopt;
  return std::move(loaded.settings);
}

void write(const std::filesystem::path& file, const boost::json::object& settings) {
  const auto folder = file.parent_path();
  std::error_code ec;
  const bool created = std::filesystem::create_directories(folder, ec);
  if (ec) throw PlatformError::posix(ec.value());
  if (created) std::filesystem::permissions(folder, std::filesystem::perms::owner_all, ec);

  std::string temporary = (folder / ("." + file.filename().string() + ".XXXXXX")).string();
  FileDescriptor d(::mkostemp(temporary.data(), O_CLOEXEC));
  if (d.get() < 0) throw PlatformError::posix(errno);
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
  if (::fsync(d.get()) != 0) fail(errno);
  if (::rename(temporary.c_str(), file.c_str()) != 0) fail(errno);
}

std::filesystem::path brokenName(const std::filesystem::path& file, std::time_t now, int attempt) {
  struct tm local {};
  ::localtime_r(&now, &local);
  auto twoDigits = [](int number) { return (number < 10 ? "0" : "") + std::to_string(number); };
  std::string name = file.filename().string() + ".broken-" + std::to_string(local.tm_year + 1900) + "-" +
                     twoDigits(local.tm_mon + 1) + "-" + twoDigits(local.tm_mday);
  if (attempt > 1) name += "-" + std::to_string(attempt);
  return file.parent_path() / name;
}

std::optional<std::filesystem::path> setAside(const std::filesystem::path& file, std::time_t now) {
  // Far more than one day's worth of broken files; past it the file stays where it is.
  constexpr int maxAttempts = 1000;
  for (int attempt = 1; attempt <= maxAttempts; ++attempt) {
    const auto target = brokenName(file, now, attempt);
    const int failure = renameWithoutReplacing(file, target);
    if (failure == 0) return target;
    if (failure == ENOENT) return std::nullopt;
    if (failure != EEXIST) throw PlatformError::posix(failure);
  }
  throw PlatformError::posix(EEXIST);
}

}  // namespace letterwise::SettingsFile
