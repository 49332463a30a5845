#include <gtest/gtest.h>

#include "LetterwiseKit/Types/DesktopEntry.hpp"

namespace letterwise {
namespace {

TEST(DesktopEntryTests, ClaimsEveryMimeTypeOfTheTableOnceWithMessagesFirst) {
  EXPECT_EQ(DesktopEntry::mimeTypes(SupportedTypes::all()),
            (std::vector<std::string>{"message/rfc822", "application/vnd.ms-outlook", "multipart/related",
                                      "application/x-mimearchive", "application/mbox"}));
  std::vector<SupportedType> rows{
      {"a", "A", {}, {"a"}, {"application/x-a", "message/rfc822"}},
      {"b", "B", {}, {"b"}, {"application/x-a", "application/x-b"}},
      {"c", "C", {}, {"c"}, {}},
  };
  EXPECT_EQ(DesktopEntry::mimeTypes(rows),
            (std::vector<std::string>{"message/rfc822", "application/x-a", "application/x-b"}));
}

TEST(DesktopEntryTests, StartsTheApplicationWithTheOpenedFiles) {
  std::string text = DesktopEntry::text(SupportedTypes::all());
  EXPECT_TRUE(text.starts_with("[Desktop Entry]\nType=Application\nName=Letterwise\n"));
  EXPECT_NE(text.find("\nExec=letterwise-app %F\n"), std::string::npos);
  EXPECT_NE(text.find("\nMimeType=message/rfc822;application/vnd.ms-outlook;multipart/related;"
                      "application/x-mimearchive;application/mbox;\n"),
            std::string::npos);
  EXPECT_TRUE(text.ends_with("\n"));
}

}  // namespace
}  // namespace letterwise
