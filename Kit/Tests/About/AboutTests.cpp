/*
 * Checks what the About panel shows: the icon chosen through a program folder's Info.plist, the
 * options built from that bundle, and the third-party notices with their wrapped lines joined.
 * Each test makes its files in a temporary folder or, for the joining, works on strings alone.
 * AboutPanel::options() takes no bundle, so a test has to hand one to AppIcon::setBundle() before
 * calling it.
 */
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>

#include "LetterwiseKit/About/AboutPanel.hpp"
#include "LetterwiseKit/About/Acknowledgements.hpp"
#include "LetterwiseKit/About/AppIcon.hpp"
#include "Support/OffscreenApplication.hpp"
#include "Support/TempDir.hpp"

namespace letterwise {
namespace {

// The entries go in as they are, so the caller writes complete key and value elements; an empty
// string gives an empty dictionary.
std::string plist(const std::string& entries) {
  return R"(<?xml version="1.0" encoding="UTF-8"?><plist version="1.0"><dict>)" + entries + "</dict></plist>";
}

// A program folder with its Info.plist, a 16-pixel red PNG named AppIconPNG.png and a blue
// AppIcon.icns.
class AppIconTests : public ::testing::Test {
 protected:
  void SetUp() override {
    test::ensureOffscreenApplication<QGuiApplication>();
    // The two images differ in colour so that one pixel tells which file was loaded. A failed
    // assertion here keeps the test body from running, so a missing image plug-in shows up as such
    // and not as a wrong icon.
    QImage red(16, 16, QImage::Format_ARGB32);
    red.fill(Qt::red);
    ASSERT_TRUE(red.save(QString::fromStdString((dir_.path() / "AppIconPNG.png").string()), "png"));
    QImage blue(32, 32, QImage::Format_ARGB32);
    blue.fill(Qt::blue);
    ASSERT_TRUE(blue.save(QString::fromStdString((dir_.path() / "AppIcon.icns").string()), "icns"))
        << "Qt's ICNS plug-in comes with the image-format plug-ins";
  }

  // Each call writes Info.plist anew in the same folder, beside the same two images.
  ProgramBundle bundle(const std::string& entries) const {
    dir_.write("Info.plist", plist(entries));
    return ProgramBundle::at(dir_.path());
  }
  static std::optional<QRgb> colour(const std::optional<QImage>& image) {
    if (!image) return std::nullopt;
    // The mask drops the alpha byte: opaque red is 0xFFFF0000 as a pixel and 0xFF0000 after it,
    // which is the form the expected values have.
    return image->pixel(0, 0) & 0xFFFFFF;
  }

