#pragma once

#include <JavaScriptCore/JavaScript.h>

#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "LetterwiseKit/Model/Bytes.hpp"

namespace letterwise {

// One JavaScriptCore global context, released with this value. The C interface has no
// context-wide exception handler: each call here hands what it threw to `record`, and the
// caller asks `takeException` after the calls that make one step.
class ScriptContext {
 public:
  // A new context named `name`; none when JavaScriptCore cannot make one.
  static std::unique_ptr<ScriptContext> make(const char* name);
  ~ScriptContext();
  ScriptContext(const ScriptContext&) = delete;
  ScriptContext& operator=(const ScriptContext&) = delete;

  JSGlobalContextRef get() const { return ref_; }

  void record(JSValueRef exception);
  // The text of the last exception recorded since the last call, and forgets it.
  std::optional<std::string> takeException();

  // A global function that calls back into C++.
  void defineFunction(const char* name, JSObjectCallAsFunctionCallback callback);
  // Runs a script; `address` names it in stacks. The script's value, none when it threw.
  JSValueRef evaluate(std::string_view source, const char* address);
  JSValueRef global(const char* name);
  // Calls `function` without a `this`; no value when it is not a function or it threw.
  JSValueRef call(JSValueRef function, std::initializer_list<JSValueRef> arguments);

  // The bytes, copied once into a buffer that the Uint8Array adopts; the collector frees it
  // with the array. No value when JavaScriptCore refuses it.
  JSObjectRef makeUint8Array(ByteView data);
  // A Uint8Array over the caller's bytes in place, for a script that only reads them and
  // keeps nothing of them past the call that reads them: the bytes must outlive every use of
  // the array. No value when JavaScriptCore refuses it or there are no bytes.
  JSObjectRef lendUint8Array(ByteView data);

 private:
  explicit ScriptContext(JSGlobalContextRef adopted) : ref_(adopted) {}

  JSGlobalContextRef ref_;
  std::optional<std::string> lastException_;
};

}  // namespace letterwise
