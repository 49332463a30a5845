// A file read through a mapping: the bytes are the file's, the program's writes and given-back
// pages never reach it, and a file another program cuts short meanwhile ends the parse with
// the stopped sentence instead of a bus error.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "LetterwiseKit/Loading/ParseBudget.hpp"
#include "LetterwiseKit/Platform/FileReader.hpp"
#include "LetterwiseKit/Confinement/MappedFile.hpp"
#include "LetterwiseKit/Platform/ProcessMemory.hpp"
#include "Support/TempDir.hpp"

namespace letterwise {
namespace {

std::string pattern(std::size_t size) {
  std::string text(size, '\0');
  for (std::size_t i = 0; i < size; ++i) text[i] = static_cast<char>('a' + i % 23);
  return text;
}

TEST(MappedFileTests, HoldsTheFileAndKeepsItsOwnWritesAndReleasesFromIt) {
  test::TempDir folder;
  const std::string contents = pattern(3 * 4096 + 17);
  const auto path = folder.write("m.eml", contents);
  const FileDescriptor file = openRegularFile(path);
  {
    std::optional<MappedFile> mapped = MappedFile::map(file);
    ASSERT_TRUE(mapped);
    const std::span<std::uint8_t> bytes = mapped->bytes();
    ASSERT_EQ(bytes.size(), contents.size());
    EXPECT_EQ(std::string(asChars(bytes)), contents);
    bytes[0] = 'X';
    bytes[contents.size() - 1] = 'Y';
    EXPECT_EQ(bytes[0], 'X');
    // Given back, a page reads as the file again, not as what the program wrote.
    ProcessMemory::releasePages(bytes.first(4096));
    EXPECT_EQ(bytes[0], contents[0]);
    // Moved, the mapping is unmapped once.
    MappedFile moved = std::move(*mapped);
    EXPECT_TRUE(mapped->bytes().empty());
    EXPECT_EQ(moved.bytes()[contents.size() - 1], 'Y');
  }
  EXPECT_EQ(std::string(asChars(readWholeFile(path))), contents);
}

TEST(MappedFileTests, AnEmptyFileIsReadInstead) {
  test::TempDir folder;
  const FileDescriptor file = openRegularFile(folder.write("empty.eml", ""));
  EXPECT_FALSE(MappedFile::map(file));
}

TEST(MappedFileTests, AFileCutShortWhileReadEndsWithTheStoppedSentence) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  test::TempDir folder;
  const auto path = folder.write("cut.eml", pattern(8 * 4096));
  EXPECT_EXIT(
      {
        ParseBudget::reportCrashesAsStopped(path);
        const FileDescriptor file = openRegularFile(path);
        std::optional<MappedFile> mapped = MappedFile::map(file);
        if (!mapped) std::_Exit(2);
        if (::truncate(path.c_str(), 0) != 0) std::_Exit(3);
        volatile std::uint8_t byte = mapped->bytes()[5 * 4096];
        (void)byte;
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(1),
      "stopped reading.*cut.eml: another program made the file shorter while it was read");
}

// The handler before ours is the default, which dies of the signal; under AddressSanitizer it
// is the sanitizer's, which reports the fault and aborts.
bool diedOfTheBusError(int status) {
#if defined(__SANITIZE_ADDRESS__)
  if (WIFSIGNALED(status) && WTERMSIG(status) == SIGABRT) return true;
#endif
  return WIFSIGNALED(status) && WTERMSIG(status) == SIGBUS;
}

// A bus error outside the file being read (a library or font cut short under the process) is
// no cut-short message: the process dies of it, as it would without the handler.
TEST(MappedFileTests, ABusErrorElsewhereIsNotTakenForTheFileRead) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  test::TempDir folder;
  const auto path = folder.write("read.eml", pattern(8 * 4096));
  const auto other = folder.write("library.so", pattern(8 * 4096));
  EXPECT_EXIT(
      {
        rlimit noCore{};
        ::setrlimit(RLIMIT_CORE, &noCore);
        ParseBudget::reportCrashesAsStopped(path);
        const FileDescriptor file = openRegularFile(path);
        std::optional<MappedFile> mapped = MappedFile::map(file);
        const FileDescriptor unrelated = openRegularFile(other);
        void* elsewhere = ::mmap(nullptr, 8 * 4096, PROT_READ, MAP_PRIVATE, unrelated.get(), 0);
        if (!mapped || elsewhere == MAP_FAILED) std::_Exit(2);
        if (::truncate(other.c_str(), 0) != 0) std::_Exit(3);
        volatile std::uint8_t byte = static_cast<const std::uint8_t*>(elsewhere)[5 * 4096];
        (void)byte;
        std::_Exit(0);
      },
      diedOfTheBusError, "");
}

}  // namespace
}  // namespace letterwise
