#pragma once

#include <memory>
#include <string_view>

#include "LetterwiseKit/Model/MessageParsing.hpp"

// The script engine ("jsc") made through its module (Platform/SharedModule), so that only a
// program that parses with it loads JavaScriptCore.
namespace letterwise::ScriptEngine {

// An engine over parsers.js from the resource bundle; fails as JSCMessageParser() does, or
// with the module's loading error.
std::unique_ptr<MessageParsing> make();
// An engine over the given parser script.
std::unique_ptr<MessageParsing> make(std::string_view script);

// Loads the module now (a program about to lose its file system), or fails as make() would.
void load();

// What the module hands out under `entryName`.
struct Entry {
  std::unique_ptr<MessageParsing> (*makeWithScript)(std::string_view script);
};
inline constexpr const char* entryName = "letterwiseScriptEngine";

}  // namespace letterwise::ScriptEngine
