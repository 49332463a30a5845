// A stand-in for the script engine's module, for tests only. A test puts it beside a real
// program under the module's file name; the program loads it before it confines itself, as it
// loads the script engine, and parses with it once confined. A probe message (one that names
// the targets of its escapes) is answered with the subject saying what each escape attempt
// met; any other with its size. The text holds the moments the parse began and ended, for
// telling whether two parses overlapped; "Probe-Pause: SECONDS" holds the parse that long
// before it tries anything, so that a test can look at the process meanwhile.

#include <unistd.h>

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

class ProbeEngine : public MessageParsing {
 public:
  std::string engineName() const override { return "probe"; }
  ParsedMessage parse(ByteView data, const std::string& filename, MailFormat) override {
    const long long began = now();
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
