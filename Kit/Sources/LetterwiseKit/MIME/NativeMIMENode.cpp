#include "LetterwiseKit/MIME/NativeMIMENode.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "LetterwiseKit/Model/MailParseError.hpp"
#include "LetterwiseKit/Text/Ascii.hpp"
#include "LetterwiseKit/Text/Utf8.hpp"

namespace letterwise {
namespace {

bool isEscapeAt(ByteView text, std::size_t at) {
  return at + 2 < text.size() && text[at] == '=' && ascii::isHexDigit(text[at + 1]) && ascii::isHexDigit(text[at + 2]);
}

bool isAscii(ByteView bytes) {
  return std::all_of(bytes.begin(), bytes.end(), [](std::uint8_t b) { return b < 0x80; });
}

// UTF-16 units of well-formed UTF-8: one for each character, two for those past U+FFFF.
std::size_t utf16Length(ByteView utf8) {
  std::size_t units = 0;
  for (std::uint8_t b : utf8) units += ((b & 0xC0) != 0x80 ? 1 : 0) + (b >= 0xF0 ? 1 : 0);
  return units;
}

bool isTokenUnit(char16_t u) {
  return ascii::isAlphanumeric(u) || u == u'-' || u == u'_';
}

// Copies the bytes from `from` up to the next "=" (or the end) to `out`, moving it on, and
// returns where that "=" is. Quoted-printable text that is not ASCII has one every few bytes:
// a call to find each loses to a plain loop (measured on a 660 KB body of accented words), and
// one test of sixteen bytes, copied whole, beats both there and on HTML, ending most runs in a
// single step without a branch per byte. Every caller writes into room of its input's size
// and never ahead of its reading, so the bytes stored past the "=" stay inside that room and
// are written over or cut.
std::size_t copyUpToEquals(ByteView text, std::size_t from, std::uint8_t*& out) {
#if defined(__SSE2__)
  const __m128i equals = _mm_set1_epi8('=');
  for (; from + 16 <= text.size(); from += 16, out += 16) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + from));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), block);
    const auto found = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, equals)));
    if (found != 0) {
      const auto run = static_cast<std::size_t>(__builtin_ctz(found));
      out += run;
      return from + run;
    }
  }
#endif
  for (; from < text.size() && text[from] != '='; ++from) *out++ = text[from];
  return from;
}

// Where the first escape starts, or the end.
std::size_t firstEscape(ByteView text) {
  for (std::size_t at = 0; at < text.size(); ++at) {
    const void* equals = std::memchr(text.data() + at, '=', text.size() - at);
    if (!equals) break;
    at = static_cast<std::size_t>(static_cast<const std::uint8_t*>(equals) - text.data());
    if (isEscapeAt(text, at)) return at;
  }
  return text.size();
}

// How many of the last bytes of `bytes` are one line end: CR LF, LF, or none.
std::size_t lineEndLength(ByteView bytes) {
  if (bytes.empty() || bytes.back() != '\n') return 0;
  return bytes.size() > 1 && bytes[bytes.size() - 2] == '\r' ? 2 : 1;
}

std::optional<JSStringView> viewOf(const std::optional<JSString>& value) {
  if (!value) return std::nullopt;
  return JSStringView(*value);
}

}  // namespace

NativeMIMENode& NativeMIMENode::make(NativeMIMENode& parent, const std::optional<JSString>& parentMultipartType, int maxNestingDepth) {
  int depth = parent.depth + 1;
  if (depth > maxNestingDepth)
    throw MailParseError("Maximum MIME nesting depth of " + std::to_string(maxNestingDepth) + " levels exceeded");
  std::unique_ptr<NativeMIMENode> node(new NativeMIMENode());
  node->parent = &parent;
  node->depth = depth;
  // The parts of a digest are messages unless they say otherwise.
  if (parentMultipartType && *parentMultipartType == u"digest") node->contentTypeValue = u"message/rfc822";
  parent.children.push_back(std::move(node));
  return *parent.children.back();
}

std::unique_ptr<NativeMIMENode> NativeMIMENode::makeRoot() { return std::unique_ptr<NativeMIMENode>(new NativeMIMENode()); }