  test::TempDir dir_;
};

TEST_F(AppIconTests, TheIconNameWinsAndFallsBackToTheIconFile) {
  const QRgb red = 0xFF0000, blue = 0x0000FF;
  // A missing or empty icon name falls through to the icon file, which may be given with or
  // without its extension. The array case names a file that does exist, so it is the kind of value
  // that rules it out. The last rows expect no icon for an unknown file, a path leading out of the
  // folder and a plist without entries.
  const std::pair<std::string, std::optional<QRgb>> cases[] = {
      {"<key>CFBundleIconName</key><string>AppIconPNG</string><key>CFBundleIconFile</key><string>AppIcon</string>",
       red},
      {"<key>CFBundleIconName</key><string>Missing</string><key>CFBundleIconFile</key><string>AppIcon</string>", blue},
      {"<key>CFBundleIconName</key><string></string><key>CFBundleIconFile</key><string>AppIcon.icns</string>", blue},
      {"<key>CFBundleIconFile</key><string>AppIcon</string>", blue},
      {"<key>CFBundleIconFile</key><string>AppIcon.icns</string>", blue},
      {"<key>CFBundleIconFile</key><array><string>AppIcon</string></array>", std::nullopt},
      {"<key>CFBundleIconName</key><string>Missing</string><key>CFBundleIconFile</key><integer>1</integer>",
       std::nullopt},
      {"<key>CFBundleIconFile</key><string>Other</string>", std::nullopt},
      {"<key>CFBundleIconFile</key><string>../AppIcon</string>", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [entries, expected] : cases) EXPECT_EQ(colour(AppIcon::image(bundle(entries))), expected) << entries;

  // The file is now found under the right name but cannot be decoded, which has to give no image
  // as well.
  dir_.write("AppIcon.icns", "not an icon");
  EXPECT_EQ(colour(AppIcon::image(bundle("<key>CFBundleIconFile</key><string>AppIcon</string>"))), std::nullopt);
}

TEST_F(AppIconTests, TheAboutOptionsHoldTheIconOnlyWhenThereIsOne) {
  AppIcon::setBundle(
      bundle("<key>CFBundleIconName</key><string>AppIconPNG</string>"
             "<key>CFBundleName</key><string>Letterwise</string>"
             "<key>CFBundleShortVersionString</key><string>1.2</string>"
             "<key>CFBundleVersion</key><string>42</string>"
             "<key>NSHumanReadableCopyright</key><string>© 2026 The makers</string>"));
  auto options = AboutPanel::options();
  EXPECT_TRUE(options.applicationIcon);
  EXPECT_EQ(options.name, "Letterwise");
  EXPECT_EQ(options.version, "Version 1.2 (42)");
  EXPECT_EQ(options.copyright, "© 2026 The makers");

  // Nothing creates this folder, so there is no Info.plist to read: the name still comes out as
  // Letterwise, while the version is empty. Setting the bundle again replaces the one from the
  // first half.
  AppIcon::setBundle(ProgramBundle::at(dir_.path() / "empty"));
  options = AboutPanel::options();
  EXPECT_FALSE(options.applicationIcon);
  EXPECT_EQ(options.name, "Letterwise");
  EXPECT_EQ(options.version, "");
}

TEST(AcknowledgementsTests, TheNoticesAreReadWhenValidUtf8AndOtherwiseSaidMissing) {
  test::TempDir dir;
  // This one bundle serves the whole test although the notices file is written later, so url() and
  // text() must look in the folder at each call and not remember an earlier answer.
  const auto bundle = ProgramBundle::at(dir.path());
  const std::string missing =
      "The third-party notices are missing from this copy of Letterwise (THIRD_PARTY_NOTICES.md).";
  EXPECT_EQ(Acknowledgements::url(bundle), std::nullopt);
  EXPECT_EQ(Acknowledgements::text(bundle), missing);

  // Holds characters of two bytes each, to show that valid text comes back byte for byte.
  const std::string notices = "# Third-party notices\n\nGrüße, ICU ©\n";
  dir.write("THIRD_PARTY_NOTICES.md", notices);
  EXPECT_EQ(Acknowledgements::url(bundle), dir.path() / "THIRD_PARTY_NOTICES.md");
  EXPECT_EQ(Acknowledgements::text(bundle), notices);

  // Three ways to be ill-formed: E9 announces two more bytes but a line feed follows, C0 AF is an
  // overlong slash, and ED A0 80 encodes the surrogate D800. The valid start of the first and last
  // does not save them; the whole text is refused, with no replacement characters.
  for (std::string bad : {std::string("caf\xE9\n"), std::string("\xC0\xAF"), std::string("ok \xED\xA0\x80")}) {
    dir.write("THIRD_PARTY_NOTICES.md", bad);
    EXPECT_EQ(Acknowledgements::text(bundle), missing);
  }
}

}  // namespace
}  // namespace letterwise

namespace letterwise {
namespace {

// The window wraps the notices at its own width, so the file's paragraph lines are joined;
// what has lines of its own keeps them.
TEST(AcknowledgementsTextTests, ParagraphsAreJoinedAndTablesListsHeadingsAndTitlesKeepTheirLines) {
  struct Case {
    const char* name;
    std::string_view file;
    std::string_view shown;
  };
  // A continuation line loses its indentation and is joined with a single space, as in "source
  // code must retain", while a list item or title keeps the spaces in front of it. A line after a
  // table row starts afresh instead of joining the row. Blank lines stay, and a missing final line
  // feed is not added.
  const Case cases[] = {
      {"a paragraph", "Letterwise is built on\nthe work of others.\n\nNext one\nhere.\n",
       "Letterwise is built on the work of others.\n\nNext one here.\n"},
      {"a heading and a table", "## Libraries\n| a | b |\n| --- | --- |\n| c | d |\nAfter\nit.\n",
       "## Libraries\n| a | b |\n| --- | --- |\n| c | d |\nAfter it.\n"},
      {"a numbered list", "1. Redistributions of source\n   code must retain.\n2. Binary\n   forms too.\n",
       "1. Redistributions of source code must retain.\n2. Binary forms too.\n"},
      {"centred titles", "                    Apache License\n                 Version 2.0\n\n   1. Definitions.\n",
       "                    Apache License\n                 Version 2.0\n\n   1. Definitions.\n"},
      {"lettered items", "   (a) You must give\n       a copy; and\n   (b) You must cause\n",
       "   (a) You must give a copy; and\n   (b) You must cause\n"},
      {"no final line break", "one\ntwo", "one two"},
      {"nothing", "", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(Acknowledgements::unwrapped(c.file), c.shown) << c.name;
}

}  // namespace
}  // namespace letterwise
