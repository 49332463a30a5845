/*
 * Checks where the resource bundle is looked for and how the strings of an Info.plist are read.
 * The bundle tests build small install trees in a temporary folder, then ask for the bundle of the
 * running test program, which must have been built beforehand. The plist tests parse short texts,
 * among them damaged and hostile ones, and expect a key without a usable string to come back as no
 * value.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "LetterwiseKit/Platform/InfoPlist.hpp"
#include "LetterwiseKit/Platform/ResourceBundle.hpp"
#include "Support/TempDir.hpp"

namespace letterwise {
namespace {

TEST(ResourceBundleTests, LooksWhereTheProgramsInstallOrBuildTreeKeepsIt) {
  test::TempDir dir;
  dir.folder("prefix/share/letterwise");
  const auto program = dir.write("prefix/bin/letterwise", "");
  // The share folder comes before the program's own folder, and the order of this list decides
  // which bundle is used.
  EXPECT_EQ(
      ResourceBundle::candidates(program),
      (std::vector<std::filesystem::path>{dir.path() / "prefix/share/letterwise/LetterwiseKit_LetterwiseKit.bundle",
                                          dir.path() / "prefix/bin/LetterwiseKit_LetterwiseKit.bundle"}));
  // There is no share/letterwise beside this program's folder, so only the folder of the program
  // itself remains.
  EXPECT_EQ(ResourceBundle::candidates(dir.write("elsewhere/letterwise", "")),
            std::vector<std::filesystem::path>{dir.path() / "elsewhere/LetterwiseKit_LetterwiseKit.bundle"})
      << "no folder above is searched";
  // Without a program path there is nowhere to look.
  EXPECT_TRUE(ResourceBundle::candidates("").empty());
  ASSERT_TRUE(ResourceBundle::module());
  ASSERT_TRUE(InstallLayout::running());
  EXPECT_EQ(ResourceBundle::module()->root(), InstallLayout::running()->resourceBundle())
      << "test programs use their build's bundle";
}

TEST(ResourceBundleTests, TheFirstPlaceThatHoldsABundleWins) {
  test::TempDir dir;
  auto shared = dir.folder("prefix/share/letterwise/LetterwiseKit_LetterwiseKit.bundle");
  auto beside = dir.folder("bin/LetterwiseKit_LetterwiseKit.bundle");
  auto missing = dir.path() / "nowhere/LetterwiseKit_LetterwiseKit.bundle";
  EXPECT_EQ(ResourceBundle::first({shared, beside})->root(), shared) << "the share folder wins over the program's";
  EXPECT_EQ(ResourceBundle::first({missing, beside})->root(), beside);
  // Neither place holds a folder, so the result is empty instead of a bundle that cannot be read.
  EXPECT_FALSE(ResourceBundle::first({missing, dir.write("file", "")})) << "a file is no bundle";
}

TEST(ResourceBundleTests, FindsTheBuildsBundleAndItsParserScript) {
  const auto& bundle = ResourceBundle::module();
  ASSERT_TRUE(bundle) << "scripts/build-js puts the bundle in the build folder";
  // The same address both times: module() hands out one lasting object, not a new one for each
  // call.
  EXPECT_EQ(&bundle, &ResourceBundle::module());
  EXPECT_TRUE(bundle->pathForResource("parsers", "js"));
  // The extension counts as well as the name.
  EXPECT_FALSE(bundle->pathForResource("parsers", "txt"));
}

TEST(InfoPlistTests, ReadsTheStringsOfTheTopDictionary) {
  InfoPlist plist = InfoPlist::parse(R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict>
  <key>LWEngine</key><string>native</string>
  <key>LWWatchdogSeconds</key><integer>20</integer>
  <key>Nested</key><dict><key>Inner</key><string>no</string></dict>
  <key>Name</key><string>Gr&#252;&#223;e &amp; more</string>
</dict></plist>)");
  EXPECT_EQ(plist.string("LWEngine"), "native");
  EXPECT_EQ(plist.string("LWWatchdogSeconds"), std::nullopt) << "not a string";
  // Only the keys directly in the top dictionary are seen, so one inside a nested dictionary does
  // not leak out.
  EXPECT_EQ(plist.string("Inner"), std::nullopt);
  // Character references and named entities are decoded: 252 is ü and 223 is ß.
  EXPECT_EQ(plist.string("Name"), "Grüße & more");
  EXPECT_EQ(plist.string("Missing"), std::nullopt);
  EXPECT_TRUE(plist.contains("LWWatchdogSeconds")) << "present, though not a string";
  EXPECT_TRUE(plist.contains("LWEngine"));
  EXPECT_FALSE(plist.contains("Inner"));
  EXPECT_FALSE(plist.contains("Missing"));
}

TEST(InfoPlistTests, ReadingStopsAtTheEndOfTheDictionary) {
  // The broken "<x" after the dictionary does no harm, because reading has ended before it.
  EXPECT_EQ(InfoPlist::parse("<plist><dict><key>LWEngine</key><string>jsc</string></dict> <x").string("LWEngine"),
            "jsc");
}

TEST(InfoPlistTests, ADamagedOrMissingFileHasNoKeys) {
  // The text breaks off inside the string, so the half-read value is not reported.
  EXPECT_EQ(InfoPlist::parse("<plist><dict><key>LWEngine</key><string>jsc").string("LWEngine"), std::nullopt);
  EXPECT_EQ(InfoPlist::parse("not xml").string("LWEngine"), std::nullopt);
  EXPECT_EQ(InfoPlist::parse("<plist><array/><dict><key>LWEngine</key><string>jsc</string></dict></plist>")
                .string("LWEngine"),
            std::nullopt)
      << "the dictionary must come first";
  EXPECT_EQ(
      InfoPlist::parse("<plist><dict><key>LWEngine</key><string>j<b/>sc</string></dict></plist>").string("LWEngine"),
      std::nullopt)
      << "a string holds text only";
  // Entities that multiply are refused, not expanded.
  std::string laughs = "<!DOCTYPE plist [<!ENTITY a \"aaaaaaaaaa\">";
  // Each entity from b to k stands for ten of the one before it. With ten letters in a, b would
  // give 100 and k would give 10 to the power of 11.
  for (char name = 'b'; name <= 'k'; ++name) {
    std::string value;
    for (int i = 0; i < 10; ++i) value += std::string("&") + static_cast<char>(name - 1) + ";";
    laughs += std::string("<!ENTITY ") + name + " \"" + value + "\">";
  }
  // Passes whether the key is absent or its value is short; what matters is that the text did not
  // grow to a million bytes.
  EXPECT_TRUE(InfoPlist::parse(laughs + "]><plist><dict><key>A</key><string>&k;</string></dict></plist>")
                  .string("A")
                  .value_or("")
                  .size() < 1'000'000);
  // A file that cannot be read gives a plist without this key, not an exception.
  EXPECT_EQ(InfoPlist::read("/nonexistent/Info.plist").string("LWEngine"), std::nullopt);
  // Test programs have no Info.plist beside them.
  EXPECT_EQ(InfoPlist::main().string("LWEngine"), std::nullopt);
}

}  // namespace
}  // namespace letterwise
