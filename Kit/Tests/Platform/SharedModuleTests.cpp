#include <gtest/gtest.h>

#include "LetterwiseKit/Engines/ScriptEngine.hpp"
#include "LetterwiseKit/Platform/ImageCodecModule.hpp"
#include "LetterwiseKit/Platform/PlatformError.hpp"
#include "LetterwiseKit/Platform/SharedModule.hpp"

namespace letterwise {
namespace {

TEST(SharedModuleTests, TheModulesAreFoundAndGiveTheirEntries) {
  for (const auto& [file, entry] : {std::pair{SharedModule::scriptEngine, ScriptEngine::entryName},
                                    std::pair{SharedModule::pictures, ImageCodecModule::entryName}}) {
    EXPECT_NE(SharedModule::entry(file, entry), nullptr) << file;
  }
}

TEST(SharedModuleTests, AMissingModuleOrEntryFailsWithASentenceNamingIt) {
  try {
    SharedModule::entry("libLetterwiseKitNothing.so", "anything");
    FAIL() << "a module that is nowhere loaded";
  } catch (const PlatformError& error) {
    EXPECT_STREQ(error.what(), "The library libLetterwiseKitNothing.so could not be loaded: it is not installed.");
  }
  try {
    SharedModule::entry(SharedModule::pictures, "letterwiseNothing");
    FAIL() << "an entry that is not there was found";
  } catch (const PlatformError& error) {
    EXPECT_STREQ(error.what(),
                 "The library libLetterwiseKitPictures.so could not be loaded: it has no letterwiseNothing.");
  }
}

TEST(SharedModuleTests, ModulesAreLookedForBesideTheProgramThenWhereItsBuildTreeKeepsThem) {
  const auto places = SharedModule::candidates("libX.so");
  ASSERT_TRUE(InstallLayout::running());
  EXPECT_EQ(places, (std::vector<std::filesystem::path>{runningExecutable().parent_path() / "libX.so",
                                                        InstallLayout::running()->moduleFolder() / "libX.so"}));
}

}  // namespace
}  // namespace letterwise
