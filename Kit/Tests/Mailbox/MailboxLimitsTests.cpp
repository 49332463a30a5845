/*
 * Pins the standard mailbox limits and the field defaults to fixed numbers, and checks that
 * changing a copy does not reach the shared values.
 */
#include <gtest/gtest.h>

#include "LetterwiseKit/Mailbox/MailboxLimits.hpp"

namespace letterwise {
namespace {

TEST(MailboxLimitsTests, StandardHoldsTheStandardValuesAndDefaults) {
  // Nine values are given here; the five fields checked one by one below are left to their
  // defaults.
  MailboxLimits made{50'000, 67'108'864, 65'536, 67'108'864, 16, 200'000, 250, 16, 262'144};
  EXPECT_EQ(MailboxLimits::standard(), made);
  EXPECT_EQ(made.previewBodyBytes, 2048);
  EXPECT_EQ(made.previewCharacters, 200);
  EXPECT_EQ(made.previewOverscanRows, 4);
  EXPECT_EQ(made.quickLookListedMessages, 200);
  EXPECT_EQ(made.exportPages, 1000);
  // 64 * 1024 * 1024 is the 67'108'864 given above.
  EXPECT_EQ(MailboxLimits::standard().maxMsgBytesToList, 64 * 1024 * 1024);
  EXPECT_EQ(MailboxLimits::standard().maxMessageBytes, 64 * 1024 * 1024);
}

TEST(MailboxLimitsTests, ChangingACopyLeavesStandardAlone) {
  MailboxLimits copy = MailboxLimits::standard();
  copy.exportPages = 1;
  EXPECT_NE(copy, MailboxLimits::standard());
  EXPECT_EQ(MailboxLimits::standard().exportPages, 1000);
  copy = MailboxLimits::standard();
  copy.maxMessagesPerSource += 1;
  EXPECT_NE(copy, MailboxLimits::standard());
}

}  // namespace
}  // namespace letterwise
