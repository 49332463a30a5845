#include "LetterwiseKit/Json/JsonStream.hpp"

#include <algorithm>
#include <boost/json/serializer.hpp>

#include "LetterwiseKit/Json/Base64.hpp"

namespace letterwise::json {
namespace {

// Large enough that the calls into the stream cost nothing beside the copy, small enough to
// stay in cache.
constexpr std::size_t bufferSize = std::size_t{1} << 16;

// Whole groups of three bytes, so that the pieces join into the text of the whole.
constexpr std::size_t base64Piece = bufferSize / 4 * 3;

}  // namespace

TextWriter::TextWriter(std::ostream& out) : out_(out), buffer_(bufferSize, '\0') {}

TextWriter::~TextWriter() = default;

void TextWriter::flush() {
  out_.write(buffer_.data(), static_cast<std::streamsize>(used_));
  used_ = 0;
}

void TextWriter::punctuation(char c) {
  if (used_ == buffer_.size()) flush();
  buffer_[used_++] = c;
}

void TextWriter::serialize(auto& serializer) {
  while (!serializer.done()) {
    if (used_ == buffer_.size()) flush();
    used_ += serializer.read(buffer_.data() + used_, buffer_.size() - used_).size();
  }
}

void TextWriter::string(std::string_view text) {
  // Most texts (keys, names, types) need no escape: they go in as they are, where a serializer
  // made for each would cost more than the copy.
  const bool plain = std::all_of(text.begin(), text.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte >= 0x20 && byte < 0x7f && c != '"' && c != '\\';
  });
  if (plain && text.size() + 2 <= buffer_.size()) {
    if (buffer_.size() - used_ < text.size() + 2) flush();
    buffer_[used_++] = '"';
    text.copy(buffer_.data() + used_, text.size());
    used_ += text.size();
    buffer_[used_++] = '"';
    return;
  }
  boost::json::serializer serializer;
  serializer.reset(boost::json::string_view(text.data(), text.size()));
  serialize(serializer);
}

void TextWriter::value(const boost::json::value& json) {
  boost::json::serializer serializer;
  serializer.reset(&json);
  serialize(serializer);
}

void TextWriter::base64(ByteView bytes) {
  punctuation('"');
  while (!bytes.empty()) {
    const ByteView piece = bytes.first(std::min(bytes.size(), base64Piece));
    if (buffer_.size() - used_ < base64Length(piece.size())) flush();
    base64EncodeInto(piece, buffer_.data() + used_);
    used_ += base64Length(piece.size());
    bytes = bytes.subspan(piece.size());
  }
  punctuation('"');
}

}  // namespace letterwise::json
