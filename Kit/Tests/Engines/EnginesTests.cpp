/*
 * Checks how a parsing engine is chosen by name, made, and kept for reuse. Requests go through
 * Engines::make, whose refusals a helper turns into text so that the tests can compare the exact
 * sentence. A counting factory then shows that Engines::Kept asks its factory once and repeats the
 * outcome, be it an engine or a failure.
 */
#include <gtest/gtest.h>

#include "LetterwiseKit/Engines/Engines.hpp"
#include "LetterwiseKit/Model/MailParseError.hpp"

namespace letterwise {
namespace {

// Without a throw the fixed text comes back, so a missing failure shows up as a mismatch in
// EXPECT_EQ.
std::string failureOf(const std::function<void()>& run) {
  try {
    run();
  } catch (const std::exception& error) {
    return error.what();
  }
  return "(no failure)";
}

TEST(EnginesTests, NamesTheTwoEnginesScriptFirst) {
  EXPECT_EQ(Engines::names(), (std::vector<std::string>{"jsc", "native"}));
  EXPECT_EQ(Engines::defaultName, "jsc");
}

TEST(EnginesTests, MakesTheScriptEngineByDefault) {
  EXPECT_EQ(Engines::make(std::nullopt)->engineName(), "jsc");
  EXPECT_EQ(Engines::make("jsc")->engineName(), "jsc");
  EXPECT_EQ(Engines::make("native")->engineName(), "native");
}

#if __has_include("LetterwiseKit/Engines/NativeMessageParser.hpp")
TEST(EnginesTests, MakesTheNativeEngineByName) { EXPECT_EQ(Engines::make("native")->engineName(), "native"); }

TEST(EnginesTests, AvailableGivesOneEngineOfEachNameScriptFirst) {
  auto engines = Engines::available();
  ASSERT_EQ(engines.size(), 2u);
  EXPECT_EQ(engines[0]->engineName(), "jsc");
  EXPECT_EQ(engines[1]->engineName(), "native");
}
#endif

// An empty name is refused like a misspelled one; std::nullopt is what selects the default.
TEST(EnginesTests, NamesCompareExactly) {
  EXPECT_EQ(failureOf([] { Engines::make("JSC"); }), "unknown parsing engine \"JSC\"");
  EXPECT_EQ(failureOf([] { Engines::make(""); }), "unknown parsing engine \"\"");
  EXPECT_EQ(failureOf([] { Engines::make(" jsc"); }), "unknown parsing engine \" jsc\"");
}

std::unique_ptr<MessageParsing> failingFactory(const std::optional<std::string>& name) {
  static int calls = 0;
  // The count goes into the message, so a second run of the factory would read "call 2".
  ++calls;
  throw MailParseError("no engine " + name.value_or("") + " (call " + std::to_string(calls) + ")");
}

TEST(EnginesTests, AProcessKeepsItsEngineFailureIncluded) {
  Engines::Kept kept("x", failingFactory);
  EXPECT_EQ(failureOf([&] { kept.engine(); }), "The parser could not start: no engine x (call 1)");
  EXPECT_EQ(failureOf([&] { kept.engine(); }), "The parser could not start: no engine x (call 1)");

  Engines::Kept working(std::nullopt);
  MessageParsing& first = working.engine();
  EXPECT_EQ(&first, &working.engine());
  EXPECT_EQ(first.engineName(), "jsc");
}

}  // namespace
}  // namespace letterwise
