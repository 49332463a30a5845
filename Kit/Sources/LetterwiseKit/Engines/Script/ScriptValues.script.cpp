/*
 * Reads JavaScriptCore values into C++ ones and turns a script's exception into an empty answer.
 * The functions that convert or fetch hand the C interface a local exception slot and look at it
 * before using the result. String conversions and property reads can run script code, such as a
 * getter or `toString`. `describe` and `arrayLength` are built on the smaller readers.
 */
#include "LetterwiseKit/Engines/Script/ScriptValues.hpp"

#include <algorithm>

#include "LetterwiseKit/Engines/Script/ScriptString.hpp"
#include "LetterwiseKit/ScriptSemantics/NativeJS.hpp"
#include "LetterwiseKit/Text/Utf8.hpp"

namespace letterwise {

bool isAbsent(JSContextRef ctx, JSValueRef value) {
  return !value || JSValueIsUndefined(ctx, value) || JSValueIsNull(ctx, value);
}

std::optional<std::u16string> unitsOf(JSContextRef ctx, JSValueRef value) {
  JSValueRef exception = nullptr;
  // The copy is null when the conversion throws; `ScriptString` accepts that and otherwise
  // releases the copy on return.
  ScriptString text(JSValueToStringCopy(ctx, value, &exception));
  if (exception || !text.get()) return std::nullopt;
  return std::u16string(text.units());
}

std::optional<std::string> stringOf(JSContextRef ctx, JSValueRef value) {
  auto units = unitsOf(ctx, value);
  if (!units) return std::nullopt;
  return utf16ToUtf8(*units);
}

JSValueRef makeString(JSContextRef ctx, std::u16string_view units) {
  ScriptString text(units);
  return JSValueMakeString(ctx, text.get());
}

JSValueRef propertyOf(JSContextRef ctx, JSValueRef value, const char* name) {
  // Primitives are turned away first, because `JSValueToObject` would box them: the string "abc"
  // has no `length` here, though a script would read 3.
  if (!value || !JSValueIsObject(ctx, value)) return nullptr;
  JSValueRef exception = nullptr;
  JSObjectRef object = JSValueToObject(ctx, value, &exception);
  if (exception || !object) return nullptr;
  ScriptString key(name);
  JSValueRef property = JSObjectGetProperty(ctx, object, key.get(), &exception);
  return exception ? nullptr : property;
}

std::string describe(JSContextRef ctx, JSValueRef value, const std::string& fallback) {
  std::string text = fallback;
  if (value) {
    if (auto converted = stringOf(ctx, value)) text = *converted;
  }
  if (JSValueRef stack = propertyOf(ctx, value, "stack"); stack && !JSValueIsUndefined(ctx, stack)) {
    auto stackText = stringOf(ctx, stack);
    if (stackText && !stackText->empty() && *stackText != "undefined") text += "\n" + *stackText;
  }
  return text;
}

ByteView typedArrayBytes(JSContextRef ctx, JSValueRef value) {
  if (!value || !JSValueIsObject(ctx, value)) return {};
  JSValueRef exception = nullptr;
  JSTypedArrayType type = JSValueGetTypedArrayType(ctx, value, &exception);
  // An ArrayBuffer has a type of its own here but is no view, so it is refused like any other
  // object.
  if (exception || type == kJSTypedArrayTypeNone || type == kJSTypedArrayTypeArrayBuffer) return {};
  JSObjectRef array = JSValueToObject(ctx, value, &exception);
  if (exception || !array) return {};
  std::size_t length = JSObjectGetTypedArrayByteLength(ctx, array, &exception);
  std::size_t offset = JSObjectGetTypedArrayByteOffset(ctx, array, &exception);
  if (exception || length == 0) return {};
  // The pointer is the start of the array's buffer, not of the view.
  auto* base = static_cast<const std::uint8_t*>(JSObjectGetTypedArrayBytesPtr(ctx, array, &exception));
  if (exception || !base) return {};
  // A view of 8 bytes at offset 4 covers bytes 4 to 11 of its buffer. Nothing is copied, so the
  // result depends on that buffer staying alive and in place.
  return ByteView(base + offset, length);
}

std::optional<std::int32_t> arrayLength(JSContextRef ctx, JSValueRef value, std::int32_t cap) {
  if (!value || !JSValueIsArray(ctx, value)) return std::nullopt;
  JSValueRef exception = nullptr;
  JSObjectRef array = JSValueToObject(ctx, value, &exception);
  if (exception || !array) return std::nullopt;
  JSValueRef lengthValue = propertyOf(ctx, array, "length");
  // A length that could not be read counts as 0, so the array is treated as empty.
  double length = lengthValue ? JSValueToNumber(ctx, lengthValue, &exception) : 0;
  if (exception) return std::nullopt;
  // With a cap of 3, an array of 5 elements gives 3 and one of 2 gives 2.
  return std::min(NJS::toInt32(length), cap);
}

}  // namespace letterwise
