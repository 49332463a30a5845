/*
 * Runs a JavaScript mail parser in a JavaScriptCore context and maps the object its promise yields
 * to a ParsedMessage. The constructor fills the context in a fixed order: native functions,
 * polyfill, optional extra shims, then the parser bundle, with the three scripts each checked for
 * an exception before the next step. A parse passes the file as a Uint8Array, attaches two native
 * callbacks to the returned promise, and expects one of them to have run by the time that call
 * returns. Parses share one context and one slot for the last exception, so a lock lets them
 * through one at a time.
 */
#include "LetterwiseKit/Engines/JSCMessageParser.hpp"

#include <JavaScriptCore/JavaScript.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "LetterwiseKit/Encodings/NativeTextDecoder.hpp"
#include "LetterwiseKit/Encodings/TextCodec.hpp"
#include "LetterwiseKit/Engines/JSCPolyfill.hpp"
#include "LetterwiseKit/Model/MailParseError.hpp"
#include "LetterwiseKit/Platform/FileReader.hpp"
#include "LetterwiseKit/Platform/ResourceBundle.hpp"
#include "LetterwiseKit/Text/Utf8.hpp"

namespace letterwise {
namespace {

// A parser script never returns lists this long; the cap keeps a sparse array of length
// 2^31 from turning the mapping into billions of property reads.
constexpr std::int32_t maxListElements = 1 << 24;

using Clock = std::chrono::steady_clock;

double millisecondsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Owns one reference to a JavaScriptCore string and releases it on destruction. Copying is deleted
// because two owners would release the same reference twice.
class ScriptString {
 public:
  explicit ScriptString(const char* utf8) : ref_(JSStringCreateWithUTF8CString(utf8)) {}
  explicit ScriptString(std::u16string_view units)
      : ref_(JSStringCreateWithCharacters(reinterpret_cast<const JSChar*>(units.data()), units.size())) {}
  // Takes over a reference the caller already holds, as JSValueToStringCopy returns it. It may be
  // null when that conversion threw, which is why the destructor and units() test for null.
  explicit ScriptString(JSStringRef adopted) : ref_(adopted) {}
  ~ScriptString() {
    if (ref_) JSStringRelease(ref_);
  }
  ScriptString(const ScriptString&) = delete;
  ScriptString& operator=(const ScriptString&) = delete;
  JSStringRef get() const { return ref_; }

  // The view points into the string's own storage and ends with this object, so a caller that
  // needs the text longer must copy it, as unitsOf does.
  std::u16string_view units() const {
    if (!ref_) return {};
    return {reinterpret_cast<const char16_t*>(JSStringGetCharactersPtr(ref_)), JSStringGetLength(ref_)};
  }

