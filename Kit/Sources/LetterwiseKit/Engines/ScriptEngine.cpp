#include "LetterwiseKit/Engines/ScriptEngine.hpp"

#include "LetterwiseKit/Engines/Script/JSCMessageParser.hpp"
#include "LetterwiseKit/Model/MailParseError.hpp"
#include "LetterwiseKit/Platform/FileReader.hpp"
#include "LetterwiseKit/Platform/ResourceBundle.hpp"
#include "LetterwiseKit/Platform/SharedModule.hpp"

namespace letterwise {

// Reading the script needs no JavaScriptCore, so it stays here: the parse service reads it
// before its sandbox closes the file system.
std::string JSCMessageParser::bundledScript() {
  const auto& bundle = ResourceBundle::module();
  auto path = bundle ? bundle->pathForResource("parsers", "js") : std::nullopt;
  if (!path) throw MailParseError("parsers.js is missing from the bundle (run scripts/build-js)");
  Bytes source = readWholeFile(*path);
  return std::string(asChars(source));
}

namespace ScriptEngine {
namespace {

const Entry& module() {
  using Function = const Entry* (*)();
  static const Entry* const entry =
      reinterpret_cast<Function>(SharedModule::entry(SharedModule::scriptEngine, entryName))();
  return *entry;
}

}  // namespace

void load() { (void)module(); }

std::unique_ptr<MessageParsing> make() { return make(JSCMessageParser::bundledScript()); }

std::unique_ptr<MessageParsing> make(std::string_view script) { return module().makeWithScript(script); }

}  // namespace ScriptEngine
}  // namespace letterwise
