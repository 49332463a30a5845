#pragma once

// Stands in for the platform's error objects: a domain, a code, a description and an
// optional underlying error. Our file-reading code makes them from errno.

#include <filesystem>
#include <memory>
#include <string>

#include "LetterwiseKit/Model/Error.hpp"

namespace letterwise {

struct PlatformErrorInfo {
  static constexpr std::string_view cocoaDomain = "NSCocoaErrorDomain";
  static constexpr std::string_view posixDomain = "NSPOSIXErrorDomain";

  std::string domain;
  long code = 0;
  std::string localizedDescription;
  std::shared_ptr<const PlatformErrorInfo> underlying;

  friend bool operator==(const PlatformErrorInfo& a, const PlatformErrorInfo& b) {
    return a.domain == b.domain && a.code == b.code && a.localizedDescription == b.localizedDescription &&
           ((!a.underlying && !b.underlying) || (a.underlying && b.underlying && *a.underlying == *b.underlying));
  }
};

class PlatformError : public Error {
 public:
  explicit PlatformError(PlatformErrorInfo info) : info(std::move(info)) {}
  // A POSIX error for errno `code`.
  static PlatformError posix(int code);
  // The error of reading `path` that failed with errno `code`: a file-reading error in the
  // Cocoa domain with the POSIX error underneath, as a file read reports it.
  static PlatformError reading(const std::filesystem::path& path, int code);

  PlatformErrorInfo info;

 protected:
  const std::string& storedSentence() const noexcept override { return info.localizedDescription; }
};

}  // namespace letterwise