 private:
  JSStringRef ref_;
};

// A null pointer counts as absent too, because propertyOf returns one when a read fails.
bool isAbsent(JSContextRef ctx, JSValueRef value) {
  return !value || JSValueIsUndefined(ctx, value) || JSValueIsNull(ctx, value);
}

// JavaScript's string conversion; none when the conversion itself threw.
std::optional<std::u16string> unitsOf(JSContextRef ctx, JSValueRef value) {
  JSValueRef exception = nullptr;
  ScriptString text(JSValueToStringCopy(ctx, value, &exception));
  if (exception || !text.get()) return std::nullopt;
  return std::u16string(text.units());
}

// The same conversion as unitsOf, carried on to UTF-8 for the model's strings; a conversion that
// threw stays none.
std::optional<std::string> stringOf(JSContextRef ctx, JSValueRef value) {
  auto units = unitsOf(ctx, value);
  if (!units) return std::nullopt;
  return utf16ToUtf8(*units);
}

JSValueRef makeString(JSContextRef ctx, std::u16string_view units) {
  ScriptString text(units);
  return JSValueMakeString(ctx, text.get());
}

// A property read that never fails: a throwing getter reads as undefined.
JSValueRef propertyOf(JSContextRef ctx, JSValueRef value, const char* name) {
  // A primitive is refused here instead of being wrapped in an object, so even the `length` of the
  // string "abc" reads as nothing.
  if (!value || !JSValueIsObject(ctx, value)) return nullptr;
  JSValueRef exception = nullptr;
  JSObjectRef object = JSValueToObject(ctx, value, &exception);
  if (exception || !object) return nullptr;
  ScriptString key(name);
  JSValueRef property = JSObjectGetProperty(ctx, object, key.get(), &exception);
  return exception ? nullptr : property;
}

// The text of a thrown or rejected value: its string conversion (or `fallback`), then a
// line feed and its stack when it has one.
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

// The bytes a typed array views, from its byte offset for its byte length. The view is only
// valid until the next call into JavaScriptCore.
ByteView typedArrayBytes(JSContextRef ctx, JSValueRef value) {
  if (!value || !JSValueIsObject(ctx, value)) return {};
  JSValueRef exception = nullptr;
  JSTypedArrayType type = JSValueGetTypedArrayType(ctx, value, &exception);
  // A bare ArrayBuffer is refused along with non-arrays: only a view has the offset and length
  // read below.
  if (exception || type == kJSTypedArrayTypeNone || type == kJSTypedArrayTypeArrayBuffer) return {};
  JSObjectRef array = JSValueToObject(ctx, value, &exception);
  if (exception || !array) return {};
  std::size_t length = JSObjectGetTypedArrayByteLength(ctx, array, &exception);
  std::size_t offset = JSObjectGetTypedArrayByteOffset(ctx, array, &exception);
  if (exception || length == 0) return {};
  // The pointer is the start of the array's buffer, not of the view.
  auto* base = static_cast<const std::uint8_t*>(JSObjectGetTypedArrayBytesPtr(ctx, array, &exception));
  if (exception || !base) return {};
  // A view of 10 bytes at offset 4 in a 64-byte buffer gives bytes 4 to 13; without the offset it
  // would give bytes 0 to 9.
  return ByteView(base + offset, length);
}

// Gives the script the canonical name for a label, or null for an unknown one. A label whose
// string conversion throws leaves its error in `exception`, which JavaScriptCore raises in the
// calling script.
JSValueRef nativeCanonicalEncoding(JSContextRef ctx, JSObjectRef, JSObjectRef, std::size_t count,
                                   const JSValueRef arguments[], JSValueRef* exception) {
  JSValueRef label = count > 0 ? arguments[0] : JSValueMakeUndefined(ctx);
  ScriptString text(JSValueToStringCopy(ctx, label, exception));
  if (*exception || !text.get()) return JSValueMakeNull(ctx);
  auto name = TextCodec::canonicalName(utf16ToUtf8(text.units()));
  if (!name) return JSValueMakeNull(ctx);
  return makeString(ctx, utf8ToUtf16(*name));
}

// Takes the encoding name first and the bytes second. A second argument that is missing or not a
// typed array decodes as zero bytes and raises no error.
JSValueRef nativeDecode(JSContextRef ctx, JSObjectRef, JSObjectRef, std::size_t count, const JSValueRef arguments[],
                        JSValueRef* exception) {
  JSValueRef nameValue = count > 0 ? arguments[0] : JSValueMakeUndefined(ctx);
  ScriptString name(JSValueToStringCopy(ctx, nameValue, exception));
  if (*exception || !name.get()) return JSValueMakeString(ctx, ScriptString("").get());
  std::string encoding = utf16ToUtf8(name.units());
  ByteView bytes = count > 1 ? typedArrayBytes(ctx, arguments[1]) : ByteView{};
  // The decoder runs to its end before makeString calls into JavaScriptCore, so the borrowed byte
  // view is still valid while it is read.
  return makeString(ctx, TextCodec::decode(bytes, encoding));
}

// The script reads Windows code pages through the native engine's table, so an Outlook or RTF
// file decodes alike in both engines: the encoding's name, windows-1252 for anything unknown.
JSValueRef nativeCodepageEncoding(JSContextRef ctx, JSObjectRef, JSObjectRef, std::size_t count,
                                  const JSValueRef arguments[], JSValueRef* exception) {
  // JavaScript's number conversion applies, so the string "1252" works like the number 1252. A
  // missing argument becomes 0, while a conversion that throws reaches the script as its own
  // error.
  double codePage = count > 0 ? JSValueToNumber(ctx, arguments[0], exception) : 0;
  if (*exception) return JSValueMakeNull(ctx);
  std::string_view name = NativeTextDecoder::encodingName(NativeCodepage::encoding(codePage));
  return makeString(ctx, utf8ToUtf16(name));
}

// The ANSI code page of a locale id from the native engine's table, 0 when it has none.
JSValueRef nativeLocaleCodepage(JSContextRef ctx, JSObjectRef, JSObjectRef, std::size_t count,
                                const JSValueRef arguments[], JSValueRef* exception) {
  // Arguments convert as in nativeCodepageEncoding: a missing one is 0, and a failed conversion is
  // raised in the script.
  double localeId = count > 0 ? JSValueToNumber(ctx, arguments[0], exception) : 0;
  if (*exception) return JSValueMakeNull(ctx);
  return JSValueMakeNumber(ctx, NativeCodepage::ansiCodePageOfLocale(localeId));
}

// What the promise's reactions leave behind. The callbacks find it through their private
// pointer, which is cleared when the parse ends: a script that keeps the callbacks and calls
// them later reaches nothing.
struct Settlement {
  JSValueRef fulfilled = nullptr;  // protected from the collector while held
  // At most one of the two fields gets set; both still empty after the promise call means that the
  // script has not settled.
  std::optional<std::string> rejection;
};

JSValueRef onFulfilled(JSContextRef ctx, JSObjectRef function, JSObjectRef, std::size_t count,
                       const JSValueRef arguments[], JSValueRef*) {
  auto* settlement = static_cast<Settlement*>(JSObjectGetPrivate(function));
  // The first reaction wins. A later call finds a field filled, or a null pointer once the parse
  // is over, and does nothing.
  if (settlement && !settlement->fulfilled && !settlement->rejection) {
    settlement->fulfilled = count > 0 ? arguments[0] : JSValueMakeUndefined(ctx);
    // The value is kept past this callback, where the collector could otherwise free it. The
    // Release guard in parse() undoes the protection.
    JSValueProtect(ctx, settlement->fulfilled);
  }
  return JSValueMakeUndefined(ctx);
}

// Keeps the reason as text, made right here, so unlike the fulfilled value it needs no protection
// from the collector.
JSValueRef onRejected(JSContextRef ctx, JSObjectRef function, JSObjectRef, std::size_t count,
                      const JSValueRef arguments[], JSValueRef*) {
  auto* settlement = static_cast<Settlement*>(JSObjectGetPrivate(function));
  if (settlement && !settlement->fulfilled && !settlement->rejection)
    settlement->rejection = describe(ctx, count > 0 ? arguments[0] : nullptr, "rejected");
  return JSValueMakeUndefined(ctx);
}

// A class of its own is needed because its objects can carry a private pointer, which functions
// made by JSObjectMakeFunctionWithCallback cannot.
JSClassRef callbackClass(JSObjectCallAsFunctionCallback call) {
  JSClassDefinition definition = kJSClassDefinitionEmpty;
  definition.className = "LetterwiseCallback";
  definition.callAsFunction = call;
  return JSClassCreate(&definition);
}

// The two reactions of one parse, made over one settlement, kept alive for the parse.
class Reactions {
 public:
  Reactions(JSContextRef ctx, Settlement& settlement) : ctx_(ctx) {
    // The two classes belong to no context, so they are made once and serve the reactions of every
    // later parse.
    static JSClassRef fulfilClass = callbackClass(onFulfilled);
    static JSClassRef rejectClass = callbackClass(onRejected);
    fulfil_ = JSObjectMake(ctx, fulfilClass, &settlement);
    reject_ = JSObjectMake(ctx, rejectClass, &settlement);
    JSValueProtect(ctx, fulfil_);
    JSValueProtect(ctx, reject_);
  }
  ~Reactions() {
    // The pointers are cleared while the objects are still protected: once protection ends, the
    // collector may take an object that the script no longer holds.
    JSObjectSetPrivate(fulfil_, nullptr);
    JSObjectSetPrivate(reject_, nullptr);
    JSValueUnprotect(ctx_, fulfil_);
    JSValueUnprotect(ctx_, reject_);
  }
  Reactions(const Reactions&) = delete;
  Reactions& operator=(const Reactions&) = delete;
  JSObjectRef fulfil() const { return fulfil_; }
  JSObjectRef reject() const { return reject_; }

