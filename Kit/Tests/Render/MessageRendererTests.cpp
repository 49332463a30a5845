#include <gtest/gtest.h>

#include "LetterwiseKit/Render/MessageRenderer.hpp"

namespace letterwise {
namespace {

TEST(MessageRendererTests, SingleLineFoldsControlsAndShowsDirectionMarks) {
  struct Case {
    std::string input;
    std::string expected;
  };
  const Case cases[] = {
      {"Hello\r\n\tworld", "Hello world"},
      {"  a  b  ", "a b"},
      {"", ""},
      {" \x01\x7f \u2028\u2029\t", ""},
      {"\xc2\x85x\xc2\x9f", "x"},  // C1 controls
      {"Pay \u202Eexe.pdf", "Pay \u27E8U+202E\u27E9exe.pdf"},
      {"\u061C\u200E\u2066", "\u27E8U+061C\u27E9\u27E8U+200E\u27E9\u27E8U+2066\u27E9"},
      {"a\u00A0b \u3000 c", "a\u00A0b \u3000 c"},
  };
  for (const auto& c : cases) EXPECT_EQ(MessageRenderer::singleLine(c.input), c.expected) << c.input;
}

TEST(MessageRendererTests, DisplayShowsWhatTheAddressHas) {
  using MessageRenderer::display;
  EXPECT_EQ(display({"Ann Lee", "ann@x.org"}), "Ann Lee <ann@x.org>");
  EXPECT_EQ(display({"ann@x.org", "ann@x.org"}), "ann@x.org");
  EXPECT_EQ(display({"Ann", ""}), "Ann");
  EXPECT_EQ(display({std::nullopt, "ann@x.org"}), "ann@x.org");
  EXPECT_EQ(display({" \n ", "ann@x.org"}), "ann@x.org");
  EXPECT_EQ(display({"Ann\r\nLee", " ann@x.org\n"}), "Ann Lee <ann@x.org>");
}

}  // namespace
}  // namespace letterwise
