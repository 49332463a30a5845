/*
 * Checks that the status line kinds are listed in declared order and that text is matched exactly
 * when read back, so "Failure" with a capital gives nothing.
 */
#include "LetterwiseKit/Settings/StatusLineKind.hpp"

#include <gtest/gtest.h>

namespace letterwise {
namespace {

TEST(StatusLineKindTests, CasesInDeclaredOrderWithTheirNames) {
  const auto cases = allCases<StatusLineKind>();
  ASSERT_EQ(cases.size(), 3u);
  EXPECT_EQ(toString(cases[0]), "progress");
  EXPECT_EQ(toString(cases[1]), "success");
  EXPECT_EQ(toString(cases[2]), "failure");
  EXPECT_EQ(fromString<StatusLineKind>("failure"), StatusLineKind::failure);
  EXPECT_FALSE(fromString<StatusLineKind>("Failure").has_value());
}

}  // namespace
}  // namespace letterwise
