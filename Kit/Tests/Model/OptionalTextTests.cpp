#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>

#include "LetterwiseKit/Model/OptionalText.hpp"

namespace letterwise {
namespace {

// It stands in for an optional string in records that are copied and compared: a copy owns
// its own text, and every comparison answers as the optional string's would.
TEST(OptionalTextTests, ReadsCopiesAndComparesAsAnOptionalString) {
  OptionalText absent;
  EXPECT_FALSE(absent);
  EXPECT_EQ(absent, std::nullopt);
  EXPECT_EQ(absent, std::optional<std::string>());
  EXPECT_FALSE(absent == "");
  EXPECT_EQ(absent.value_or("none"), "none");
  EXPECT_THROW(absent.value(), std::bad_optional_access);

  OptionalText text = std::string("bit.ly");
  OptionalText copy = text;
  *copy += "/x";
  EXPECT_EQ(text, "bit.ly");
  EXPECT_EQ(copy, std::string("bit.ly/x"));
  EXPECT_FALSE(text == copy);
  copy = text;
  EXPECT_EQ(copy, text);
  EXPECT_EQ(copy, std::optional<std::string>("bit.ly"));
  EXPECT_FALSE(copy == std::optional<std::string>());
  EXPECT_FALSE(copy == std::nullopt);

  OptionalText moved = std::move(copy);
  EXPECT_EQ(moved->size(), 6u);
  moved = std::nullopt;
  EXPECT_EQ(moved, absent);
  EXPECT_EQ(OptionalText(std::optional<std::string>("")), "");
  EXPECT_EQ(OptionalText(std::optional<std::string>()), std::nullopt);
  EXPECT_EQ(text.optional(), std::optional<std::string>("bit.ly"));
  EXPECT_LT(sizeof(OptionalText), sizeof(std::optional<std::string>));
}

}  // namespace
}  // namespace letterwise
