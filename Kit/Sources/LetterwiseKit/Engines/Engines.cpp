/*
 * Maps an engine name to a parser object, either at once or through a Maker that has done its file
 * reading beforehand. Names are compared exactly in makeNamed, which the other routes use except
 * where the script text is passed in directly. Kept wraps either route in a call_once, so a
 * process makes its engine at most once and remembers a failure as text.
 */
#include "LetterwiseKit/Engines/Engines.hpp"

#include "LetterwiseKit/Engines/NativeMessageParser.hpp"
#include "LetterwiseKit/Engines/Script/JSCMessageParser.hpp"
#include "LetterwiseKit/Engines/ScriptEngine.hpp"
#include "LetterwiseKit/Model/MailParseError.hpp"
#include "LetterwiseKit/Platform/InfoPlist.hpp"

namespace letterwise::Engines {
namespace {

MailParseError unknownEngine(const std::string& name) {
  return MailParseError("unknown parsing engine \"" + name + "\"");
}

std::unique_ptr<MessageParsing> makeNamed(const std::string& name) {
  if (name == "jsc") return ScriptEngine::make();
  if (name == NativeMessageParser::name) return std::make_unique<NativeMessageParser>();
  throw unknownEngine(name);
}

}  // namespace

const std::vector<std::string>& names() {
  static const std::vector<std::string> list{"jsc", "native"};
  return list;
}

std::unique_ptr<MessageParsing> make(const std::optional<std::string>& name) {
  return makeNamed(name.value_or(std::string(defaultName)));
}

Maker prepare(const std::optional<std::string>& name) {
  const std::string chosen = name.value_or(std::string(defaultName));
  // The name is captured by value because the maker can outlive the caller's argument. An unknown
  // name passes here and fails when the maker runs.
  if (chosen != defaultName) return [chosen] { return makeNamed(chosen); };
  std::string script;
  std::exception_ptr failure;
  try {
    script = JSCMessageParser::bundledScript();
    ScriptEngine::load();
  } catch (...) {
    // Held rather than thrown, so the caller's setup goes on; the maker rethrows it at each call.
    failure = std::current_exception();
  }
  return [script = std::move(script), failure]() -> std::unique_ptr<MessageParsing> {
    if (failure) std::rethrow_exception(failure);
    return ScriptEngine::make(script);
  };
}

std::vector<std::unique_ptr<MessageParsing>> available() {
  std::vector<std::unique_ptr<MessageParsing>> engines;
  for (const auto& name : names()) {
    if (name == "jsc") {
      engines.push_back(ScriptEngine::make(JSCMessageParser::bundledScript()));
    } else {
      engines.push_back(makeNamed(name));
    }
  }
  return engines;
}

MessageParsing& Kept::engine() {
  // Catching inside the lambda lets call_once count as done; an exception that escaped it would
  // leave the flag unset, and the next call would try again.
  std::call_once(once_, [this] {
    try {
      engine_ = prepared_ ? prepared_() : factory_(name_);
    } catch (const std::exception& error) {
      failure_ = error.what();
    }
  });
  if (!engine_) throw MailParseError("The parser could not start: " + failure_);
  return *engine_;
}

// The qualifier is needed: inside the class, the plain name finds this method instead of the free
// function.
void Kept::prepare() { prepared_ = Engines::prepare(name_); }

Kept& ofThisProcess() {
  static Kept kept(InfoPlist::main().string("LWEngine"));
  return kept;
}

}  // namespace letterwise::Engines
