#include <gtest/gtest.h>

#include "LetterwiseKit/Platform/LinuxWording.hpp"

namespace letterwise {
namespace {

TEST(LinuxWordingTests, TextsNamingMacOnlyThingsReadTheLinuxWay) {
  EXPECT_EQ(onLinux("macOS didn’t let Letterwise read it"), "The system didn’t let Letterwise read it");
  EXPECT_EQ(onLinux("Open it again to try once more."), "Open it again to try once more.");
  for (const auto& rewording : linuxRewordings) {
    EXPECT_EQ(rewording.onLinux.find("macOS"), std::string_view::npos);
    EXPECT_EQ(rewording.onLinux.find("Mac"), std::string_view::npos);
  }
}

}  // namespace
}  // namespace letterwise
