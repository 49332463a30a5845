#include "LetterwiseKit/Loading/ProcessMetrics.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <charconv>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <string_view>

namespace letterwise::ProcessMetrics {
namespace {

// The status file kept open by keepStatusOpen(), or -1.
int keptStatus = -1;

// The whole status file; through the kept descriptor when there is one, which reads it anew
// from its start.
std::string statusText() {
  if (keptStatus < 0) {
    std::ifstream file("/proc/self/status");
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  }
  std::string text(16384, '\0');
  const ssize_t got = ::pread(keptStatus, text.data(), text.size(), 0);
  text.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
  return text;
}

// A "Name:   1234 kB" line of /proc/self/status, in bytes.
std::uint64_t statusKilobytes(std::string_view name) {
  std::istringstream status(statusText());
  std::string line;
  // The file has a few dozen lines; the cap only guards against a strange /proc.
  for (int lines = 0; lines < 1000 && std::getline(status, line); ++lines) {
    if (line.size() <= name.size() || line.compare(0, name.size(), name) != 0 || line[name.size()] != ':') continue;
    std::string_view rest(line);
    rest.remove_prefix(name.size() + 1);
    while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t')) rest.remove_prefix(1);
    std::uint64_t kilobytes = 0;
    auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), kilobytes);
    if (error != std::errc{} || kilobytes > UINT64_MAX / 1024) return 0;
    return kilobytes * 1024;
  }
  return 0;
}

}  // namespace

std::uint64_t footprintBytes() { return statusKilobytes("VmRSS"); }

std::uint64_t peakFootprintBytes() { return statusKilobytes("VmHWM"); }

void keepStatusOpen() {
  if (keptStatus >= 0) ::close(keptStatus);
  keptStatus = ::open("/proc/self/status", O_RDONLY | O_CLOEXEC);
}

std::int64_t idleWakeups() { return 0; }

double milliseconds(Moment since) {
  auto elapsed = std::chrono::steady_clock::now() - since;
  if (elapsed.count() < 0) return 0;
  return std::chrono::duration<double, std::milli>(elapsed).count();
}

}  // namespace letterwise::ProcessMetrics
