// Any bytes read by the script engine, as an Internet message, an Outlook message or a TNEF
// file (the first byte picks which), without a crash or a hang: either one sentence saying
// why the file cannot be read, or a message whose text is valid UTF-8. Slow per input, but
// this engine is the one that reads TNEF.
#include <cstddef>
#include <cstdint>

#include "FuzzCheck.hpp"
#include "LetterwiseKit/Engines/ScriptEngine.hpp"
#include "LetterwiseKit/Model/MailParseError.hpp"

using fuzzcheck::require;
using fuzzcheck::requireValid;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace letterwise;
  // Never destroyed: at exit the JavaScriptCore VM would be torn down from inside the library,
  // through shared pointers whose inlined code the sanitizer cannot type-check there.
  static auto* const engine = ScriptEngine::make().release();
  if (size == 0) return 0;
  static const struct {
    const char* filename;
    MailFormat format;
  } kinds[] = {{"fuzz.eml", MailFormat::eml}, {"fuzz.msg", MailFormat::msg}, {"winmail.dat", MailFormat::tnef}};
  const auto& kind = kinds[data[0] % 3];
  try {
    requireValid(engine->parse(ByteView(data + 1, size - 1), kind.filename, kind.format));
  } catch (const MailParseError& error) {
    require(!error.description.empty());
  }
  return 0;
}
