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
  std::call_once(once_, [this] {
    try {
      engine_ = factory_(name_);
    } catch (const std::exception& error) {
      failure_ = error.what();
    }
  });
  if (!engine_) throw MailParseError("The parser could not start: " + failure_);
  return *engine_;
}

Kept& ofThisProcess() {
  static Kept kept(InfoPlist::main().string("LWEngine"));
  return kept;
}

}  // namespace letterwise::Engines
