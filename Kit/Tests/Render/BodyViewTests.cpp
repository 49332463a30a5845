/*
 * Pins the texts and spellings of the three body views and the rules by which a BodyViewPreference
 * picks one. A managed value is looked at first, then the user's last choice, then the default
 * from the settings, with formatted as the final resort; values outside the offered views are
 * passed over. The fixture keeps user settings in a temporary directory and managed values in a
 * shared map, and preferences read both at call time, so tests can change either after building
 * one.
 */
#include <gtest/gtest.h>

#include <stdlib.h>
#include <boost/json.hpp>
#include <fstream>
#include <map>

#include "LetterwiseKit/Json/JsonFields.hpp"
#include "LetterwiseKit/Render/BodyView.hpp"
#include "Support/FixedManaged.hpp"

namespace letterwise {
namespace {

namespace fs = std::filesystem;
using V = BodyView;

TEST(BodyViewTests, TextsAndParsing) {
  EXPECT_EQ(allCases<V>(), (std::array<V, 3>{V::original, V::formatted, V::plainText}));
  EXPECT_EQ(toString(V::plainText), "plainText");
  EXPECT_EQ(preferenceValue(V::plainText), "plaintext");
  EXPECT_EQ(title(V::plainText), "Plain Text");
  EXPECT_EQ(toolTip(V::formatted), "The email’s text with its headings, lists and pictures");
  EXPECT_EQ(toolTip(V::plainText), "The email as plain text, with each link’s address written out");
  EXPECT_EQ(toolTip(V::original), "The email as its sender laid it out");

  EXPECT_EQ(fromString<V>("plainText"), V::plainText);
  // The enum's own name is matched exactly here and in JSON, so the stored preference's lower-case
  // spelling is refused by both.
  EXPECT_EQ(fromString<V>("plaintext"), std::nullopt);
  // Preference text is matched without regard to case, but nothing is trimmed and the title with
  // its space does not count.
  const std::pair<std::string, std::optional<V>> preferenceCases[] = {
      {"plaintext", V::plainText}, {"plainText", V::plainText}, {"PLAINTEXT", V::plainText},
      {"Formatted", V::formatted}, {"original", V::original},   {"Plain Text", std::nullopt},
      {"", std::nullopt},          {" original", std::nullopt},
  };
  for (const auto& [text, view] : preferenceCases) EXPECT_EQ(bodyViewFromPreferenceValue(text), view) << text;

  EXPECT_EQ(serializeJson(toJson(V::plainText)), "\"plainText\"");
  EXPECT_EQ(fromJson<V>(parseJson("\"original\"")), V::original);
  EXPECT_THROW(fromJson<V>(parseJson("\"plaintext\"")), JsonError);
}

using test::FixedManaged;

class BodyViewPreferenceTests : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "lw-bodyview-XXXXXX").string();
    // mkdtemp writes the final name over the X's in place, so it needs the string's own writable
    // buffer, and the path is taken from it afterwards.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }

  BodyViewPreference preference(std::vector<V> offered = {V::original, V::formatted, V::plainText},
                                std::optional<std::string> ownDomain = std::nullopt) {
    return BodyViewPreference(defaults(), managed_, std::move(offered), ownDomain);
  }
  // A fresh object over the same domain and directory each time; what one stores the others read
  // back.
  UserSettings defaults() const { return UserSettings("app.letterwise.mac", dir_); }
  void force(const std::string& domain, boost::json::value value) {
    // managed_ is shared with preferences already handed out, so a value forced later reaches them
    // too.
    managed_->values[{domain, "DefaultBodyView"}] = std::move(value);
  }

  fs::path dir_;
  std::shared_ptr<FixedManaged> managed_ = std::make_shared<FixedManaged>();
};

TEST_F(BodyViewPreferenceTests, LastChoiceThenSettingsDefaultThenFormatted) {
  auto p = preference();
  EXPECT_EQ(p.managedDomains, std::vector<std::string>{"app.letterwise.mac"});
  EXPECT_EQ(p.opening(), V::formatted);
  EXPECT_EQ(p.settingsDefault(), V::formatted);
  EXPECT_FALSE(p.isManaged());

  defaults().set("LastBodyView", "original");
  defaults().set("DefaultBodyView", "plaintext");
  EXPECT_EQ(p.opening(), V::original);
  EXPECT_EQ(p.settingsDefault(), V::plainText);

  // A last choice the switch does not offer falls back to the settings' default.
  auto twoViews = preference({V::formatted, V::plainText});
  defaults().set("LastBodyView", "original");
  EXPECT_EQ(twoViews.opening(), V::plainText);
  // A stored value that is not a string counts as no choice, so the default from the settings
  // steps in.
  defaults().set("LastBodyView", 3);
  EXPECT_EQ(p.opening(), V::plainText);
}

