/*
 * Writes small, large and broken mailboxes to a temporary directory and checks the preview made of
 * each: the listed rows, the total, the notice and footer, and the first message. Tests go through
 * make, which applies the standard limits, or through problemOf, where a failure is the expected
 * result. Parsing happens later, in loadFirst, so RecordingEngine shows there which bytes, name
 * and format the engine is handed. The fixture pins the locale to en_US, since the texts hold
 * grouped numbers, and puts the former one back after each test.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "LetterwiseKit/Mailbox/MailboxPreview.hpp"
#include "LetterwiseKit/Mailbox/Summarizer.hpp"
#include "LetterwiseKit/Platform/Locale.hpp"
#include "Support/TempDir.hpp"

namespace letterwise {
namespace {

namespace fs = std::filesystem;
using Kind = MessageProblem::Kind;

// `count` messages "m0", "m1", … each with its own subject.
std::string mbox(int count) {
  std::string text;
  for (int i = 0; i < count; ++i)
    text += "From a@b Mon Jan  1 00:00:00 2024\nSubject: m" + std::to_string(i) + "\n\nbody\n";
  return text;
}

// A first entry of `size` bytes (the head, zero bytes, a line feed), then the tail; sparse
// where it is zero.
fs::path sparseFile(const fs::path& path, std::string_view head, std::uintmax_t size, std::string_view tail) {
  {
    // The inner block closes the stream, so the head is in the file before it is resized; bytes
    // still buffered would be written after the resize.
    std::ofstream out(path, std::ios::binary);
    out << head;
  }
  // Growing the file fills it with zero bytes. One byte is left for the line feed below, so the
  // first entry is exactly `size` bytes and the tail starts a line. The head has to be shorter
  // than `size`, or it would be cut. Append mode then keeps this content, which plain output would
  // truncate.
  fs::resize_file(path, size - 1);
  std::ofstream out(path, std::ios::binary | std::ios::app);
  out << '\n' << tail;
  return path;
}

// Keeps what it was asked to parse, and gives evidence so that the analysis runs.
class RecordingEngine : public MessageParsing {
 public:
  std::string engineName() const override { return "recording"; }
  ParsedMessage parse(ByteView data, const std::string& filename, MailFormat format) override {
    bytes.assign(data.begin(), data.end());
    name = filename;
    this->format = format;
    ParsedMessage message;
    message.subject = "parsed";
    message.evidence = MessageEvidence{};
    return message;
  }
  Bytes bytes;
  std::string name;
  // Starts as a format other than eml, so a test that finds eml here knows that parse set it.
  MailFormat format = MailFormat::msg;
};

class MailboxPreviewTests : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = locale::current();
    locale::setCurrent("en_US");
  }
  void TearDown() override { locale::setCurrent(saved_); }

  MailboxPreview make(const fs::path& item) { return MailboxPreview::make(item, MailboxLimits::standard()); }

  // Returns the problem that make throws. If nothing is thrown, the internalError made here
  // differs from the damaged problem the caller expects, so its comparison fails.
  MessageProblem problemOf(const fs::path& item) {
    try {
      make(item);
    } catch (const MessageProblem& problem) {
      return problem;
    }
    return MessageProblem(Kind::internalError, "(made)");
  }

  std::string saved_;
  test::TempDir dir_;
};

TEST_F(MailboxPreviewTests, NoticeAndFooterSayHowManyAreListedAndHeld) {
  struct Case {
    int messages;
    const char* locale;
    std::size_t rows;
    std::int64_t total;
    bool lowerBound;
    std::string notice;
    std::string footer;
  };
  const std::string below = " The first email is shown below.";
  const std::string shows = "This preview shows the list and the first message. Open in Letterwise to read the ";
  // Rows stop at 200 while the count goes on: 201 messages give 200 rows and a total of 201. The
  // footer counts all but the first message, so 201 leaves "other 200". At 50,001 the count stops
  // at 50,000 and is marked as a lower bound, so the notice says "more than" and the footer says
  // "rest" without a number. The German cases check that both texts group digits by the locale.
  const Case cases[] = {
      {1, "en_US", 1, 1, false, "1 email in this mailbox." + below,
       "This preview shows the list and the message. Open in Letterwise to work with it."},
      {2, "en_US", 2, 2, false, "2 emails in this mailbox." + below, shows + "other one."},
      {3, "en_US", 3, 3, false, "3 emails in this mailbox." + below, shows + "other 2."},
      {200, "en_US", 200, 200, false, "200 emails in this mailbox." + below, shows + "other 199."},
      {201, "en_US", 200, 201, false, "Showing the first 200 of 201 emails." + below, shows + "other 200."},
      {1'002, "de_DE", 200, 1'002, false, "Showing the first 200 of 1.002 emails." + below, shows + "other 1.001."},
      {50'001, "en_US", 200, 50'000, true, "Showing the first 200 of more than 50,000 emails." + below,
       shows + "rest."},
      {50'001, "de_DE", 200, 50'000, true, "Showing the first 200 of more than 50.000 emails." + below,
       shows + "rest."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.messages) + " " + c.locale);
    locale::setCurrent(c.locale);
    MailboxPreview preview = make(dir_.write("box" + std::to_string(c.messages) + ".mbox", mbox(c.messages)));
    EXPECT_EQ(preview.rows.size(), c.rows);
    EXPECT_EQ(preview.total, c.total);
    EXPECT_EQ(preview.totalIsLowerBound, c.lowerBound);
    EXPECT_EQ(preview.notice(), c.notice);
    EXPECT_EQ(preview.footer(), c.footer);
  }
}

TEST_F(MailboxPreviewTests, RowsSummariseEachEntryAndTheFirstMessageIsCopiedUnquoted) {
  const std::string first =
      "From a@b Mon Jan  1 00:00:00 2024\nSubject: one\nFrom: Ann <ann@example.org>\n\n>From here\n";
  const std::string second = "From c@d Mon Jan  1 00:00:00 2024\nSubject: two\n\nbody\n";
  fs::path file = dir_.write("Inbox.mbox", first + second);
  MailboxPreview preview = make(file);

  EXPECT_EQ(preview.name, "Inbox.mbox");
  EXPECT_EQ(preview.mailboxFile, file);
  EXPECT_EQ(preview.mailboxBytes, static_cast<std::int64_t>(first.size() + second.size()));
  ASSERT_EQ(preview.rows.size(), 2u);
  EXPECT_EQ(preview.rows[0].summary.subject, "one");
  ASSERT_TRUE(preview.rows[0].summary.from);
  EXPECT_EQ(preview.rows[0].summary.from->email, "ann@example.org");
  // A row's size is that of the whole entry in the file, including the separator line and the
  // quoting mark that the copied first message lacks.
  EXPECT_EQ(preview.rows[0].bytes, static_cast<std::int64_t>(first.size()));
  EXPECT_EQ(preview.rows[1].summary.subject, "two");
  EXPECT_EQ(preview.rows[1].bytes, static_cast<std::int64_t>(second.size()));

  const std::string expected = "Subject: one\nFrom: Ann <ann@example.org>\n\nFrom here\n";
  EXPECT_EQ(preview.first, Bytes(expected.begin(), expected.end()));
  EXPECT_FALSE(preview.firstProblem);
}

TEST_F(MailboxPreviewTests, PackagesAreNamedAfterThemselvesAndReadThroughTheirInnerFile) {
  fs::path inner = dir_.write("Work.mbox/mbox", mbox(2));
  // A path with a trailing slash has an empty filename(), so the name can't be taken from the path
  // as given.
  for (const fs::path& item : {dir_.path() / "Work.mbox", dir_.path() / "Work.mbox/"}) {
    MailboxPreview preview = make(item);
    EXPECT_EQ(preview.name, "Work.mbox");
    EXPECT_EQ(preview.mailboxFile, inner);
    EXPECT_EQ(preview.total, 2);
  }
}

TEST_F(MailboxPreviewTests, AFirstMessageOverThirtyTwoMebibytesIsAProblemAndTheListStays) {
  const std::string head = "From a@b Mon Jan  1 00:00:00 2024\nSubject: big\n\n";
  const std::string next = "From c@d Mon Jan  1 00:00:00 2024\nSubject: next\n\nbody\n";
  constexpr std::int64_t limit = 33'554'432;

  // The limit applies to the entry as it stands in the file, separator line included, and an entry
  // of exactly the limit is kept.
  MailboxPreview kept = make(sparseFile(dir_.path() / "kept.mbox", head, limit, next));
  ASSERT_TRUE(kept.first);
  // The separator line is 33 bytes and a line feed, so 33,554,432 - 34 = 33,554,398 bytes remain.
  EXPECT_EQ(kept.first->size(), static_cast<std::size_t>(limit) - head.find('\n') - 1);
  EXPECT_FALSE(kept.firstProblem);

  MailboxPreview over = make(sparseFile(dir_.path() / "over.mbox", head, limit + 1, next));
  EXPECT_FALSE(over.first);
  const MessageProblem expected(Kind::tooLargeToPreview,
                                "the first message: 33554433 bytes, over the preview's 33554432", limit + 1, limit);
  EXPECT_EQ(over.firstProblem, expected);
  ASSERT_EQ(over.rows.size(), 2u);
  EXPECT_EQ(over.rows[0].summary.subject, "big");
  EXPECT_EQ(over.rows[1].summary.subject, "next");

  // loadFirst reports the problem that make stored, sizes included, when the preview has no first
  // message.
  RecordingEngine engine;
  try {
    over.loadFirst(engine, AnalysisLimits::preview);
    ADD_FAILURE() << "loaded";
  } catch (const MessageProblem& problem) {
    EXPECT_EQ(problem, expected);
  }
}

TEST_F(MailboxPreviewTests, ARowReadsOnlyItsHeaderWindow) {
  // The window is 65,536 + 1,024 bytes; the separator line's line feed must lie inside it.
  const std::string tail = "\nSubject: hidden\n\n";
  // "From " is 5 bytes, so this line is 66,560 bytes long and its line feed, at offset 66,560, is
  // the first byte beyond the window. The next one is a byte shorter, which puts its line feed at
  // offset 66,559, just inside. The tail ends in a blank line, so the second entry's separator
  // starts a line.
  const std::string longLine = "From " + std::string(66'560 - 5, 'x');
  const std::string justFits = "From " + std::string(66'560 - 6, 'x');
  MailboxPreview preview = make(dir_.write("long.mbox", longLine + tail + justFits + tail));
  ASSERT_EQ(preview.rows.size(), 2u);
  EXPECT_EQ(preview.rows[0].summary, Summarizer::summarizeRFC822({}));
  // The size is still that of the whole entry, not of the window: 66,560 + 18 = 66,578 bytes.
  EXPECT_EQ(preview.rows[0].bytes, static_cast<std::int64_t>(longLine.size() + tail.size()));
  // Its line feed is the window's last byte, so nothing of the headers is left either.
  EXPECT_EQ(preview.rows[1].summary, Summarizer::summarizeRFC822({}));
  // If the summary of no bytes had this subject itself, the comparisons above would prove nothing.
  EXPECT_NE(Summarizer::summarizeRFC822({}).subject, "hidden");
}

TEST_F(MailboxPreviewTests, WhatIsNoMailboxFailsWithItsName) {
  dir_.write("Old.mbox/mbox", "no separator here\n");
  dir_.folder("Plain");
  dir_.write("note.eml", "Subject: x\n\nbody\n");
  dir_.write("empty.mbox", "");
  // create_symlink doesn't need its target to exist yet. The mailbox is there by the time the
  // cases run, so the link is refused for being a link, not for leading nowhere.
  fs::create_symlink(dir_.path() / "box.mbox", dir_.path() / "link.mbox");
  dir_.write("box.mbox", mbox(1));
  struct Case {
    const char* item;
    std::string detail;
  };
  const Case cases[] = {
      {"Old.mbox", "Old.mbox: 18 bytes and no line starting \"From \", so no messages"},
      {"empty.mbox", "empty.mbox: 0 bytes and no line starting \"From \", so no messages"},
      {"Plain", "Plain is a folder with no file named mbox in it"},
      {"note.eml", "note.eml is not a mailbox"},
      {"link.mbox", "link.mbox is not a mailbox"},
      {"missing.mbox", "missing.mbox is not a mailbox"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.item);
    EXPECT_EQ(problemOf(dir_.path() / c.item), MessageProblem(Kind::damaged, c.detail));
  }
}

TEST_F(MailboxPreviewTests, LoadFirstParsesTheFirstMessageAsAnEmlUnderTheMailboxName) {
  dir_.write("Work.mbox/mbox", mbox(3));
  MailboxPreview preview = make(dir_.path() / "Work.mbox");
  RecordingEngine engine;
  LoadedMessage loaded = preview.loadFirst(engine, AnalysisLimits::preview);
  EXPECT_EQ(engine.name, "Work.mbox");
  EXPECT_EQ(engine.format, MailFormat::eml);
  EXPECT_EQ(engine.bytes, preview.first);
  EXPECT_EQ(loaded.message.subject, "parsed");
  EXPECT_TRUE(loaded.analysis);

  // A copy with neither a message nor a problem has nothing to load and nothing stored to report,
  // so loadFirst has to answer with a problem of its own.
  MailboxPreview neither = preview;
  neither.first.reset();
  try {
    neither.loadFirst(engine, AnalysisLimits::preview);
    ADD_FAILURE() << "loaded";
  } catch (const MessageProblem& problem) {
    EXPECT_EQ(problem, MessageProblem(Kind::internalError, "no first message"));
  }
}

}  // namespace
}  // namespace letterwise
