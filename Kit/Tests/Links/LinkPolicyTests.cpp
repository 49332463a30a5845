/*
 * Checks how a managed setting turns link opening off, and how a click at an offset in styled text
 * becomes a link to open. The policy is read first from values held in memory, then from a real
 * JSON file in a temporary folder, where the owner check and the permissions decide whether the
 * file counts. The click test builds a text whose link runs carry their address as an attribute,
 * asks for the click at several offsets, and hands one result to the open action.
 */
#include <gtest/gtest.h>

#include <stdlib.h>
#include <boost/json.hpp>
#include <fstream>
#include <map>

#include "LetterwiseKit/Json/JsonFields.hpp"
#include "LetterwiseKit/Links/LinkActions.hpp"
#include "LetterwiseKit/Links/LinkPolicy.hpp"
#include "Support/FixedManaged.hpp"

namespace letterwise {
namespace {

namespace fs = std::filesystem;

using test::FixedManaged;

TEST(LinkPolicyTests, OnlyAForcedBooleanOrNumberDisablesOpening) {
  // Only true and non-zero numbers disable opening. The strings "true" and "1" and an array
  // holding true do not, however close they look. The largest unsigned 64-bit number does not fit
  // a signed one, so it needs its own path to count as non-zero.
  const std::pair<std::optional<boost::json::value>, bool> cases[] = {
      {std::nullopt, false},
      {true, true},
      {false, false},
      {1, true},
      {0, false},
      {2.5, true},
      {0.0, false},
      {boost::json::value(std::uint64_t(18446744073709551615ULL)), true},
      {"true", false},
      {"1", false},
      {boost::json::array{true}, false},
  };
  for (const auto& [forced, disabled] : cases) {
    FixedManaged managed;
    if (forced) managed.values[{"app.letterwise.mac", "DisableLinkOpening"}] = *forced;
    EXPECT_EQ(LinkPolicy::managed(managed).openingDisabled, disabled) << (forced ? serializeJson(*forced) : "none");
  }
  // The identifier is part of the lookup, so the same key forced for another one has no effect.
  FixedManaged elsewhere;
  elsewhere.values[{"app.letterwise.mac.quicklook", "DisableLinkOpening"}] = true;
  EXPECT_FALSE(LinkPolicy::managed(elsewhere).openingDisabled);

  EXPECT_EQ(serializeJson(toJson(LinkPolicy{true})), R"({"openingDisabled":true})");
  EXPECT_EQ(fromJson<LinkPolicy>(toJson(LinkPolicy{true})), LinkPolicy{true});
}

TEST(LinkPolicyTests, ReadsTheForcedFileAndIgnoresOneAnyoneCouldWrite) {
  // mkdtemp writes the final name over the six X characters, so the path may be taken from this
  // buffer only after the call.
  std::string pattern = (fs::temp_directory_path() / "lw-policy-XXXXXX").string();
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  const fs::path dir = pattern;
  std::ofstream(dir / "app.letterwise.mac.json") << R"({"DisableLinkOpening":true})";
  // Set explicitly, so that the umask of the test run does not decide the outcome.
  fs::permissions(dir / "app.letterwise.mac.json", fs::perms(0644));
  auto trusted = [](uid_t) { return true; };
  EXPECT_TRUE(LinkPolicy::managed(LiveManagedPreferences(dir, trusted)).openingDisabled);
  EXPECT_FALSE(LinkPolicy::managed(LiveManagedPreferences(dir, [](uid_t) { return false; })).openingDisabled);
  // Now group and others may write the file: the content is the same and the owner still passes,
  // yet the setting is ignored.
  fs::permissions(dir / "app.letterwise.mac.json", fs::perms(0666));
  EXPECT_FALSE(LinkPolicy::managed(LiveManagedPreferences(dir, trusted)).openingDisabled);
  fs::remove_all(dir);
}

TEST(LinkClickTests, TheVisibleTextLeavesOutTheWrittenOutDestination) {
  const Attributes plain{{TextKey::font, Font::system(13)}};
  Attributes link = plain;
  link.set(LinkKey::mailboxLink, std::string("https://example.org/a"));
  link.set(TextKey::cursor, Cursor::pointingHand);
  Attributes note = link;
  note.set(LinkKey::mailboxLinkNote, true);

  StyledText text("Visit ", plain);
  text.append(" our\nsite ", link);              // 6..16
  text.append("(https://example.org/a)", note);  // 16..39
  text.append(" now, or ", plain);
  Attributes refused = plain;
  refused.set(LinkKey::mailboxLink, std::string("ftp://example.org/"));
  text.append("this", refused);

  // The click's text loses the blanks at both ends of " our\nsite " but keeps the line break
  // inside.
  const auto expected = LinkClick{*LinkTarget::make("https://example.org/a"), "our\nsite"};
  EXPECT_EQ(LinkClick::at(text, 8), expected);
  EXPECT_EQ(LinkClick::at(text, 20), expected);  // on the destination written out
  EXPECT_EQ(LinkClick::at(text, 2), std::nullopt);
  EXPECT_EQ(LinkClick::at(text, text.length() - 1), std::nullopt);  // no longer vets
  // An offset equal to the length lies past the last character and must give no link.
  EXPECT_EQ(LinkClick::at(text, text.length()), std::nullopt);

  bool opened = false;
  const LinkActions actions{[&](const LinkClick& click) { opened = click == expected; }, nullptr, [] { return true; }};
  actions.open(*LinkClick::at(text, 8));
  EXPECT_TRUE(opened);
}

}  // namespace
}  // namespace letterwise
