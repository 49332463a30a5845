/*
 * Builds an Outlook message in memory, holds the committed sample to it byte for byte, then parses
 * that sample and three internet ones with the native engine. The fields expected of the parse can
 * therefore be read from the code that builds the message. Setting an environment variable makes
 * the first test rewrite the sample before it is compared.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "LetterwiseKit/Engines/NativeMessageParser.hpp"
#include "LetterwiseKit/Model/MailFormat.hpp"
#include "Support/MsgBuilder.hpp"
#include "Support/TestPaths.hpp"

namespace letterwise {
namespace {

// samples/quarterly.msg is this message. LW_WRITE_SAMPLES=1 writes it again after a change.
Bytes quarterlyMsg() {
  test::MsgPart message;
  std::string html = "<html><body><p>Hello Bob,</p><p>the figures are attached.</p></body></html>";
  message.unicode(0x0037, "Quarterly figures").unicode(0x0C1A, "Ann Example").unicode(0x0C1F, "ann@example.org")
      .unicode(0x0C1E, "SMTP").unicode(0x5D01, "ann@example.org")
      .unicode(0x1000, "Hello Bob,\r\n\r\nthe figures are attached.\r\n")
      .binary(0x1013, Bytes(html.begin(), html.end()))
      .time(0x0039, test::filetimeOf(1709802303000)).int32(0x3FDE, 65001);
  test::MsgPart bob;
  // The last number picks the list a recipient lands in: Bob's 1 puts him in `to`, Carol's 2 puts
  // her in `cc`, which the test below counts as one each.
  bob.unicode(0x3001, "Bob Example").unicode(0x3003, "bob@example.org").unicode(0x3002, "SMTP").int32(0x0C15, 1);
  message.recipients.push_back(bob);
  test::MsgPart carol;
  carol.unicode(0x3001, "Carol").unicode(0x3003, "carol@example.org").unicode(0x3002, "SMTP").int32(0x0C15, 2);
  message.recipients.push_back(carol);
  test::MsgPart attachment;
  std::string csv = "quarter,revenue\nQ1,100\nQ2,120\n";
  attachment.int32(0x3705, 1).unicode(0x3707, "figures.csv").binary(0x3701, Bytes(csv.begin(), csv.end()));
  message.attachments.push_back(attachment);
  return test::buildMsg(message);
}

TEST(NativeMessageParserSampleTests, OutlookSampleIsOurBuiltMessage) {
  auto path = test::sourceDir() / "samples" / "quarterly.msg";
  Bytes built = quarterlyMsg();
  if (const char* write = std::getenv("LW_WRITE_SAMPLES"); write && std::string(write) == "1") {
    // The stream is a temporary, closed at the end of this statement, so the read below meets the
    // finished file. In such a run the comparison sees the bytes just written.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(built.data()), static_cast<std::streamsize>(built.size()));
  }
  Bytes committed = test::readFixture(path);
  EXPECT_EQ(committed, built);
  ASSERT_EQ(detectMailFormat(committed, "quarterly.msg"), MailFormat::msg);
  ParsedMessage message = NativeMessageParser().parse(committed, "quarterly.msg", MailFormat::msg);
  EXPECT_EQ(message.subject, "Quarterly figures");
  EXPECT_EQ(message.attachmentNames, std::vector<std::string>{"figures.csv"});
  EXPECT_EQ(message.to.size(), 1u);
  EXPECT_EQ(message.cc.size(), 1u);
}

TEST(NativeMessageParserSampleTests, InternetSamplesParse) {
  NativeMessageParser engine;
  for (const char* name : {"welcome.eml", "note.emlx", "page.mht"}) {
    SCOPED_TRACE(name);
    Bytes bytes = test::readFixture(test::sourceDir() / "samples" / name);
    ParsedMessage message = engine.parse(bytes, name, detectMailFormat(bytes, name));
    EXPECT_NE(message.subject, "(no subject)");
    // Either form of the body is enough, since one check serves three kinds of file.
    EXPECT_TRUE(message.text || message.html);
  }
}

}  // namespace
}  // namespace letterwise
