/*
 * Checks the way of a message file from opening, through the size limit and the parser, to the
 * analysis. Many of the tests use an engine that records its calls, which shows whether the parser
 * was reached and with what; others run real engines on samples or on a corpus. Their files are
 * made in a temporary folder and are mostly sparse, so sizes in gigabytes cost little disk space.
 * Refusals arrive as a MessageProblem, whose kind, size, limit and detail are compared.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <filesystem>
#include <fstream>

#include <chrono>
#include <future>

#include "LetterwiseKit/Engines/Engines.hpp"
#include "LetterwiseKit/Json/JsonFields.hpp"
#include "LetterwiseKit/Loading/MessageLoader.hpp"
#include "LetterwiseKit/Platform/FileReader.hpp"
#include "LetterwiseKit/Problems/MessageProblem.hpp"
#include "Support/TestPaths.hpp"

namespace letterwise {
namespace {

namespace fs = std::filesystem;

// Counts its parses and gives back a message with evidence, so that the analysis runs.
class RecordingEngine : public MessageParsing {
 public:
  std::string engineName() const override { return "recording"; }
  ParsedMessage parse(ByteView data, const std::string& filename, MailFormat format) override {
    ++parses;
    lastSize = data.size();
    lastFilename = filename;
    lastFormat = format;
    ParsedMessage message;
    message.subject = "recorded";
    message.evidence = MessageEvidence{};
    return message;
  }
  int parses = 0;
  std::size_t lastSize = 0;
  std::string lastFilename;
  MailFormat lastFormat = MailFormat::eml;
};

class MessageLoaderTests : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process ID keeps test programs that run at the same time out of each other's folder.
    dir_ = fs::temp_directory_path() / ("lw-loader-" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // A file of `size` bytes, sparse past its first bytes; compound files get the signature.
  fs::path file(const std::string& name, std::uintmax_t size, std::string_view head = {}) {
    fs::path path = dir_ / name;
    {
      // The inner block closes the stream before the resize. Bytes still buffered would otherwise
      // be written after it and could change the size again.
      std::ofstream out(path, std::ios::binary);
      out << head;
    }
    // Growing the file fills it with zeros without storing them, while a size below the length of
    // the head cuts the head off.
    fs::resize_file(path, size);
    return path;
  }

  // Turns the outcome of a load into a value to compare. A load that succeeds gives an
  // internalError with the detail "(loaded)", so a refusal that fails to happen shows up as a
  // mismatch.
  MessageProblem problemOf(const fs::path& path, const MessageLoader::Limit& limit) {
    try {
      MessageLoader::load(path, engine_, limit, AnalysisLimits::full);
    } catch (const MessageProblem& problem) {
      return problem;
    }
    return MessageProblem(MessageProblem::Kind::internalError, "(loaded)");
  }

  fs::path dir_;
  // GoogleTest builds a new fixture for each test, so the parse count starts at zero every time.
  RecordingEngine engine_;
};

// Makes a file count as a compound one, which has the higher preview limit. None of the eight
// bytes is zero, so the view made from the literal covers them all.
constexpr std::string_view compound = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";

// The two limits are 32 and 64 times 1,048,576 bytes, and the higher one belongs to the compound
// formats msg and oft.
TEST_F(MessageLoaderTests, PreviewLimitDependsOnTheFormat) {
  EXPECT_EQ(MessageLoader::previewByteLimit(MailFormat::eml), 33'554'432);
  EXPECT_EQ(MessageLoader::previewByteLimit(MailFormat::emlx), 33'554'432);
  EXPECT_EQ(MessageLoader::previewByteLimit(MailFormat::mht), 33'554'432);
  EXPECT_EQ(MessageLoader::previewByteLimit(MailFormat::tnef), 33'554'432);
  EXPECT_EQ(MessageLoader::previewByteLimit(MailFormat::msg), 67'108'864);
  EXPECT_EQ(MessageLoader::previewByteLimit(MailFormat::oft), 67'108'864);
}

TEST_F(MessageLoaderTests, RefusesOverTheLimitBeforeParsing) {
  MessageProblem big = problemOf(file("big.eml", 40'000'000), MessageLoader::Limit::preview());
  EXPECT_EQ(big, MessageProblem(MessageProblem::Kind::tooLargeToPreview,
                                "big.eml: 40000000 bytes, over the preview's 33554432", 40'000'000, 33'554'432));
  // One byte over is enough to be refused.
  MessageProblem justOver = problemOf(file("over.eml", 33'554'433), MessageLoader::Limit::preview());
  EXPECT_EQ(justOver.size, 33'554'433);
  EXPECT_EQ(justOver.limit, 33'554'432);
  // A limit given in bytes replaces the one of the format: 2,097,152 bytes would pass the msg
  // preview limit of 67,108,864 but not this one.
  MessageProblem chosen = problemOf(file("two.msg", 2 * 1'048'576, compound), MessageLoader::Limit::bytes(1'048'576));
  EXPECT_EQ(chosen.detail, "two.msg: 2097152 bytes, over the preview's 1048576");
  EXPECT_EQ(engine_.parses, 0);
}

// The size comes from the file system and the format from the first bytes, so a file far over
// the limit is refused before it is read: reading these would take gigabytes.
TEST_F(MessageLoaderTests, RefusesAHugeFileWithoutReadingIt) {
  MessageProblem eml = problemOf(file("huge.eml", 3'000'000'000), MessageLoader::Limit::preview());
  EXPECT_EQ(eml.kind, MessageProblem::Kind::tooLargeToPreview);
  EXPECT_EQ(eml.size, 3'000'000'000);
  MessageProblem msg = problemOf(file("huge.msg", 3'000'000'000, compound), MessageLoader::Limit::preview());
  EXPECT_EQ(msg.limit, 67'108'864);
  EXPECT_EQ(engine_.parses, 0);
  std::vector<std::int64_t> sizes;
  // The callback sees the first bytes and the size the file system gives, and its answer is the
  // limit for the read, with nullopt for none. It must be called exactly once.
  Bytes small = readWholeFile(file("small.eml", 5000, "Subject: x\r\n"), [&](ByteView head, std::int64_t size) {
    EXPECT_EQ(head.size(), fileHeadBytes);
    sizes.push_back(size);
    return std::nullopt;
  });
  EXPECT_EQ(small.size(), 5000u);
  EXPECT_EQ(sizes, std::vector<std::int64_t>{5000});
}

TEST_F(MessageLoaderTests, LoadsAtTheLimitAndWithoutOne) {
  // The limit is inclusive: a file of exactly 33,554,432 bytes still loads.
  auto atLimit = MessageLoader::load(file("at.eml", 33'554'432), engine_, MessageLoader::Limit::preview(),
                                     AnalysisLimits::preview);
  EXPECT_EQ(atLimit.message.subject, "recorded");
  EXPECT_TRUE(atLimit.analysis);
  // 40,000,000 bytes are over the eml limit and under the msg one, so this loads only if the
  // format is settled before the size is judged.
  MessageLoader::load(file("big.msg", 40'000'000, compound), engine_, MessageLoader::Limit::preview(),
                      AnalysisLimits::preview);
  EXPECT_EQ(engine_.lastFormat, MailFormat::msg);
  EXPECT_EQ(engine_.lastFilename, "big.msg");
  MessageLoader::load(file("huge.eml", 40'000'000), engine_, MessageLoader::Limit::none());
  // An empty file is not over a limit of zero, so it reaches the parser. The loads before it were
  // of millions of bytes, so the recorded size of 0 can only come from this one.
  MessageLoader::load(file("empty.eml", 0), engine_, MessageLoader::Limit::bytes(0));
  EXPECT_EQ(engine_.lastSize, 0u);
  EXPECT_EQ(engine_.parses, 4);
}

TEST_F(MessageLoaderTests, AMissingFileIsGone) {
  // A path with nothing at it gets its own kind, apart from cannotOpen, and the detail must name
  // the file.
  MessageProblem gone = problemOf(dir_ / "nowhere.eml", MessageLoader::Limit::none());
  EXPECT_EQ(gone.kind, MessageProblem::Kind::fileGone);
  EXPECT_NE(gone.detail.find("nowhere.eml"), std::string::npos);
}

// A pipe, a device or a socket could feed bytes for ever or hold the reader: each is refused
// as it is opened, whatever the limit, and the open never waits for a writer.
TEST_F(MessageLoaderTests, AnythingButARegularFileCannotBeOpened) {
  const fs::path fifo = dir_ / "pipe.eml";
  // Nothing ever opens this pipe for writing, so a plain blocking open for reading would wait
  // without end.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  for (const fs::path& path : {fs::path("/dev/zero"), fs::path("/dev/urandom"), fifo}) {
    for (const auto& limit : {MessageLoader::Limit::preview(), MessageLoader::Limit::none()}) {
      // Loads on another thread, so that a reader that hangs is noticed after 20 seconds.
      auto refused = std::async(std::launch::async, [&] { return problemOf(path, limit); });
      // Both get() and the destructor of this future wait for the thread, so reporting the failure
      // is not enough: the stuck reader must be let go first.
      if (refused.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
        // Lets a reader stuck in open() go before the test fails.
        ::close(::open(fifo.c_str(), O_WRONLY | O_NONBLOCK));
        ADD_FAILURE() << path << " held the reader";
      }
      const MessageProblem problem = refused.get();
      EXPECT_EQ(problem.kind, MessageProblem::Kind::cannotOpen) << path << ": " << problem.detail;
      EXPECT_NE(problem.detail.find(path.filename().string()), std::string::npos) << problem.detail;
    }
  }
  EXPECT_EQ(engine_.parses, 0);
}

// A regular file may hold more than its size says (the kernel's own files say 0) or grow
// while it is read: the read stops one byte past the limit.
TEST_F(MessageLoaderTests, AFileLargerThanItsSizeSaysIsReadOnlyOnePastTheLimit) {
  // The case rests on this: the content is produced as it is read, while the file system reports a
  // size of 0.
  ASSERT_EQ(fs::file_size("/proc/self/maps"), 0u);
  // The reported size of 0 passes the first check, so the refusal has to come from the read
  // itself. It stops at 4,097 bytes, and that count becomes the size in the problem.
  MessageProblem problem = problemOf("/proc/self/maps", MessageLoader::Limit::bytes(4096));
  EXPECT_EQ(problem.kind, MessageProblem::Kind::tooLargeToPreview);
  EXPECT_EQ(problem.size, 4097);
  EXPECT_EQ(problem.limit, 4096);
  std::vector<std::int64_t> sizes;
  // Used directly, readWholeFile does not fail over the limit. It returns 11 bytes for a limit of
  // 10, and the extra byte tells the caller that there was more.
  Bytes capped = readWholeFile("/proc/self/maps", [&](ByteView, std::int64_t size) -> std::optional<std::int64_t> {
    sizes.push_back(size);
    return 10;
  });
  EXPECT_EQ(capped.size(), 11u);
  EXPECT_EQ(sizes.size(), 1u);
  EXPECT_EQ(engine_.parses, 0);
}

TEST_F(MessageLoaderTests, NativeMessagesHaveNoAnalysis) {
  // Without an analysis the JSON leaves the key out instead of writing null, and reading it back
  // gives none again.
  auto native = Engines::make("native");
  LoadedMessage loaded = MessageLoader::load(test::sourceDir() / "samples" / "welcome.eml", *native,
                                             MessageLoader::Limit::preview(), AnalysisLimits::preview);
  EXPECT_FALSE(loaded.analysis);
  boost::json::value json = toJson(loaded);
  EXPECT_EQ(json.as_object().size(), 1u);
  EXPECT_TRUE(json.as_object().contains("message"));
  LoadedMessage decoded = fromJson<LoadedMessage>(json);
  EXPECT_EQ(decoded.message, loaded.message);
  EXPECT_FALSE(decoded.analysis);
  EXPECT_THROW(fromJson<LoadedMessage>(parseJson(R"({"analysis":null})")), JsonError);
}

TEST_F(MessageLoaderTests, EmlxIsAnalysedWithoutItsCountLine) {
  const std::string inner = "Content-Type: text/plain\n\nhello\n";
  // Only the path is needed here; the block below writes the content.
  fs::path path = file("note.emlx", 0);
  {
    std::ofstream out(path, std::ios::binary);
    // The count is the length in bytes of the message between it and the property list, so this
    // file starts with the line "32".
    out << inner.size() << "\n" << inner << "<?xml version=\"1.0\"?><plist/>";
  }
  LoadedMessage loaded = MessageLoader::load(path, engine_, MessageLoader::Limit::none(), AnalysisLimits::full);
  EXPECT_EQ(engine_.lastFormat, MailFormat::emlx);
  ASSERT_TRUE(loaded.analysis);
  ASSERT_FALSE(loaded.analysis->structure.empty());
  // Were the count line left in, "32" would stand where the first header is expected, and the
  // content type might not be found.
  EXPECT_NE(loaded.analysis->structure.front().text.find("text/plain"), std::string::npos)
      << loaded.analysis->structure.front().text;
}

TEST(MessageLoaderSampleTests, PhishingStyleMessageRaisesItsFlags) {
  auto engine = Engines::make("jsc");
  LoadedMessage loaded = MessageLoader::load(test::sourceDir() / "samples" / "phishing.eml", *engine,
                                             MessageLoader::Limit::preview(), AnalysisLimits::preview);
  ASSERT_TRUE(loaded.analysis);
  std::vector<Flag::Kind> kinds;
  for (const auto& flag : loaded.analysis->flags) kinds.push_back(flag.kind);
  // Looks only for these kinds, in whatever order, so further flags on the sample do not break the
  // test.
  for (Flag::Kind expected : {Flag::Kind::displayNameImpersonation, Flag::Kind::replyToOtherDomain,
                              Flag::Kind::attachmentExecutable, Flag::Kind::attachmentTypeMismatch}) {
    EXPECT_NE(std::find(kinds.begin(), kinds.end(), expected), kinds.end()) << toString(expected);
  }
}

// A printout analyses the message while it makes the body: the two steps give what one load
// gives, the analysis included.
TEST(MessageLoaderSampleTests, ALoadInTwoStepsGivesWhatOneGives) {
  auto engine = Engines::make("jsc");
  const fs::path path = test::sourceDir() / "samples" / "phishing.eml";
  const LoadedMessage whole = MessageLoader::load(path, *engine, MessageLoader::Limit::none(), AnalysisLimits::full);
  // The file is opened first and then handed to the parse, with the path passed along beside it.
  MessageLoader::Parsed parsed =
      MessageLoader::parse(MessageLoader::open(path), path, *engine, MessageLoader::Limit::none());
  // The message is moved out of the parse result, so analyze gets it as an argument of its own and
  // must not read it from parsed.
  LoadedMessage stepped{std::move(parsed.message), std::nullopt};
  stepped.analysis = MessageLoader::analyze(stepped.message, parsed, AnalysisLimits::full);
  ASSERT_TRUE(stepped.analysis);
  EXPECT_EQ(stepped, whole);
}

// Every real message file loads or fails with one sentence; none brings the process down.
TEST(MessageLoaderCorpusTests, EveryCorpusFileFinishes) {
  auto files = test::corpusFiles();
  if (files.empty()) GTEST_SKIP() << "no corpus";
  auto engine = Engines::make("jsc");
  int loaded = 0;
  for (const auto& path : files) {
    try {
      // The handler takes only the program's own Error type, so an exception of another type from
      // a file fails the test.
      MessageLoader::load(path, *engine, MessageLoader::Limit::none(), AnalysisLimits::full);
      ++loaded;
    } catch (const Error& error) {
      EXPECT_FALSE(error.sentence().empty()) << path;
    }
  }
  // Without this, a corpus in which every file failed with a proper sentence would pass.
  EXPECT_GT(loaded, 0);
}

}  // namespace
}  // namespace letterwise
