#include "LetterwiseKit/Engines/Script/ScriptByteArrays.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

#include "LetterwiseKit/Engines/Script/ScriptContext.hpp"
#include "LetterwiseKit/Engines/Script/ScriptString.hpp"

// Exported by JavaScriptCore but declared only in its private headers, which Debian does not
// ship.
extern "C" void JSReportExtraMemoryCost(JSContextRef ctx, size_t size);

namespace letterwise {
namespace {

// Longer than any file the program reads; a length past it is refused as no array length.
constexpr double maxLength = 4294967296.0;

JSClassRef callableClass(JSObjectCallAsFunctionCallback call) {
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
  defineFunction(context, name, makeFromScript);
}

void ScriptByteArrays::defineFunction(ScriptContext& context, const char* name,
                                      JSObjectCallAsFunctionCallback callback) {
  // One class per callback, made once: classes live as long as the process.
  static std::mutex classesLock;
  static std::unordered_map<JSObjectCallAsFunctionCallback, JSClassRef> classes;
  JSClassRef functionClass;
  {
    std::lock_guard guard(classesLock);
    auto& made = classes[callback];
    if (!made) made = callableClass(callback);
    functionClass = made;
  }
  JSObjectRef function = JSObjectMake(context.get(), functionClass, this);
  ScriptString key(name);
  JSValueRef exception = nullptr;
  JSObjectSetProperty(context.get(), JSContextGetGlobalObject(context.get()), key.get(), function,
                      kJSPropertyAttributeNone, &exception);
  context.record(exception);
}

JSValueRef ScriptByteArrays::makeFromScript(JSContextRef ctx, JSObjectRef function, JSObjectRef, std::size_t count,
                                            const JSValueRef arguments[], JSValueRef* exception) {
  auto* self = static_cast<ScriptByteArrays*>(JSObjectGetPrivate(function));
  double length = count > 0 ? JSValueToNumber(ctx, arguments[0], exception) : 0;
  if (*exception) return JSValueMakeUndefined(ctx);
  if (!self || !(length >= 1) || length >= maxLength || std::trunc(length) != length) {
    *exception = rangeError(ctx, "invalid byte array length");
    return JSValueMakeUndefined(ctx);
  }
  std::uint8_t* data = nullptr;
  JSObjectRef array = self->make(ctx, static_cast<std::size_t>(length), data, exception);
  return array ? array : JSValueMakeUndefined(ctx);
}

JSObjectRef ScriptByteArrays::make(JSContextRef ctx, std::size_t size, std::uint8_t*& data, JSValueRef* exception,
                                   Fill fill) {
  // calloc, not a zeroing new: a large block comes as fresh pages the kernel has zeroed
  // already, so the zeros cost no pass over the bytes before the script writes them.
  const std::size_t room = std::max<std::size_t>(size, 1);
  auto* block = static_cast<std::uint8_t*>(fill == Fill::zeros ? std::calloc(room, 1) : std::malloc(room));
  if (!block) {
    *exception = rangeError(ctx, "out of memory for a byte array");
    return nullptr;
  }
  std::shared_ptr<std::uint8_t[]> bytes;
  try {
    // Should this throw, the block has been freed already.
    bytes = std::shared_ptr<std::uint8_t[]>(block, std::free);
  } catch (const std::bad_alloc&) {
    *exception = rangeError(ctx, "out of memory for a byte array");
    return nullptr;
  }
  data = bytes.get();
  return lend(ctx, std::move(bytes), size, exception);
}

JSObjectRef ScriptByteArrays::makeWritten(JSContextRef ctx, std::size_t most, const Writer& write,
                                          JSValueRef* exception) {
  struct Free {
    void operator()(std::uint8_t* p) const { std::free(p); }
  };
  std::unique_ptr<std::uint8_t[], Free> room(static_cast<std::uint8_t*>(most > 0 ? std::malloc(most) : nullptr));
  if (most > 0 && !room) {
    *exception = rangeError(ctx, "out of memory for a byte array");
    return nullptr;
  }
  const std::size_t size = std::min(write(std::span(room.get(), most)), most);
  if (size < minimumLent) {
    // As small as the script's own arrays: one of those, which the collector counts itself.
    JSObjectRef array = JSObjectMakeTypedArray(ctx, kJSTypedArrayTypeUint8Array, size, exception);
    if (*exception || !array) return nullptr;
    if (size > 0) {
      auto* data = static_cast<std::uint8_t*>(JSObjectGetTypedArrayBytesPtr(ctx, array, exception));
      if (*exception || !data) return nullptr;
      std::memcpy(data, room.get(), size);
    }
    return array;
  }
  // The room past what was written goes back; shrinking a large block moves no bytes.
  if (size < most) {
    if (auto* smaller = static_cast<std::uint8_t*>(std::realloc(room.get(), size))) {
      (void)room.release();
      room.reset(smaller);
    }
  }
  std::shared_ptr<std::uint8_t[]> bytes;
  try {
    // Should this throw, the bytes have been freed already.
    bytes = std::shared_ptr<std::uint8_t[]>(room.release(), Free());
  } catch (const std::bad_alloc&) {
    *exception = rangeError(ctx, "out of memory for a byte array");
    return nullptr;
  }
  return lend(ctx, std::move(bytes), size, exception);
}

JSObjectRef ScriptByteArrays::lend(JSContextRef ctx, std::shared_ptr<std::uint8_t[]> bytes, std::size_t size,
                                   JSValueRef* exception) {
  Lent* lent = nullptr;
  std::uint8_t* data = bytes.get();
  try {
    std::lock_guard guard(lock_);
    lent = new Lent{this, nextId_++};
    held_.emplace(lent->id, Held{std::move(bytes), size});
    idOf_.emplace(data, lent->id);
  } catch (const std::bad_alloc&) {
    delete lent;
    *exception = rangeError(ctx, "out of memory for a byte array");
    return nullptr;
  }
  // On failure JavaScriptCore has already handed the bytes to release.
  JSObjectRef array =
      JSObjectMakeTypedArrayWithBytesNoCopy(ctx, kJSTypedArrayTypeUint8Array, data, size, release, lent, exception);
  if (*exception || !array) return nullptr;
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
      lent->owner->idOf_.erase(held->second.bytes.get());
      lent->owner->held_.erase(held);
    }
  }
  delete lent;
}

std::optional<SharedBytes> ScriptByteArrays::take(ByteView view) {
  if (view.empty()) return std::nullopt;
  std::lock_guard guard(lock_);
  auto id = idOf_.find(view.data());
  if (id == idOf_.end()) return std::nullopt;
  auto held = held_.find(id->second);
  if (held == held_.end() || held->second.size != view.size()) return std::nullopt;
  SharedBytes bytes(std::shared_ptr<const std::uint8_t>(held->second.bytes, held->second.bytes.get()), view.size());
  held_.erase(held);
  idOf_.erase(id);
  return bytes;
}

std::shared_ptr<const std::uint8_t> ScriptByteArrays::share(ByteView whole) {
  if (whole.empty()) return nullptr;
  std::lock_guard guard(lock_);
  auto id = idOf_.find(whole.data());
  if (id == idOf_.end()) return nullptr;
  auto held = held_.find(id->second);
  if (held == held_.end() || held->second.size != whole.size()) return nullptr;
  return std::shared_ptr<const std::uint8_t>(held->second.bytes, held->second.bytes.get());
}

}  // namespace letterwise
