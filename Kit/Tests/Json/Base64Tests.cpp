#include <gtest/gtest.h>

#include <random>

#include "LetterwiseKit/Json/Base64.hpp"

namespace letterwise {
namespace {

// Six bits at a time, the slowest way there is, to hold the encoder's fast paths against.
std::string referenceEncoding(ByteView bytes) {
  constexpr std::string_view alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (std::size_t bit = 0; bit < bytes.size() * 8; bit += 6) {
    unsigned value = 0;
    for (std::size_t b = bit; b < bit + 6; ++b)
      value = value << 1 | (b / 8 < bytes.size() ? (bytes[b / 8] >> (7 - b % 8)) & 1 : 0);
    out += alphabet[value];
  }
  while (out.size() % 4 != 0) out += '=';
  return out;
}

TEST(Base64Tests, EncodesAndDecodesEveryTailLength) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"}, {std::string_view("\xFF\xFE\x00?", 4), "//4APw=="},
  };
  for (auto [plain, encoded] : cases) {
    EXPECT_EQ(base64Encode(asBytes(plain)), encoded);
    auto decoded = base64DecodeStrict(encoded);
    ASSERT_TRUE(decoded) << encoded;
    EXPECT_EQ(std::string(decoded->begin(), decoded->end()), plain);
  }
}

// Lengths around every step of the vectors (eight groups a round, reading ten) and every
// offset into the input, over bytes that take every letter.
TEST(Base64Tests, EncodesEveryLengthAndOffsetAsTheDefinitionSays) {
  std::mt19937 random(7);
  Bytes bytes(4200);
  for (auto& byte : bytes) byte = static_cast<std::uint8_t>(random());
  for (std::size_t offset = 0; offset < 4; ++offset) {
    for (std::size_t size = 0; size <= 100; ++size) {
      const ByteView part = ByteView(bytes).subspan(offset, size);
      ASSERT_EQ(base64Encode(part), referenceEncoding(part)) << offset << " " << size;
    }
  }
  const ByteView large = ByteView(bytes).subspan(1);
  EXPECT_EQ(base64Encode(large), referenceEncoding(large));
  // Every value of six bits in every position of the group.
  Bytes ramp;
  for (unsigned v = 0; v < 64 * 3; ++v) ramp.push_back(static_cast<std::uint8_t>(v * 4 + v / 64));
  EXPECT_EQ(base64Encode(ramp), referenceEncoding(ramp));
  const std::string encoded = base64Encode(large);
  const auto decoded = base64DecodeStrict(encoded);
  ASSERT_TRUE(decoded);
  EXPECT_TRUE(std::equal(decoded->begin(), decoded->end(), large.begin(), large.end()));
}

TEST(Base64Tests, StrictDecodingRefusesWhatIsNotPaddedStandardBase64) {
  for (std::string_view bad : {"Zg=", "Zg", "Z===", "====", "Zg=a", "Z=g=", "Zm9v=Yg=", "Zm-v", "Zm_v", "Zm9\n",
                               "Zm9v Zm9v"}) {
    EXPECT_FALSE(base64DecodeStrict(bad)) << bad;
  }
}

}  // namespace
}  // namespace letterwise
