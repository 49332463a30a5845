#include "LetterwiseKit/Platform/ScriptByteArrays.hpp"

#include <cmath>
#include <new>

#include "LetterwiseKit/Platform/ScriptContext.hpp"
#include "LetterwiseKit/Platform/ScriptString.hpp"

// Exported by JavaScriptCore but declared only in its private headers, which Debian does not
// ship.
extern "C" void JSReportExtraMemoryCost(JSContextRef ctx, size_t size);

namespace letterwise {
namespace {

// Longer than any file the program reads; a length past it is refused as no array length.
constexpr double maxLength = 4294967296.0;

JSClassRef makerClass(JSObjectCallAsFunctionCallback call) {
  JSClassDefinition definition = kJSClassDefinitionEmpty;
  definition.className = "LetterwiseByteArrays";
  definition.callAsFunction = call;
  return JSClassCreate(&definition);
}

// A RangeError, as the script's own array constructors throw; a plain Error when the script
// has replaced the constructor with something that does not construct.
JSValueRef rangeError(JSContextRef ctx, const char* text) {
  ScriptString message(text);
  JSValueRef argument = JSValueMakeString(ctx, message.get());
  ScriptString name("RangeError");
  JSValueRef constructor = JSObjectGetProperty(ctx, JSContextGetGlobalObject(ctx), name.get(), nullptr);
  JSObjectRef object =
      constructor && JSValueIsObject(ctx, constructor) ? JSValueToObject(ctx, constructor, nullptr) : nullptr;
  JSValueRef exception = nullptr;
  JSObjectRef error = object && JSObjectIsConstructor(ctx, object)
                          ? JSObjectCallAsConstructor(ctx, object, 1, &argument, &exception)
                          : nullptr;
  if (error && !exception) return error;
  return JSObjectMakeError(ctx, 1, &argument, nullptr);
}

}  // namespace

// What the collector hands back with an array's bytes: whose array it was, under an id that
// is never reused, so an address the allocator hands out again cannot be mistaken for it.
struct ScriptByteArrays::Lent {
  ScriptByteArrays* owner;
  std::uint64_t id;
};

void ScriptByteArrays::defineFunction(ScriptContext& context, const char* name) {
  static JSClassRef maker = makerClass(make);
  JSObjectRef function = JSObjectMake(context.get(), maker, this);
  ScriptString key(name);
  JSValueRef exception = nullptr;
  JSObjectSetProperty(context.get(), JSContextGetGlobalObject(context.get()), key.get(), function,
                      kJSPropertyAttributeNone, &exception);
  context.record(exception);
}

JSValueRef ScriptByteArrays::make(JSContextRef ctx, JSObjectRef function, JSObjectRef, std::size_t count,
                                  const JSValueRef arguments[], JSValueRef* exception) {
  auto* self = static_cast<ScriptByteArrays*>(JSObjectGetPrivate(function));
  double length = count > 0 ? JSValueToNumber(ctx, arguments[0], exception) : 0;
  if (*exception) return JSValueMakeUndefined(ctx);
  if (!self || !(length >= 1) || length >= maxLength || std::trunc(length) != length) {
    *exception = rangeError(ctx, "invalid byte array length");
    return JSValueMakeUndefined(ctx);
  }
  auto size = static_cast<std::size_t>(length);
  Lent* lent = nullptr;
  std::uint8_t* data = nullptr;
  try {
    Bytes bytes(size);
    data = bytes.data();
    std::lock_guard guard(self->lock_);
    lent = new Lent{self, self->nextId_++};
    self->held_.emplace(lent->id, std::move(bytes));
    self->idOf_.emplace(data, lent->id);
  } catch (const std::bad_alloc&) {
    delete lent;
    *exception = rangeError(ctx, "out of memory for a byte array");
    return JSValueMakeUndefined(ctx);
  }
  // On failure JavaScriptCore has already handed the bytes to release.
  JSObjectRef array =
      JSObjectMakeTypedArrayWithBytesNoCopy(ctx, kJSTypedArrayTypeUint8Array, data, size, release, lent, exception);
  if (*exception || !array) return JSValueMakeUndefined(ctx);
  // The collector does not see memory it did not allocate: told of it, it collects arrays
  // that are no longer used as soon as it would have collected its own.
  JSReportExtraMemoryCost(ctx, size);
  return array;
}

void ScriptByteArrays::release(void*, void* context) {
  auto* lent = static_cast<Lent*>(context);
  {
    std::lock_guard guard(lent->owner->lock_);
    auto held = lent->owner->held_.find(lent->id);
    if (held != lent->owner->held_.end()) {
      lent->owner->idOf_.erase(held->second.data());
      lent->owner->held_.erase(held);
    }
  }
  delete lent;
}

std::optional<Bytes> ScriptByteArrays::take(ByteView view) {
  if (view.empty()) return std::nullopt;
  std::lock_guard guard(lock_);
  auto id = idOf_.find(view.data());
  if (id == idOf_.end()) return std::nullopt;
  auto held = held_.find(id->second);
  if (held == held_.end() || held->second.size() != view.size()) return std::nullopt;
  Bytes bytes = std::move(held->second);
  held_.erase(held);
  idOf_.erase(id);
  return bytes;
}

}  // namespace letterwise