 private:
  JSContextRef ctx_;
  JSObjectRef fulfil_;
  JSObjectRef reject_;
};

// Pairs with the malloc in makeUint8Array; another allocator on either side would break the
// release.
void releaseBytes(void* bytes, void*) { std::free(bytes); }

}  // namespace

// Owns the JavaScriptCore context and turns script values into model values. Its helpers store a
// script exception through record(), and throwIfException() raises it later under the name of the
// stage that ran. The mapping methods instead treat a failed read as a missing value, so one bad
// property does not lose the message.
struct JSCMessageParser::Context {
  JSGlobalContextRef ref = nullptr;
  JSObjectRef callThen = nullptr;  // (promise, f, r) => promise.then(f, r), protected
  // Held as finished text, so no script value has to be protected between record() and
  // throwIfException().
  std::optional<std::string> lastException;

  Context() = default;
  Context(const Context&) = delete;
  Context& operator=(const Context&) = delete;
  ~Context() {
    // The parser's constructor can throw at several points, so `ref` or `callThen` may still be
    // null here. Unprotecting comes first because it needs a live context.
    if (!ref) return;
    if (callThen) JSValueUnprotect(ref, callThen);
    JSGlobalContextRelease(ref);
  }

  // The C interface has no context-wide handler: every call hands its exception here.
  void record(JSValueRef exception) {
    // A null exception leaves the slot alone, so a later call that succeeds does not hide an
    // earlier failure.
    if (exception) lastException = describe(ref, exception, "unknown JavaScript exception");
  }

