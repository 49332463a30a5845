// The memory budget of a parsing process, each case in a child process of its own (the limit
// holds for the whole process): the script engine still starts and reads a large message under
// it, and a reader that outgrows it ends with the stopped sentence and status 1.
#include <gtest/gtest.h>
#include <signal.h>

#include <sys/resource.h>

#include <cstdlib>
#include <iostream>
#include <string>

#include "LetterwiseKit/Engines/Script/JSCMessageParser.hpp"
#include "LetterwiseKit/Json/Base64.hpp"
#include "LetterwiseKit/Loading/ParseBudget.hpp"
#include "LetterwiseKit/Model/MailFormat.hpp"
#include "LetterwiseKit/Problems/MessageProblem.hpp"

namespace letterwise {
namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool sanitized = true;
#else
constexpr bool sanitized = false;
#endif

// About 30 MB: a text part and four base64 attachments of 5.4 MB each.
Bytes largeMessage() {
  std::string text =
      "From: Ann <ann@example.com>\r\nSubject: large\r\nMIME-Version: 1.0\r\n"
      "Content-Type: multipart/mixed; boundary=b\r\n\r\n--b\r\nContent-Type: text/plain\r\n\r\nfigures\r\n";
  Bytes payload(5'400'000);
  std::uint32_t state = 7;
  for (auto& byte : payload) {
    state = state * 1103515245u + 12345u;
    byte = static_cast<std::uint8_t>(state >> 24);
  }
  const std::string encoded = base64Encode(payload);
  std::string wrapped;
  for (std::size_t at = 0; at < encoded.size(); at += 76) wrapped.append(encoded, at, 76).append("\r\n");
  for (int i = 0; i < 4; ++i)
    text += "--b\r\nContent-Type: application/octet-stream; name=p" + std::to_string(i) +
            ".bin\r\nContent-Transfer-Encoding: base64\r\n\r\n" + wrapped;
  text += "--b--\r\n";
  return Bytes(text.begin(), text.end());
}

// The limit counts every mapping of the process, so each case runs in a fresh copy of the test
// program (not a fork of this one, which carries the threads and engines of the tests before).
class ParseBudgetTests : public ::testing::Test {
 protected:
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(ParseBudgetTests, TheScriptEngineReadsALargeMessageUnderTheBudget) {
  if (sanitized) GTEST_SKIP() << "the sanitizer's shadow memory counts against the limit";
  const Bytes message = largeMessage();
  ASSERT_GT(message.size(), 29'000'000u);
  EXPECT_EXIT(
      {
        if (!ParseBudget::apply()) std::_Exit(2);
        rlimit limit{};
        getrlimit(RLIMIT_DATA, &limit);
        if (limit.rlim_cur > ParseBudget::dataBytes) std::_Exit(3);
        JSCMessageParser engine;
        ParsedMessage parsed = engine.parse(message, "large.eml", MailFormat::eml);
        std::_Exit(parsed.attachmentNames.size() == 4 ? 0 : 4);
      },
      ::testing::ExitedWithCode(0), "");
}

// Runs in the child: a script that keeps every array it makes.
[[noreturn]] void hogUnderTheBudget() {
  // A lower limit set before stays (the budget never raises one): the hog meets it sooner,
  // the same way.
  rlimit lower{};
  lower.rlim_cur = rlim_t{6} << 30;
  lower.rlim_max = RLIM_INFINITY;
  setrlimit(RLIMIT_DATA, &lower);
  ParseBudget::apply();
  ParseBudget::reportCrashesAsStopped("hog.eml");
  JSCMessageParser engine(
      "globalThis.__letterwiseParse = async function () {"
      "  const kept = [];"
      "  for (;;) kept.push(new Float64Array(1 << 24).fill(1.5));"
      "};");
  try {
    engine.parse(Bytes{}, "hog.eml", MailFormat::eml);
  } catch (const std::exception& error) {
    // An allocation the engine refused: the command line says so with the stopped problem.
    std::cerr << "refused: " << MessageProblem(MessageProblem::Kind::stopped, error.what()).userMessage().summary()
              << "\n";
    std::_Exit(1);
  }
  std::_Exit(0);
}

TEST_F(ParseBudgetTests, AReaderThatOutgrowsTheBudgetEndsWithTheStoppedSentence) {
  if (sanitized) GTEST_SKIP() << "the sanitizer's shadow memory counts against the limit";
  EXPECT_EXIT(hogUnderTheBudget(), ::testing::ExitedWithCode(1), "stopped reading");
}

// A reader's crash is said as the stopped problem, and is still the crash it was: the process
// dies of the signal (with its core where cores are kept), not with a plain failure status.
TEST_F(ParseBudgetTests, AReadersCrashIsSaidAndNotSwallowed) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (const int signal : {SIGABRT, SIGTRAP}) {
    EXPECT_EXIT(
        {
          rlimit noCore{};
          ::setrlimit(RLIMIT_CORE, &noCore);
          ParseBudget::reportCrashesAsStopped("crash.eml");
          if (signal == SIGABRT) std::abort();
          ::raise(signal);
          std::_Exit(0);
        },
        ::testing::KilledBySignal(signal), "stopped reading.*crash.eml")
        << signal;
  }
}

}  // namespace
}  // namespace letterwise
