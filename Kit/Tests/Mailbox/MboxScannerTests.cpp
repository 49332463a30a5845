#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <boost/json.hpp>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "LetterwiseKit/Mailbox/MboxScanner.hpp"
#include "LetterwiseKit/Platform/PlatformError.hpp"
#include "Support/TempDir.hpp"
#include "Support/TestPaths.hpp"

namespace letterwise::MboxScanner {

void PrintTo(const Result& result, std::ostream* out) {
  for (const Range& range : result.ranges) *out << "[" << range.start << ", " << range.end << ") ";
  *out << (result.truncated ? "truncated" : "whole");
}

}  // namespace letterwise::MboxScanner

namespace letterwise {
namespace {

using MboxScanner::Range;
using MboxScanner::Result;

std::string text(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

struct ScanCase {
  const char* name;
  std::string data;
  std::int64_t limit;
  Result expected;
};

TEST(MboxScannerTests, ScanCutsAtSeparatorLines) {
  const std::vector<ScanCase> cases = {
      {"two messages, last line unended", "From a\nbody\nFrom b\nx", -1, {{{0, 12}, {12, 20}}, false}},
      {"separator after CR LF", "From a\r\nx\r\nFrom b\r\n", -1, {{{0, 11}, {11, 19}}, false}},
      {"lower-case f, leading space, no space after", "From a\nfrom b\n From c\nFromd\n", -1, {{{0, 28}}, false}},
      {"exactly the separator", "From ", -1, {{{0, 5}}, false}},
      {"separator cut short at the end", "From a\nFrom", -1, {{{0, 11}}, false}},
      {"fewer than five bytes", "From", -1, {{}, false}},
      {"nothing", "", 5, {{}, false}},
      {"no separator at all", "hello\nworld\n", -1, {{}, false}},
      // A message written before the first separator is one of the mailbox's; blank lines are not.
      {"leading bytes are a message of their own", "junk\nFrom a\nx\n", -1, {{{0, 5}, {5, 14}}, false}},
      {"leading blank lines belong to no range", "\n \r\n\nFrom a\nx\n", -1, {{{5, 14}}, false}},
      {"a leading message counts toward the limit", "junk\nFrom a\nFrom b\n", 1, {{{0, 5}}, true}},
      // Lines ended by carriage returns alone, as old Mac mail programs wrote them.
      {"carriage returns alone", "From a\rx\rFrom b\ry\r", -1, {{{0, 9}, {9, 18}}, false}},
      {"carriage returns after a leading message", "x: y\r\rFrom a\rz\r", -1, {{{0, 6}, {6, 15}}, false}},
      {"carriage return before a separator cut short at the end", "From a\rx\rFrom", -1, {{{0, 13}}, false}},
      {"limit reached with more to come", "From a\nFrom b\nFrom c\nend\n", 2, {{{0, 7}, {7, 14}}, true}},
      {"limit equal to the count", "From a\nFrom b\nx\n", 2, {{{0, 7}, {7, 16}}, false}},
      {"limit zero", "x\nFrom a\n", 0, {{}, true}},
      {"limit zero without separators", "x\ny\n", 0, {{}, false}},
      {"negative limit never stops", "From a\nFrom b\nFrom c\n", -3, {{{0, 7}, {7, 14}, {14, 21}}, false}},
  };
  for (const auto& c : cases) {
    // Bytes of exactly the data's size, so that the sanitizers see a read past its end.
    const Bytes exact(c.data.begin(), c.data.end());
    EXPECT_EQ(MboxScanner::scan(exact, c.limit), c.expected) << c.name;
  }
}

TEST(MboxScannerTests, ScanFindsSeparatorsAtEveryPositionOfTheFastPath) {
  // Separators at every offset within and across the 64-byte rounds, and at the very end.
  for (std::size_t gap = 0; gap < 140; ++gap) {
    std::string data = "From 0\n" + std::string(gap, 'x') + "\nFrom 1\n" + std::string(gap, '\n') + "From 2";
    Result result = MboxScanner::scan(asBytes(data), -1);
    std::int64_t second = static_cast<std::int64_t>(7 + gap + 1);
    std::int64_t third = static_cast<std::int64_t>(data.size() - 6);
    Result expected{{{0, second}, {second, third}, {third, static_cast<std::int64_t>(data.size())}}, false};
    ASSERT_EQ(result, expected) << "gap " << gap;
  }
}

TEST(MboxScannerTests, FileScanAgreesWithTheScanOfItsBytes) {
  test::TempDir dir;
  // Separators around the border of the reads (one MiB) and later ones, so that a
  // separator split between two reads is found once.
  const std::size_t border = std::size_t{1} << 20;
  for (std::size_t lineFeed = border - 8; lineFeed <= border + 1; ++lineFeed) {
    std::string data(border + 200, 'y');
    data.replace(0, 7, "From 0\n");
    data.replace(lineFeed, 7, "\nFrom 1");
    data.replace(border + 150, 7, "\nFrom 2");
    auto path = dir.write("box.mbox", data);
    for (std::int64_t limit : {-1, 1, 2, 3}) {
      Result fromFile = MboxScanner::scanFile(path, limit);
      ASSERT_EQ(fromFile, MboxScanner::scan(asBytes(data), limit)) << "line feed at " << lineFeed << ", limit " << limit;
    }
    ASSERT_EQ(MboxScanner::scanFile(path, -1).ranges.size(), 3u);
  }
  auto empty = dir.write("empty.mbox", "");
  EXPECT_EQ(MboxScanner::scanFile(empty, -1), Result{});
}

TEST(MboxScannerTests, AHeadKeepsTheFirstRangesAndCountsTheRest) {
  test::TempDir dir;
  const std::string data = "From 0\na\nFrom 1\nb\nFrom 2\nc\nFrom 3\nd\n";
  auto path = dir.write("box.mbox", data);
  MboxScanner::OpenFile file = MboxScanner::openFile(path);
  for (std::int64_t limit : {-1, 0, 1, 2, 3, 4, 5}) {
    const Result whole = MboxScanner::scan(asBytes(data), limit);
    for (std::size_t keep : {std::size_t{0}, std::size_t{1}, std::size_t{2}, std::size_t{4}, SIZE_MAX}) {
      const std::size_t kept = std::min(keep, whole.ranges.size());
      const MboxScanner::Head expected{std::vector<Range>(whole.ranges.begin(), whole.ranges.begin() + static_cast<std::ptrdiff_t>(kept)),
                          static_cast<std::int64_t>(whole.ranges.size()), whole.truncated};
      // Small reads put separators across every border between them.
      for (std::size_t chunk : {std::size_t{1}, std::size_t{5}, std::size_t{6}, std::size_t{7}, MboxScanner::largeChunk}) {
        const MboxScanner::Head head = MboxScanner::scanFileHead(file.fd.get(), file.size, path, limit, keep, chunk);
        EXPECT_EQ(head, expected) << "limit " << limit << ", keep " << keep << ", chunk " << chunk;
      }
    }
  }
}

// Reading the file in small pieces finds what scanning its bytes finds, a message before the
// first separator and lines ended by carriage returns included.
TEST(MboxScannerTests, AFileScanListsALeadingMessageAndSplitsCarriageReturnLines) {
  test::TempDir dir;
  for (const std::string& data :
       {std::string("Subject: first\n\nbody\nFrom a\nx\nFrom b\ny\n"), std::string("  \n\nFrom a\nx\n"),
        std::string("From a\rx\rFrom b\ry\rFrom c\r"), std::string("Subject: lead\r\rtext\rFrom a\rx\r")}) {
    auto path = dir.write("box.mbox", data);
    MboxScanner::OpenFile file = MboxScanner::openFile(path);
    const Result whole = MboxScanner::scan(asBytes(data), -1);
    for (std::size_t chunk :
         {std::size_t{1}, std::size_t{5}, std::size_t{6}, std::size_t{7}, MboxScanner::largeChunk}) {
      const MboxScanner::Head head = MboxScanner::scanFileHead(file.fd.get(), file.size, path, -1, SIZE_MAX, chunk);
      EXPECT_EQ(Result(head.ranges, head.truncated), whole) << data << ", chunk " << chunk;
    }
  }
}

TEST(MboxScannerTests, FileScanFailsOnWhatCannotBeRead) {
  test::TempDir dir;
  EXPECT_THROW(MboxScanner::scanFile(dir.path() / "missing.mbox", -1), PlatformError);
  EXPECT_THROW(MboxScanner::scanFile(dir.path(), -1), PlatformError);
  auto target = dir.write("real.mbox", "From a\n");
  std::filesystem::create_symlink(target, dir.path() / "link.mbox");
  EXPECT_THROW(MboxScanner::scanFile(dir.path() / "link.mbox", -1), PlatformError);
  ASSERT_EQ(::mkfifo((dir.path() / "pipe").c_str(), 0600), 0);
  EXPECT_THROW(MboxScanner::scanFile(dir.path() / "pipe", -1), PlatformError);
}

// A file that ends before the size it had when opened (as one another program truncates
// meanwhile) is a read failure, not a shorter mailbox and never a fault. Kernel attribute
// files claim a page and hold a line, which makes one without a race.
TEST(MboxScannerTests, FileShorterThanItsSizeIsAReadFailure) {
  const std::filesystem::path claimsMore = "/sys/kernel/mm/transparent_hugepage/enabled";
  struct stat info {};
  if (::stat(claimsMore.c_str(), &info) != 0 || info.st_size <= 64) GTEST_SKIP() << "no such attribute file";
  EXPECT_THROW(MboxScanner::scanFile(claimsMore, -1), PlatformError);
}

TEST(MboxScannerTests, MessageBytesDropTheSeparatorAndOneLevelOfQuoting) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"From x\n>From y\n>>From z\n", "From y\n>From z\n"},
      {">From no line feed", "From no line feed"},
      {"From x\nplain\n", "plain\n"},
      {"From x\na >From in the middle\n", "a >From in the middle\n"},
      {"From x\n>>>Frog\n>>>\n>From", ">>>Frog\n>>>\n>From"},
      {"From x\n>From", ">From"},
      {"From x\r\n>From y\r\n", "From y\r\n"},
      // A message before the first separator keeps its first line.
      {"Subject: lead\n\ntext\n", "Subject: lead\n\ntext\n"},
      // Lines ended by carriage returns alone arrive ended by line feeds.
      {"From x\rSubject: a\r\rbody\r>From y\r", "Subject: a\n\nbody\nFrom y\n"},
      {"Subject: lead\r\rtext\r", "Subject: lead\n\ntext\n"},
  };
  for (const auto& [range, expected] : cases) {
    EXPECT_EQ(text(MboxScanner::messageBytes(asBytes(range))), expected) << range;
  }
  EXPECT_EQ(text(MboxScanner::unescapeFromLines(asBytes(">From a\n>>From b\nc >From d\n"))), "From a\n>From b\nc >From d\n");
}

