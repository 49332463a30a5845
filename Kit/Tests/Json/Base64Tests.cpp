#include <gtest/gtest.h>

#include "LetterwiseKit/Json/Base64.hpp"

namespace letterwise {
namespace {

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

TEST(Base64Tests, StrictDecodingRefusesWhatIsNotPaddedStandardBase64) {
  for (std::string_view bad : {"Zg=", "Zg", "Z===", "====", "Zg=a", "Z=g=", "Zm9v=Yg=", "Zm-v", "Zm_v", "Zm9\n",
                               "Zm9v Zm9v"}) {
    EXPECT_FALSE(base64DecodeStrict(bad)) << bad;
  }
}

}  // namespace
}  // namespace letterwise
