/*
 * Outlines a MIME message as indented lines, one for each part, without decoding any body. Walker
 * goes depth first: it reads a part's header block, writes its line, then either cuts a multipart
 * body into ranges with parts() and walks them, or steps into an embedded message. Ranges are
 * offsets into the one message view, so bodies are not copied. Caps on lines, depth, header size
 * and delimiters bound the work, and reaching the line or depth cap marks the outline truncated.
 */
#include "LetterwiseKit/Analysis/Headers/StructureOutline.hpp"

#include <string.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string_view>
#include <utility>

#include "LetterwiseKit/Analysis/Headers/HeaderText.hpp"
#include "LetterwiseKit/Analysis/Headers/VisibleText.hpp"
#include "LetterwiseKit/Json/JsonFields.hpp"
#include "LetterwiseKit/Platform/ByteCountFormatter.hpp"
#include "LetterwiseKit/Platform/Unicode.hpp"
#include "LetterwiseKit/Text/PercentDecoding.hpp"
#include "LetterwiseKit/Text/Tokens.hpp"
#include "LetterwiseKit/Text/Utf8.hpp"

namespace letterwise {

boost::json::value toJson(const StructureLine& line) { return json::writeFields(line); }

template <>
StructureLine fromJson<StructureLine>(const boost::json::value& v) {
  return json::readFields<StructureLine>(v);
}

namespace MIMESkeleton {
namespace {

constexpr std::int64_t defaultMaxParts = 100'000;
constexpr std::int64_t maxDepth = 12;
constexpr std::size_t headerWindow = 65'536;
// More than the default line limit, so under that limit a body cut off here has already filled the
// outline and been marked truncated.
constexpr std::size_t maxDelimiters = 100'001;

// Half open, with both offsets counted from the start of the whole message, so a nested range
// needs no rebasing.
struct Range {
  std::size_t begin = 0;
  std::size_t end = 0;
};

// Header names lower-cased, values trimmed; the first pair of a name is the one that counts.
class HeaderBlock {
 public:
  std::vector<std::pair<std::string, std::string>> pairs;
  std::size_t bodyStart = 0;