void NativeMIMENode::addHeaderLine(ByteView line) {
  headerSize += line.size();
  if (headerSize > maxHeaderBytes)
    throw MailParseError("Maximum header size of " + std::to_string(maxHeaderBytes) + " bytes exceeded");
  // Editors put a byte-order mark before any line they save, not only the first.
  if (line.size() >= 3 && line[0] == 0xEF && line[1] == 0xBB && line[2] == 0xBF) line = line.subspan(3);
  headerLines.push_back(NativeTextDecoder::decode(line, NativeTextDecoder::Encoding::utf8()));
}

void NativeMIMENode::processHeaders() {
  headersProcessed = true;
  std::vector<JSString> unfolded;
  unfolded.reserve(headerLines.size());
  for (JSString& line : headerLines) {
    if (!unfolded.empty() && !line.empty() && NJS::isWhitespace(line.front())) {
      unfolded.back() += u'\n';
      unfolded.back() += line;
    } else {
      unfolded.push_back(std::move(line));
    }
  }
  headerLines = std::move(unfolded);

  headers.reserve(headerLines.size());
  for (auto line = headerLines.rbegin(); line != headerLines.rend(); ++line) {
    JSString collapsed = NJS::collapseWhitespace(*line);
    std::size_t colon = collapsed.find(u':');
    JSStringView whole(collapsed);
    JSString key = NJS::toLowerCase(NJS::trim(whole.substr(0, colon)));
    JSString value = colon == JSString::npos ? JSString() : JSString(NJS::trim(whole.substr(colon + 1)));
    if (key == u"content-type") {
      if (contentTypeIsDefault) {
        contentTypeValue = value;
        contentTypeIsDefault = false;
      }
    } else if (key == u"content-transfer-encoding") {
      transferEncodingValue = value;
    } else if (key == u"content-disposition") {
      dispositionValue = value;
    } else if (key == u"content-id") {
      contentId = value;
    } else if (key == u"content-location") {
      contentLocation = value;
    }
    headers.emplace_back(std::move(key), std::move(value));
  }

  contentType = NativeMIMEHeaders::parseStructuredHeader(contentTypeValue);
  static constexpr JSStringView multipartPrefix = u"multipart/";
  if (contentType.value.size() >= multipartPrefix.size() &&
      NJS::toLowerCase(JSStringView(contentType.value).substr(0, multipartPrefix.size())) == multipartPrefix) {
    multipart = contentType.value.substr(contentType.value.find(u'/') + 1);
  } else {
    multipart.reset();
  }
  disposition = NativeMIMEHeaders::parseStructuredHeader(dispositionValue);

  JSString encoding = NJS::toLowerCase(transferEncodingValue);
  std::size_t tokenEnd = 0;
  while (tokenEnd < encoding.size() && isTokenUnit(encoding[tokenEnd])) ++tokenEnd;
  JSStringView token = JSStringView(encoding).substr(0, tokenEnd);
  if (token.find(u"base64") != JSStringView::npos) {
    decoder = Decoder::base64;
  } else if (token == u"x-uuencode" || token == u"uuencode" || token == u"x-uue") {
    decoder = Decoder::uuencode;
  } else if (token.find(u"quoted-printable") != JSStringView::npos) {
    decoder = Decoder::quotedPrintable;
    qpCharset = NativeTextDecoder::postalMimeDecoder(viewOf(contentType.params.get(u"charset")));
  } else {
    decoder = Decoder::passThrough;
  }
  // Uuencoded text is read whatever reads it, so that its damage is said alike by both engines.
  keepsBody_ = bodyIsRead() || decoder == Decoder::uuencode;
  exact_ = keepsExactBytes() || decoder == Decoder::uuencode;
}

bool NativeMIMENode::bodyIsRead() const {
  if (isMultipart()) return false;
  return isRfc822() || isInlineText() || (contentId && !contentId->empty());
}

