#include "LetterwiseKit/Json/JsonStream.hpp"

#include <algorithm>
#include <array>
#include <boost/json/serializer.hpp>
#include <charconv>
#include <cstring>
#include <utility>

#include "LetterwiseKit/Json/Base64.hpp"

namespace letterwise::json {
namespace {

// Large enough that the calls into the stream cost nothing beside the copy, small enough to
// stay in cache.
constexpr std::size_t bufferSize = std::size_t{1} << 16;

// Whole groups of three bytes, so that the pieces join into the text of the whole.
constexpr std::size_t base64Piece = bufferSize / 4 * 3;

// How the serializer writes each byte that a JSON string may not hold as it is: the quote,
// the backslash and the control characters; empty for every other byte.
struct Escape {
  std::array<char, 6> text{};
  std::uint8_t size = 0;
};
constexpr std::array<Escape, 256> escapes = [] {
  std::array<Escape, 256> table{};
  constexpr std::string_view hex = "0123456789abcdef";
  for (std::size_t c = 0; c < 0x20; ++c)
    table[c] = {{'\\', 'u', '0', '0', hex[c >> 4], hex[c & 15]}, 6};
  for (auto [c, letter] : {std::pair{'\b', 'b'}, {'\t', 't'}, {'\n', 'n'}, {'\f', 'f'}, {'\r', 'r'}, {'"', '"'}, {'\\', '\\'}})
    table[static_cast<unsigned char>(c)] = {{'\\', letter}, 2};
  return table;
}();

// How many bytes from `from` on need no escape, eight tested at once.
std::size_t plainRun(std::string_view text, std::size_t from) {
  constexpr std::uint64_t ones = 0x0101010101010101U, highs = 0x8080808080808080U;
  // Whether a byte of x is zero: one that equals the byte x was compared with.
  auto hasZero = [](std::uint64_t x) { return ((x - ones) & ~x & highs) != 0; };
  std::size_t at = from;
  for (std::uint64_t word; at + 8 <= text.size(); at += 8) {
    std::memcpy(&word, text.data() + at, 8);
    // Bytes below 0x20, found as in hasZero with 0x20 in place of one.
    const bool control = ((word - ones * 0x20) & ~word & highs) != 0;
    if (control || hasZero(word ^ (ones * '"')) || hasZero(word ^ (ones * '\\'))) break;
  }
  while (at < text.size() && escapes[static_cast<unsigned char>(text[at])].size == 0) ++at;
  return at - from;
}

}  // namespace

TextWriter::TextWriter(std::ostream& out)
    : out_(out), buffer_{std::make_unique_for_overwrite<char[]>(bufferSize), bufferSize} {}

TextWriter::~TextWriter() = default;

void TextWriter::flush() {
  out_.write(buffer_.data(), static_cast<std::streamsize>(used_));
  used_ = 0;
}

void TextWriter::put(char c) {
  if (used_ == buffer_.size()) flush();
  buffer_[used_++] = c;
}

void TextWriter::serialize(auto& serializer) {
  while (!serializer.done()) {
    if (used_ == buffer_.size()) flush();
    used_ += serializer.read(buffer_.data() + used_, buffer_.size() - used_).size();
  }
}

// Short texts, keys above all, are most of what a message writes: they are scanned and copied
// once, straight into the buffer, without a test for room per piece.
bool TextWriter::quotedInBuffer(std::string_view text, char after) {
  // Each byte escaped takes at most six; the quotes and `after` three more.
  const std::size_t worst = text.size() * 6 + 3;
  if (worst > buffer_.size()) return false;
  if (worst > buffer_.size() - used_) flush();
  char* out = buffer_.data() + used_;
  *out++ = '"';
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t run = plainRun(text, at);
    if (run != 0) std::memcpy(out, text.data() + at, run);
    out += run;
    at += run;
    if (at == text.size()) break;
    const Escape& escape = escapes[static_cast<unsigned char>(text[at++])];
    std::memcpy(out, escape.text.data(), escape.text.size());
    out += escape.size;
  }
  *out++ = '"';
  if (after != 0) *out++ = after;
  used_ = static_cast<std::size_t>(out - buffer_.data());
  return true;
}

void TextWriter::key(std::string_view text) {
  if (quotedInBuffer(text, ':')) return;
  string(text);
  put(':');
}

void TextWriter::plainKey(std::string_view text) {
  if (text.size() + 3 > buffer_.size()) return key(text);
  if (text.size() + 3 > buffer_.size() - used_) flush();
  char* out = buffer_.data() + used_;
  *out++ = '"';
  std::memcpy(out, text.data(), text.size());
  out += text.size();
  *out++ = '"';
  *out++ = ':';
  used_ = static_cast<std::size_t>(out - buffer_.data());
}

void TextWriter::raw(std::string_view text) {
  if (text.size() > buffer_.size() - used_) flush();
  // Longer than the buffer only if a caller writes more than a number.
  if (text.size() > buffer_.size()) {
    out_.write(text.data(), static_cast<std::streamsize>(text.size()));
    return;
  }
  text.copy(buffer_.data() + used_, text.size());
  used_ += text.size();
}

void TextWriter::string(std::string_view text) {
  if (quotedInBuffer(text, 0)) return;
  put('"');
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t run = plainRun(text, at);
    // In pieces of what the buffer has room for.
    for (std::size_t copied = 0; copied < run;) {
      if (used_ == buffer_.size()) flush();
      const std::size_t piece = std::min(run - copied, buffer_.size() - used_);
      text.copy(buffer_.data() + used_, piece, at + copied);
      used_ += piece;
      copied += piece;
    }
    at += run;
    if (at == text.size()) break;
    const Escape& escape = escapes[static_cast<unsigned char>(text[at++])];
    if (buffer_.size() - used_ < escape.size) flush();
    std::copy_n(escape.text.begin(), escape.size, buffer_.data() + used_);
    used_ += escape.size;
  }
  put('"');
}

void write(TextWriter& out, bool flag) { out.raw(flag ? "true" : "false"); }

void write(TextWriter& out, std::int64_t number) {
  std::array<char, 24> digits{};
  const auto end = std::to_chars(digits.data(), digits.data() + digits.size(), number).ptr;
  out.raw(std::string_view(digits.data(), static_cast<std::size_t>(end - digits.data())));
}

void TextWriter::value(const boost::json::value& json) {
  boost::json::serializer serializer;
  serializer.reset(&json);
  serialize(serializer);
}

void TextWriter::base64(ByteView bytes) {
  put('"');
  while (!bytes.empty()) {
    const ByteView piece = bytes.first(std::min(bytes.size(), base64Piece));
    if (buffer_.size() - used_ < base64Length(piece.size())) flush();
    base64EncodeInto(piece, buffer_.data() + used_);
    used_ += base64Length(piece.size());
    bytes = bytes.subspan(piece.size());
  }
  put('"');
}

}  // namespace letterwise::json
