#include "LetterwiseKit/Engines/Script/PackedResult.hpp"

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

#include "LetterwiseKit/Engines/Script/ScriptByteArrays.hpp"
#include "LetterwiseKit/Engines/Script/ScriptString.hpp"
#include "LetterwiseKit/Engines/Script/ScriptValues.hpp"
#include "LetterwiseKit/MIME/MessageDate.hpp"
#include "LetterwiseKit/Text/Utf8.hpp"

namespace letterwise {
namespace {

// As many as the packing writes at most; a count past it is no count the packing made.
constexpr std::int32_t maxListElements = 1 << 24;
// The packing's markers for a text that is absent and for one that travels on its own.
constexpr double absent = -1;
constexpr double alone = -2;
// Copied contents below this size share one buffer: a hundred thousand small attachments cost
// one allocation instead of two each. A larger one keeps a buffer of its own, so holding it
// holds nothing else.
constexpr std::size_t pooledBelow = 64 * 1024;

// Where an attachment's bytes lie: a range of one of the packed buffers.
struct ContentRange {
  std::size_t buffer = 0;
  std::size_t offset = 0;
  std::size_t length = 0;
};

class Reader {
 public:
  Reader(JSContextRef ctx, JSValueRef packed, ScriptByteArrays& byteArrays) : ctx_(ctx), byteArrays_(byteArrays) {
    JSValueRef exception = nullptr;
    if (JSValueRef joined = element(packed, 0); joined && JSValueIsString(ctx, joined))
      texts_ = std::make_unique<ScriptString>(JSValueToStringCopy(ctx, joined, &exception));
    chunks_ = element(packed, 1);
    longTexts_ = element(packed, 2);
    buffers(element(packed, 3));
  }

  ParsedMessage message();

 private:
  JSValueRef element(JSValueRef array, unsigned index) {
    if (!arrayLength(ctx_, array, maxListElements)) return nullptr;
    JSValueRef exception = nullptr;
    JSValueRef value = JSObjectGetPropertyAtIndex(ctx_, JSValueToObject(ctx_, array, nullptr), index, &exception);
    return exception ? nullptr : value;
  }

  void buffers(JSValueRef list) {
    forEachElement(ctx_, list, maxListElements, [&](JSValueRef value) {
      ByteView bytes;
      JSValueRef exception = nullptr;
      if (value && JSValueGetTypedArrayType(ctx_, value, &exception) == kJSTypedArrayTypeArrayBuffer && !exception) {
        JSObjectRef buffer = JSValueToObject(ctx_, value, &exception);
        auto* data = static_cast<const std::uint8_t*>(JSObjectGetArrayBufferBytesPtr(ctx_, buffer, &exception));
        std::size_t length = JSObjectGetArrayBufferByteLength(ctx_, buffer, &exception);
        if (!exception && data) bytes = ByteView(data, length);
      }
      buffers_.push_back(bytes);
    });
  }

  double number() {
    if (at_ == numbers_.size()) {
      // A copy: the chunk's bytes stay put only until the next call into the script's heap.
      ByteView bytes = typedArrayBytes(ctx_, element(chunks_, chunksRead_++));
      numbers_.resize(bytes.size() / sizeof(double));
      if (!numbers_.empty()) std::memcpy(numbers_.data(), bytes.data(), numbers_.size() * sizeof(double));
      at_ = 0;
    }
    return at_ < numbers_.size() ? numbers_[at_++] : std::numeric_limits<double>::quiet_NaN();
  }

  std::int32_t count() {
    const double value = number();
    return value >= 0 && value <= maxListElements ? static_cast<std::int32_t>(value) : 0;
  }

  std::optional<std::string> text() {
    const double length = number();
    if (length == alone) {
      JSValueRef value = element(longTexts_, longTextsRead_++);
      if (isAbsent(ctx_, value)) return std::nullopt;
      return stringOf(ctx_, value);
    }
    const std::u16string_view units = texts_ ? texts_->units() : std::u16string_view{};
    if (!(length >= 0) || length > static_cast<double>(units.size() - textsRead_)) return std::nullopt;
    const auto size = static_cast<std::size_t>(length);
    std::string converted = utf16ToUtf8(units.substr(textsRead_, size));
    textsRead_ += size;
    return converted;
  }

  MailAddress addressFields() {
    MailAddress address;
    address.name = text();
    address.email = text().value_or("");
    return address;
  }

  std::optional<MailAddress> address() {
    if (number() != 1) return std::nullopt;
    return addressFields();
  }

  std::vector<MailAddress> addresses() {
    std::vector<MailAddress> list(static_cast<std::size_t>(count()));
    for (auto& address : list) address = addressFields();
    return list;
  }

  std::vector<std::string> strings() {
    std::vector<std::string> list(static_cast<std::size_t>(count()));
    for (auto& text_ : list) text_ = text().value_or("");
    return list;
  }

  std::optional<ContentRange> contentRange() {
    const double buffer = number();
    if (!(buffer >= 0) || buffer >= static_cast<double>(buffers_.size())) return std::nullopt;
    const double offset = number();
    const double length = number();
    const ByteView bytes = buffers_[static_cast<std::size_t>(buffer)];
    if (!(offset >= 0) || !(length > 0) || offset + length > static_cast<double>(bytes.size())) return std::nullopt;
    return ContentRange{static_cast<std::size_t>(buffer), static_cast<std::size_t>(offset),
                        static_cast<std::size_t>(length)};
  }