TEST_F(BodyViewPreferenceTests, RememberAndSetDefaultStorePreferenceValues) {
  auto p = preference({V::formatted, V::plainText});
  p.remember(V::plainText);
  EXPECT_EQ(defaults().string("LastBodyView"), "plaintext");
  p.remember(V::original);  // not offered: ignored
  EXPECT_EQ(defaults().string("LastBodyView"), "plaintext");

  p.setDefault(V::original);  // stored even though not offered
  EXPECT_EQ(defaults().string("DefaultBodyView"), "original");
  // Setting a default also clears the last choice; otherwise the old choice would go on deciding
  // what opens and the new default would seem to do nothing.
  EXPECT_EQ(defaults().value("LastBodyView"), std::nullopt);
  EXPECT_EQ(p.settingsDefault(), V::formatted);
}

TEST_F(BodyViewPreferenceTests, AForcedValueDecidesAndLocks) {
  auto p = preference();
  defaults().set("LastBodyView", "plaintext");
  defaults().set("DefaultBodyView", "plaintext");
  force("app.letterwise.mac", "Original");
  EXPECT_TRUE(p.isManaged());
  EXPECT_EQ(p.forced(), V::original);
  EXPECT_EQ(p.opening(), V::original);
  EXPECT_EQ(p.settingsDefault(), V::original);
  // Under a managed value both writes are dropped, and the user's earlier settings stay as they
  // were.
  p.remember(V::formatted);
  p.setDefault(V::formatted);
  EXPECT_EQ(defaults().string("LastBodyView"), "plaintext");
  EXPECT_EQ(defaults().string("DefaultBodyView"), "plaintext");
}

TEST_F(BodyViewPreferenceTests, AnUnusableForcedValueStillManages) {
  auto p = preference();
  defaults().set("LastBodyView", "original");
  for (const auto& forcedValue : {boost::json::value(5), boost::json::value("Plain Text")}) {
    force("app.letterwise.mac", forcedValue);
    defaults().set("DefaultBodyView", "plaintext");
    EXPECT_TRUE(p.isManaged());
    EXPECT_EQ(p.managedValue(), forcedValue);
    EXPECT_EQ(p.forced(), std::nullopt);
    // A managed value that cannot be used still shuts the user's settings out of opening():
    // neither original nor plaintext is taken. settingsDefault() does go on to the user's default,
    // and falls to formatted once that is bogus.
    EXPECT_EQ(p.opening(), V::formatted);
    EXPECT_EQ(p.settingsDefault(), V::plainText);
    defaults().set("DefaultBodyView", "bogus");
    EXPECT_EQ(p.settingsDefault(), V::formatted);
  }
}

TEST_F(BodyViewPreferenceTests, TheApplicationDomainIsSearchedFirst) {
  // An own domain equal to the application's is listed once, not twice.
  EXPECT_EQ(preference({}, "app.letterwise.mac").managedDomains, std::vector<std::string>{"app.letterwise.mac"});
  auto preview = preference({V::original, V::formatted, V::plainText}, "app.letterwise.mac.quicklook");
  EXPECT_EQ(preview.managedDomains, (std::vector<std::string>{"app.letterwise.mac", "app.letterwise.mac.quicklook"}));
  force("app.letterwise.mac.quicklook", "plaintext");
  EXPECT_EQ(preview.opening(), V::plainText);
  force("app.letterwise.mac", 5);  // hides the preview's own value even though unusable
  EXPECT_EQ(preview.opening(), V::formatted);
  EXPECT_EQ(preview.forced(), std::nullopt);
}

TEST_F(BodyViewPreferenceTests, NothingOfferedMeansEveryValueIsUnoffered) {
  auto p = preference({});
  defaults().set("LastBodyView", "original");
  defaults().set("DefaultBodyView", "plaintext");
  // Formatted is the last resort and is returned even though it is not offered.
  EXPECT_EQ(p.opening(), V::formatted);
  force("app.letterwise.mac", "original");
  EXPECT_EQ(p.forced(), std::nullopt);
  EXPECT_EQ(p.opening(), V::formatted);
}

TEST_F(BodyViewPreferenceTests, ReadsForcedSettingsFiles) {
  fs::create_directory(dir_ / "managed");
  const std::string forced = R"({"DefaultBodyView":"plaintext"})";
  // The temporary stream is closed at the end of this statement, so the text is written out before
  // a preference reads it. The file is named after the domain.
  std::ofstream(dir_ / "managed" / "app.letterwise.mac.json") << forced;
  auto trustEveryone = [](uid_t) { return true; };
  const BodyViewPreference p(defaults(), std::make_shared<LiveManagedPreferences>(dir_ / "managed", trustEveryone),
                             {V::original, V::formatted, V::plainText});
  EXPECT_EQ(p.opening(), V::plainText);
  // With no such function given, the same file does not count as managed.
  const BodyViewPreference untrusted(defaults(), std::make_shared<LiveManagedPreferences>(dir_ / "managed", nullptr),
                                     {V::original, V::formatted, V::plainText});
  EXPECT_FALSE(untrusted.isManaged());
}

}  // namespace
}  // namespace letterwise