  void throwIfException(std::string_view stage) {
    if (!lastException) return;
    std::string text = std::move(*lastException);
    // The slot is emptied before throwing, or the next stage would report this error as its own.
    lastException.reset();
    throw MailParseError("JavaScript error during " + std::string(stage) + ": " + text);
  }

  // Puts a native function on the global object, where the polyfill and the bundle can call it by
  // `name`.
  void defineFunction(const char* name, JSObjectCallAsFunctionCallback callback) {
    ScriptString key(name);
    JSObjectRef function = JSObjectMakeFunctionWithCallback(ref, key.get(), callback);
    JSValueRef exception = nullptr;
    JSObjectSetProperty(ref, JSContextGetGlobalObject(ref), key.get(), function, kJSPropertyAttributeNone, &exception);
    record(exception);
  }

  // Runs a script at global level. The address is what stack traces show for this source, with
  // lines counted from 1. A thrown exception is only recorded, so the caller must follow with
  // throwIfException().
  void evaluate(std::string_view source, const char* address) {
    ScriptString script(utf8ToUtf16(source));
    ScriptString url(address);
    JSValueRef exception = nullptr;
    JSEvaluateScript(ref, script.get(), nullptr, url.get(), 1, &exception);
    record(exception);
  }

  // A getter that throws is recorded. Both callers clear that record and judge by the value alone,
  // which gives a plainer error for a missing parser.
  JSValueRef global(const char* name) {
    ScriptString key(name);
    JSValueRef exception = nullptr;
    JSValueRef value = JSObjectGetProperty(ref, JSContextGetGlobalObject(ref), key.get(), &exception);
    record(exception);
    return value;
  }

