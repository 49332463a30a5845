/*
 * Runs single requests through ParseServiceCore::perform on real open files and checks the reply.
 * The fixture supplies the descriptors, a previewer and a source of the parser, and a test
 * replaces these before it calls perform. Listing and previewing work from the file's bytes, while
 * a load cuts out and checks the message first and then asks the source for an engine. Most loads
 * use a recording fake. The last test takes a real engine and follows its message through the JSON
 * and through WindowCopy.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "LetterwiseKit/Engines/Engines.hpp"
#include "LetterwiseKit/Json/Base64.hpp"
#include "LetterwiseKit/ParseService/ParseServiceCore.hpp"
#include "LetterwiseKit/ParseService/WindowCopy.hpp"
#include "LetterwiseKit/Platform/ImageCodec.hpp"
#include "LetterwiseKit/Render/ShownBody.hpp"
#include "OpenFiles.hpp"
#include "Support/MsgBuilder.hpp"

namespace letterwise {
namespace {

using Kind = MessageProblem::Kind;

// Records what it is asked and answers with a fixed message.
class FakeEngine : public MessageParsing {
 public:
  std::string engineName() const override { return "fake"; }
  ParsedMessage parse(ByteView data, const std::string& filename, MailFormat format) override {
    ++parses;
    // Copied, since the view need not outlast the call while the tests look at the bytes
    // afterwards.
    lastData.assign(data.begin(), data.end());
    lastFilename = filename;
    lastFormat = format;
    return answer;
  }

  // Set by a test before it loads; the engine returns it whatever the bytes are.
  ParsedMessage answer;
  int parses = 0;
  std::string lastData;
  std::string lastFilename;
  MailFormat lastFormat = MailFormat::eml;
};

// Put at the head of a file so that it is taken for an Outlook file by its content. The length is
// given because the bytes are data, not text.
const std::string compoundHead("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);

std::string textOf(const Bytes& bytes) { return {bytes.begin(), bytes.end()}; }

// Returns the problem of a failed reply. For other replies it makes an internalError with a detail
// of its own, so tests that expect that kind compare the whole problem and not just the kind.
MessageProblem failureOf(const ParseReply& reply) {
  if (const auto* failed = std::get_if<ParseReply::Failed>(&reply.value)) return failed->problem;
  return MessageProblem(Kind::internalError, "(no failure)");
}

class ParseServiceCoreTests : public ::testing::Test {
 protected:
  // Uses files_, previewer_ and parser_ as they stand at the moment of the call, so a file added
  // or a callback replaced earlier in the test counts. The 10 seconds only fill the envelope; no
  // watchdog is passed on here.
  ParseReply perform(ParseRequest request, const MailboxLimits& limits = MailboxLimits::standard()) {
    ParseEnvelope envelope{10, std::move(request)};
    return ParseServiceCore::perform(envelope, files_.descriptors(), limits, previewer_, parser_);
  }
  // If the reply is not a list of summaries, std::get throws and the test fails there.
  std::vector<MessageSummary> rows(std::vector<SummaryItem> items,
                                   const MailboxLimits& limits = MailboxLimits::standard()) {
    return std::get<ParseReply::Summaries>(perform(ParseRequest::summarize(std::move(items)), limits).value).summaries;
  }
  // Without a length, the span runs from the offset to the end of the file.
  static SummaryItem whole(int file) { return {ByteSpan{file, 0, std::nullopt}, false}; }
  static LoadItem loadOf(int file, std::string filename, std::optional<std::int64_t> limit = std::nullopt) {
    return {ByteSpan{file, 0, std::nullopt}, false, std::move(filename), limit};
  }

  test::OpenFiles files_;
  FakeEngine engine_;
  // Left empty, it makes the core work out the preview line itself; once set, it is asked instead.
  ParseServiceCore::Previewer previewer_;
  // Gives a reference, so the engine stays owned by the fixture. It looks engine_ up on each call.
  ParseServiceCore::ParserSource parser_ = [this]() -> MessageParsing& { return engine_; };
};

TEST_F(ParseServiceCoreTests, ABatchGivesOneRowPerItemAndBadItemsFailAlone) {
  // The first message takes 41 bytes, so "From b" is found at 41. One span is then 0 to 41 and the
  // other runs from 41 to the end. The line ">From here" does not begin a message.
  const std::string mbox = "From a\nSubject: In mbox\n\nbody\n>From here\nFrom b\nSubject: Second\n\nx\n";
  files_.add("Subject: Plain\r\nFrom: Al <al@example.com>\r\n\r\nbody\r\n");
  files_.add(mbox);
  files_.add("\x78\x9F\x3E\x22" + std::string(100, '\0'));
  const auto second = static_cast<std::int64_t>(mbox.find("From b"));
  // Three files were added, so index 5 does not exist. It stands second on purpose: the rows after
  // it show that a bad item takes its own place in the result and the batch goes on.
  auto result = rows({whole(0), whole(5), {ByteSpan{1, 0, second}, true}, {ByteSpan{1, second, std::nullopt}, true},
                      whole(2)});
  ASSERT_EQ(result.size(), 5u);
  EXPECT_EQ(result[0].subject, "Plain");
  EXPECT_EQ(result[0].from, (MailAddress{"Al", "al@example.com"}));
  EXPECT_EQ(result[1], MessageSummary::failed(MessageProblem(Kind::internalError, "no file 5 in the request")));
  EXPECT_EQ(result[2].subject, "In mbox");
  EXPECT_EQ(result[3].subject, "Second");
  EXPECT_EQ(result[4], MessageSummary{});  // TNEF: an empty row, not a failure

  // An empty batch is answered with an empty list, not with a failure.
  EXPECT_TRUE(rows({}).empty());
}

TEST_F(ParseServiceCoreTests, OutlookFilesAreListedUpToTheirLimit) {
  // The limit is 64 * 1024 * 1024 = 67108864 bytes and the file has 70000000. The size is refused
  // before the content is needed, as nothing after the head would parse. Both numbers go into the
  // problem as well as into its text.
  files_.addSparse(compoundHead, 70'000'000);
  auto big = rows({whole(0)});
  ASSERT_EQ(big.size(), 1u);
  EXPECT_EQ(big[0], MessageSummary::failed(MessageProblem(
                        Kind::tooLargeToList, "70000000 bytes, over the 67108864 a .msg may be to be listed", 70000000,
                        67108864)));

  test::MsgPart message;
  message.unicode(0x0037, "Quarterly").unicode(0x1000, "Numbers inside");
  Bytes msg = test::buildMsg(message);
  files_.add(textOf(msg));
  MailboxLimits limits = MailboxLimits::standard();
  // The limit is inclusive: a file of exactly that many bytes is read, and with the limit one byte
  // lower the same file is refused.
  limits.maxMsgBytesToList = static_cast<std::int64_t>(msg.size());
  auto atLimit = rows({whole(1)}, limits);
  EXPECT_EQ(atLimit[0].subject, "Quarterly");
  EXPECT_EQ(atLimit[0].preview, "Numbers inside");
  EXPECT_FALSE(atLimit[0].failure);
  limits.maxMsgBytesToList -= 1;
  EXPECT_EQ(rows({whole(1)}, limits)[0].failure->kind, Kind::tooLargeToList);
}

TEST_F(ParseServiceCoreTests, LoadsAreSizeCheckedAndReadBeforeTheEngineIsAsked) {
  const std::string eml = "Subject: x\r\n\r\nbody\r\n";
  // The message is 12 + 2 + 6 = 20 bytes. A limit of 20 lets it through and a limit of 19 gives
  // "20 bytes, over the 19 ...".
  const auto size = static_cast<std::int64_t>(eml.size());
  files_.add(eml);
  engine_.answer.subject = "x";

  auto loaded = perform(ParseRequest::load(loadOf(0, "a.eml", size)));
  ASSERT_TRUE(std::holds_alternative<ParseReply::Loaded>(loaded.value));
  EXPECT_EQ(std::get<ParseReply::Loaded>(loaded.value).message.message.subject, "x");
  EXPECT_EQ(engine_.lastData, eml);
  EXPECT_EQ(engine_.lastFilename, "a.eml");

  const std::string sizeText = std::to_string(size);
  const std::string limitText = std::to_string(size - 1);
  EXPECT_EQ(failureOf(perform(ParseRequest::load(loadOf(0, "a.eml", size - 1)))),
            MessageProblem(Kind::tooLargeInFolder,
                           sizeText + " bytes, over the " + limitText + " a message in a mailbox or folder may be",
                           size, size - 1));
  // Starts at 30 in a file of 20 bytes. This counts as a file that changed since it was listed,
  // not as an empty message.
  LoadItem past{ByteSpan{0, size + 10, std::nullopt}, true, "Inbox", std::nullopt};
  EXPECT_EQ(failureOf(perform(ParseRequest::load(past))),
            MessageProblem(Kind::fileGone,
                           "the message starts past the end of the file: the mailbox is shorter than when it was listed"));
  // Of the three loads just the first got as far as parsing, so both refusals came before the
  // engine saw any bytes.
  EXPECT_EQ(engine_.parses, 1);
}

TEST_F(ParseServiceCoreTests, AnEngineThatCannotStartFailsOnlyLoads) {
  files_.add("Subject: Still listed\r\n\r\nStill previewed\r\n");
  int asked = 0;
  // Throws from the source itself, before there is an engine. That is reported as internalError
  // with the exception's text after a fixed opening, whereas a throw from parse counts as a
  // damaged message.
  parser_ = [&]() -> MessageParsing& {
    ++asked;
    throw std::runtime_error("no script engine here");
  };
  EXPECT_EQ(failureOf(perform(ParseRequest::load(loadOf(0, "a.eml")))),
            MessageProblem(Kind::internalError, "The parser could not start: no script engine here"));
  EXPECT_EQ(asked, 1);
  // The source still throws at this point, so a listing or preview that needed the engine would
  // not give these texts.
  EXPECT_EQ(rows({whole(0)})[0].subject, "Still listed");
  auto preview = perform(ParseRequest::preview({ByteSpan{0, 0, std::nullopt}, false}));
  EXPECT_EQ(std::get<ParseReply::Previewed>(preview.value).line, "Still previewed");
}

TEST_F(ParseServiceCoreTests, EngineErrorsAndPreviewersShapeTheReply) {
  files_.add("Subject: x\r\n\r\nbody\r\n");
  // The source succeeds and parse throws, which puts the blame on the message: the kind is damaged
  // and the detail is the exception's text unchanged.
  class Failing : public MessageParsing {
   public:
    std::string engineName() const override { return "failing"; }
    ParsedMessage parse(ByteView, const std::string&, MailFormat) override {
      throw std::runtime_error("The message ends too soon.");
    }
  } failing;
  parser_ = [&]() -> MessageParsing& { return failing; };
  EXPECT_EQ(failureOf(perform(ParseRequest::load(loadOf(0, "a.eml")))),
            MessageProblem(Kind::damaged, "The message ends too soon."));

  std::vector<PreviewItem> asked;
  // A MessageProblem thrown by the previewer reaches the reply as it is, with its own kind, and is
  // not turned into internalError or damaged.
  previewer_ = [&](const PreviewItem& item, SpanReader::Files) -> std::optional<std::string> {
    asked.push_back(item);
    if (item.span.offset > 0) throw MessageProblem(Kind::stopped, "stop");
    return "from the previewer";
  };
  PreviewItem item{ByteSpan{0, 0, std::nullopt}, false};
  EXPECT_EQ(std::get<ParseReply::Previewed>(perform(ParseRequest::preview(item)).value).line, "from the previewer");
  EXPECT_EQ(failureOf(perform(ParseRequest::preview({ByteSpan{0, 3, std::nullopt}, false}))),
            MessageProblem(Kind::stopped, "stop"));
  // Each preview asks the previewer once; the one that failed was not tried again.
  EXPECT_EQ(asked.size(), 2u);
}

TEST_F(ParseServiceCoreTests, AnMboxMessageIsRecognisedFromItsBytesAndParsedUnderItsFileName) {
  // The "From " line at the top is the mailbox's own and is cut off, and ">From" in the body loses
  // its quoting mark. The engine gets the message as it was before it was stored.
  files_.add("From a@b Mon\nSubject: x\n\n>From the start\n");
  LoadItem item{ByteSpan{0, 0, std::nullopt}, true, "Archive.msg", std::nullopt};
  perform(ParseRequest::load(item));
  // lastFormat starts out as eml, so it is the name and data below that show the engine was really
  // called.
  EXPECT_EQ(engine_.lastFormat, MailFormat::eml);  // not msg, whatever the file is called
  EXPECT_EQ(engine_.lastFilename, "Archive.msg");
  EXPECT_EQ(engine_.lastData, "Subject: x\n\nFrom the start\n");
}

TEST_F(ParseServiceCoreTests, WithoutHtmlNoPictureTravels) {
  files_.add("Subject: x\r\n\r\nbody\r\n");
  // The answer has text but no HTML. Nothing can then refer to the picture "a", and it is dropped
  // even though it has a content ID.
  engine_.answer.text = "body";
  engine_.answer.inlineParts = {{"a.png", "image/png", 3, true, "a", Bytes{1, 2, 3}}};
  auto reply = perform(ParseRequest::load(loadOf(0, "a.eml")));
  EXPECT_TRUE(std::get<ParseReply::Loaded>(reply.value).message.message.inlineParts.empty());
}

// Breaks base64 into lines of 76 characters, the most MIME allows, so 100 characters give lines of
// 76 and 24. The last line ends in CRLF too, which the boundary that follows needs to stand at the
// start of a line.
std::string base64Lines(const Bytes& bytes) {
  std::string encoded = base64Encode(bytes);
  std::string lines;
  for (std::size_t at = 0; at < encoded.size(); at += 76) lines += encoded.substr(at, 76) + "\r\n";
  return lines;
}

TEST_F(ParseServiceCoreTests, ALoadKeepsOnlyThePicturesTheHtmlShowsAndNoAttachmentBytes) {
  // The pictures differ in size, so width and height tell later which of them was kept.
  const Bytes jpeg1 = *ImageCodec::encode(Bitmap::filled(8, 6, 0xFFFF0000), "jpeg");
  const Bytes jpeg2 = *ImageCodec::encode(Bitmap::filled(5, 5, 0xFF00FF00), "jpeg");
  const std::string pdf = "%PDF-1.4\n% a small document\n%%EOF";
  // The outer multipart holds the PDF and an inner one, and the inner one holds the HTML and both
  // pictures. The HTML names cid:img1 alone, so img2 is a picture that nothing shows.
  const std::string eml =
      "From: Al <al@example.com>\r\nTo: b@example.com\r\nSubject: Pictures\r\nMIME-Version: 1.0\r\n"
      "Content-Type: multipart/mixed; boundary=\"outer\"\r\n\r\n"
      "--outer\r\nContent-Type: multipart/related; boundary=\"inner\"\r\n\r\n"
      "--inner\r\nContent-Type: text/html; charset=utf-8\r\n\r\n"
      "<p>Look: <img src=\"cid:img1\" alt=\"one\"></p>\r\n"
      "--inner\r\nContent-Type: image/jpeg\r\nContent-ID: <img1>\r\nContent-Disposition: inline; filename=\"one.jpg\"\r\n"
      "Content-Transfer-Encoding: base64\r\n\r\n" +
      base64Lines(jpeg1) +
      "--inner\r\nContent-Type: image/jpeg\r\nContent-ID: <img2>\r\nContent-Disposition: inline; filename=\"two.jpg\"\r\n"
      "Content-Transfer-Encoding: base64\r\n\r\n" +
      base64Lines(jpeg2) +
      "--inner--\r\n"
      "--outer\r\nContent-Type: application/pdf\r\nContent-Disposition: attachment; filename=\"report.pdf\"\r\n\r\n" +
      pdf + "\r\n--outer--\r\n";
  files_.add(eml);
  auto engine = Engines::make("jsc");
  parser_ = [&]() -> MessageParsing& { return *engine; };

  ParseReply reply = perform(ParseRequest::load(loadOf(0, "pictures.eml")));
  ASSERT_TRUE(std::holds_alternative<ParseReply::Loaded>(reply.value)) << failureOf(reply).detail;
  // The answer as the client reads it.
  const LoadedMessage loaded = std::get<ParseReply::Loaded>(decodeParseReply(encodeParseReply(reply)).value).message;

  ASSERT_EQ(loaded.message.inlineParts.size(), 1u);
  const auto& picture = loaded.message.inlineParts[0];
  EXPECT_EQ(picture.contentId, "img1");
  // It went in as JPEG and arrives as PNG, still 8 by 6: pictures are encoded anew on the way, so
  // their bytes must not be compared with the original.
  EXPECT_EQ(ImageCodec::typeOf(picture.content), "png");
  auto source = ImageCodec::inspect(picture.content, "png");
  ASSERT_TRUE(source);
  EXPECT_EQ(std::make_pair(source->width, source->height), std::make_pair(8, 6));

  // Every attachment keeps the size of the bytes the engine found, without the bytes.
  const ParsedMessage direct = engine->parse(asBytes(eml), "pictures.eml", MailFormat::eml);
  ASSERT_TRUE(direct.evidence && loaded.message.evidence);
  const auto& sent = loaded.message.evidence->attachments;
  const auto& found = direct.evidence->attachments;
  // The lists are compared index by index, so the order must be kept as well as the number.
  ASSERT_EQ(sent.size(), found.size());
  ASSERT_GE(sent.size(), 1u);
  for (std::size_t i = 0; i < sent.size(); ++i) {
    EXPECT_EQ(sent[i].filename, found[i].filename);
    EXPECT_TRUE(sent[i].content.empty()) << sent[i].filename;
    // Makes sure the engine did find bytes; otherwise the empty content in the reply would prove
    // nothing.
    EXPECT_FALSE(found[i].content.empty()) << found[i].filename;
    EXPECT_EQ(sent[i].size, static_cast<std::int64_t>(found[i].content.size())) << sent[i].filename;
  }
  ASSERT_TRUE(loaded.analysis);

  // For a window that draws it: the same, and the HTML as reduced once for the pictures' names.
  LoadedMessage drawn{direct, std::nullopt};
  // Changes the message in place. The result must equal the one that went through the service and
  // its JSON, so both routes have to keep the same pictures and drop the same bytes.
  WindowCopy::keepForDrawing(drawn);
  EXPECT_EQ(drawn.message, loaded.message);
  ASSERT_NE(drawn.shownBody, nullptr);
  EXPECT_EQ(*drawn.shownBody, ShownBody::make(HTMLReducer().reduce(*direct.html), HTMLReducer::standardMaxCharacters,
                                              loaded.message.inlineParts));
  // Without a part a picture could name, the HTML is not read here: the window reduces it.
  LoadedMessage unnamed{direct, std::nullopt};
  // Takes away the parts but leaves the HTML, so the missing shownBody comes from there being no
  // pictures and not from there being no HTML.
  unnamed.message.inlineParts.clear();
  WindowCopy::keepForDrawing(unnamed);
  EXPECT_EQ(unnamed.shownBody, nullptr);
}

}  // namespace
}  // namespace letterwise
