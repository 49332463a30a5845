#include "LetterwiseKit/Engines/Script/JSCMessageParser.hpp"

#include <array>
#include <chrono>
#include <cmath>
#include <cstring>

#include "LetterwiseKit/Encodings/NativeTextDecoder.hpp"
#include "LetterwiseKit/Encodings/TextCodec.hpp"
#include "LetterwiseKit/Engines/Script/JSCPolyfill.hpp"
#include "LetterwiseKit/Engines/Script/PackedResult.hpp"
#include "LetterwiseKit/Engines/Script/ScriptByteArrays.hpp"
#include "LetterwiseKit/Engines/Script/ScriptContext.hpp"
#include "LetterwiseKit/Engines/Script/ScriptPromise.hpp"
#include "LetterwiseKit/Engines/Script/ScriptString.hpp"
#include "LetterwiseKit/Engines/Script/ScriptValues.hpp"
#include "LetterwiseKit/Engines/ScriptEngine.hpp"
#include "LetterwiseKit/MIME/BodyBase64.hpp"
#include "LetterwiseKit/MIME/MessageDate.hpp"
#include "LetterwiseKit/MIME/NativeMIMEParser.hpp"
#include "LetterwiseKit/Model/MailFormat.hpp"
#include "LetterwiseKit/Model/MailParseError.hpp"
#include "LetterwiseKit/Model/ReadableMessage.hpp"
#include "LetterwiseKit/Problems/MessageProblem.hpp"
#include "LetterwiseKit/Text/Utf8.hpp"

