/*
 * Pins how warnings are collected: in the order they were added, with the part's name and a colon
 * in front when one is given, and dropped without an error once the cap is reached.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LetterwiseKit/Model/Warnings.hpp"

namespace letterwise {
namespace {

TEST(WarningsTests, SentencesKeepTheirOrderAndTheirPartUpToTheCap) {
  Warnings warnings(3);
  warnings.add("first");
  warnings.add("msg-0-att1", "attachment has no data; skipped");
  EXPECT_FALSE(warnings.full());
  // Two places of three are taken, so the cap falls inside this batch: the first sentence is kept
  // and the second dropped.
  warnings.addAll({"third", "fourth is past the cap"});
  EXPECT_TRUE(warnings.full());
  warnings.add("msg-0", "dropped too");
  EXPECT_EQ(warnings.list(),
            (std::vector<std::string>{"first", "msg-0-att1: attachment has no data; skipped", "third"}));
}

TEST(WarningsTests, AddOnceKeepsASentenceThatRepeatsOnceAndStillStopsAtTheCap) {
  Warnings warnings(2);
  warnings.addOnce("the date could not be read");
  warnings.addOnce("the date could not be read");
  EXPECT_EQ(warnings.list(), (std::vector<std::string>{"the date could not be read"}));
  // The repeated sentence used one place, so this one still fits and fills the cap of 2.
  warnings.add("second");
  warnings.addOnce("past the cap");
  EXPECT_EQ(warnings.list(), (std::vector<std::string>{"the date could not be read", "second"}));
}

TEST(WarningsTests, ACapOfZeroKeepsNothing) {
  Warnings warnings(0);
  EXPECT_TRUE(warnings.full());
  warnings.add("anything");
  EXPECT_TRUE(warnings.list().empty());
}

}  // namespace
}  // namespace letterwise
