#include "LetterwiseKit/ScriptSemantics/NativeTextFormat.hpp"

#include <algorithm>
#include <cmath>
#include <deque>

#include "LetterwiseKit/ScriptSemantics/NativeJSDate.hpp"

namespace letterwise::NativeTextFormat {
namespace {

constexpr JSStringView undefinedText = u"undefined";
constexpr std::size_t foldLength = 80;

// The units written as "&#x" + two hex digits + ";": < > " ' ? &. All lie below 64, so
// one mask answers for each.
constexpr std::uint64_t escapedUnits = (std::uint64_t{1} << u'<') | (std::uint64_t{1} << u'>') |
                                       (std::uint64_t{1} << u'"') | (std::uint64_t{1} << u'\'') |
                                       (std::uint64_t{1} << u'?') | (std::uint64_t{1} << u'&');
constexpr std::size_t escapeLength = 6;

bool isEscaped(char16_t u) { return u < 64 && ((escapedUnits >> u) & 1) != 0; }

// Room for a text once escaped.
std::size_t escapedLength(JSStringView text) {
  std::size_t escaped = 0;
  for (char16_t u : text) escaped += u < 64 ? (escapedUnits >> u) & 1 : 0;
  return text.size() + escaped * (escapeLength - 1);
}

// Values may be as long as a header can be; escaping appends in place instead of making
// one temporary text per value. The header blocks reserve their room before they write.
void appendEscapedUntrimmed(JSStringView text, JSString& out) {
  constexpr char16_t hexDigits[] = u"0123456789ABCDEF";
  auto isEscapedUnit = [](char16_t u) { return isEscaped(u); };
  auto isPlain = [](char16_t u) { return !isEscaped(u); };
  while (!text.empty()) {
    // A stretch of plain units, then a stretch of escaped ones, each written in one go.
    std::size_t plain = static_cast<std::size_t>(std::find_if(text.begin(), text.end(), isEscapedUnit) - text.begin());
    out.append(text.substr(0, plain));
    text.remove_prefix(plain);
    std::size_t escaped = static_cast<std::size_t>(std::find_if(text.begin(), text.end(), isPlain) - text.begin());
    std::size_t start = out.size();
    out.resize(start + escaped * escapeLength);
    char16_t* cursor = out.data() + start;
    for (char16_t u : text.substr(0, escaped)) {
      cursor[0] = u'&';
      cursor[1] = u'#';
      cursor[2] = u'x';
      cursor[3] = hexDigits[u >> 4];
      cursor[4] = hexDigits[u & 15];
      cursor[5] = u';';
      cursor += escapeLength;
    }
    text.remove_prefix(escaped);
  }
}

void appendEscaped(JSStringView text, JSString& out) { appendEscapedUntrimmed(NJS::trim(text), out); }

JSString ascii(std::string_view text) { return JSString(text.begin(), text.end()); }

JSString decimal(std::int64_t n) { return ascii(std::to_string(n)); }

JSString twoDigits(std::int64_t n) {
  JSString out = decimal(n);
  if (out.size() < 2) out.insert(out.begin(), u'0');
  return out;
}

JSStringView addressText(const NativeAddressEntry& entry) { return entry.address ? JSStringView(*entry.address) : undefinedText; }

JSString formatTextAddress(const NativeAddressEntry& entry) {
  if (entry.name.empty()) return entry.address.value_or(JSString());
  JSString out = entry.name;
  out += u" <";
  out += addressText(entry);
  out += u'>';
  return out;
}

void appendTextAddresses(const std::vector<NativeAddressEntry>& entries, JSString& out) {
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (i > 0) out += u", ";
    const NativeAddressEntry& entry = entries[i];
    if (entry.group) {
      out += entry.name;
      out += u':';
      appendTextAddresses(*entry.group, out);
      out += u';';
    } else {
      out += formatTextAddress(entry);
    }
  }
}

JSString formatTextAddresses(const std::vector<NativeAddressEntry>& entries) {
  JSString out;
  appendTextAddresses(entries, out);
  return out;
}

void appendHtmlAddress(const NativeAddressEntry& entry, JSString& out) {
  JSStringView address = addressText(entry);
  out += u"<a href=\"mailto:";
  appendEscaped(address, out);
  out += u"\" class=\"postal-email-address\">";
  if (!entry.name.empty()) {
    appendEscaped(entry.name, out);
  } else {
    // The label "<" + address + ">": nothing to trim at its ends, so the address is
    // escaped as it stands.
    out += u"&#x3C;";
    appendEscapedUntrimmed(address, out);
    out += u"&#x3E;";
  }
  out += u"</a>";
}

// The parts of an address list, one space between neighbours.
class HtmlParts {
 public:
  explicit HtmlParts(JSString& out) : out_(out) {}
  JSString& next() {
    if (!first_) out_ += u' ';
    first_ = false;
    return out_;
  }