  std::optional<std::string> value(std::string_view name) const {
    for (const auto& [key, value] : pairs)
      if (key == name) return value;
    return std::nullopt;
  }
};

// Short fixed needles inside a bounded window; the delimiter search of parts() has its own.
std::optional<std::size_t> find(ByteView data, Range range, std::string_view needle) {
  const auto at = asChars(data.subspan(range.begin, range.end - range.begin)).find(needle);
  if (at == std::string_view::npos) return std::nullopt;
  return range.begin + at;
}

std::string lowered(std::string_view text) { return unicode::toLowerFull(text); }

void readHeaderLines(std::string_view bytes, HeaderBlock& block) {
  std::string text = validUtf8(bytes);
  std::string unfolded;
  unfolded.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Only the carriage return of a CRLF pair is dropped, so lines can be cut at the line feed
    // alone and a lone carriage return stays in the value.
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    unfolded += text[i];
  }
  std::string_view rest = unfolded;
  // Bounded by the header window: each line consumes at least its line feed.
  while (!rest.empty()) {
    const auto lf = rest.find('\n');
    const std::string_view line = rest.substr(0, lf);
    rest = lf == std::string_view::npos ? std::string_view() : rest.substr(lf + 1);
    if (line.empty()) continue;
    // A line that starts with white space continues the header above it: "Content-Type:
    // multipart/mixed;" followed by " boundary=x" becomes one value, joined by a single space.
    // Without this the boundary would be lost.
    if ((line.front() == ' ' || line.front() == '\t') && !block.pairs.empty()) {
      block.pairs.back().second += ' ';
      block.pairs.back().second += trimSpacesAndTabs(line);
      continue;
    }
    const auto colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    block.pairs.emplace_back(lowered(trimSpacesAndTabs(line.substr(0, colon))),
                             unicode::trimWhiteSpaceAndNewlines(line.substr(colon + 1)));
  }
}

HeaderBlock headerBlock(ByteView data, Range range) {
  HeaderBlock block;
  const std::size_t size = range.end - range.begin;
  // A part that opens with a line break has no headers. Searching for a blank line instead would
  // take the start of the body for headers.
  if (size > 0 && (data[range.begin] == '\n' || data[range.begin] == '\r')) {
    block.bodyStart = range.begin + (data[range.begin] == '\r' && size > 1 ? 2 : 1);
    return block;
  }
  // With no blank line inside the window, the whole window is read as headers and the body starts
  // at its end.
  const Range window{range.begin, range.begin + std::min(size, headerWindow)};
  std::size_t headerEnd = window.end;
  block.bodyStart = window.end;
  if (const auto crlf = find(data, window, "\r\n\r\n")) {
    headerEnd = *crlf;
    block.bodyStart = *crlf + 4;
  }
  // The earlier blank line wins, whichever its style; a CRLF pair further down may already belong
  // to the body.
  if (const auto lf = find(data, window, "\n\n"); lf && *lf < headerEnd) {
    headerEnd = *lf;
    block.bodyStart = *lf + 2;
  }
  readHeaderLines(asChars(data.subspan(range.begin, headerEnd - range.begin)), block);
  return block;
}

std::string_view withoutQuotes(std::string_view value) {
  // The size test matters for a lone quote, which is both front and back and would make size() - 2
  // wrap.
  if (value.size() >= 2 && value.front() == '"' && value.back() == '"') return value.substr(1, value.size() - 2);
  return value;
}

// RFC 2231: "name*=utf-8''a%20b" and the first piece "name*0*=" give the name; later
// continuation pieces are not joined, the first piece of a name wins.
std::map<std::string, std::string, std::less<>> parameters(std::string_view value) {
  std::map<std::string, std::string, std::less<>> result;
  const auto pieces = HeaderText::split(value, ';');
  // Piece 0 is the media type or disposition itself, not a parameter.
  for (std::size_t i = 1; i < pieces.size(); ++i) {
    const std::string_view piece = pieces[i];
    const auto equals = piece.find('=');
    if (equals == std::string_view::npos) continue;
    std::string key = lowered(trimSpacesAndTabs(piece.substr(0, equals)));
    std::string text(withoutQuotes(unicode::trimWhiteSpaceAndNewlines(piece.substr(equals + 1))));
    if (key.ends_with("*0*") || key.ends_with("*0") || key.ends_with("*")) {
      // Cuts at the first asterisk, so "filename*0*" becomes "filename".
      key.resize(key.find('*'));
      if (const auto marks = text.find("''"); marks != std::string::npos) {
        // What stands before the two quotes is discarded, so "utf-8''a%20b" becomes "a b"; if
        // decoding fails the text stays as written.
        if (auto decoded = removingPercentEncoding(std::string_view(text).substr(marks + 2))) text = std::move(*decoded);
      }
    }
    // A later "name*1*" is also reduced to "name" and is dropped here, while "name*1" stays under
    // its own key.
    result.try_emplace(std::move(key), std::move(text));
  }
  return result;
}

// The body ranges between the "--boundary" lines that start a line; the preamble is not a
// part and the epilogue after the closing delimiter is ignored.
std::vector<Range> parts(ByteView data, Range body, std::string_view boundary) {
  const std::string delimiter = "--" + std::string(boundary);
  std::vector<std::size_t> starts;
  // memmem stays linear in the body and the delimiter whatever their shape, and sets
  // nothing up per delimiter: a boundary may be nearly as long as the header window.
  for (std::size_t from = body.begin; starts.size() < maxDelimiters && from < body.end;) {
    if (body.end - from < delimiter.size()) break;
    const void* hit = memmem(data.data() + from, body.end - from, delimiter.data(), delimiter.size());
    if (!hit) break;
    const auto at = static_cast<std::size_t>(static_cast<const std::uint8_t*>(hit) - data.data());
    // The delimiter counts only at the start of the body or right after a line feed; the same text
    // in the middle of a line is content.
    if (at == body.begin || data[at - 1] == '\n') starts.push_back(at);
    from = at + delimiter.size();
  }
  std::vector<Range> result;
  for (std::size_t i = 0; i < starts.size(); ++i) {
    const std::size_t after = starts[i] + delimiter.size();
    // The closing "--boundary--" ends the list, so later delimiters are not looked at.
    if (after + 2 <= body.end && data[after] == '-' && data[after + 1] == '-') break;
    const std::size_t end = i + 1 < starts.size() ? starts[i + 1] : body.end;
    // Content begins after the delimiter's own line; when no line feed follows, the part is empty.
    std::size_t begin = body.end;
    if (const auto lf = find(data, {after, body.end}, "\n")) begin = *lf + 1;
    // Keeps begin from passing end, as the unsigned sizes taken from this range would wrap.
    begin = std::min(begin, end);
    std::size_t partEnd = end;
    // The line break before a delimiter belongs to the delimiter. Read from the back, CRLF shows
    // its line feed first, hence this order.
    if (partEnd > begin && data[partEnd - 1] == '\n') --partEnd;
    if (partEnd > begin && data[partEnd - 1] == '\r') --partEnd;
    result.push_back({begin, partEnd});
  }
  return result;
}

class Walker {
 public:
  // A negative limit becomes zero, which gives no lines and a truncated outline.
  Walker(ByteView data, std::int64_t maxParts) : data_(data), maxParts_(std::max<std::int64_t>(maxParts, 0)) {}

