#include "LetterwiseKit/Json/Base64.hpp"

#include <array>

namespace letterwise {
namespace {

constexpr std::string_view alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

constexpr std::array<int, 256> makeReverse() {
  std::array<int, 256> table{};
  for (auto& entry : table) entry = -1;
  for (std::size_t i = 0; i < alphabet.size(); ++i) table[static_cast<unsigned char>(alphabet[i])] = static_cast<int>(i);
  return table;
}
constexpr auto reverse = makeReverse();

}  // namespace

std::size_t base64Length(std::size_t byteCount) { return (byteCount + 2) / 3 * 4; }

std::string base64Encode(ByteView bytes) {
  std::string out(base64Length(bytes.size()), '=');
  base64EncodeInto(bytes, out.data());
  return out;
}

// Filled through a pointer: pictures in a reply run to tens of megabytes.
void base64EncodeInto(ByteView bytes, char* at) {
  const std::uint8_t* in = bytes.data();
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    const std::uint32_t n = (std::uint32_t{in[i]} << 16) | (std::uint32_t{in[i + 1]} << 8) | in[i + 2];
    at[0] = alphabet[(n >> 18) & 63];
    at[1] = alphabet[(n >> 12) & 63];
    at[2] = alphabet[(n >> 6) & 63];
    at[3] = alphabet[n & 63];
    at += 4;
  }
  const std::size_t rest = bytes.size() - i;
  if (rest > 0) {
    const std::uint32_t n = (std::uint32_t{in[i]} << 16) | (rest == 2 ? std::uint32_t{in[i + 1]} << 8 : 0);
    at[0] = alphabet[(n >> 18) & 63];
    at[1] = alphabet[(n >> 12) & 63];
    at[2] = rest == 2 ? alphabet[(n >> 6) & 63] : '=';
    at[3] = '=';
  }
}

std::optional<Bytes> base64DecodeStrict(std::string_view text) {
  if (text.size() % 4 != 0) return std::nullopt;
  std::size_t padding = 0;
  if (!text.empty() && text.back() == '=') {
    ++padding;
    if (text[text.size() - 2] == '=') ++padding;
  }
  Bytes out(text.size() / 4 * 3 - padding);
  std::uint8_t* at = out.data();
  const std::size_t whole = padding > 0 ? text.size() - 4 : text.size();
  // Full quartets first, without a padding check per character.
  for (std::size_t i = 0; i < whole; i += 4) {
    const int a = reverse[static_cast<unsigned char>(text[i])];
    const int b = reverse[static_cast<unsigned char>(text[i + 1])];
    const int c = reverse[static_cast<unsigned char>(text[i + 2])];
    const int d = reverse[static_cast<unsigned char>(text[i + 3])];
    if ((a | b | c | d) < 0) return std::nullopt;
    const std::uint32_t n = (std::uint32_t(a) << 18) | (std::uint32_t(b) << 12) | (std::uint32_t(c) << 6) | std::uint32_t(d);
    at[0] = static_cast<std::uint8_t>(n >> 16);
    at[1] = static_cast<std::uint8_t>(n >> 8);
    at[2] = static_cast<std::uint8_t>(n);
    at += 3;
  }
  if (padding > 0) {
    const std::string_view last = text.substr(whole);
    const int a = reverse[static_cast<unsigned char>(last[0])];
    const int b = reverse[static_cast<unsigned char>(last[1])];
    const int c = padding == 1 ? reverse[static_cast<unsigned char>(last[2])] : 0;
    if ((a | b | c) < 0) return std::nullopt;
    const std::uint32_t n = (std::uint32_t(a) << 18) | (std::uint32_t(b) << 12) | (std::uint32_t(c) << 6);
    at[0] = static_cast<std::uint8_t>(n >> 16);
    if (padding == 1) at[1] = static_cast<std::uint8_t>(n >> 8);
  }
  return out;
}

}  // namespace letterwise