  // Leaving the `then` lookup to a script function means that a result without one, such as the
  // number 5, raises an ordinary TypeError, which parse() reports as an error of the parse stage.
  void makeThenCaller() {
    ScriptString name("callThen");
    ScriptString p("promise"), f("onFulfilled"), r("onRejected");
    JSStringRef parameters[] = {p.get(), f.get(), r.get()};
    ScriptString body("return promise.then(onFulfilled, onRejected);");
    JSValueRef exception = nullptr;
    callThen = JSObjectMakeFunction(ref, name.get(), 3, parameters, body.get(), nullptr, 1, &exception);
    if (exception || !callThen) throw MailParseError("could not create a JavaScript context");
    // The function is reachable only from this struct, so without protection the collector could
    // take it between parses.
    JSValueProtect(ref, callThen);
  }

  // The file's bytes, copied once into a buffer that the Uint8Array adopts; the collector
  // frees it with the array.
  JSObjectRef makeUint8Array(ByteView data) {
    // At least one byte is requested because malloc(0) may return null, and an empty file would
    // then look like a failed allocation.
    auto* buffer = static_cast<std::uint8_t*>(std::malloc(std::max<std::size_t>(data.size(), 1)));
    if (!buffer) throw MailParseError("could not hand the file to JavaScript");
    if (!data.empty()) std::memcpy(buffer, data.data(), data.size());
    JSValueRef exception = nullptr;
    // On failure JavaScriptCore has already handed the buffer to releaseBytes; freeing it
    // here as well would free it twice.
    JSObjectRef array = JSObjectMakeTypedArrayWithBytesNoCopy(ref, kJSTypedArrayTypeUint8Array, buffer, data.size(),
                                                              releaseBytes, nullptr, &exception);
    if (!array || exception) throw MailParseError("could not hand the file to JavaScript");
    return array;
  }

  ParsedMessage message(JSValueRef result);
  std::optional<MailAddress> address(JSValueRef value);
  std::vector<MailAddress> addresses(JSValueRef value);
  std::vector<std::string> strings(JSValueRef value);
  std::optional<MessageEvidence> evidence(JSValueRef value);
  std::optional<MessageEvidence::Attachment> attachment(JSValueRef value);

  // Keeps absent apart from empty: null and undefined give none, "" gives an empty string, and the
  // number 5 gives "5".
  std::optional<std::string> text(JSValueRef value) {
    if (isAbsent(ref, value)) return std::nullopt;
    return stringOf(ref, value);
  }

