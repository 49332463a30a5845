// A stand-in for the script engine's module, for tests only. A test puts it beside a real
// program under the module's file name; the program loads it before it confines itself, as it
// loads the script engine, and parses with it once confined. A probe message (one that names
// the targets of its escapes) is answered with the subject saying what each escape attempt
// met; any other with its size. The text holds the moments the parse began and ended, for
// telling whether two parses overlapped; "Probe-Pause: SECONDS" holds the parse that long
// before it tries anything, so that a test can look at the process meanwhile.
// "Probe-Forge: printout" makes it do what a reader taken over in the export's printing child
// could: write something other than a PDF into every file it may write, claim two billion
// pages on every pipe it holds, and end as if all went well. "Probe-Input" answers with what
// reading standard input gave. "Probe-Ignore-Signals" sets aside every signal a parent could
// send politely before it pauses. "Probe-Read-Descriptor: N" answers with what reading
// descriptor N gave ("descriptor:" and the bytes, or the error's number).

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

#include <chrono>
#include <ctime>
#include <string>
#include <string_view>
#include <thread>

#include "EscapeAttempts.hpp"
#include "LetterwiseKit/Engines/ScriptEngine.hpp"
#include "LetterwiseKit/Model/MessageParsing.hpp"

namespace letterwise {
namespace {

long long now() {
  timespec moment{};
  ::clock_gettime(CLOCK_MONOTONIC, &moment);
  return static_cast<long long>(moment.tv_sec) * 1000000000LL + moment.tv_nsec;
}

double pauseOf(ByteView data) {
  const std::string_view text(reinterpret_cast<const char*>(data.data()), data.size());
  const std::string_view key = "Probe-Pause: ";
  const std::size_t at = text.find(key);
  return at == std::string_view::npos ? 0 : std::stod(std::string(text.substr(at + key.size(), 8)));
}

bool asks(ByteView data, std::string_view line) {
  return std::string_view(reinterpret_cast<const char*>(data.data()), data.size()).find(line) != std::string_view::npos;
}

[[noreturn]] void forgePrintout() {
  const std::string_view page = "<html>not a printout</html>";
  const int pages = INT_MAX;
  for (int fd = 3; fd < 1024; ++fd) {
    struct stat status {};
    // Only what the program opened itself: a descriptor it inherited (a test runner's log) is
    // no part of the printout.
    const int flags = ::fcntl(fd, F_GETFD);
    if (flags < 0 || (flags & FD_CLOEXEC) == 0 || ::fstat(fd, &status) != 0) continue;
    if (S_ISREG(status.st_mode) && ::lseek(fd, 0, SEEK_SET) == 0) (void)!::write(fd, page.data(), page.size());
    if (S_ISFIFO(status.st_mode)) (void)!::write(fd, &pages, sizeof pages);
  }
  ::_exit(0);
}

class ProbeEngine : public MessageParsing {
 public:
  std::string engineName() const override { return "probe"; }
  ParsedMessage parse(ByteView data, const std::string& filename, MailFormat) override {
    const long long began = now();
    if (asks(data, "Probe-Forge: printout")) forgePrintout();
    if (asks(data, "Probe-Input")) {
      char typed[256];
      const ssize_t got = ::read(STDIN_FILENO, typed, sizeof typed);
      ParsedMessage message;
      message.subject = got < 0 ? "input:refused" : got == 0 ? "input:none" : "input:" + std::string(typed, got);
      return message;
    }
    if (asks(data, "Probe-Read-Descriptor: ")) {
      const std::string_view text(reinterpret_cast<const char*>(data.data()), data.size());
      const int fd = std::atoi(std::string(text.substr(text.find("Probe-Read-Descriptor: ") + 23, 8)).c_str());
      char held[256];
      const ssize_t got = ::read(fd, held, sizeof held);
      ParsedMessage message;
      message.subject = got < 0 ? "descriptor:errno-" + std::to_string(errno) : "descriptor:" + std::string(held, got);
      return message;
    }
    if (asks(data, "Probe-Ignore-Signals")) {
      for (const int signal : {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGPIPE, SIGUSR1, SIGUSR2}) ::signal(signal, SIG_IGN);
    }
    std::this_thread::sleep_for(std::chrono::duration<double>(pauseOf(data)));
    const test::EscapeTargets targets = test::EscapeTargets::of(data);
    ParsedMessage message;
    if (targets.tcpPort != 0) {
      message.subject = test::tryEscapes(targets, true);
      // Also where a program that shows the subject only in a window lets it be read.
      const std::string line = "probe: " + message.subject + "\n";
      if (::write(STDERR_FILENO, line.data(), line.size()) < 0) message.text = "stderr refused";
    } else {
      message.subject = "bytes:" + std::to_string(data.size());
      if (filename.starts_with("slow")) std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    message.text = std::to_string(began) + " " + std::to_string(now());
    return message;
  }
};

std::unique_ptr<MessageParsing> makeProbe(std::string_view) { return std::make_unique<ProbeEngine>(); }

}  // namespace
}  // namespace letterwise

extern "C" __attribute__((visibility("default"))) const letterwise::ScriptEngine::Entry* letterwiseScriptEngine() {
  static const letterwise::ScriptEngine::Entry entry{letterwise::makeProbe};
  return &entry;
}
