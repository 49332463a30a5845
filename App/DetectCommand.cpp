#include <unistd.h>

#include <cerrno>
#include <iostream>

#include "Commands.hpp"
#include "LetterwiseKit/Model/MailFormat.hpp"
#include "LetterwiseKit/Confinement/ConfinedProcess.hpp"
#include "LetterwiseKit/Platform/FileReader.hpp"
#include "LetterwiseKit/Platform/PlatformError.hpp"

namespace letterwise::app {
namespace {

// All the detection looks at.
constexpr std::size_t headBytes = 2048;

}  // namespace

int runDetect(const Arguments& arguments) {
  if (arguments.size() != 1) throw UsageError{"detect takes one file."};
  std::filesystem::path path = arguments[0];
  // Opened as a load opens it, and only its head is read, confined as a load reads.
  const FileDescriptor input = openRegularFile(path);
  return ConfinedProcess::run([&] {
    Bytes head(headBytes);
    std::size_t have = 0;
    while (have < head.size()) {
      const ssize_t got = ::pread(input.get(), head.data() + have, head.size() - have, static_cast<off_t>(have));
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) throw PlatformError::posix(errno);
      if (got == 0) break;
      have += static_cast<std::size_t>(got);
    }
    head.resize(have);
    std::cout << toString(detectMailFormat(head, path.filename().string())) << "\n";
    return exitSuccess;
  });
}

}  // namespace letterwise::app