  // Calls `each` for elements 0 to length - 1 of a real array; nothing for anything else.
  template <typename Each>
  void forEachElement(JSValueRef value, Each each) {
    if (!value || !JSValueIsArray(ref, value)) return;
    JSValueRef exception = nullptr;
    JSObjectRef array = JSValueToObject(ref, value, &exception);
    if (exception || !array) return;
    JSValueRef lengthValue = propertyOf(ref, array, "length");
    double length = lengthValue ? JSValueToNumber(ref, lengthValue, &exception) : 0;
    if (exception) return;
    // An array of length 20,000,000 stops at 16,777,216 elements. A zero or negative count skips
    // the loop.
    std::int32_t count = std::min(NJS::toInt32(length), maxListElements);
    for (std::int32_t index = 0; index < count; ++index) {
      JSValueRef element = JSObjectGetPropertyAtIndex(ref, array, static_cast<unsigned>(index), &exception);
      if (exception) {
        // One unreadable element does not end the walk. It reaches the callback as a null pointer,
        // and the exception is cleared so that the next index starts clean.
        exception = nullptr;
        element = nullptr;
      }
      each(element);
    }
  }
};

// Any object counts as an address, even one without an email, which then becomes an empty string.
// Only the name can stay absent.
std::optional<MailAddress> JSCMessageParser::Context::address(JSValueRef value) {
  if (!value || !JSValueIsObject(ref, value)) return std::nullopt;
  MailAddress address;
  address.name = text(propertyOf(ref, value, "name"));
  address.email = text(propertyOf(ref, value, "email")).value_or("");
  return address;
}

// Absent elements are dropped, so the list can be shorter than the array: [null, "x", {email:
// "a@b"}] gives two entries, the first of them empty.
std::vector<MailAddress> JSCMessageParser::Context::addresses(JSValueRef value) {
  std::vector<MailAddress> list;
  forEachElement(value, [&](JSValueRef element) {
    if (isAbsent(ref, element)) return;
    // A primitive has no name and no email, as reading its properties in the script gives.
    list.push_back(address(element).value_or(MailAddress{}));
  });
  return list;
}

std::vector<std::string> JSCMessageParser::Context::strings(JSValueRef value) {
  std::vector<std::string> list;
  forEachElement(value, [&](JSValueRef element) {
    // Unlike addresses(), this keeps one entry for each element read: an unreadable one becomes
    // the text "undefined", and one whose string conversion throws becomes an empty string.
    if (!element) element = JSValueMakeUndefined(ref);
    list.push_back(stringOf(ref, element).value_or(""));
  });
  return list;
}

// Anything but an object gives none. Missing texts become empty strings, except the content id,
// where message() needs to know whether there is one.
std::optional<MessageEvidence::Attachment> JSCMessageParser::Context::attachment(JSValueRef value) {
  if (!value || !JSValueIsObject(ref, value)) return std::nullopt;
  MessageEvidence::Attachment part;
  part.filename = text(propertyOf(ref, value, "filename")).value_or("");
  part.declaredType = text(propertyOf(ref, value, "mimeType")).value_or("");
  JSValueRef inlineValue = propertyOf(ref, value, "inline");
  // JavaScript truthiness decides, so 1 or "yes" counts as inline, and a missing property as not
  // inline.
  part.inline_ = inlineValue && JSValueToBoolean(ref, inlineValue);
  part.contentId = text(propertyOf(ref, value, "contentId"));
  ByteView content = typedArrayBytes(ref, propertyOf(ref, value, "content"));
  // Copied at once, because the property read for the size below calls into JavaScriptCore and
  // ends the view.
  part.content.assign(content.begin(), content.end());
  // A size that is not a finite number in range counts the bytes carried instead.
  part.size = static_cast<std::int64_t>(part.content.size());
  JSValueRef size = propertyOf(ref, value, "size");
  if (size && JSValueIsNumber(ref, size)) {
    // A size of 12.9 becomes 12, while NaN keeps the byte count. Both bounds are excluded: the
    // upper one, 2^63, does not fit in 64 signed bits, and casting it would be undefined.
    double number = JSValueToNumber(ref, size, nullptr);
    if (std::isfinite(number) && number > -9223372036854775808.0 && number < 9223372036854775808.0)
      part.size = static_cast<std::int64_t>(std::trunc(number));
  }
  return part;
}

// Header and attachment elements that are not objects are skipped, whereas a header object lacking
// a key or a value stays in the list with an empty string there.
std::optional<MessageEvidence> JSCMessageParser::Context::evidence(JSValueRef value) {
  if (!value || !JSValueIsObject(ref, value)) return std::nullopt;
  MessageEvidence evidence;
  forEachElement(propertyOf(ref, value, "headers"), [&](JSValueRef element) {
    if (!element || !JSValueIsObject(ref, element)) return;
    evidence.headers.push_back({text(propertyOf(ref, element, "key")).value_or(""),
                                text(propertyOf(ref, element, "value")).value_or("")});
  });
  evidence.replyTo = addresses(propertyOf(ref, value, "replyTo"));
  evidence.messageId = text(propertyOf(ref, value, "messageId"));
  forEachElement(propertyOf(ref, value, "attachments"), [&](JSValueRef element) {
    if (auto part = attachment(element)) evidence.attachments.push_back(std::move(*part));
  });
  return evidence;
}

// Builds the model from the fulfilled value, property by property. If that value is not an object,
// each read gives nothing and the result is a message with empty fields, not an error.
ParsedMessage JSCMessageParser::Context::message(JSValueRef result) {
  ParsedMessage message;
  message.subject = text(propertyOf(ref, result, "subject")).value_or("");
  message.from = address(propertyOf(ref, result, "from"));
  message.sender = address(propertyOf(ref, result, "sender"));
  message.to = addresses(propertyOf(ref, result, "to"));
  message.cc = addresses(propertyOf(ref, result, "cc"));
  JSValueRef dateMs = propertyOf(ref, result, "dateMs");
  // Only a real number makes a date: 0 is the start of 1970, while the string "0" gives none.
  if (dateMs && JSValueIsNumber(ref, dateMs)) {
    // NaN and the infinities are numbers too, but no instant: they give no date.
    double ms = JSValueToNumber(ref, dateMs, nullptr);
    if (std::isfinite(ms)) message.date = Date::fromMilliseconds(ms);
  }
  message.html = text(propertyOf(ref, result, "html"));
  message.text = text(propertyOf(ref, result, "text"));
  message.attachmentNames = strings(propertyOf(ref, result, "attachmentNames"));
  message.warnings = strings(propertyOf(ref, result, "warnings"));
  message.evidence = evidence(propertyOf(ref, result, "evidence"));
  if (message.evidence) {
    // The content id alone decides, whatever the inline flag says. The parts are copied, so they
    // also stay in the evidence.
    for (const auto& part : message.evidence->attachments)
      if (part.contentId && !part.contentId->empty()) message.inlineParts.push_back(part);
  }
  return message;
}

// Reads the file anew at each call and keeps nothing, so a caller that makes several parsers can
// read once and pass the text on.
std::string JSCMessageParser::bundledScript() {
  const auto& bundle = ResourceBundle::module();
  auto path = bundle ? bundle->pathForResource("parsers", "js") : std::nullopt;
  if (!path) throw MailParseError("parsers.js is missing from the bundle (run scripts/build-js)");
  Bytes source = readWholeFile(*path);
  return std::string(asChars(source));
}

// The script is read before any context exists, so a missing file fails without starting
// JavaScriptCore.
JSCMessageParser::JSCMessageParser() : JSCMessageParser(bundledScript()) {}

// Prepares a context that later parses reuse. If a step throws, the member context_ is already
// built, and its destructor releases whatever was made so far.
JSCMessageParser::JSCMessageParser(std::string_view bundleSource, std::optional<std::string_view> extraShims)
    : context_(std::make_unique<Context>()) {
  auto start = Clock::now();
  context_->ref = JSGlobalContextCreate(nullptr);
  if (!context_->ref) throw MailParseError("could not create a JavaScript context");
  ScriptString name("letterwise-parsers");
  JSGlobalContextSetName(context_->ref, name.get());
  // The native functions go in ahead of the scripts, so they are there for anything the polyfill
  // or the bundle does while loading.
  context_->defineFunction("__lw_canonicalEncoding", nativeCanonicalEncoding);
  context_->defineFunction("__lw_decode", nativeDecode);
  context_->defineFunction("__lw_codepageEncoding", nativeCodepageEncoding);
  context_->defineFunction("__lw_localeCodepage", nativeLocaleCodepage);
  context_->makeThenCaller();
  context_->evaluate(jscPolyfillSource(), "letterwise://polyfills.js");
  context_->throwIfException("polyfill");
  // Extra shims run between the polyfill and the bundle: they can build on the first and are in
  // place when the second loads.
  if (extraShims) {
    context_->evaluate(*extraShims, "letterwise://extra-shims.js");
    context_->throwIfException("extra shims");
  }
  context_->evaluate(bundleSource, "letterwise://parsers.js");
  context_->throwIfException("parser bundle");
  JSValueRef entry = context_->global("__letterwiseParse");
  // A lookup that threw counts as a missing entry point, so its text is dropped and the check
  // below reports instead. That check only rules out undefined; parse() tests that the value is a
  // function.
  context_->lastException.reset();
  if (!entry || JSValueIsUndefined(context_->ref, entry))
    throw MailParseError("parser bundle did not define __letterwiseParse");
  // Covers the context and the scripts evaluated in it, not the reading of the bundle file, which
  // came before.
  startupMilliseconds_ = millisecondsSince(start);
}

// Defaulted here rather than in a header because unique_ptr needs the complete Context to delete
// it.
JSCMessageParser::~JSCMessageParser() = default;

// The format travels to the script as its name, so this overload only converts it and leaves the
// locking to the other.
ParsedMessage JSCMessageParser::parse(ByteView data, const std::string& filename, MailFormat format) {
  return parse(data, filename, std::string(toString(format)));
}

// Calls the script's entry point with the bytes, the file name and the format name, then waits on
// its promise through callThen. The lock is held until the result has been mapped, since mapping
// still reads from the shared context and can run the script's getters.
ParsedMessage JSCMessageParser::parse(ByteView data, const std::string& filename, const std::string& formatName) {
  std::lock_guard guard(lock_);
  Context& c = *context_;
  JSContextRef ctx = c.ref;
  // Drops anything a previous parse left in the slot, so that an old error is not reported for
  // this file.
  c.lastException.reset();

  JSObjectRef bytes = c.makeUint8Array(data);
  // The entry point is looked up anew for each parse, so the global's current value is the one
  // called.
  JSValueRef entry = c.global("__letterwiseParse");
  c.lastException.reset();
  JSObjectRef function = entry && JSValueIsObject(ctx, entry) ? JSValueToObject(ctx, entry, nullptr) : nullptr;
  if (!function || !JSObjectIsFunction(ctx, function)) throw MailParseError("could not call the parser");
  JSValueRef arguments[] = {bytes, makeString(ctx, utf8ToUtf16(filename)), makeString(ctx, utf8ToUtf16(formatName))};
  JSValueRef exception = nullptr;
  JSValueRef promise = JSObjectCallAsFunction(ctx, function, nullptr, 3, arguments, &exception);
  c.record(exception);
  // Catches an error thrown by the call itself. A failure inside the promise arrives as a
  // rejection further down.
  c.throwIfException("parse");
  if (!promise) throw MailParseError("could not call the parser");

  Settlement settlement;
  // Declared after the settlement and so destroyed before it, on a throw as well. The fulfilled
  // value stays protected until c.message() has finished reading it.
  struct Release {
    JSContextRef ctx;
    Settlement& settlement;
    ~Release() {
      if (settlement.fulfilled) JSValueUnprotect(ctx, settlement.fulfilled);
    }
  } release{ctx, settlement};
  {
    // The inner block ends the reactions before the settlement is examined; from then on, a late
    // callback finds a null pointer instead of this stack frame.
    Reactions reactions(ctx, settlement);
    JSValueRef thenArguments[] = {promise, reactions.fulfil(), reactions.reject()};
    exception = nullptr;
    // Queued promise jobs run when this outermost call into JavaScriptCore returns, so a
    // script that settles without waiting on anything has settled by then.
    JSObjectCallAsFunction(ctx, c.callThen, nullptr, 3, thenArguments, &exception);
    c.record(exception);
  }
  // The order matters: an exception from the `then` call comes first, then a rejection, then the
  // value. With none of these the promise is still pending, and no event loop runs here that could
  // finish it.
  c.throwIfException("parse");
  if (settlement.rejection) throw MailParseError(*settlement.rejection);
  if (settlement.fulfilled) return c.message(settlement.fulfilled);
  throw MailParseError("parser did not settle synchronously: it is waiting on an API JavaScriptCore does not have");
}

}  // namespace letterwise
