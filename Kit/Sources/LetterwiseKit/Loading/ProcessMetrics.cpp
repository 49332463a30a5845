#include "LetterwiseKit/Loading/ProcessMetrics.hpp"

#include <charconv>
#include <fstream>
#include <string>
#include <string_view>

namespace letterwise::ProcessMetrics {
namespace {

// A "Name:   1234 kB" line of /proc/self/status, in bytes.
std::uint64_t statusKilobytes(std::string_view name) {
  std::ifstream status("/proc/self/status");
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

std::int64_t idleWakeups() { return 0; }

double milliseconds(Moment since) {
  auto elapsed = std::chrono::steady_clock::now() - since;
  if (elapsed.count() < 0) return 0;
  return std::chrono::duration<double, std::milli>(elapsed).count();
}

}  // namespace letterwise::ProcessMetrics
