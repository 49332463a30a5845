#pragma once

// One part of an Internet message as the streaming MIME reader builds it: its raw header
// lines, the fields that decide how its body is read, and the body decoded as it arrives. The part tree owns its
// children; a part is known by its identity.

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "LetterwiseKit/Encodings/NativeTextDecoder.hpp"
#include "LetterwiseKit/MIME/BodyBase64.hpp"
#include "LetterwiseKit/MIME/NativeMIMEHeaders.hpp"
#include "LetterwiseKit/Model/ByteBuffer.hpp"
#include "LetterwiseKit/Model/Bytes.hpp"
#include "LetterwiseKit/ScriptSemantics/NativeJS.hpp"

namespace letterwise {

class NativeMIMENode {
 public:
  enum class State : std::uint8_t { header, body, finished };
  enum class Decoder : std::uint8_t { passThrough, base64, quotedPrintable, uuencode };

  // Header bytes per part, and the quoted-printable text kept before it is decoded.
  static constexpr std::size_t maxHeaderBytes = 2097152;
  static constexpr std::size_t qpChunkUnits = 100 * 1024;

  // Makes a part and appends it to its parent's children; fails past the depth limit.
  static NativeMIMENode& make(NativeMIMENode& parent, const std::optional<JSString>& parentMultipartType, int maxNestingDepth);
  // The root of a message: depth 0, no parent, the default type text/plain.
  static std::unique_ptr<NativeMIMENode> makeRoot();

  NativeMIMENode(const NativeMIMENode&) = delete;
  NativeMIMENode& operator=(const NativeMIMENode&) = delete;

  // A non-empty header line (line end removed); fails past the header-size limit.
  void addHeaderLine(ByteView line);
  // Unfolds and reads the header lines and chooses the body decoding.
  void processHeaders();
  // One body line (line end removed) through the part's decoder, with the line's end as the
  // file has it; dropped when no one reads the body.
  void update(ByteView line, ByteView ending);
  // Whole body lines at once, line ends included, as update() would take them one by one.
  // Base64 is decoded in one pass into a buffer sized from the encoded length.
  void updateLines(ByteView lines);
  // The remaining quoted-printable text decoded; the part's body is complete. `atBoundary`
  // when a boundary line ends it, which claims the end of the part's last line.
  void finalizeContent(bool atBoundary);

  // The decoded body, made on first use; the raw buffer is released then.
  ByteView content();
  // The body read in its charset, format=flowed unwrapped, as UTF-8.
  std::string textContent();

  bool isMultipart() const { return multipart.has_value() && !multipart->empty(); }
  bool isRfc822() const { return contentType.value == u"message/rfc822"; }
  // Text that is shown unless it turns out to be an alternative of another.
  bool isInlineText() const {
    return disposition.value != u"attachment" && (contentType.value == u"text/html" || contentType.value == u"text/plain");
  }
  // Whether the body's bytes are kept as the file has them, line ends and all: every part
  // but text shown as the message's body, whose lines are read for display.
  bool keepsExactBytes() const { return !isInlineText(); }
  // Whether anything reads the body once the tree is walked: a nested message, text, or a
  // part that a Content-ID names. Known from the headers, so the others are never stored.
  bool bodyIsRead() const;

  static JSString decodeFlowedText(JSStringView text, bool delSp);
  // The bytes of uuencoded text, between its begin and end lines; the text as it is when it
  // has no begin line. `damaged` gets what was wrong, if anything.
  static Bytes decodeUU(ByteView text, std::optional<std::string>& damaged);
  // The value equals the lower-case ASCII word, with A-Z of the value folded.
  static bool isWord(const std::optional<JSString>& value, std::u16string_view word);

  NativeMIMENode* parent = nullptr;
  std::vector<std::unique_ptr<NativeMIMENode>> children;
  int depth = 0;
  State state = State::header;
  std::vector<JSString> headerLines;
  std::size_t headerSize = 0;
  // In reverse file order with lower-case keys: the first match is the last in the file.
  std::vector<std::pair<JSString, JSString>> headers;
  bool headersProcessed = false;
  JSString contentTypeValue = u"text/plain";
  bool contentTypeIsDefault = true;
  NativeStructuredHeader contentType;
  std::optional<JSString> multipart;
  JSString transferEncodingValue = u"8bit";
  JSString dispositionValue;
  NativeStructuredHeader disposition;
  std::optional<JSString> contentId;
  std::optional<JSString> contentLocation;
  std::optional<Decoder> decoder;
  ByteBuffer buffer;
  // The quoted-printable lines not yet decoded, read in the part's charset and kept as UTF-8,
  // and their length in UTF-16 units, which is what decides where a chunk ends.
  ByteBuffer qpRemainder;
  std::size_t qpRemainderUnits = 0;
  NativeTextDecoder::Encoding qpCharset = NativeTextDecoder::Encoding::utf8();
  std::optional<ByteBuffer> decodedContent;
  // Why uuencoded text could not be read whole, once content() has read it.
  std::optional<std::string> uuDamaged;
  bool hasContent = false;

 private:
  NativeMIMENode() = default;
  void decodeQPLine(ByteView line);
  void decodeQPChunk(ByteView chunk);
  // Base64 is decoded as it arrives, whole groups straight into `buffer`; every byte outside
  // the alphabet is skipped, line ends included, and the units of a group that one split
  // wait in `base64_`.
  void decodeBase64(ByteView text);
  void decodeBase64Tail();

  bool keepsBody_ = false;
  bool exact_ = false;
  // The end of the last line taken, held back while a boundary line may still claim it.
  Bytes pendingEnd_;
  // The quoted-printable text with its soft line breaks taken out, kept from chunk to chunk.
  ByteBuffer qpJoined_;
  // A line read in a charset other than ASCII's, as UTF-8, on its way into qpRemainder.
  Bytes utf8Scratch_;
  BodyBase64::State base64_;
};

}  // namespace letterwise
