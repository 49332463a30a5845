/*
 * Checks the desktop entry made from the table of supported types: the list of MIME types, the
 * whole entry text and the quoting of the program path. Paths that cannot be written give nullopt
 * instead of text.
 */
#include <gtest/gtest.h>

#include "LetterwiseKit/Types/DesktopEntry.hpp"

namespace letterwise {
namespace {

TEST(DesktopEntryTests, ClaimsEveryMimeTypeOfTheTableOnceWithMessagesFirst) {
  EXPECT_EQ(DesktopEntry::mimeTypes(SupportedTypes::all()),
            (std::vector<std::string>{"message/rfc822", "application/vnd.ms-outlook", "multipart/related",
                                      "application/x-mimearchive", "application/mbox"}));
  // message/rfc822 stands second in its row yet must come out first, the type shared by two rows
  // comes out once, and a row without MIME types adds nothing.
  std::vector<SupportedType> rows{
      {"a", "A", {}, {"a"}, {"application/x-a", "message/rfc822"}},
      {"b", "B", {}, {"b"}, {"application/x-a", "application/x-b"}},
      {"c", "C", {}, {"c"}, {}},
  };
  EXPECT_EQ(DesktopEntry::mimeTypes(rows),
            (std::vector<std::string>{"message/rfc822", "application/x-a", "application/x-b"}));
}

TEST(DesktopEntryTests, StartsTheInstalledProgramByItsFullPathWithTheOpenedFiles) {
  auto text = DesktopEntry::text(SupportedTypes::all(), "/opt/lw/bin/letterwise-app");
  ASSERT_TRUE(text);
  EXPECT_TRUE(text->starts_with("[Desktop Entry]\nType=Application\nName=Letterwise\n"));
  EXPECT_NE(text->find("\nExec=/opt/lw/bin/letterwise-app %F\n"), std::string::npos);
  EXPECT_NE(text->find("\nIcon=letterwise\n"), std::string::npos);
  EXPECT_NE(text->find("\nMimeType=message/rfc822;application/vnd.ms-outlook;multipart/related;"
                       "application/x-mimearchive;application/mbox;\n"),
            std::string::npos);
  EXPECT_TRUE(text->ends_with("\n"));
  // A bare program name is refused: the path must be absolute.
  EXPECT_EQ(DesktopEntry::text(SupportedTypes::all(), "letterwise-app"), std::nullopt);
}

TEST(DesktopEntryTests, APathWithReservedCharactersIsQuotedAsTheEntryFormatAsks) {
  // Two layers of escaping apply. Quoting puts a backslash before $, a double quote or a
  // backslash, and the entry's string format then doubles each backslash, so one backslash in the
  // path ends up as four. A percent sign is doubled because % starts field codes such as %F, but
  // does not itself call for quotes.
  const std::pair<std::string, std::optional<std::string>> cases[] = {
      {"/usr/bin/letterwise-app", "/usr/bin/letterwise-app %F"},
      {"/home/ann/My Apps/bin/letterwise-app", "\"/home/ann/My Apps/bin/letterwise-app\" %F"},
      {"/opt/$HOME/a\"b/letterwise-app", "\"/opt/\\\\$HOME/a\\\\\"b/letterwise-app\" %F"},
      {"/opt/back\\slash/x", "\"/opt/back\\\\\\\\slash/x\" %F"},
      {"/opt/100%/x", "/opt/100%%/x %F"},
      {"/opt/line\nbreak/x", std::nullopt},
      {"relative/x", std::nullopt},
  };
  for (const auto& [path, exec] : cases) EXPECT_EQ(DesktopEntry::execValue(path), exec) << path;
}

}  // namespace
}  // namespace letterwise