void NativeMIMENode::update(ByteView line, ByteView ending) {
  if (!keepsBody_) return;
  if (exact_ && decoder != Decoder::base64) {
    ByteBuffer& out = decoder == Decoder::quotedPrintable ? qpRemainder : buffer;
    // Quoted-printable text is cut only before a line, so a soft line break never falls
    // between two pieces.
    if (decoder == Decoder::quotedPrintable && qpRemainder.size() >= qpChunkUnits) {
      qpRemainder.append(pendingEnd_);
      pendingEnd_.clear();
      decodeQPChunk(qpRemainder);
      qpRemainder.clear();
    }
    const std::size_t eol = lineEndLength(ending);
    out.append(pendingEnd_);
    out.append(line);
    out.append(ending.first(ending.size() - eol));
    pendingEnd_.assign(ending.end() - static_cast<std::ptrdiff_t>(eol), ending.end());
    return;
  }
  switch (decoder.value_or(Decoder::passThrough)) {
    case Decoder::base64:
      decodeBase64(line);
      break;
    case Decoder::quotedPrintable:
      decodeQPLine(line);
      break;
    case Decoder::passThrough:
    case Decoder::uuencode:
      buffer.append(line);
      buffer.push_back('\n');
      break;
  }
}

void NativeMIMENode::updateLines(ByteView lines) {
  if (!keepsBody_) return;
  if (decoder == Decoder::base64) return decodeBase64(lines);
  if (exact_ && decoder != Decoder::quotedPrintable) {
    // Whole lines of bytes taken as they are; only the last line's end waits.
    const std::size_t eol = lineEndLength(lines);
    buffer.append(pendingEnd_);
    buffer.append(lines.first(lines.size() - eol));
    pendingEnd_.assign(lines.end() - static_cast<std::ptrdiff_t>(eol), lines.end());
    return;
  }
  // Every pass consumes at least one byte.
  for (std::size_t start = 0; start < lines.size();) {
    const auto* lineFeed =
        static_cast<const std::uint8_t*>(std::memchr(lines.data() + start, '\n', lines.size() - start));
    const std::size_t end = lineFeed ? static_cast<std::size_t>(lineFeed - lines.data()) : lines.size();
    ByteView line = lines.subspan(start, end - start);
    while (!line.empty() && line.back() == '\r') line = line.first(line.size() - 1);
    const std::size_t next = lineFeed ? end + 1 : end;
    update(line, lines.subspan(start + line.size(), next - start - line.size()));
    start = end + 1;
  }
}

void NativeMIMENode::decodeBase64(ByteView text) {
  // Sized once from the encoded length; the line ends it counts are given back at the end.
  const std::size_t bound = BodyBase64::decodedBound(text, base64_);
  const std::size_t written = BodyBase64::decode(text, base64_, std::span(buffer.room(bound), bound));
  buffer.setSize(buffer.size() + written);
}

// A last group of two or three units gives the bytes they complete; a lone unit gives its
// six bits and two zero bytes, as the script engine's decoder does.
void NativeMIMENode::decodeBase64Tail() {
  const std::uint32_t bits = base64_.bits;
  switch (base64_.units) {
    case 1:
      buffer.append(std::initializer_list<std::uint8_t>{static_cast<std::uint8_t>(bits << 2), 0, 0});
      break;
    case 2:
      buffer.push_back(static_cast<std::uint8_t>(bits >> 4));
      break;
    case 3:
      buffer.append(std::initializer_list<std::uint8_t>{static_cast<std::uint8_t>(bits >> 10), static_cast<std::uint8_t>(bits >> 2)});
      break;
    default:
      break;
  }
  base64_ = {};
}

// A line of ASCII reads the same in UTF-8 and every single-byte charset, one unit a byte,
// which is nearly every line of quoted-printable; others go through their charset.
void NativeMIMENode::decodeQPLine(ByteView line) {
  const bool asciiCompatible = qpCharset.kind == NativeTextDecoder::Encoding::Kind::utf8 ||
                               qpCharset.kind == NativeTextDecoder::Encoding::Kind::singleByte;
  if (asciiCompatible && isAscii(line)) {
    qpRemainder.append(line);
    qpRemainderUnits += line.size();
  } else {
    JSString text = NativeTextDecoder::decode(line, qpCharset);
    utf8Scratch_.clear();
    NJS::appendUTF8(text, utf8Scratch_);
    qpRemainder.append(utf8Scratch_);
    qpRemainderUnits += text.size();
  }
  qpRemainder.push_back('\n');
  ++qpRemainderUnits;
  if (qpRemainderUnits >= qpChunkUnits) {
    decodeQPChunk(qpRemainder);
    qpRemainder.clear();
    qpRemainderUnits = 0;
  }
}

