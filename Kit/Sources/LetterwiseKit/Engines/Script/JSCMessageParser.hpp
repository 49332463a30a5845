#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "LetterwiseKit/Model/MessageParsing.hpp"

// JavaScriptCore's value, named here without its headers: the core includes this one.
struct OpaqueJSValue;

namespace letterwise {

class PromiseReactions;
class ScriptByteArrays;
class ScriptContext;

// The script engine "jsc": runs parsers.js from the resource bundle in one JavaScriptCore
// context and maps the object its __letterwiseParse returns into a ParsedMessage. It is the
// engine that reads TNEF files and fills MessageEvidence. One parse at a time per engine.
class JSCMessageParser final : public MessageParsing {
 public:
  // Reads parsers.js from the resource bundle; fails with "parsers.js is missing from the
  // bundle (run scripts/build-js)" when it is not there, or with the file's reading error.
  JSCMessageParser();
  // Builds the context over the given script; `extraShims` runs between the polyfill and it.
  explicit JSCMessageParser(std::string_view bundleSource, std::optional<std::string_view> extraShims = std::nullopt);
  ~JSCMessageParser() override;
  JSCMessageParser(const JSCMessageParser&) = delete;
  JSCMessageParser& operator=(const JSCMessageParser&) = delete;

  std::string engineName() const override { return "jsc"; }
  ParsedMessage parse(ByteView data, const std::string& filename, MailFormat format) override;
  ParsedMessage parse(ByteView data, const std::string& filename, const std::string& formatName);

  // The text of parsers.js from the resource bundle, or the error the first initialiser raises.
  static std::string bundledScript();

  // How long building the context and evaluating the scripts took.
  double startupMilliseconds() const { return startupMilliseconds_; }

 private:
  void throwIfException(std::string_view stage);

  // Made first and ended last: the collector hands the arrays it lent back until the
  // context is gone.
  std::unique_ptr<ScriptByteArrays> byteArrays_;
  std::unique_ptr<ScriptContext> context_;
  std::unique_ptr<PromiseReactions> reactions_;  // made over context_, so ended before it
  // The function of js/result.js, kept from the collector until the context ends.
  const ::OpaqueJSValue* packResult_ = nullptr;
  std::mutex lock_;
  double startupMilliseconds_ = 0;
};

}  // namespace letterwise
