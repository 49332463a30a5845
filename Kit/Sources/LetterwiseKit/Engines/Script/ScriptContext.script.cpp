#include "LetterwiseKit/Engines/Script/ScriptContext.hpp"

#include <jsc/jsc.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "LetterwiseKit/Engines/Script/ScriptString.hpp"
#include "LetterwiseKit/Engines/Script/ScriptValues.hpp"
#include "LetterwiseKit/Text/Utf8.hpp"

namespace letterwise {
namespace {

void releaseBytes(void* bytes, void*) { std::free(bytes); }

// The bytes are the caller's: nothing to free.
void keepBytes(void*, void*) {}

// A script of ASCII alone reaches JavaScriptCore as UTF-8, which it keeps at one byte a
// character and lexes faster than the same text as UTF-16: compiling parsers.js at each start
// costs a fifth less. A NUL would end the UTF-8 text early, so such a script goes as UTF-16.
ScriptString scriptText(std::string_view source) {
  const bool ascii =
      std::all_of(source.begin(), source.end(), [](char c) { return c != 0 && static_cast<unsigned char>(c) < 0x80; });
  if (ascii) return ScriptString(std::string(source).c_str());
  return ScriptString(utf8ToUtf16(source));
}

// Only the first compiler tier runs, on the parsing thread. A parse lasts well under a few
// seconds, in which the optimizing tiers, compiling the hottest functions again on threads of
// their own, cost more CPU time than they win back, and their compilers' memory and code pages
// add megabytes to the process's peak: without the top tier, loads of every kind measured 0 to
// 25 % less CPU time and 2 to 10 % less peak memory; without the middle one and compiling on the
// parsing thread, a 54 KB newsletter a further 17 % less CPU time and 4 MB less peak, a 22 MB
// message within a few per cent either way. Without any compiler a 22 MB message took 1.8 times
// the CPU time, so the first tier stays. JavaScriptCore write-protects its options once the
// process's first context exists, when writing one crashes: every copy of this code in a
// process (a test program links one beside the module's) makes its first context only after
// this, and writes an option only when no copy has yet.
void chooseCompilerTiers() {
  static const bool chosen = [] {
    for (const char* option : {JSC_OPTIONS_USE_FTL, JSC_OPTIONS_USE_DFG, "useConcurrentJIT"}) {
      gboolean on = FALSE;
      if (jsc_options_get_boolean(option, &on) && on) jsc_options_set_boolean(option, FALSE);
    }
    return true;
  }();
  (void)chosen;
}

}  // namespace

std::unique_ptr<ScriptContext> ScriptContext::make(const char* name) {
  chooseCompilerTiers();
  JSGlobalContextRef ref = JSGlobalContextCreate(nullptr);
  if (!ref) return nullptr;
  ScriptString text(name);
  JSGlobalContextSetName(ref, text.get());
  return std::unique_ptr<ScriptContext>(new ScriptContext(ref));
}

ScriptContext::~ScriptContext() { JSGlobalContextRelease(ref_); }

void ScriptContext::record(JSValueRef exception) {
  if (exception) lastException_ = describe(ref_, exception, "unknown JavaScript exception");
}

std::optional<std::string> ScriptContext::takeException() {
  auto text = std::move(lastException_);
  lastException_.reset();
  return text;
}

void ScriptContext::defineFunction(const char* name, JSObjectCallAsFunctionCallback callback) {
  ScriptString key(name);
  JSObjectRef function = JSObjectMakeFunctionWithCallback(ref_, key.get(), callback);
  JSValueRef exception = nullptr;
  JSObjectSetProperty(ref_, JSContextGetGlobalObject(ref_), key.get(), function, kJSPropertyAttributeNone, &exception);
  record(exception);
}

JSValueRef ScriptContext::evaluate(std::string_view source, const char* address) {
  ScriptString script = scriptText(source);
  ScriptString url(address);
  JSValueRef exception = nullptr;
  JSValueRef value = JSEvaluateScript(ref_, script.get(), nullptr, url.get(), 1, &exception);
  record(exception);
  return exception ? nullptr : value;
}

JSValueRef ScriptContext::global(const char* name) {
  ScriptString key(name);
  JSValueRef exception = nullptr;
  JSValueRef value = JSObjectGetProperty(ref_, JSContextGetGlobalObject(ref_), key.get(), &exception);
  record(exception);
  return value;
}

JSValueRef ScriptContext::call(JSValueRef function, std::initializer_list<JSValueRef> arguments) {
  JSObjectRef object = function && JSValueIsObject(ref_, function) ? JSValueToObject(ref_, function, nullptr) : nullptr;
  if (!object || !JSObjectIsFunction(ref_, object)) return nullptr;
  std::vector<JSValueRef> list(arguments);
  JSValueRef exception = nullptr;
  JSValueRef result = JSObjectCallAsFunction(ref_, object, nullptr, list.size(), list.data(), &exception);
  record(exception);
  return exception ? nullptr : result;
}

JSObjectRef ScriptContext::makeUint8Array(ByteView data) {
  auto* buffer = static_cast<std::uint8_t*>(std::malloc(std::max<std::size_t>(data.size(), 1)));
  if (!buffer) return nullptr;
  if (!data.empty()) std::memcpy(buffer, data.data(), data.size());
  JSValueRef exception = nullptr;
  // On failure JavaScriptCore has already handed the buffer to releaseBytes; freeing it
  // here as well would free it twice.
  JSObjectRef array = JSObjectMakeTypedArrayWithBytesNoCopy(ref_, kJSTypedArrayTypeUint8Array, buffer, data.size(),
                                                            releaseBytes, nullptr, &exception);
  return exception ? nullptr : array;
}

JSObjectRef ScriptContext::lendUint8Array(ByteView data) {
  if (data.empty()) return nullptr;
  JSValueRef exception = nullptr;
  // Not written through: the scripts given lent bytes only read them.
  auto* bytes = const_cast<std::uint8_t*>(data.data());
  JSObjectRef array = JSObjectMakeTypedArrayWithBytesNoCopy(ref_, kJSTypedArrayTypeUint8Array, bytes, data.size(),
                                                            keepBytes, nullptr, &exception);
  return exception ? nullptr : array;
}

}  // namespace letterwise
