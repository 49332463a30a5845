/*
 * Checks how update settings from an administrator, the user and registered defaults combine into
 * one policy, and what the schedule, the feed address and the wording make of it. The fixture
 * joins settings in a temporary directory with a map of forced values and builds a new policy at
 * each call, so a test changes either source and simply asks again. The schedule gets that same
 * builder as a callback.
 */
#include <gtest/gtest.h>

#include <boost/json.hpp>
#include <map>

#include "LetterwiseKit/Platform/LinuxWording.hpp"
#include "LetterwiseKit/Settings/UpdatePolicy.hpp"
#include "LetterwiseKit/Settings/UpdateWords.hpp"
#include "Support/TempDir.hpp"

namespace letterwise {
namespace {

using Action = UpdateSchedule::Action;

struct FixedManaged : ManagedPreferenceReader {
  std::map<std::string, boost::json::value, std::less<>> values;  // in app.letterwise.mac
  // A question about another domain finds nothing, so a policy that asked with the wrong domain
  // would miss the forced values and fail these tests.
  std::optional<boost::json::value> forcedValue(std::string_view key, std::string_view domain) const override {
    if (domain != UpdatePolicy::domain) return std::nullopt;
    // The transparent std::less<> lets find take the string_view without building a std::string.
    auto it = values.find(key);
    if (it == values.end()) return std::nullopt;
    return it->second;
  }
};

class UpdatePolicyTests : public ::testing::Test {
 protected:
  test::TempDir dir_;
  // Must stay below dir_: members are initialised in this order, and this one needs the path.
  UserSettings defaults_{"app.letterwise.mac", dir_.path()};
  FixedManaged managed_;

