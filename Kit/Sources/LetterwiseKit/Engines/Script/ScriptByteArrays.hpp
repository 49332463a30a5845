#pragma once

#include <JavaScriptCore/JavaScript.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <unordered_map>

#include "LetterwiseKit/Model/Bytes.hpp"
#include "LetterwiseKit/Model/SharedBytes.hpp"

namespace letterwise {

class ScriptContext;

// Byte arrays that a script fills and the host then keeps as they are: each is a buffer held
// here and lent to a Uint8Array, and `take` hands it out once the script is done, so a large
// decoded attachment is never copied from the script's memory into the host's. What is not
// taken is freed when the collector frees its array. Lives longer than the context that
// uses it: the collector hands the arrays back until that context is gone.
class ScriptByteArrays {
 public:
  ScriptByteArrays() = default;
  ScriptByteArrays(const ScriptByteArrays&) = delete;
  ScriptByteArrays& operator=(const ScriptByteArrays&) = delete;

  // Installs the global function `name(length)` that makes a Uint8Array of `length` zero
  // bytes held here; it throws a RangeError for a length below one or that is no array
  // length, and for memory that cannot be had.
  void defineFunction(ScriptContext& context, const char* name);
  // Installs a global host function `name` whose callback finds these arrays as its
  // object's private data, for host functions that return arrays made here.
  void defineFunction(ScriptContext& context, const char* name, JSObjectCallAsFunctionCallback callback);

  // A Uint8Array of `length` (at least one) bytes held here, and where they are; none, with a
  // RangeError in `exception`, when the memory cannot be had. The bytes are zero only when
  // asked: a host function that fills every one of them need not pay for the zeroing.
  enum class Fill { zeros, none };
  JSObjectRef make(JSContextRef ctx, std::size_t length, std::uint8_t*& data, JSValueRef* exception,
                   Fill fill = Fill::zeros);

  // Arrays this short are the script's own, copied in, rather than held here.
  static constexpr std::size_t minimumLent = 65536;
  // A Uint8Array of the bytes `write` puts in room for `most` and counts (at most `most`), so
  // that a decoder need not count its output in a pass of its own first. Held here from
  // minimumLent bytes on; none, with a RangeError in `exception`, when memory cannot be had.
  using Writer = std::function<std::size_t(std::span<std::uint8_t> room)>;
  JSObjectRef makeWritten(JSContextRef ctx, std::size_t most, const Writer& write, JSValueRef* exception);

  // The bytes a view shows, moved out, when they are all the bytes of one array made here;
  // none for any other view. The script must not use the array afterwards: it still points at
  // the bytes, which are the caller's from now on.
  std::optional<SharedBytes> take(ByteView view);
  // The bytes of one array made here, shared; none when `whole` is not all of them. Unlike
  // `take`, the array keeps them too, so parts of it can be handed out one by one (the
  // attachments a reader finds inside the file it was given). The script must not write them
  // afterwards.
  std::shared_ptr<const std::uint8_t> share(ByteView whole);

 private:
  struct Lent;
  static JSValueRef makeFromScript(JSContextRef ctx, JSObjectRef function, JSObjectRef, std::size_t count,
                                   const JSValueRef arguments[], JSValueRef* exception);
  static void release(void* bytes, void* lent);
  JSObjectRef lend(JSContextRef ctx, std::shared_ptr<std::uint8_t[]> bytes, std::size_t size, JSValueRef* exception);

  std::mutex lock_;
  std::uint64_t nextId_ = 0;
  struct Held {
    std::shared_ptr<std::uint8_t[]> bytes;
    std::size_t size;
  };
  std::unordered_map<std::uint64_t, Held> held_;
  std::unordered_map<const std::uint8_t*, std::uint64_t> idOf_;
};

}  // namespace letterwise
