#include "LetterwiseKit/MIME/NativeMIMENode.hpp"

#include <array>
#include <string>

#include "LetterwiseKit/Model/MailParseError.hpp"
#include "LetterwiseKit/Text/Ascii.hpp"

namespace letterwise {
namespace {

constexpr std::array<bool, 256> base64Alphabet = [] {
  std::array<bool, 256> table{};
  for (int c = 'A'; c <= 'Z'; ++c) table[static_cast<std::size_t>(c)] = true;
  for (int c = 'a'; c <= 'z'; ++c) table[static_cast<std::size_t>(c)] = true;
  for (int c = '0'; c <= '9'; ++c) table[static_cast<std::size_t>(c)] = true;
  table['+'] = table['/'] = true;
  return table;
}();

bool isEscapeAt(JSStringView text, std::size_t at) {
  return at + 2 < text.size() && text[at] == u'=' && ascii::isHexDigit(text[at + 1]) && ascii::isHexDigit(text[at + 2]);
}

bool isTokenUnit(char16_t u) {
  return ascii::isAlphanumeric(u) || u == u'-' || u == u'_';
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
  } else if (token.find(u"quoted-printable") != JSStringView::npos) {
    decoder = Decoder::quotedPrintable;
    qpCharset = NativeTextDecoder::postalMimeDecoder(viewOf(contentType.params.get(u"charset")));
  } else {
    decoder = Decoder::passThrough;
  }
}

void NativeMIMENode::update(ByteView line) {
  switch (decoder.value_or(Decoder::passThrough)) {
    case Decoder::base64: {
      // Every byte is written and only the alphabet's advance the end: no branch per byte.
      std::size_t end = buffer.size();
      buffer.resize(end + line.size());
      for (std::uint8_t byte : line) {
        buffer[end] = byte;
        end += base64Alphabet[byte] ? 1 : 0;
      }
      buffer.resize(end);
      break;
    }
    case Decoder::quotedPrintable:
      qpRemainder += NativeTextDecoder::decode(line, qpCharset);
      qpRemainder += u'\n';
      if (qpRemainder.size() >= qpChunkUnits) {
        decodeQPChunk(qpRemainder);
        qpRemainder.clear();
      }
      break;
    case Decoder::passThrough:
      buffer.insert(buffer.end(), line.begin(), line.end());
      buffer.push_back('\n');
      break;
  }
}

// Escaped bytes go in raw, everything else as UTF-8, whatever the part's charset: the text
// is read in that charset only when the content is turned into text.
void NativeMIMENode::decodeQPChunk(JSStringView chunk) {
  JSString text;
  text.reserve(chunk.size());
  for (std::size_t i = 0; i < chunk.size(); ++i) {
    if (chunk[i] == u'=' && i + 1 < chunk.size() && chunk[i + 1] == u'\n') {
      ++i;
    } else if (chunk[i] == u'=' && i + 2 < chunk.size() && chunk[i + 1] == u'\r' && chunk[i + 2] == u'\n') {
      i += 2;
    } else {
      text += chunk[i];
    }
  }
  JSStringView view(text);
  std::size_t i = 0;
  // The text before the first escape: a lone "=" or "=" and one more unit gives nothing.
  std::size_t first = 0;
  while (first < view.size() && !isEscapeAt(view, first)) ++first;
  if (!(first > 0 && first <= 2 && view[0] == u'=')) NJS::appendUTF8(view.substr(0, first), buffer);
  i = first;
  while (i < view.size()) {
    buffer.push_back(static_cast<std::uint8_t>(ascii::hexValue(view[i + 1]) << 4 | ascii::hexValue(view[i + 2])));
    std::size_t next = i + 3;
    while (next < view.size() && !isEscapeAt(view, next)) ++next;
    NJS::appendUTF8(view.substr(i + 3, next - i - 3), buffer);
    i = next;
  }
}

void NativeMIMENode::finalizeContent() {
  hasContent = true;
  if (decoder == Decoder::quotedPrintable && !qpRemainder.empty()) {
    decodeQPChunk(qpRemainder);
    qpRemainder = JSString();
  }
}

const Bytes& NativeMIMENode::content() {
  if (!decodedContent) {
    if (decoder == Decoder::base64) decodedContent = NativeMIMEHeaders::decodeBase64(buffer);
    else decodedContent = std::move(buffer);
    buffer = Bytes();
  }
  return *decodedContent;
}

JSString NativeMIMENode::textContent() {
  const NativeParams& params = contentType.params;
  JSString text = NativeTextDecoder::decode(content(), NativeTextDecoder::postalMimeDecoder(viewOf(params.get(u"charset"))));
  if (isWord(params.get(u"format"), u"flowed")) text = decodeFlowedText(text, isWord(params.get(u"delsp"), u"yes"));
  return text;
}

bool NativeMIMENode::isWord(const std::optional<JSString>& value, std::u16string_view word) {
  if (!value || value->size() != word.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i) {
    if (ascii::toLower((*value)[i]) != word[i]) return false;
  }
  return true;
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