 private:
  JSString& out_;
  bool first_ = true;
};

void appendHtmlAddresses(const std::vector<NativeAddressEntry>& entries, HtmlParts& parts) {
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (i > 0) parts.next() += u"<span class=\"postal-email-address-separator\">, </span>";
    const NativeAddressEntry& entry = entries[i];
    if (entry.group) {
      JSString& out = parts.next();
      out += u"<span class=\"postal-email-address-group\">";
      appendEscaped(entry.name, out);
      out += u":</span>";
      appendHtmlAddresses(*entry.group, parts);
      parts.next() += u"<span class=\"postal-email-address-group\">;</span>";
    } else {
      appendHtmlAddress(entry, parts.next());
    }
  }
}

void appendHtmlAddresses(const std::vector<NativeAddressEntry>& entries, JSString& out) {
  HtmlParts parts(out);
  appendHtmlAddresses(entries, parts);
}

// Room for the markup of an address list. The block is sized once up front: a list may
// hold a hundred thousand entries, and growing the block as it goes copies it again and
// again. The markup's fixed texts are over-counted generously; the figure only reserves.
std::size_t htmlAddressesLength(const std::vector<NativeAddressEntry>& entries);

std::size_t htmlAddressLength(const NativeAddressEntry& entry) {
  constexpr std::size_t markupPerEntry = 160;
  std::size_t length = markupPerEntry + escapedLength(entry.name) + 2 * escapedLength(addressText(entry));
  if (entry.group) length += htmlAddressesLength(*entry.group);
  return length;
}

std::size_t htmlAddressesLength(const std::vector<NativeAddressEntry>& entries) {
  std::size_t length = 0;
  for (const NativeAddressEntry& entry : entries) length += htmlAddressLength(entry);
  return length;
}

bool hasEntries(const std::optional<std::vector<NativeAddressEntry>>& list) { return list && !list->empty(); }
bool hasText(const std::optional<JSString>& text) { return text && !text->empty(); }

// The date of a nested message as a reader sees it: formatted when it was read, and as
// written in the file when it was not (with a warning, once per message).
JSString displayDate(const NativeMIMEMessage& message, const TimeZone& zone, Warnings& warnings) {
  if (message.dateMs) return formatDate(*message.dateMs, zone);
  warnings.addOnce(unreadableDateWarning);
  return *message.date;
}

// Rows are written straight into the block: a value may be as long as a header can be.
class HtmlRows {
 public:
  explicit HtmlRows(JSString& block) : block_(block) {}

  // Writes everything up to the value's attributes; the caller adds them, then ">", the
  // value and closeValue().
  JSString& open(JSStringView key, JSStringView valueClass) {
    block_ += rows_ == 0 ? JSStringView(u"<div class=\"postal-email-header-row\">")
                         : JSStringView(u"</div>\n<div class=\"postal-email-header-row\">");
    ++rows_;
    block_ += u"<div class=\"postal-email-header-key\">";
    block_ += key;
    block_ += u"</div><div class=\"postal-email-header-value";
    block_ += valueClass;
    block_ += u'"';
    return block_;
  }
  void closeValue() { block_ += u"</div>"; }
  void finish() {
    if (rows_ > 0) block_ += u"</div>";
  }

 private:
  JSString& block_;
  std::size_t rows_ = 0;
};

bool isLineBreak(char16_t u) { return u == u'\n' || u == u'\r'; }

