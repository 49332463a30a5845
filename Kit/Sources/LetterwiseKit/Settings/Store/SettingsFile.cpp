#include "LetterwiseKit/Settings/Store/SettingsFile.hpp"

#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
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

// A failure to open or read the file. Only the person's own lack of rights says something
// about the file; anything else (no descriptor or memory left, an I/O error, a link that
// loops) passes or is not the file's fault, and must not cost the person their settings.
Loaded failed(int code) {
  std::string why = lowerFirst(std::strerror(code));
  if (code == EACCES || code == EPERM) return unreadable(std::move(why));
  if (code == ENXIO) return unreadable("it is not a file");  // a socket
  return {Loaded::State::leftAlone, {}, std::move(why)};
}

PlatformError refused(int code, std::string sentence) {
  auto underlying = std::make_shared<const PlatformErrorInfo>(PlatformError::posix(code).info);
  return PlatformError(
      PlatformErrorInfo{std::string(PlatformErrorInfo::posixDomain), code, std::move(sentence), std::move(underlying)});
}

// Creates the folder (mode 0700) when missing.
void makeFolder(const std::filesystem::path& folder) {
  std::error_code ec;
  const bool created = std::filesystem::create_directories(folder, ec);
  if (ec) throw PlatformError::posix(ec.value());
  if (created) std::filesystem::permissions(folder, std::filesystem::perms::owner_all, ec);
}

// Why the folder is not to be read or written: it is neither the user's nor root's. None when it
// is, or when it is missing.
std::optional<std::string> foreignFolder(const std::filesystem::path& folder) {
  struct stat status {};
  if (::stat(folder.empty() ? "." : folder.c_str(), &status) != 0) return std::nullopt;
  if (ownedByUserOrRoot(status.st_uid)) return std::nullopt;
  return "its folder belongs to another user";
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

bool ownedByUserOrRoot(uid_t owner) { return owner == ::geteuid() || owner == 0; }

namespace {

Loaded loadChecked(const std::filesystem::path& file, const Accept& accept, bool ownOnly) {
  // Non-blocking, so that a FIFO put in the file's place cannot hang the reader.
  FileDescriptor d(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  if (d.get() < 0) {
    if (errno == ENOENT || errno == ENOTDIR) return {};
    return failed(errno);
  }
  struct stat status {};
  if (::fstat(d.get(), &status) != 0) return failed(errno);
  // Someone else's file, planted in a shared folder or left by another account, is neither
  // read nor ever moved.
  if (ownOnly && !ownedByUserOrRoot(status.st_uid)) return {Loaded::State::leftAlone, {}, "it belongs to another user"};
  if (!S_ISREG(status.st_mode)) return unreadable("it is not a file");
  if (accept && !accept(status)) return unreadable("its owner or permissions are not trusted");
  if (status.st_size > maxBytes) return unreadable("it is larger than 1 MB");

  std::string text;
  char buffer[16384];
  for (;;) {
    const ssize_t got = ::read(d.get(), buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return failed(errno);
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

}  // namespace

Loaded load(const std::filesystem::path& file, const Accept& accept) { return loadChecked(file, accept, false); }

Loaded loadOwn(const std::filesystem::path& file) {
  if (auto why = foreignFolder(file.parent_path())) return {Loaded::State::leftAlone, {}, std::move(*why)};
  return loadChecked(file, {}, true);
}

std::optional<boost::json::object> read(const std::filesystem::path& file, const Accept& accept) {
  auto loaded = load(file, accept);
  if (loaded.state != Loaded::State::read) return std::nullopt;
  return std::move(loaded.settings);
}

std::filesystem::path writeTarget(const std::filesystem::path& file) {
  // As many links as the kernel follows in one path.
  constexpr int maxLinks = 40;
  std::filesystem::path target = file;
  for (int links = 0;; ++links) {
    struct stat status {};
    if (::lstat(target.c_str(), &status) != 0) {
      if (errno != ENOENT) throw PlatformError::posix(errno);
      if (links == 0) return target;
      // A link to a file not made yet: it is made where the link says, in a folder that must
      // be there already, since a folder the link names is no folder of ours to create.
      struct stat folder {};
      if (::stat(target.parent_path().c_str(), &folder) != 0 || !S_ISDIR(folder.st_mode))
        throw refused(ENOENT, "Letterwise couldn’t save its settings file " + file.string() +
                                  ": it is a symbolic link to " + target.string() + ", in a folder that isn’t there.");
      return target;
    }
    if (!S_ISLNK(status.st_mode)) return target;
    if (links == maxLinks)
      throw refused(ELOOP, "Letterwise couldn’t save its settings file " + file.string() +
                               ": it is a symbolic link that leads through too many others, or back to itself.");
    std::error_code ec;
    const std::filesystem::path next = std::filesystem::read_symlink(target, ec);
    if (ec) throw PlatformError::posix(ec.value());
    target = next.is_absolute() ? next : target.parent_path() / next;
  }
}

void write(const std::filesystem::path& link, const boost::json::object& settings) {
  const auto file = writeTarget(link);
  const auto folder = file.parent_path();
  makeFolder(folder);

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

std::optional<std::filesystem::path> setAside(const std::filesystem::path& link, std::time_t now) {
  // Far more than one day's worth of broken files; past it the file stays where it is.
  constexpr int maxAttempts = 1000;
  const auto file = writeTarget(link);
  for (int attempt = 1; attempt <= maxAttempts; ++attempt) {
    const auto target = brokenName(file, now, attempt);
    const int failure = renameWithoutReplacing(file, target);
    if (failure == 0) return target;
    if (failure == ENOENT) return std::nullopt;
    if (failure != EEXIST) throw PlatformError::posix(failure);
  }
  throw PlatformError::posix(EEXIST);
}

WriteLock::WriteLock(const std::filesystem::path& file)
    : path_(file.parent_path() / ("." + file.filename().string() + ".lock")) {
  const auto folder = file.parent_path();
  makeFolder(folder);
  if (auto why = foreignFolder(folder))
    throw refused(EPERM, "Letterwise won’t save its settings file " + file.string() + ": " + *why + ".");
  // The lock file is removed while still locked; a process that got the lock on a file that
  // has gone since, or been replaced, tries again on the one now there.
  for (;;) {
    FileDescriptor d(::open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY, 0600));
    if (d.get() < 0) throw PlatformError::posix(errno);
    while (::flock(d.get(), LOCK_EX) != 0)
      if (errno != EINTR) throw PlatformError::posix(errno);
    struct stat held {};
    struct stat named {};
    if (::fstat(d.get(), &held) != 0) throw PlatformError::posix(errno);
    if (::lstat(path_.c_str(), &named) == 0 && named.st_dev == held.st_dev && named.st_ino == held.st_ino) {
      fd_.emplace(std::move(d));
      return;
    }
  }
}

WriteLock::~WriteLock() { ::unlink(path_.c_str()); }

}  // namespace letterwise::SettingsFile