namespace letterwise {
namespace {

// How parsers.js begins its sentence for a file that ran it out of memory or stack.
constexpr std::string_view outOfRoom = "The script engine ran out of room reading this file";

using Clock = std::chrono::steady_clock;

double millisecondsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

JSValueRef nativeCanonicalEncoding(JSContextRef ctx, JSObjectRef, JSObjectRef, std::size_t count,
                                   const JSValueRef arguments[], JSValueRef* exception) {
  JSValueRef label = count > 0 ? arguments[0] : JSValueMakeUndefined(ctx);
  ScriptString text(JSValueToStringCopy(ctx, label, exception));
  if (*exception || !text.get()) return JSValueMakeNull(ctx);
  auto name = TextCodec::canonicalName(utf16ToUtf8(text.units()));
  if (!name) return JSValueMakeNull(ctx);
  return makeString(ctx, utf8ToUtf16(*name));
}

JSValueRef nativeDecode(JSContextRef ctx, JSObjectRef, JSObjectRef, std::size_t count, const JSValueRef arguments[],
                        JSValueRef* exception) {
  JSValueRef nameValue = count > 0 ? arguments[0] : JSValueMakeUndefined(ctx);
  ScriptString name(JSValueToStringCopy(ctx, nameValue, exception));
  if (*exception || !name.get()) return JSValueMakeString(ctx, ScriptString("").get());
  std::string encoding = utf16ToUtf8(name.units());
  ByteView bytes = count > 1 ? typedArrayBytes(ctx, arguments[1]) : ByteView{};
  return makeString(ctx, TextCodec::decode(bytes, encoding));
}

// The script reads Windows code pages through the native engine's table, so an Outlook or RTF
// file decodes alike in both engines: the encoding's name, windows-1252 for anything unknown.
JSValueRef nativeCodepageEncoding(JSContextRef ctx, JSObjectRef, JSObjectRef, std::size_t count,
                                  const JSValueRef arguments[], JSValueRef* exception) {
  double codePage = count > 0 ? JSValueToNumber(ctx, arguments[0], exception) : 0;
  if (*exception) return JSValueMakeNull(ctx);
  std::string_view name = NativeTextDecoder::encodingName(NativeCodepage::encoding(codePage));
  return makeString(ctx, utf8ToUtf16(name));
}

// A Date header's text read as the native engine reads it, in milliseconds since 1970, or
// undefined: the script's own Date.parse differs from platform to platform, and a message must
// have one date whichever engine reads it.
JSValueRef nativeParseDate(JSContextRef ctx, JSObjectRef, JSObjectRef, std::size_t count, const JSValueRef arguments[],
                           JSValueRef* exception) {
  if (count == 0) return JSValueMakeUndefined(ctx);
  ScriptString text(JSValueToStringCopy(ctx, arguments[0], exception));
  if (*exception || !text.get()) return JSValueMakeUndefined(ctx);
  std::optional<double> milliseconds = MessageDate::parse(text.units(), TimeZone::current());
  return milliseconds ? JSValueMakeNumber(ctx, *milliseconds) : JSValueMakeUndefined(ctx);
}

// The ANSI code page of a locale id from the native engine's table, 0 when it has none.
JSValueRef nativeLocaleCodepage(JSContextRef ctx, JSObjectRef, JSObjectRef, std::size_t count,
                                const JSValueRef arguments[], JSValueRef* exception) {
  double localeId = count > 0 ? JSValueToNumber(ctx, arguments[0], exception) : 0;
  if (*exception) return JSValueMakeNull(ctx);
  return JSValueMakeNumber(ctx, NativeCodepage::ansiCodePageOfLocale(localeId));
}

JSValueRef typeError(JSContextRef ctx, JSValueRef* exception, const char* text) {
  ScriptString message(text);
  JSValueRef argument = JSValueMakeString(ctx, message.get());
  *exception = JSObjectMakeError(ctx, 1, &argument, nullptr);
  return JSValueMakeUndefined(ctx);
}

// __lw_decodeBase64(bytes, start, end, state): the MIME reader's Base64 decoding of a run of
// body lines, done here as the script would do it, many times faster. The Base64 letters of
// bytes[start, end), after the letters the Int32Array state [count, bits] holds from earlier
// runs, decoded by whole groups of four; every other byte is skipped. The letters left over
// go back into the state. Large results are arrays the host can keep as they are.
JSValueRef nativeDecodeBase64(JSContextRef ctx, JSObjectRef function, JSObjectRef, std::size_t count,
                              const JSValueRef arguments[], JSValueRef* exception) {
  auto* byteArrays = static_cast<ScriptByteArrays*>(JSObjectGetPrivate(function));
  if (!byteArrays || count < 4) return typeError(ctx, exception, "__lw_decodeBase64 takes four arguments");
  ByteView bytes = typedArrayBytes(ctx, arguments[0]);
  double start = JSValueToNumber(ctx, arguments[1], exception);
  if (*exception) return JSValueMakeUndefined(ctx);
  double end = JSValueToNumber(ctx, arguments[2], exception);
  if (*exception) return JSValueMakeUndefined(ctx);
  if (!(start >= 0) || !(end >= start) || end > static_cast<double>(bytes.size()) || std::trunc(start) != start ||
      std::trunc(end) != end)
    return typeError(ctx, exception, "__lw_decodeBase64: the range is not within the bytes");
  JSValueRef stateException = nullptr;
  if (JSValueGetTypedArrayType(ctx, arguments[3], &stateException) != kJSTypedArrayTypeInt32Array || stateException)
    return typeError(ctx, exception, "__lw_decodeBase64: the state is not an Int32Array");
  ByteView stateBytes = typedArrayBytes(ctx, arguments[3]);
  if (stateBytes.size() != 2 * sizeof(std::int32_t))
    return typeError(ctx, exception, "__lw_decodeBase64: the state is not two numbers");
  std::int32_t state[2];
  std::memcpy(state, stateBytes.data(), sizeof state);
  if (state[0] < 0 || state[0] > 3) return typeError(ctx, exception, "__lw_decodeBase64: the state is not a state");

  const ByteView run = bytes.subspan(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start));
  BodyBase64::State decoding{static_cast<std::uint32_t>(state[1]), static_cast<std::uint8_t>(state[0])};
  // Every byte of the run a letter is the most it can hold: decoded into room for that, it is
  // read once, not counted first. Nothing runs the collector before the decoding, so the run
  // and the state stay where they are.
  const std::size_t most = (decoding.units + run.size()) / 4 * 3;
  JSObjectRef array = byteArrays->makeWritten(
      ctx, most, [&](std::span<std::uint8_t> room) { return BodyBase64::decode(run, decoding, room); }, exception);
  if (*exception || !array) return JSValueMakeUndefined(ctx);
  // Making the array may have run the collector, and only the pinned views' addresses stay put.
  stateBytes = typedArrayBytes(ctx, arguments[3]);
  if (stateBytes.size() != sizeof state) return typeError(ctx, exception, "__lw_decodeBase64: the bytes changed");
  state[0] = decoding.units;
  state[1] = static_cast<std::int32_t>(decoding.bits);
  std::memcpy(const_cast<std::uint8_t*>(stateBytes.data()), state, sizeof state);
  return array;
}

}  // namespace

