/*
 * Turns an errno value into an error object with a domain, a code and a sentence to show. posix()
 * makes the plain error, and reading() puts that one underneath a file-reading error whose code
 * and wording depend on why the read failed.
 */
#include "LetterwiseKit/Platform/PlatformError.hpp"

#include <cerrno>
#include <cstring>

namespace letterwise {
namespace {

std::string describeErrno(int code) {
  char buffer[256];
  // The GNU strerror_r returns the text it chose, which may not be the buffer.
  const char* text = strerror_r(code, buffer, sizeof buffer);
  return text ? std::string(text) : "Unknown error " + std::to_string(code);
}

}  // namespace

PlatformError PlatformError::posix(int code) {
  return PlatformError(PlatformErrorInfo{std::string(PlatformErrorInfo::posixDomain), code,
                                         "The operation couldn’t be completed. " + describeErrno(code), nullptr});
}

PlatformError PlatformError::reading(const std::filesystem::path& path, int code) {
  auto underlying = std::make_shared<const PlatformErrorInfo>(posix(code).info);
  std::string name = "“" + path.filename().string() + "”";
  // Stays for an errno that none of the tests below match, EISDIR for instance; ENOENT gives 260,
  // and EACCES and EPERM both give 257. The underlying error keeps the errno itself in each case.
  long cocoaCode = 256;  // could not read
  std::string description = "The file " + name + " couldn’t be opened.";
  if (code == ENOENT) {
    cocoaCode = 260;
    description = "The file " + name + " couldn’t be opened because there is no such file.";
  } else if (code == EACCES || code == EPERM) {
    cocoaCode = 257;
    description = "The file " + name + " couldn’t be opened because you don’t have permission to view it.";
  }
  return PlatformError(PlatformErrorInfo{std::string(PlatformErrorInfo::cocoaDomain), cocoaCode, description, underlying});
}

}  // namespace letterwise