  UpdatePolicy policy() const { return UpdatePolicy(defaults_, managed_); }
};

TEST(UpdatePolicyBoolTests, ReadsBooleansNumbersAndSixWordsInAnyCase) {
  // An empty result means "no answer" and is kept apart from false, so that a weaker source can
  // still decide. The 0.5 row shows that a number is compared with zero, not cut to an integer
  // first.
  const std::pair<std::optional<boost::json::value>, std::optional<bool>> cases[] = {
      {std::nullopt, std::nullopt},
      {true, true},
      {false, false},
      {0, false},
      {7, true},
      {0.0, false},
      {0.5, true},
      {"YES", true},
      {"True", true},
      {"1", true},
      {"no", false},
      {"FALSE", false},
      {"0", false},
      {"maybe", std::nullopt},
      {"", std::nullopt},
      {boost::json::array{true}, std::nullopt},
  };
  for (const auto& [value, expected] : cases)
    EXPECT_EQ(UpdatePolicy::boolValue(value), expected) << (value ? boost::json::serialize(*value) : "none");
}

TEST_F(UpdatePolicyTests, OnlyAForcedTrueDisablesByOrganisation) {
  EXPECT_EQ(policy(), UpdatePolicy(false, false, std::nullopt)) << "a fresh user is asked";
  EXPECT_TRUE(policy().asks());

  // The forced value is a word here, not a Boolean, so it has to pass through the same reading as
  // the table above. The second flag of the policy records that the organisation decided.
  managed_.values["DisableUpdateChecks"] = "YES";
  EXPECT_EQ(policy(), UpdatePolicy(true, true, std::nullopt));
  EXPECT_FALSE(policy().asks());
  EXPECT_FALSE(policy().offersCheckNow());

  // A forced word the reader does not know leaves the user's own value deciding.
  managed_.values["DisableUpdateChecks"] = "maybe";
  EXPECT_EQ(policy(), UpdatePolicy(false, false, std::nullopt));
  defaults_.set("DisableUpdateChecks", true);
  EXPECT_EQ(policy(), UpdatePolicy(true, false, std::nullopt));
  // A forced false does not turn the checks back on: the user's own true still disables them, and
  // the organisation flag stays false.
  managed_.values["DisableUpdateChecks"] = false;
  EXPECT_EQ(policy(), UpdatePolicy(true, false, std::nullopt));
}

TEST_F(UpdatePolicyTests, TheUsersAnswerBeatsTheOrganisationsDefaultWhichBeatsTheUsersDefault) {
  defaults_.set("UpdateChecksDefault", true);
  EXPECT_EQ(policy().automatic, true);
  // The forced default replaces the user's true under the same key. A false default also settles
  // the question, so nobody is asked.
  managed_.values["UpdateChecksDefault"] = false;
  EXPECT_EQ(policy().automatic, false);
  EXPECT_FALSE(policy().asks());
  EXPECT_FALSE(policy().startsAtLaunch());

  // The stored answer has a key of its own, which is why it can win over a forced default in
  // either direction.
  managed_.values["UpdateChecksDefault"] = true;
  UpdatePolicy::storeAnswer(false, defaults_);
  EXPECT_EQ(defaults_.value("UpdateChecksAutomatically"), boost::json::value(false));
  EXPECT_EQ(policy().automatic, false);
  UpdatePolicy::storeAnswer(true, defaults_);
  EXPECT_TRUE(policy().startsAtLaunch());
}

// letterwise-app ships no updater: its registered default turns the checks off, below what
// the user or the administrator says.
TEST_F(UpdatePolicyTests, ARegisteredDefaultSitsBelowTheUsersValue) {
  defaults_.registerDefaults({{"DisableUpdateChecks", true}});
  EXPECT_EQ(policy(), UpdatePolicy(true, false, std::nullopt));
  // The false has to be stored, not treated as absent, or the registered true would show through
  // again.
  defaults_.set("DisableUpdateChecks", false);
  EXPECT_EQ(policy(), UpdatePolicy(false, false, std::nullopt));
  EXPECT_EQ(defaults_.userValue("UpdateChecksAutomatically"), std::nullopt);
}

TEST_F(UpdatePolicyTests, TheScheduleAsksOnceAndStartsOnlyWhatThePolicyAllows) {
  UpdateSchedule schedule([this] { return policy(); });
  // No answer is stored yet, so launching starts nothing and leaves the question to the first
  // opened file.
  EXPECT_EQ(schedule.launched(), std::vector<Action>{});
  EXPECT_EQ(schedule.fileOpened(), std::vector<Action>{Action::ask()});
  EXPECT_EQ(schedule.fileOpened(), std::vector<Action>{});
  EXPECT_EQ(schedule.answered(false), std::vector<Action>{});
  EXPECT_EQ(schedule.answered(true), std::vector<Action>{Action::start(true)});

  // The schedule was given only the policy callback, so the test stores the answer itself before
  // the next launch.
  UpdatePolicy::storeAnswer(true, defaults_);
  EXPECT_EQ(schedule.launched(), std::vector<Action>{Action::start(true)}) << "the settings are read afresh";

  managed_.values["DisableUpdateChecks"] = true;
  // A new schedule is needed because the first has already asked and would stay silent for that
  // reason alone.
  UpdateSchedule disabled([this] { return policy(); });
  EXPECT_EQ(disabled.launched(), std::vector<Action>{});
  EXPECT_EQ(disabled.answered(true), std::vector<Action>{});
  // With the stored answer gone, only the disabled policy can explain the silence, and that
  // silence must not count as having asked.
  defaults_.remove("UpdateChecksAutomatically");
  EXPECT_EQ(disabled.fileOpened(), std::vector<Action>{});
  EXPECT_FALSE(disabled.askedThisRun());
}

TEST_F(UpdatePolicyTests, TheFeedComesFromTheForcedValueThenTheArgumentsThenTheInfoPlist) {
  // An option takes the word after it as its value. The program name and the file belong to no
  // option, and the trailing -Other has no value, so all three drop out.
  const auto arguments =
      UpdatePolicy::arguments({"letterwise-app", "-SUFeedURL", "https://arg.example/feed", "file.eml", "-Other"});
  EXPECT_EQ(arguments, (UpdatePolicy::Arguments{{"SUFeedURL", "https://arg.example/feed"}}));
  const std::optional<InfoPlist> plist = InfoPlist(InfoPlist::Strings{{"SUFeedURL", ""}});

  EXPECT_EQ(UpdatePolicy::feedURL(std::nullopt, managed_, {}), std::nullopt);
  EXPECT_EQ(UpdatePolicy::feedURL(plist, managed_, {}), "") << "an empty Info.plist value is answered";
  EXPECT_EQ(UpdatePolicy::feedURL(plist, managed_, {{"SUFeedURL", ""}}), "");
  EXPECT_EQ(UpdatePolicy::feedURL(plist, managed_, arguments), "https://arg.example/feed");
  // An empty forced text passes the choice on to the arguments, while the empty Info.plist text
  // above is returned because nothing comes after it.
  managed_.values["SUFeedURL"] = "";
  EXPECT_EQ(UpdatePolicy::feedURL(plist, managed_, arguments), "https://arg.example/feed")
      << "a forced empty text gives way";
  managed_.values["SUFeedURL"] = "https://forced.example/feed";
  EXPECT_EQ(UpdatePolicy::feedURL(plist, managed_, arguments), "https://forced.example/feed");
}

TEST(UpdateWordsTests, TheNetworkRowSaysWhatConnectsInLinuxWords) {
  EXPECT_EQ(UpdateWords::network(UpdatePolicy(true, false, std::nullopt)),
            (UpdateWords::NetworkWords{"No network access", "Including the preview and the message parser."}));
  EXPECT_EQ(UpdateWords::network(UpdatePolicy(false, false, true)),
            (UpdateWords::NetworkWords{"Update check only",
                                       "Your email never leaves this computer. Only the update check connects."}));
  // The apostrophe is the typographic one; a plain ASCII apostrophe would fail the comparison.
  EXPECT_EQ(UpdateWords::askNo, "Don’t Check");
}

}  // namespace
}  // namespace letterwise