JSCMessageParser::JSCMessageParser() : JSCMessageParser(bundledScript()) {}

JSCMessageParser::JSCMessageParser(std::string_view bundleSource, std::optional<std::string_view> extraShims)
    : byteArrays_(std::make_unique<ScriptByteArrays>()) {
  auto start = Clock::now();
  context_ = ScriptContext::make("letterwise-parsers");
  if (!context_) throw MailParseError("could not create a JavaScript context");
  context_->defineFunction("__lw_canonicalEncoding", nativeCanonicalEncoding);
  context_->defineFunction("__lw_decode", nativeDecode);
  context_->defineFunction("__lw_codepageEncoding", nativeCodepageEncoding);
  context_->defineFunction("__lw_localeCodepage", nativeLocaleCodepage);
  context_->defineFunction("__lw_parseDate", nativeParseDate);
  byteArrays_->defineFunction(*context_, "__lw_bytes");
  byteArrays_->defineFunction(*context_, "__lw_decodeBase64", nativeDecodeBase64);
  reactions_ = PromiseReactions::make(*context_);
  if (!reactions_) throw MailParseError("could not create a JavaScript context");
  // First, so that the intrinsics it keeps are the engine's own.
  packResult_ = context_->evaluate(resultPackingSource(), "letterwise://result.js");
  throwIfException("result packing");
  if (!packResult_) throw MailParseError("could not create a JavaScript context");
  JSValueProtect(context_->get(), packResult_);
  context_->evaluate(jscPolyfillSource(), "letterwise://polyfills.js");
  throwIfException("polyfill");
  if (extraShims) {
    context_->evaluate(*extraShims, "letterwise://extra-shims.js");
    throwIfException("extra shims");
  }
  context_->evaluate(bundleSource, "letterwise://parsers.js");
  throwIfException("parser bundle");
  JSValueRef entry = context_->global("__letterwiseParse");
  context_->takeException();
  if (!entry || JSValueIsUndefined(context_->get(), entry))
    throw MailParseError("parser bundle did not define __letterwiseParse");
  startupMilliseconds_ = millisecondsSince(start);
}

JSCMessageParser::~JSCMessageParser() {
  if (context_ && packResult_) JSValueUnprotect(context_->get(), packResult_);
}

// The C interface has no context-wide handler: each step asks whether one of its calls threw.
void JSCMessageParser::throwIfException(std::string_view stage) {
  auto text = context_->takeException();
  if (text) throw MailParseError("JavaScript error during " + std::string(stage) + ": " + *text);
}

// An Internet message reaches the script as every reader reads it: the file checked to hold
// one, an .emlx file's message taken out, a UTF-16 file converted. The script reads an .emlx
// file's message as any other.
ParsedMessage JSCMessageParser::parse(ByteView data, const std::string& filename, MailFormat format) {
  if (isCompoundFile(format) || format == MailFormat::tnef) {
    ParsedMessage message = parse(data, filename, std::string(toString(format)));
    ReadableMessage::refuseWhenNothingWasRead(message, format);
    return message;
  }
  const ReadableMessage::Prepared prepared = ReadableMessage::internetMessage(data, format);
  ParsedMessage message =
      parse(prepared.bytes(), filename, std::string(toString(format == MailFormat::emlx ? MailFormat::eml : format)));
  message.warnings.insert(message.warnings.begin(), prepared.warnings().begin(), prepared.warnings().end());
  return message;
}