// Escaped bytes go in raw, everything else as UTF-8, whatever the part's charset: the text
// is read in that charset only when the content is turned into text.
void NativeMIMENode::decodeQPChunk(ByteView chunk) {
  // Both passes only ever drop bytes: each writes into room of its input's size, cut to
  // length once.
  std::uint8_t* const joined = qpJoined_.room(chunk.size());
  std::uint8_t* kept = joined;
  for (std::size_t i = copyUpToEquals(chunk, 0, kept); i < chunk.size(); i = copyUpToEquals(chunk, i, kept)) {
    if (i + 1 < chunk.size() && chunk[i + 1] == '\n') {
      i += 2;
    } else if (i + 2 < chunk.size() && chunk[i + 1] == '\r' && chunk[i + 2] == '\n') {
      i += 3;
    } else {
      *kept++ = '=';
      i += 1;
    }
  }
  const ByteView view(joined, static_cast<std::size_t>(kept - joined));
  const std::size_t first = firstEscape(view);
  std::uint8_t* const start = buffer.room(view.size());
  std::uint8_t* out = start;
  // The text before the first escape: a lone "=" or "=" and one more unit gives nothing,
  // a quirk of reading text that a part's exact bytes do not share.
  if (exact_ || !(first > 0 && view[0] == '=' && utf16Length(view.first(first)) <= 2)) {
    std::memcpy(out, view.data(), first);
    out += first;
  }
  for (std::size_t i = first; i < view.size();) {
    *out++ = static_cast<std::uint8_t>(ascii::hexValue(view[i + 1]) << 4 | ascii::hexValue(view[i + 2]));
    // The text up to the next escape: an "=" that starts none is text.
    for (i = copyUpToEquals(view, i + 3, out); i < view.size() && !isEscapeAt(view, i);
         i = copyUpToEquals(view, i + 1, out))
      *out++ = '=';
  }
  buffer.setSize(buffer.size() + static_cast<std::size_t>(out - start));
}

void NativeMIMENode::finalizeContent(bool atBoundary) {
  hasContent = true;
  if (exact_) {
    ByteBuffer& out = decoder == Decoder::quotedPrintable ? qpRemainder : buffer;
    if (!atBoundary && decoder != Decoder::base64) out.append(pendingEnd_);
    pendingEnd_ = Bytes();
    // A last "=" is a soft line break with no line after it.
    if (decoder == Decoder::quotedPrintable && !qpRemainder.empty() && qpRemainder.back() == '=')
      qpRemainder.pop_back();
  }
  if (decoder == Decoder::quotedPrintable && !qpRemainder.empty()) {
    decodeQPChunk(qpRemainder);
    qpRemainder = ByteBuffer();
    qpRemainderUnits = 0;
  }
  qpJoined_ = ByteBuffer();
  utf8Scratch_ = Bytes();
}

ByteView NativeMIMENode::content() {
  if (!decodedContent) {
    if (decoder == Decoder::base64) decodeBase64Tail();
    if (decoder == Decoder::uuencode) buffer = ByteBuffer(decodeUU(buffer, uuDamaged));
    buffer.shrinkToFit();
    decodedContent = std::move(buffer);
    buffer = ByteBuffer();
  }
  return *decodedContent;
}

std::string NativeMIMENode::textContent() {
  const NativeParams& params = contentType.params;
  const NativeTextDecoder::Encoding encoding = NativeTextDecoder::postalMimeDecoder(viewOf(params.get(u"charset")));
  // Unwrapping works on the text's units; a body that is not flowed goes to UTF-8 directly.
  if (!isWord(params.get(u"format"), u"flowed")) return NativeTextDecoder::decodeToUtf8(content(), encoding);
  return utf16ToUtf8(decodeFlowedText(NativeTextDecoder::decode(content(), encoding), isWord(params.get(u"delsp"), u"yes")));
}

bool NativeMIMENode::isWord(const std::optional<JSString>& value, std::u16string_view word) {
  if (!value || value->size() != word.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i) {
    if (ascii::toLower((*value)[i]) != word[i]) return false;
  }
  return true;
}

