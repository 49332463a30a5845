/*
 * Checks how integers are grouped and how names are ordered under several locales. The tests
 * switch the current locale, which is state shared beyond one test, so the fixture saves it before
 * each test and puts it back afterwards, even when an expectation fails.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "LetterwiseKit/Platform/Locale.hpp"

namespace letterwise {
namespace {

class LocaleTests : public ::testing::Test {
 protected:
  void SetUp() override { saved_ = locale::current(); }
  void TearDown() override { locale::setCurrent(saved_); }
  std::string saved_;
};

TEST_F(LocaleTests, GroupedIntegersFollowTheLocale) {
  locale::setCurrent("en_US");
  EXPECT_EQ(locale::groupedInteger(50'000), "50,000");
  EXPECT_EQ(locale::groupedInteger(200'000), "200,000");
  EXPECT_EQ(locale::groupedInteger(7), "7");
  locale::setCurrent("de_DE");
  EXPECT_EQ(locale::groupedInteger(50'000), "50.000");
  // A locale passed as an argument wins over the current one, which is still de_DE here.
  EXPECT_EQ(locale::groupedInteger(50'000, "en_US"), "50,000");
}

TEST_F(LocaleTests, NameOrderIgnoresCaseAndComparesNumbersByValue) {
  for (const char* id : {"en_US", "en_US_POSIX", "de_DE"}) {
    locale::setCurrent(id);
    // Made after setCurrent, so that the order is built under the locale being tested.
    locale::NameOrder order;
    std::vector<std::string> names = {"b.eml", "10.eml", "Takeout 10", "A.eml", "2.eml", "takeout 9", "a2", "a10"};
    std::stable_sort(names.begin(), names.end(),
                     [&](const std::string& x, const std::string& y) { return order.sortKey(x) < order.sortKey(y); });
    // Digits compare as numbers, so 2 precedes 10, and "takeout 9" precedes "Takeout 10" whatever
    // their capitals.
    EXPECT_EQ(names, (std::vector<std::string>{"2.eml", "10.eml", "A.eml", "a2", "a10", "b.eml", "takeout 9", "Takeout 10"}))
        << id;
    EXPECT_EQ(order.compare("Inbox", "inbox"), 0) << id;
    EXPECT_LT(order.compare("2.eml", "10.eml"), 0) << id;
  }
}

}  // namespace
}  // namespace letterwise
