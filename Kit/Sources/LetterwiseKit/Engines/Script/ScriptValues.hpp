#pragma once

#include <JavaScriptCore/JavaScript.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "LetterwiseKit/Model/Bytes.hpp"

namespace letterwise {

// Reading and making JavaScriptCore values without letting a script's exception escape:
// whatever throws reads as absent.

// Undefined, null, or no value at all.
bool isAbsent(JSContextRef ctx, JSValueRef value);

// JavaScript's string conversion; none when the conversion itself threw.
std::optional<std::u16string> unitsOf(JSContextRef ctx, JSValueRef value);
std::optional<std::string> stringOf(JSContextRef ctx, JSValueRef value);

JSValueRef makeString(JSContextRef ctx, std::u16string_view units);

// A property read that never fails: a throwing getter, or a value that is no object, reads
// as no value.
JSValueRef propertyOf(JSContextRef ctx, JSValueRef value, const char* name);

// The text of a thrown or rejected value: its string conversion (or `fallback`), then a
// line feed and its stack when it has one.
std::string describe(JSContextRef ctx, JSValueRef value, const std::string& fallback);

// The bytes a typed array views, from its byte offset for its byte length; nothing for any
// other value. The view is only valid until the next call into JavaScriptCore.
ByteView typedArrayBytes(JSContextRef ctx, JSValueRef value);

// The length of a real array, at most `cap`; none for anything else.
std::optional<std::int32_t> arrayLength(JSContextRef ctx, JSValueRef value, std::int32_t cap);

// Calls `each` for elements 0 to length - 1 (at most `cap`) of a real array, an element
// whose read threw as no value; nothing for anything else.
template <typename Each>
void forEachElement(JSContextRef ctx, JSValueRef value, std::int32_t cap, Each each) {
  auto count = arrayLength(ctx, value, cap);
  if (!count) return;
  JSObjectRef array = JSValueToObject(ctx, value, nullptr);
  for (std::int32_t index = 0; index < *count; ++index) {
    JSValueRef exception = nullptr;
    JSValueRef element = JSObjectGetPropertyAtIndex(ctx, array, static_cast<unsigned>(index), &exception);
    each(exception ? nullptr : element);
  }
}

}  // namespace letterwise