// The corpus's mailboxes cut where the published offsets and split messages say.
TEST(MboxScannerTests, CorpusMailboxesMatchTheirOracles) {
  auto corpus = test::corpusDir();
  if (!corpus) GTEST_SKIP() << "no corpus";
  for (const char* name : {"content-length", "issue1189"}) {
    auto mbox = *corpus / "mimekit" / "mbox" / (std::string(name) + ".mbox");
    auto oracle = test::readFixture(*corpus / "_oracles" / "mimekit" / (std::string(name) + ".unix-offsets.json"));
    std::vector<std::int64_t> expected;
    boost::json::value offsets = boost::json::parse(std::string(oracle.begin(), oracle.end()));
    for (const auto& message : offsets.as_array())
      expected.push_back(message.as_object().at("mboxMarkerOffset").to_number<std::int64_t>());
    std::vector<std::int64_t> starts;
    for (const Range& range : MboxScanner::scanFile(mbox, -1).ranges) starts.push_back(range.start);
    EXPECT_EQ(starts, expected) << name;
  }
  auto rlug = *corpus / "mime4j" / "mbox.rlug.mbox";
  Bytes data = test::readFixture(rlug);
  Result result = MboxScanner::scanFile(rlug, -1);
  ASSERT_EQ(result.ranges.size(), 5u);
  for (std::size_t i = 0; i < result.ranges.size(); ++i) {
    auto range = ByteView(data).subspan(static_cast<std::size_t>(result.ranges[i].start),
                                        static_cast<std::size_t>(result.ranges[i].end - result.ranges[i].start));
    Bytes expected = test::readFixture(*corpus / "_oracles" / "mime4j" / ("mbox.rlug-" + std::to_string(i)));
    EXPECT_EQ(MboxScanner::messageBytes(range), expected) << i;
  }
  // Every mailbox file of the corpus: the file scan agrees with the scan of its bytes, and
  // the ranges run on without a gap to the end of the file.
  for (const auto& path : test::corpusFiles({".mbox"})) {
    Bytes bytes = test::readFixture(path);
    Result scanned = MboxScanner::scanFile(path, -1);
    EXPECT_EQ(scanned, MboxScanner::scan(bytes, -1)) << path;
    for (std::size_t i = 1; i < scanned.ranges.size(); ++i)
      EXPECT_EQ(scanned.ranges[i].start, scanned.ranges[i - 1].end) << path;
    if (!scanned.ranges.empty()) {
      EXPECT_EQ(scanned.ranges.back().end, static_cast<std::int64_t>(bytes.size())) << path;
    }
  }
}

}  // namespace
}  // namespace letterwise