// Cuts a value into the pieces of its folded form, in order and without gaps: `piece(start,
// end, folded)` gets each, `folded` when a CR LF is written after it. Pieces that end at a
// line break of their own get none, nor does the last one.
template <typename Piece>
void foldPieces(JSStringView text, std::size_t lineLength, Piece piece) {
  std::size_t pos = 0;
  // Every round moves pos forward by at least one unit.
  while (pos < text.size()) {
    JSStringView chunk = text.substr(pos, lineLength);
    if (chunk.size() < lineLength) {
      piece(pos, text.size(), false);
      break;
    }
    auto lineBreak = std::find_if(chunk.begin(), chunk.end(), isLineBreak);
    if (lineBreak != chunk.end()) {
      std::size_t end = static_cast<std::size_t>(lineBreak - chunk.begin()) + 1;
      if (*lineBreak == u'\r' && end < chunk.size() && chunk[end] == u'\n') ++end;
      piece(pos, pos + end, false);
      pos += end;
      continue;
    }
    std::size_t length = chunk.size();
    auto lastSpace = std::find_if(chunk.rbegin(), chunk.rend(), NJS::isWhitespace);
    if (lastSpace != chunk.rend()) {
      length = static_cast<std::size_t>(chunk.rend() - lastSpace);
    } else {
      std::size_t end = pos + chunk.size();
      if (end < text.size() && !NJS::isWhitespace(text[end])) {
        while (end < text.size() && !NJS::isWhitespace(text[end])) ++end;
        while (end < text.size() && NJS::isWhitespace(text[end])) ++end;
        length = end - pos;
      }
    }
    piece(pos, pos + length, pos + length < text.size());
    pos += length;
  }
}

// The trimmed lines of a value once folded, as views into the value itself: a header block
// may hold values of a mebibyte, and writing the folded copy only to split it again would
// double what the block touches. The folded form's lines end at its LFs and at its folds.
std::vector<JSStringView> foldedLines(JSStringView text, std::size_t lineLength) {
  std::vector<JSStringView> lines;
  std::size_t lineStart = 0;
  auto endLine = [&](std::size_t end) {
    lines.push_back(NJS::trim(text.substr(lineStart, end - lineStart)));
    lineStart = end;
  };
  foldPieces(text, lineLength, [&](std::size_t start, std::size_t end, bool folded) {
    JSStringView piece = text.substr(0, end);
    for (std::size_t k = piece.find(u'\n', start); k != JSStringView::npos; k = piece.find(u'\n', k + 1)) {
      endLine(k);
      lineStart = k + 1;
    }
    if (folded) endLine(end);
  });
  endLine(text.size());
  return lines;
}

}  // namespace

JSString escapeHtml(JSStringView text) {
  JSString out;
  out.reserve(text.size());
  appendEscaped(text, out);
  return out;
}

JSString textToHtml(JSStringView text) {
  JSString escaped = escapeHtml(text);
  JSStringView rest = escaped;
  JSString out;
  out.reserve(escaped.size() + 11);
  out += u"<div>";
  for (std::size_t lineEnd = rest.find(u'\n'); lineEnd != JSStringView::npos; lineEnd = rest.find(u'\n')) {
    out += rest.substr(0, lineEnd);
    out += u"<br />";
    rest.remove_prefix(lineEnd + 1);
  }
  out += rest;
  out += u"</div>";
  return out;
}

JSString formatDate(double ms, const TimeZone& zone) {
  constexpr double msPerDay = 86400000.0;
  double local = ms + zone.offsetAt(ms);
  double days = std::floor(local / msPerDay);
  auto secondOfDay = static_cast<std::int64_t>(std::floor((local - days * msPerDay) / 1000.0));
  NativeJSDate::CivilDate date = NativeJSDate::civilFromDays(static_cast<std::int64_t>(days));
  JSString out = decimal(date.month);
  out += u'/';
  out += decimal(date.day);
  out += u'/';
  out += decimal(date.year);
  out += u", ";
  out += twoDigits(secondOfDay / 3600);
  out += u':';
  out += twoDigits(secondOfDay / 60 % 60);
  out += u':';
  out += twoDigits(secondOfDay % 60);
  return out;
}

JSString foldLines(JSStringView text, std::size_t lineLength) {
  JSString out;
  out.reserve(text.size() + text.size() / 32);
  foldPieces(text, lineLength, [&](std::size_t start, std::size_t end, bool folded) {
    out += text.substr(start, end - start);
    if (folded) out += u"\r\n";
  });
  return out;
}

