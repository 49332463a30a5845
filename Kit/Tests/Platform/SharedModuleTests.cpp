/*
 * Checks loading the script, picture and ICU modules at run time and calling into them. An entry
 * is looked up by file name and symbol name; the tests then use the script engine through its
 * normal interface and make the look-up fail on purpose. The error sentences are compared word for
 * word, so changing their wording means changing these tests.
 */
#include <gtest/gtest.h>

#include "LetterwiseKit/Engines/ScriptEngine.hpp"
#include "LetterwiseKit/Model/MailParseError.hpp"
#include "LetterwiseKit/Platform/ICUModule.hpp"
#include "LetterwiseKit/Platform/ImageCodecModule.hpp"
#include "LetterwiseKit/Platform/PlatformError.hpp"
#include "LetterwiseKit/Platform/SharedModule.hpp"

namespace letterwise {
namespace {

TEST(SharedModuleTests, TheModulesAreFoundAndGiveTheirEntries) {
  // Each module file is paired with the entry name declared by the class that uses it.
  for (const auto& [file, entry] : {std::pair{SharedModule::scriptEngine, ScriptEngine::entryName},
                                    std::pair{SharedModule::pictures, ImageCodecModule::entryName},
                                    std::pair{SharedModule::icu, ICUModule::entryName}}) {
    EXPECT_NE(SharedModule::entry(file, entry), nullptr) << file;
  }
}

// The module carries its own copy of the library: what it hands back, and what it throws, must
// still be the program's types.
TEST(SharedModuleTests, TheScriptModulesEnginesAndFailuresCrossAsTheProgramsTypes) {
  try {
    // The script throws while the engine is being made, and its message has to survive inside the
    // MailParseError.
    ScriptEngine::make("__letterwiseParse = undefined; throw new Error('no parser here');");
    // Reached only when make() returned, which would mean the script's error was lost.
    FAIL() << "a script that throws made an engine";
  } catch (const MailParseError& error) {
    EXPECT_NE(std::string(error.what()).find("no parser here"), std::string::npos) << error.what();
  }
  auto engine = ScriptEngine::make();
  const std::string message = "From: Ann <ann@example.org>\r\nSubject: Hello\r\n\r\nBody\r\n";
  // The view only points into message, which therefore has to stay alive during the call.
  const auto parsed = engine->parse(ByteView(reinterpret_cast<const std::uint8_t*>(message.data()), message.size()),
                                    "hello.eml", MailFormat::eml);
  EXPECT_EQ(engine->engineName(), "jsc");
  EXPECT_EQ(parsed.subject, "Hello");
  // An empty message file is refused, and the exception is caught by the program's own type
  // although it is thrown behind the module's interface.
  EXPECT_THROW(engine->parse(ByteView(), "empty.msg", MailFormat::msg), MailParseError);
}

TEST(SharedModuleTests, AMissingModuleOrEntryFailsWithASentenceNamingIt) {
  try {
    SharedModule::entry("libLetterwiseKitNothing.so", "anything");
    FAIL() << "a module that is nowhere loaded";
  } catch (const PlatformError& error) {
    EXPECT_STREQ(error.what(), "The library libLetterwiseKitNothing.so could not be loaded: it is not installed.");
  }
  // Here the module itself loads and only the symbol is missing, so the sentence names both.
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
  // The program's own folder comes first, so a module lying beside it wins over the one in the
  // build tree.
  EXPECT_EQ(places, (std::vector<std::filesystem::path>{runningExecutable().parent_path() / "libX.so",
                                                        InstallLayout::running()->moduleFolder() / "libX.so"}));
}

}  // namespace
}  // namespace letterwise