  StructureOutline run() {
    walk({0, data_.size()}, 0);
    return std::move(outline_);
  }

 private:
  bool full() const { return static_cast<std::int64_t>(outline_.lines.size()) >= maxParts_; }

  // Recursion is bounded by the nesting limit.
  void walk(Range range, std::int64_t depth) {
    // Depths 0 to 12 get lines; a part at depth 13 only marks the outline truncated.
    if (full() || depth > maxDepth) {
      outline_.truncated = true;
      return;
    }
    const HeaderBlock headers = headerBlock(data_, range);
    const std::string contentType = HeaderText::strippingComments(headers.value("content-type").value_or("text/plain"));
    std::string type;
    for (const auto& piece : HeaderText::split(contentType, ';')) {
      if (piece.empty()) continue;
      type = lowered(trimSpacesAndTabs(piece));
      break;
    }
    if (type.empty()) type = "text/plain";
    const auto params = parameters(contentType);
    std::optional<std::string> name;
    // The name in Content-Type wins; the filename of Content-Disposition is looked up only without
    // one.
    if (const auto it = params.find("name"); it != params.end()) {
      name = it->second;
    } else if (const auto disposition = headers.value("content-disposition")) {
      const auto dispositionParams = parameters(*disposition);
      if (const auto file = dispositionParams.find("filename"); file != dispositionParams.end()) name = file->second;
    }
    std::optional<std::string> encoding;
    if (const auto value = headers.value("content-transfer-encoding")) encoding = lowered(trimSpacesAndTabs(*value));

    const bool multipart = type.starts_with("multipart/");
    std::string text = type;
    if (const auto charset = params.find("charset"); charset != params.end() && type.starts_with("text/"))
      text += "; charset=" + lowered(charset->second);
    if (name) text += " \u00B7 \u201C" + VisibleText::name(*name, 120) + "\u201D";
    if (encoding && !encoding->empty() && !multipart)
      text += " \u00B7 " + VisibleText::make(*encoding, VisibleText::Strictness::identifier, 40);
    if (!multipart) {
      // This is the size as it lies in the message, hence the "encoded" for base64: a 3,000-byte
      // file takes at least 4,000 bytes here. headerBlock never puts bodyStart past the end of the
      // range, so the difference cannot wrap.
      text += " \u00B7 " + formatFileSize(static_cast<std::int64_t>(range.end - headers.bodyStart));
      if (encoding == "base64") text += " encoded";
    }
    // Written before the children are walked, so a parent stands above its parts and counts toward
    // the limit first.
    outline_.lines.push_back({depth, std::move(text)});

    const Range body{headers.bodyStart, range.end};
    if (multipart) {
      const auto boundary = params.find("boundary");
      // Without a boundary the body cannot be cut, so the multipart line stands alone.
      if (boundary == params.end() || boundary->second.empty()) return;
      for (const auto& part : parts(data_, body, boundary->second)) {
        // Leaves at the first part that has no room, rather than calling walk for each remaining
        // one. An outline that fills up exactly with the last part is not marked.
        if (full()) {
          outline_.truncated = true;
          return;
        }
        walk(part, depth + 1);
      }
      return;
    }
    // An encoded body would have to be decoded before its headers could be read, so such a message
    // stays a single line.
    if ((type == "message/rfc822" || type == "message/global") && encoding != "base64" &&
        encoding != "quoted-printable")
      walk(body, depth + 1);
  }

  ByteView data_;
  std::int64_t maxParts_;
  StructureOutline outline_;
};

}  // namespace

StructureOutline lines(ByteView message, std::optional<std::int64_t> maxParts) {
  // No limit given means the default of 100,000 lines, not an unbounded walk.
  return Walker(message, maxParts.value_or(defaultMaxParts)).run();
}

}  // namespace MIMESkeleton
}  // namespace letterwise
