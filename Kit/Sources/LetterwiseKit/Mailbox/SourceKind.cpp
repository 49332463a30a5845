/*
 * Classifies a path by its file type, then its extension, and reads the first five bytes only when
 * neither settles it. A file with a known extension is thus never opened here, and a wrong
 * extension is not noticed.
 */
#include "LetterwiseKit/Mailbox/SourceKind.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "LetterwiseKit/Platform/Unicode.hpp"
#include "LetterwiseKit/Types/SupportedTypes.hpp"

namespace letterwise {

std::string lowercasedExtension(const std::filesystem::path& path) {
  std::string name = path.filename().string();
  std::size_t dot = name.rfind('.');
  // A leading dot counts here, unlike in std::filesystem's extension(): ".mbox" gives "mbox".
  if (dot == std::string::npos) return {};
  return unicode::toLowerFull(std::string_view(name).substr(dot + 1));
}

std::optional<ItemValues> itemValues(const std::filesystem::path& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) return std::nullopt;
  return ItemValues{S_ISDIR(info.st_mode), S_ISREG(info.st_mode), S_ISLNK(info.st_mode)};
}

const std::set<std::string>& SourceKind::mboxExtensions() {
  static const std::set<std::string> extensions = SupportedTypes::mailboxExtensions();
  return extensions;
}

const std::set<std::string>& SourceKind::messageExtensions() {
  static const std::set<std::string> extensions = SupportedTypes::listedMessageExtensions();
  return extensions;
}

namespace {

// A file of any other name is an mbox file when it starts with a separator line; whatever
// cannot be read is left for the message reader to refuse.
SourceKind byFirstBytes(const std::filesystem::path& path) {
  // The item may have been replaced since its type was checked. O_NOFOLLOW makes a link fail to
  // open, and O_NONBLOCK keeps a pipe from blocking until a writer appears.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return SourceKind::message();
  char head[5];
  ssize_t got;
  do {
    got = ::pread(fd, head, sizeof head, 0);
  } while (got < 0 && errno == EINTR);
  ::close(fd);
  // The space matters, as a message may well begin with the header "From:". A file shorter than
  // five bytes counts as a message.
  if (got == 5 && std::memcmp(head, "From ", 5) == 0) return SourceKind::mboxFile();
  return SourceKind::message();
}

}  // namespace

std::optional<SourceKind> SourceKind::of(const std::filesystem::path& path) {
  auto values = itemValues(path);
  if (!values) return std::nullopt;
  std::string extension = lowercasedExtension(path);
  if (values->isDirectory) {
    if (extension == "mbox") {
      std::filesystem::path inner = path / "mbox";
      auto innerValues = itemValues(inner);
      // Without a regular file of that name inside, a "*.mbox" folder is treated as an ordinary
      // folder.
      if (innerValues && innerValues->isRegularFile) return mboxPackage(inner);
    }
    return folder();
  }
  if (!values->isRegularFile) return std::nullopt;
  if (mboxExtensions().contains(extension)) return mboxFile();
  if (messageExtensions().contains(extension)) return message();
  return byFirstBytes(path);
}

}  // namespace letterwise