void noteUnreadableDate(const NativeMIMEMessage& message, Warnings& warnings) {
  if (!hasText(message.date) || message.dateMs) return;
  warnings.addOnce(unreadableDateWarning);
}

JSString formatHtmlHeader(const NativeMIMEMessage& message, const TimeZone& zone, Warnings& warnings) {
  constexpr std::size_t markupPerRow = 200;
  std::size_t room = 6 * markupPerRow;
  if (message.from) room += htmlAddressLength(*message.from);
  if (message.subject) room += escapedLength(*message.subject);
  if (message.date) room += 2 * escapedLength(*message.date);
  for (const auto* list : {&message.to, &message.cc, &message.bcc})
    if (*list) room += htmlAddressesLength(**list);
  JSString block;
  block.reserve(room);
  block += u"<div class=\"postal-email-header\">";
  HtmlRows rows(block);
  if (message.from) {
    rows.open(u"From", u"") += u'>';
    appendHtmlAddress(*message.from, block);
    rows.closeValue();
  }
  if (hasText(message.subject)) {
    rows.open(u"Subject", u" postal-email-header-subject") += u'>';
    appendEscaped(*message.subject, block);
    rows.closeValue();
  }
  if (hasText(message.date)) {
    rows.open(u"Date", u" postal-email-header-date") += u" data-date=\"";
    appendEscaped(*message.date, block);
    block += u"\">";
    appendEscaped(displayDate(message, zone, warnings), block);
    rows.closeValue();
  }
  const std::pair<JSStringView, const std::optional<std::vector<NativeAddressEntry>>*> lists[] = {
      {u"To", &message.to}, {u"Cc", &message.cc}, {u"Bcc", &message.bcc}};
  for (const auto& [key, list] : lists) {
    if (!hasEntries(*list)) continue;
    rows.open(key, u"") += u'>';
    appendHtmlAddresses(**list, block);
    rows.closeValue();
  }
  rows.finish();
  block += u"</div>";
  return block;
}

JSString formatTextHeader(const NativeMIMEMessage& message, const TimeZone& zone, Warnings& warnings) {
  struct Row {
    JSStringView key;
    JSString text;  // a value made for the block; the subject is read where it lies
    std::vector<JSStringView> lines;
  };
  std::deque<Row> rows;  // a deque: lines are views into each row's own text, which must not move
  auto add = [&](JSStringView key, JSStringView value) { rows.push_back(Row{key, JSString(), foldedLines(value, foldLength)}); };
  auto addMade = [&](JSStringView key, JSString value) {
    Row& row = rows.emplace_back(Row{key, std::move(value), {}});
    row.lines = foldedLines(row.text, foldLength);
  };
  if (message.from) addMade(u"From", formatTextAddress(*message.from));
  if (hasText(message.subject)) add(u"Subject", *message.subject);
  if (hasText(message.date)) addMade(u"Date", displayDate(message, zone, warnings));
  if (hasEntries(message.to)) addMade(u"To", formatTextAddresses(*message.to));
  if (hasEntries(message.cc)) addMade(u"Cc", formatTextAddresses(*message.cc));
  if (hasEntries(message.bcc)) addMade(u"Bcc", formatTextAddresses(*message.bcc));

  std::size_t keyWidth = 0;
  for (const Row& row : rows) keyWidth = std::max(keyWidth, row.key.size());
  std::size_t width = 0;
  std::size_t total = 0;
  for (const Row& row : rows) {
    for (JSStringView line : row.lines) {
      width = std::max(width, keyWidth + 2 + line.size());
      total += keyWidth + 3 + line.size();
    }
  }
  JSString block;
  block.reserve(total + 2 * width + 4);
  block += u'\n';
  block.append(width, u'-');
  block += u'\n';
  bool firstLine = true;
  for (const Row& row : rows) {
    for (std::size_t i = 0; i < row.lines.size(); ++i) {
      if (!firstLine) block += u'\n';
      firstLine = false;
      if (i == 0) {
        block += row.key;
        block += u": ";
        block.append(keyWidth - row.key.size(), u' ');
      } else {
        block.append(keyWidth + 2, u' ');
      }
      block += row.lines[i];
    }
  }
  block += u'\n';
  block.append(width, u'-');
  block += u'\n';
  return block;
}

}  // namespace letterwise::NativeTextFormat
