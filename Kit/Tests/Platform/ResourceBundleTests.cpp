#include <gtest/gtest.h>

#include <fstream>

#include "LetterwiseKit/Platform/InfoPlist.hpp"
#include "LetterwiseKit/Platform/ResourceBundle.hpp"

namespace letterwise {
namespace {

TEST(ResourceBundleTests, LooksBesideTheProgramThenInShareThenUpTheBuildTree) {
  auto places = ResourceBundle::candidates("/opt/lw/bin/letterwise");
  ASSERT_GE(places.size(), 4u);
  EXPECT_EQ(places[0], "/opt/lw/bin/LetterwiseKit_LetterwiseKit.bundle");
  EXPECT_EQ(places[1], "/opt/lw/share/letterwise/LetterwiseKit_LetterwiseKit.bundle");
  EXPECT_EQ(places[2], "/opt/lw/LetterwiseKit_LetterwiseKit.bundle");
  EXPECT_EQ(places[3], "/opt/LetterwiseKit_LetterwiseKit.bundle");
  EXPECT_TRUE(ResourceBundle::candidates("").empty());
}

TEST(ResourceBundleTests, FindsTheBuildsBundleAndItsParserScript) {
  const auto& bundle = ResourceBundle::module();
  ASSERT_TRUE(bundle) << "scripts/build-js puts the bundle in the build folder";
  EXPECT_EQ(&bundle, &ResourceBundle::module());
  EXPECT_TRUE(bundle->pathForResource("parsers", "js"));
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
  EXPECT_EQ(plist.string("Inner"), std::nullopt);
  EXPECT_EQ(plist.string("Name"), "Grüße & more");
  EXPECT_EQ(plist.string("Missing"), std::nullopt);
}

TEST(InfoPlistTests, ADamagedOrMissingFileHasNoKeys) {
  EXPECT_EQ(InfoPlist::parse("<plist><dict><key>LWEngine</key><string>jsc").string("LWEngine"), std::nullopt);
  EXPECT_EQ(InfoPlist::parse("not xml").string("LWEngine"), std::nullopt);
  EXPECT_EQ(InfoPlist::read("/nonexistent/Info.plist").string("LWEngine"), std::nullopt);
  // Test programs have no Info.plist beside them.
  EXPECT_EQ(InfoPlist::main().string("LWEngine"), std::nullopt);
}

}  // namespace
}  // namespace letterwise