  MessageEvidence::Attachment attachment(std::optional<ContentRange>& range) {
    MessageEvidence::Attachment part;
    part.filename = text().value_or("");
    part.declaredType = text().value_or("");
    part.inline_ = number() == 1;
    part.contentId = text();
    const double size = number();
    range = contentRange();
    // A size that is not a finite number in range counts the bytes carried instead.
    part.size = range ? static_cast<std::int64_t>(range->length) : 0;
    if (std::isfinite(size) && size > -9223372036854775808.0 && size < 9223372036854775808.0)
      part.size = static_cast<std::int64_t>(std::trunc(size));
    return part;
  }

  void contents(std::vector<MessageEvidence::Attachment>& parts,
                const std::vector<std::optional<ContentRange>>& ranges);

  MessageEvidence evidence() {
    MessageEvidence evidence;
    evidence.headers.resize(static_cast<std::size_t>(count()));
    for (auto& header : evidence.headers) header = {text().value_or(""), text().value_or("")};
    evidence.replyTo = addresses();
    evidence.messageId = text();
    const auto attachments = static_cast<std::size_t>(count());
    std::vector<std::optional<ContentRange>> ranges(attachments);
    evidence.attachments.reserve(attachments);
    for (auto& range : ranges) evidence.attachments.push_back(attachment(range));
    contents(evidence.attachments, ranges);
    return evidence;
  }

  JSContextRef ctx_;
  ScriptByteArrays& byteArrays_;
  std::unique_ptr<ScriptString> texts_;
  std::size_t textsRead_ = 0;
  JSValueRef chunks_ = nullptr;
  unsigned chunksRead_ = 0;
  std::vector<double> numbers_;  // of the chunk being read
  std::size_t at_ = 0;
  JSValueRef longTexts_ = nullptr;
  unsigned longTextsRead_ = 0;
  std::vector<ByteView> buffers_;
};

// The bytes of each attachment: an array the script made for the host is taken as it is (the
// script's arrays still point at it, but nothing reaches them once the parse is over: the
// result is dropped and the parser keeps nothing between parses); large views of such an array
// share it, when they are at least half of it (so a small part does not hold a large file);
// any other range is copied, the small ones into one shared buffer.
void Reader::contents(std::vector<MessageEvidence::Attachment>& parts,
                      const std::vector<std::optional<ContentRange>>& ranges) {
  auto bytesOf = [&](const ContentRange& range) { return buffers_[range.buffer].subspan(range.offset, range.length); };
  std::vector<bool> copied(parts.size());
  std::vector<bool> large(parts.size());
  std::vector<std::size_t> largeBytes(buffers_.size());
  std::size_t pooled = 0;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (!ranges[i]) continue;
    const ByteView bytes = bytesOf(*ranges[i]);
    if (auto kept = byteArrays_.take(bytes)) {
      parts[i].content = std::move(*kept);
    } else if (bytes.size() < pooledBelow) {
      copied[i] = true;
      pooled += bytes.size();
    } else {
      large[i] = true;
      largeBytes[ranges[i]->buffer] += bytes.size();
    }
  }
  std::vector<std::shared_ptr<const std::uint8_t>> shared(buffers_.size());
  for (std::size_t buffer = 0; buffer < buffers_.size(); ++buffer) {
    if (largeBytes[buffer] > 0 && largeBytes[buffer] >= buffers_[buffer].size() / 2)
      shared[buffer] = byteArrays_.share(buffers_[buffer]);
  }
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (!large[i]) continue;
    const ContentRange& range = *ranges[i];
    if (const auto& whole = shared[range.buffer]) {
      parts[i].content =
          SharedBytes(std::shared_ptr<const std::uint8_t>(whole, whole.get() + range.offset), range.length);
    } else {
      const ByteView bytes = bytesOf(range);
      parts[i].content = Bytes(bytes.begin(), bytes.end());
    }
  }
  if (pooled == 0) return;
  std::shared_ptr<std::uint8_t[]> pool(new std::uint8_t[pooled]);
  std::size_t at = 0;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (!copied[i]) continue;
    const ByteView bytes = bytesOf(*ranges[i]);
    std::memcpy(pool.get() + at, bytes.data(), bytes.size());
    parts[i].content = SharedBytes(std::shared_ptr<const std::uint8_t>(pool, pool.get() + at), bytes.size());
    at += bytes.size();
  }
}

ParsedMessage Reader::message() {
  ParsedMessage message;
  message.subject = text().value_or("");
  message.from = address();
  message.sender = address();
  message.to = addresses();
  message.cc = addresses();
  // NaN and the infinities are numbers too, but no instant, and a year no calendar shows is
  // no date either: they give none.
  if (const double ms = number(); MessageDate::isShowable(ms)) message.date = Date::fromMilliseconds(ms);
  message.html = text();
  message.text = text();
  message.attachmentNames = strings();
  message.warnings = strings();
  if (number() == 1) message.evidence = evidence();
  // The inline parts share their bytes with the evidence.
  if (message.evidence) {
    for (const auto& part : message.evidence->attachments)
      if (part.contentId && !part.contentId->empty()) message.inlineParts.push_back(part);
  }
  return message;
}

}  // namespace

ParsedMessage readPackedResult(JSContextRef ctx, JSValueRef packed, ScriptByteArrays& byteArrays) {
  // Reading the long texts calls into the script's heap, which may collect.
  JSValueProtect(ctx, packed);
  ParsedMessage message = Reader(ctx, packed, byteArrays).message();
  JSValueUnprotect(ctx, packed);
  return message;
}

}  // namespace letterwise
