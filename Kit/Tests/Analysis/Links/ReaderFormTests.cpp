#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "LetterwiseKit/Analysis/Links/ReaderForm.hpp"

namespace letterwise {
namespace {

TEST(ReaderFormTests, TextAsTheReaderSeesIt) {
  const std::vector<std::pair<std::string, std::string>> cases{
      {"https://bank.example.com/", "https://bank.example.com/"},
      {"https://bank.example.com\u200B/", "https://bank.example.com/"},
      {"bank\u2024example\u2024com", "bank.example.com"},
      {"bank\u3002com bank\uFF0Ecom bank\uFF61com bank\u0660com", "bank.com bank.com bank.com bank.com"},
      // Zero-width joiners and non-joiners, direction marks and controls, soft hyphens,
      // variation selectors, word joiners and byte-order marks are drawn as nothing.
      {"b\u200Ca\u200Dn\u200Ek\u200F.\u202Ec\u2066o\u00ADm\uFE0F\u2060\uFEFF\U000E0101", "bank.com"},
      // Compatibility forms read as what they stand for.
      {"\uFF42\uFF41\uFF4E\uFF4B.com", "bank.com"},
      {"caf\u00E9 \u0434\u043E\u043C", "caf\u00E9 \u0434\u043E\u043C"},
      {"", ""},
  };
  for (const auto& [text, read] : cases) EXPECT_EQ(Domains::readerForm(text), read) << text;
}

}  // namespace
}  // namespace letterwise