ParsedMessage JSCMessageParser::parse(ByteView data, const std::string& filename, const std::string& formatName) {
  // The script refuses a message with too many parts only when it meets the part past the
  // limit, having read and built every one before it at many times the native reader's cost
  // (seconds and hundreds of megabytes for a few megabytes of parts). The native reader counts
  // the parts of the message's own level alike, so such a message is refused before the script
  // starts, with the script's sentence.
  if (formatName == "eml" || formatName == "mht" || formatName == "emlx") {
    const ByteView message = formatName == "emlx" ? emlxMessage(data).message : data;
    if (NativeMIMEParser::exceedsPartLimit(message))
      throw MailParseError("Maximum number of MIME parts (" + std::to_string(NativeMIMEParser::maxParts) + ") exceeded");
  }
  std::lock_guard guard(lock_);
  ScriptContext& c = *context_;
  JSContextRef ctx = c.get();
  c.takeException();

  // The MIME reader only reads the message, so it reads the caller's bytes in place; the
  // Outlook and TNEF readers get a copy of their own. Nothing reaches the lent array once the
  // parse is over: the parser keeps nothing between parses. (Detaching it would copy it, as
  // the text decoder's reading of a line pins the buffer.) The copy is one of the host's byte
  // arrays: a winmail.dat's attachments are views of it, and they are kept by sharing it, not
  // copied out one by one.
  bool readOnly = formatName != "msg" && formatName != "oft" && formatName != "tnef";
  JSObjectRef bytes = readOnly ? c.lendUint8Array(data) : nullptr;
  if (!bytes && !readOnly && !data.empty()) {
    std::uint8_t* copy = nullptr;
    JSValueRef exception = nullptr;
    bytes = byteArrays_->make(ctx, data.size(), copy, &exception, ScriptByteArrays::Fill::none);
    if (bytes) std::memcpy(copy, data.data(), data.size());
  }
  if (!bytes) bytes = c.makeUint8Array(data);
  if (!bytes) throw MailParseError("could not hand the file to JavaScript");
  JSValueRef entry = c.global("__letterwiseParse");
  c.takeException();
  JSObjectRef function = entry && JSValueIsObject(ctx, entry) ? JSValueToObject(ctx, entry, nullptr) : nullptr;
  if (!function || !JSObjectIsFunction(ctx, function)) throw MailParseError("could not call the parser");
  JSValueRef promise =
      c.call(function, {bytes, makeString(ctx, utf8ToUtf16(filename)), makeString(ctx, utf8ToUtf16(formatName))});
  throwIfException("parse");
  if (!promise) throw MailParseError("could not call the parser");

  ScriptSettlement settlement(ctx);
  reactions_->react(promise, settlement);
  throwIfException("parse");
  if (settlement.rejection()) {
    // Running out of memory or stack says the file is large, not that it is damaged.
    if (settlement.rejection()->starts_with(outOfRoom))
      throw MessageProblem(MessageProblem::Kind::tooLargeToRead, *settlement.rejection());
    throw MailParseError(*settlement.rejection());
  }
  if (settlement.fulfilled()) {
    JSValueRef packed = c.call(packResult_, {settlement.fulfilled()});
    throwIfException("result packing");
    if (!packed) throw MailParseError("could not read the parser's result");
    return readPackedResult(ctx, packed, *byteArrays_);
  }
  throw MailParseError("parser did not settle synchronously: it is waiting on an API JavaScriptCore does not have");
}

namespace {

std::unique_ptr<MessageParsing> makeWithScript(std::string_view script) {
  return std::make_unique<JSCMessageParser>(script);
}

}  // namespace
}  // namespace letterwise

// What ScriptEngine::make finds when it loads this module.
extern "C" __attribute__((visibility("default"))) const letterwise::ScriptEngine::Entry* letterwiseScriptEngine() {
  static const letterwise::ScriptEngine::Entry entry{letterwise::makeWithScript};
  return &entry;
}
