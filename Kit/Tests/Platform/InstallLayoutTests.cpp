/*
 * Checks how a program's own path tells whether it runs from an install or a build tree, and which
 * folders follow from that. An install is recognised by the program's place below a prefix that
 * has share/letterwise, a build tree by a CMake cache in a folder above the program. The tests
 * build both shapes in a temporary folder, then alter one property at a time to see the layout
 * refused.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "LetterwiseKit/Platform/InstallLayout.hpp"
#include "Support/TempDir.hpp"

namespace letterwise {
namespace {

namespace fs = std::filesystem;
using Kind = InstallLayout::Kind;

constexpr const char* buildCache = "CMAKE_PROJECT_NAME:STATIC=Letterwise\nLetterwise_BINARY_DIR:STATIC=/b\n";

TEST(InstallLayoutTests, AnInstallIsToldFromTheProgramsPlaceWhereverThePrefixLies) {
  test::TempDir dir;
  // A home named after the suite, and a prefix too: only the shape below the prefix counts.
  const fs::path prefix = dir.path() / "letterwise-user/.local-letterwise";
  // This folder marks the prefix as an install; the no-share case below has the right program path
  // without it and gets no layout.
  fs::create_directories(prefix / "share/letterwise");
  struct Case {
    fs::path program;
    std::optional<InstallLayout> layout;
    fs::path programFolder;
  };
  // The program in bin is the exception among the folders: its own lies under share/letterwise,
  // while the others use the folder they are in, with or without a layout.
  const Case cases[] = {
      {prefix / "bin/letterwise", InstallLayout{Kind::installed, prefix}, prefix / "share/letterwise/letterwise"},
      {prefix / "libexec/letterwise-app/letterwise-app", InstallLayout{Kind::installed, prefix},
       prefix / "libexec/letterwise-app"},
      {prefix / "libexec/letterwise-parser/letterwise-parser", InstallLayout{Kind::installed, prefix},
       prefix / "libexec/letterwise-parser"},
      {prefix / "libexec/other/letterwise-app", std::nullopt, prefix / "libexec/other"},
      {prefix / "lib/letterwise-app", std::nullopt, prefix / "lib"},
      {dir.path() / "no-share/bin/letterwise", std::nullopt, dir.path() / "no-share/bin"},
  };
  for (const auto& c : cases) {
    fs::create_directories(c.program.parent_path());
    dir.write(c.program.lexically_relative(dir.path()), "");
    EXPECT_EQ(InstallLayout::of(c.program), c.layout) << c.program;
    EXPECT_EQ(InstallLayout::programFolder(c.program), c.programFolder) << c.program;
  }
  const InstallLayout installed{Kind::installed, prefix};
  EXPECT_EQ(installed.resourceBundle(), prefix / "share/letterwise/LetterwiseKit_LetterwiseKit.bundle");
  EXPECT_EQ(installed.parseService(), prefix / "libexec/letterwise-parser/letterwise-parser");
  EXPECT_EQ(installed.moduleFolder(), prefix / "lib/letterwise");
  EXPECT_EQ(installed.guideFolder(), prefix / "share/doc/letterwise");
  EXPECT_EQ(installed.uninstallScript(), prefix / "share/letterwise/uninstall.sh");
  // Without an absolute path there is no prefix to look at, so no layout results.
  EXPECT_EQ(InstallLayout::of("relative/bin/letterwise"), std::nullopt);
  EXPECT_EQ(InstallLayout::of(""), std::nullopt);
}

TEST(InstallLayoutTests, ABuildTreeIsTheNearestFolderWithThisBuildsCacheOwnedLikeTheProgram) {
  test::TempDir dir;
  const fs::path tree = dir.folder("build");
  // Set explicitly so that the umask of whoever runs the tests does not decide the outcome.
  fs::permissions(tree, fs::perms(0755));
  dir.write("build/CMakeCache.txt", buildCache);
  const fs::path shallow = dir.write("build/App/letterwise", "");
  const fs::path deep = dir.write("build/QuickLook/test-builds/bogus/letterwise-preview", "");
  // The program's folder is four levels below the tree here and is out of reach; the three levels
  // of the path above are still found.
  const fs::path tooDeep = dir.write("build/a/b/c/d/program", "");
  EXPECT_EQ(InstallLayout::of(shallow), (InstallLayout{Kind::buildTree, tree}));
  EXPECT_EQ(InstallLayout::of(deep), (InstallLayout{Kind::buildTree, tree}));
  EXPECT_EQ(InstallLayout::of(tooDeep), std::nullopt);
  EXPECT_EQ(InstallLayout::programFolder(shallow), tree / "App");
  const InstallLayout built{Kind::buildTree, tree};
  EXPECT_EQ(built.uninstallScript(), std::nullopt);
  EXPECT_EQ(built.resourceBundle(), tree / "LetterwiseKit_LetterwiseKit.bundle");

  // Another project's cache, or one anyone could have written, is not this build's.
  dir.write("build/CMakeCache.txt", "CMAKE_PROJECT_NAME:STATIC=Other\n");
  EXPECT_EQ(InstallLayout::of(shallow), std::nullopt);
  // The right cache is put back so that the folder's mode alone decides the next cases: writable
  // by everyone is refused, writable by the group is accepted.
  dir.write("build/CMakeCache.txt", buildCache);
  fs::permissions(tree, fs::perms(0777));
  EXPECT_EQ(InstallLayout::of(shallow), std::nullopt);
  fs::permissions(tree, fs::perms(0775));
  EXPECT_EQ(InstallLayout::of(shallow), (InstallLayout{Kind::buildTree, tree})) << "a developer's umask of 002";
  // The folder keeps the mode just accepted, so this refusal comes from the cache file being
  // writable by everyone.
  fs::permissions(tree / "CMakeCache.txt", fs::perms(0666));
  EXPECT_EQ(InstallLayout::of(shallow), std::nullopt);
  fs::permissions(tree / "CMakeCache.txt", fs::perms(0644));
  // Changing the owner takes root. The program keeps its owner, so the cache no longer matches it.
  if (::geteuid() == 0) {
    ASSERT_EQ(::chown((tree / "CMakeCache.txt").c_str(), 65534, 65534), 0);
    EXPECT_EQ(InstallLayout::of(shallow), std::nullopt) << "planted by someone else";
  }
}

TEST(InstallLayoutTests, TheTestProgramsRunInTheirBuildTree) {
  const auto& layout = InstallLayout::running();
  ASSERT_TRUE(layout);
  EXPECT_EQ(layout->kind, Kind::buildTree);
  EXPECT_TRUE(fs::exists(layout->root / "CMakeCache.txt"));
  // This needs the parse service to have been built in the same tree before the tests run.
  EXPECT_TRUE(fs::is_regular_file(layout->parseService())) << layout->parseService();
  EXPECT_TRUE(fs::is_directory(layout->resourceBundle()));
  // Equal addresses show that the layout is kept and not worked out anew for each call.
  EXPECT_EQ(&layout, &InstallLayout::running());
}

}  // namespace
}  // namespace letterwise
