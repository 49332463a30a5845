#include "LetterwiseKit/Json/Base64.hpp"

#include <array>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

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

// Whole groups of three bytes, one at a time: what is left after the vectors, and all where
// there are none.
void encodeGroups(const std::uint8_t* in, std::size_t groups, char* at) {
  for (std::size_t g = 0; g < groups; ++g, in += 3, at += 4) {
    const std::uint32_t n = (std::uint32_t{in[0]} << 16) | (std::uint32_t{in[1]} << 8) | in[2];
    at[0] = alphabet[(n >> 18) & 63];
    at[1] = alphabet[(n >> 12) & 63];
    at[2] = alphabet[(n >> 6) & 63];
    at[3] = alphabet[n & 63];
  }
}

// How many leading groups of three bytes the vectors wrote.
using EncodeBlocks = std::size_t (*)(const std::uint8_t* in, std::size_t groups, char* at);

std::size_t encodeNoBlocks(const std::uint8_t*, std::size_t, char*) { return 0; }

#if defined(__x86_64__)
// Eight groups a round: each 32-bit lane takes one group's three bytes, splits them into four
// six-bit values by two multiplies, and turns the values into letters by an offset looked up
// from the value's range. A round reads 28 bytes for the 24 it uses, which its bound keeps
// within the input.
__attribute__((target("avx2"))) std::size_t encodeBlocksAVX2(const std::uint8_t* in, std::size_t groups, char* at) {
  const __m256i spread = _mm256_setr_epi8(1, 0, 2, 1, 4, 3, 5, 4, 7, 6, 8, 7, 10, 9, 11, 10,  //
                                          1, 0, 2, 1, 4, 3, 5, 4, 7, 6, 8, 7, 10, 9, 11, 10);
  const __m256i offsets = _mm256_setr_epi8('a' - 26, '0' - 52, '0' - 52, '0' - 52, '0' - 52, '0' - 52, '0' - 52,
                                           '0' - 52, '0' - 52, '0' - 52, '0' - 52, '+' - 62, '/' - 63, 'A', 0, 0,  //
                                           'a' - 26, '0' - 52, '0' - 52, '0' - 52, '0' - 52, '0' - 52, '0' - 52,
                                           '0' - 52, '0' - 52, '0' - 52, '0' - 52, '+' - 62, '/' - 63, 'A', 0, 0);
  std::size_t done = 0;
  // 28 bytes read: ten groups and a byte past the eighth group's end are there.
  for (; done + 10 <= groups; done += 8, in += 24, at += 32) {
    const __m256i bytes = _mm256_shuffle_epi8(
        _mm256_loadu2_m128i(reinterpret_cast<const __m128i*>(in + 12), reinterpret_cast<const __m128i*>(in)), spread);
    const __m256i high =
        _mm256_mulhi_epu16(_mm256_and_si256(bytes, _mm256_set1_epi32(0x0FC0FC00)), _mm256_set1_epi32(0x04000040));
    const __m256i low =
        _mm256_mullo_epi16(_mm256_and_si256(bytes, _mm256_set1_epi32(0x003F03F0)), _mm256_set1_epi32(0x01000010));
    const __m256i values = _mm256_or_si256(high, low);
    // 0-25 look up 13 ('A'), 26-51 look up 0, 52-63 look up 1 to 12.
    __m256i range = _mm256_subs_epu8(values, _mm256_set1_epi8(51));
    range =
        _mm256_or_si256(range, _mm256_and_si256(_mm256_cmpgt_epi8(_mm256_set1_epi8(26), values), _mm256_set1_epi8(13)));
    const __m256i letters = _mm256_add_epi8(values, _mm256_shuffle_epi8(offsets, range));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(at), letters);
  }
  return done;
}

EncodeBlocks chosenEncoder() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") ? encodeBlocksAVX2 : encodeNoBlocks;
}
#else
EncodeBlocks chosenEncoder() { return encodeNoBlocks; }
#endif

}  // namespace

std::size_t base64Length(std::size_t byteCount) { return (byteCount + 2) / 3 * 4; }

std::string base64Encode(ByteView bytes) {
  std::string out(base64Length(bytes.size()), '=');
  base64EncodeInto(bytes, out.data());
  return out;
}

// Filled through a pointer: pictures in a reply run to tens of megabytes.
void base64EncodeInto(ByteView bytes, char* at) {
  static const EncodeBlocks encodeBlocks = chosenEncoder();
  const std::uint8_t* in = bytes.data();
  const std::size_t groups = bytes.size() / 3;
  const std::size_t vectored = encodeBlocks(in, groups, at);
  encodeGroups(in + vectored * 3, groups - vectored, at + vectored * 4);
  at += groups * 4;
  const std::size_t i = groups * 3;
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
