/*
 * Checks how a span, a file index with an offset and an optional length, is sized and read from
 * open descriptors. Size and read are tested side by side, since a read is also cut to the
 * caller's maximum while the size is not. Failures are compared as whole problems, kind and
 * sentence together, so a changed wording fails here too.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "LetterwiseKit/ParseService/SpanReader.hpp"
#include "LetterwiseKit/Problems/MessageProblem.hpp"
#include "OpenFiles.hpp"

namespace letterwise {
namespace {

using Kind = MessageProblem::Kind;

std::string textOf(const Bytes& bytes) { return {bytes.begin(), bytes.end()}; }

// Turns a throw into a value that can be compared. Exceptions of other types pass through and fail
// the test.
MessageProblem problemOf(const std::function<void()>& work) {
  try {
    work();
  } catch (const MessageProblem& problem) {
    return problem;
  }
  // Its detail matches no expected sentence, so work that throws nothing fails the comparison even
  // where internalError is expected.
  return MessageProblem(Kind::internalError, "(no problem)");
}

TEST(SpanReaderTests, SpansCoverTheirFileFromTheOffsetOrTheirLength) {
  test::OpenFiles files;
  files.add("0123456789");
  struct Case {
    ByteSpan span;
    std::int64_t max;
    std::int64_t size;
    std::string_view read;
  };
  // The maximum clips the text alone: offset 3, length 4 and maximum 2 give size 4 but read "34".
  // A length of 40 from offset 3 shrinks to the 7 bytes left in both.
  const Case cases[] = {
      {{0, 0, std::nullopt}, 100, 10, "0123456789"},
      {{0, 3, std::nullopt}, 100, 7, "3456789"},
      {{0, 3, 4}, 100, 4, "3456"},
      {{0, 3, 40}, 100, 7, "3456789"},  // a length past the end reads short, without an error
      {{0, 3, 4}, 2, 4, "34"},
      {{0, 2, std::nullopt}, 0, 8, ""},
      {{0, 10, std::nullopt}, 100, 0, ""},  // starting exactly at the end covers nothing
      {{0, 0, 0}, 100, 0, ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SpanReader::spanSize(c.span, files.descriptors()), c.size) << c.span.offset;
    EXPECT_EQ(textOf(SpanReader::read(c.span, files.descriptors(), c.max)), c.read) << c.span.offset;
  }
}

TEST(SpanReaderTests, SpansSharingADescriptorLeaveItsOffsetAlone) {
  test::OpenFiles files;
  files.add("From a\nbody\nFrom b\nx");
  const int fd = files.descriptors()[0];
  // The later span is read first: the first message fills bytes 0 to 11 and the second the 8 bytes
  // from 12. Reads that moved the shared offset would show in the lseek below.
  EXPECT_EQ(textOf(SpanReader::read({0, 12, 8}, files.descriptors(), 100)), "From b\nx");
  EXPECT_EQ(textOf(SpanReader::read({0, 0, 12}, files.descriptors(), 100)), "From a\nbody\n");
  EXPECT_EQ(lseek(fd, 0, SEEK_CUR), 0);
}

TEST(SpanReaderTests, ProblemsNameWhatWentWrong) {
  test::OpenFiles files;
  files.add("0123456789");
  files.add("x");
  files.addFolder();
  const std::string shorter = "the message starts past the end of the file: the mailbox is shorter than when it was listed";
  struct Case {
    ByteSpan span;
    Kind kind;
    std::string detail;
  };
  // Index 2 is the folder, which reports the error of the read itself, unlike the device and pipe
  // further down. A negative offset gets the same sentence as one past the end.
  const Case cases[] = {
      {{5, 0, std::nullopt}, Kind::internalError, "no file 5 in the request"},
      {{-1, 0, std::nullopt}, Kind::internalError, "no file -1 in the request"},
      {{0, 20, std::nullopt}, Kind::fileGone, shorter},
      {{0, -1, std::nullopt}, Kind::fileGone, shorter},
      {{2, 0, std::nullopt}, Kind::cannotOpen, "read failed (errno " + std::to_string(EISDIR) + ")"},
  };
  for (const auto& c : cases) {
    auto problem = problemOf([&] { SpanReader::read(c.span, files.descriptors(), 100); });
    EXPECT_EQ(problem, MessageProblem(c.kind, c.detail)) << problem.detail;
  }

  // Neither a device nor a pipe is read, whatever size it claims.
  const int zero = ::open("/dev/zero", O_RDONLY | O_CLOEXEC);
  // Nothing is written and the write end stays open until the checks are done, so a read of this
  // pipe would wait forever; the refusal has to come before any read.
  int pipeEnds[2];
  ASSERT_EQ(::pipe2(pipeEnds, O_CLOEXEC), 0);
  for (int fd : {zero, pipeEnds[0]}) {
    std::vector<int> given{fd};
    EXPECT_EQ(problemOf([&] {
                SpanReader::read({0, 0, std::nullopt}, given, 100);
              }),
              MessageProblem(Kind::cannotOpen, "not a regular file, so it is not read"));
  }
  for (int fd : {zero, pipeEnds[0], pipeEnds[1]}) ::close(fd);

  // Index 0 is valid here but the descriptor it holds is not, so the failure comes from the stat
  // call and not from the index check.
  std::vector<int> closed{-1};
  EXPECT_EQ(problemOf([&] { SpanReader::spanSize({0, 0, std::nullopt}, closed); }),
            MessageProblem(Kind::cannotOpen, "could not stat the file (errno " + std::to_string(EBADF) + ")"));
}

}  // namespace
}  // namespace letterwise