namespace {

bool isBeginLine(ByteView line) {
  static constexpr std::string_view begin = "begin ";
  if (line.size() < begin.size() || !std::equal(begin.begin(), begin.end(), line.begin())) return false;
  std::size_t i = begin.size();
  while (i < line.size() && line[i] >= '0' && line[i] <= '7') ++i;
  return i > begin.size() && (i == line.size() || line[i] == ' ');
}

bool isEndLine(ByteView line) {
  auto space = [](std::uint8_t c) { return c == ' ' || c == '\t' || c == '\f'; };
  std::size_t start = 0, end = line.size();
  while (start < end && space(line[start])) ++start;
  while (end > start && space(line[end - 1])) --end;
  return end - start == 3 && line[start] == 'e' && line[start + 1] == 'n' && line[start + 2] == 'd';
}

}  // namespace

Bytes NativeMIMENode::decodeUU(ByteView text, std::optional<std::string>& damaged) {
  std::vector<ByteView> lines;
  for (std::size_t start = 0; start < text.size();) {
    const auto* lineFeed =
        static_cast<const std::uint8_t*>(std::memchr(text.data() + start, '\n', text.size() - start));
    std::size_t end = lineFeed ? static_cast<std::size_t>(lineFeed - text.data()) : text.size();
    const std::size_t next = lineFeed ? end + 1 : text.size();
    while (end > start && (text[end - 1] == '\r' || text[end - 1] == '\n')) --end;
    lines.push_back(text.subspan(start, end - start));
    start = next;
  }
  std::size_t i = 0;
  while (i < lines.size() && !isBeginLine(lines[i])) ++i;
  if (i == lines.size()) {
    damaged = "it has no begin line";
    return Bytes(text.begin(), text.end());
  }
  Bytes out;
  out.reserve(text.size() / 4 * 3 + 3);
  bool ended = false;
  for (++i; i < lines.size(); ++i) {
    const ByteView line = lines[i];
    if (isEndLine(line)) {
      ended = true;
      break;
    }
    if (line.empty()) {
      damaged = "a line is missing before its end line";
      break;
    }
    // The first character counts the line's bytes; each after it carries six bits.
    const unsigned count = static_cast<unsigned>(line[0] - 32) & 63;
    std::uint32_t bits = 0;
    unsigned held = 0;
    for (std::size_t c = 1, written = 0; written < count; ++c) {
      bits = ((bits << 6) | (c < line.size() ? static_cast<unsigned>(line[c] - 32) & 63 : 0)) & 0xffff;
      held += 6;
      if (held >= 8) {
        held -= 8;
        out.push_back(static_cast<std::uint8_t>(bits >> held));
        ++written;
      }
    }
  }
  if (!ended && !damaged) damaged = "it has no end line";
  return out;
}

JSString NativeMIMENode::decodeFlowedText(JSStringView text, bool delSp) {
  static constexpr JSStringView signature = u"-- ";
  JSString joined;
  joined.reserve(text.size());
  bool firstLine = true;
  for (std::size_t start = 0;;) {
    std::size_t end = text.find(u'\n', start);
    JSStringView line = text.substr(start, end == JSStringView::npos ? JSStringView::npos : end - start);
    if (!line.empty() && line.back() == u'\r') line.remove_suffix(1);
    if (firstLine) {
      joined.append(line);
      firstLine = false;
    } else {
      JSStringView sofar(joined);
      bool softBreak = !sofar.empty() && sofar.back() == u' ' && sofar != signature && !sofar.ends_with(u"\n-- ");
      if (softBreak) {
        if (delSp) joined.pop_back();
      } else {
        joined += u'\n';
      }
      joined.append(line);
    }
    if (end == JSStringView::npos) break;
    start = end + 1;
  }
  // Space-stuffing: the sender put one space before lines that began with a space, ">" or
  // "From ".
  JSString out;
  out.reserve(joined.size());
  for (std::size_t i = 0; i < joined.size(); ++i) {
    if (joined[i] == u' ') {
      char16_t before = i == 0 ? u'\n' : joined[i - 1];
      if (before == u'\n' || before == u'\r' || before == 0x2028 || before == 0x2029) continue;
    }
    out += joined[i];
  }
  return out;
}

}  // namespace letterwise
