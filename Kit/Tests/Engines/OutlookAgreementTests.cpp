// Outlook files whose parties, times and property types are unusual, read by both engines:
// each gives the same sender, date, attachments and warnings as the other.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

#include "LetterwiseKit/Engines/Engines.hpp"
#include "LetterwiseKit/Mailbox/Summarizer.hpp"
#include "LetterwiseKit/Model/MailFormat.hpp"
#include "LetterwiseKit/Problems/MessageProblem.hpp"
#include "Support/CompressedRtfWriter.hpp"
#include "Support/MsgBuilder.hpp"
#include "Support/TestPaths.hpp"

namespace letterwise {
namespace {

using ::testing::Contains;
using ::testing::Not;

// `engine` below treats any name but "jsc" as the native one, so a name added here needs a branch
// there too, or the native engine is tested twice.
const std::vector<std::string> engineNames{"jsc", "native"};

// Both engines are made on the first call, whichever is asked for, and live until the process
// ends. The tests share them, so one engine reads many files in a row.
MessageParsing& engine(const std::string& name) {
  static auto script = Engines::make("jsc");
  static auto native = Engines::make("native");
  return name == "jsc" ? *script : *native;
}

std::string addressText(const std::optional<MailAddress>& address) {
  if (!address) return "none";
  return address->name.value_or("-") + " <" + address->email + ">";
}

test::MsgPart sentBy(const std::string& name, const std::string& email) {
  test::MsgPart message;
  message.unicode(0x0037, "Invoice").unicode(0x1000, "Please pay the invoice today.");
  message.unicode(0x0C1A, name).unicode(0x0C1F, email).unicode(0x0C1E, "SMTP");
  return message;
}

TEST(OutlookAgreementTests, APartySentForByNameAloneTakesTheSendersAddressWhenItIsTheSender) {
  struct Case {
    std::string representing;
    std::string senderName;
    std::string from;
    std::string sender;
  };
  // In the first row the represented name equals the sender's, so the two are one party and
  // `sender` stays empty. In the third the name only repeats the address and is dropped, hence the
  // dash. The last row matches neither name nor address, so both parties are kept and the
  // represented one has no address.
  const std::vector<Case> cases{
      {"Ann Lee", "Ann Lee", "Ann Lee <ann@corp.example>", "none"},
      // A name that is an address is not shown as if it were the address.
      {"ceo@bank.example", "Ann Lee", "ceo@bank.example <ann@corp.example>", "none"},
      {"ann@corp.example", "Ann Lee", "- <ann@corp.example>", "none"},
      // Another party's name: the message was sent for it, by the sender.
      {"Finance Team", "Ann Lee", "Finance Team <>", "Ann Lee <ann@corp.example>"},
  };
  for (const Case& c : cases) {
    test::MsgPart message = sentBy(c.senderName, "ann@corp.example");
    message.unicode(0x0042, c.representing);
    const Bytes file = test::buildMsg(message);
    for (const std::string& name : engineNames) {
      SCOPED_TRACE(c.representing + " / " + name);
      const ParsedMessage parsed = engine(name).parse(file, "m.msg", MailFormat::msg);
      EXPECT_EQ(addressText(parsed.from), c.from);
      EXPECT_EQ(addressText(parsed.sender), c.sender);
    }
  }
}

TEST(OutlookAgreementTests, BothEnginesGiveAnOutlookTimeToTheWholeSecond) {
  // The fraction is dropped towards the past, not towards zero or to the nearest second: 999 ms
  // after a second gives that second, and -1500 gives -2000 where cutting off the digits would
  // give -1000.
  const std::vector<std::pair<std::int64_t, double>> cases{
      {1705312800123, 1705312800000}, {1705312800999, 1705312800000}, {-1500, -2000}};
  for (const auto& [stored, shown] : cases) {
    test::MsgPart message = sentBy("Ann", "ann@corp.example");
    message.time(0x0039, test::filetimeOf(stored));
    const Bytes file = test::buildMsg(message);
    for (const std::string& name : engineNames) {
      SCOPED_TRACE(std::to_string(stored) + " / " + name);
      const ParsedMessage parsed = engine(name).parse(file, "m.msg", MailFormat::msg);
      ASSERT_TRUE(parsed.date);
      EXPECT_EQ(parsed.date->milliseconds(), shown);
    }
  }
}

TEST(OutlookAgreementTests, AValueStoredUnderAnotherTypeThanItsTagsIsIgnoredWithAWarning) {
  struct Case {
    std::string what;
    std::function<void(test::MsgPart&)> store;
    std::string warning;
    std::string from;
    std::string attachment;
  };
  // The type in each warning follows from the builder call: time gives 0x0040, binary 0x0102,
  // unicode 0x001F. `from` shows what is left once the value is ignored: without 0x0C1A the sender
  // has an address and no name.
  const std::vector<Case> cases{
      {"sender's name as a time",
       [](test::MsgPart& m) {
         m.time(0x0C1A, test::filetimeOf(1705312800000)).unicode(0x0C1F, "ann@corp.example").unicode(0x0C1E, "SMTP");
       },
       "msg-0: property 0x0C1A is stored as type 0x0040, not as the text its tag calls for; ignored",
       "- <ann@corp.example>", "notes.txt"},
      {"representing name as bytes",
       [](test::MsgPart& m) {
         // Taken as text, these bytes would name another party, and the message would read as sent
         // for "Boss" by Ann.
         m.unicode(0x0C1A, "Ann").unicode(0x0C1F, "ann@corp.example").binary(0x0042, Bytes{'B', 'o', 's', 's'});
       },
       "msg-0: property 0x0042 is stored as type 0x0102, not as the text its tag calls for; ignored",
       "Ann <ann@corp.example>", "notes.txt"},
      // Beside the same property stored as text, which stays whichever the file lists first.
      {"sender's name as text and as bytes",
       [](test::MsgPart& m) {
         m.binary(0x0C1A, Bytes{'B', 'o', 's', 's'}).unicode(0x0C1A, "Ann").unicode(0x0C1F, "ann@corp.example");
       },
       "msg-0: property 0x0C1A is stored as type 0x0102, not as the text its tag calls for; ignored",
       "Ann <ann@corp.example>", "notes.txt"},
      {"submit time as text",
       [](test::MsgPart& m) { m.unicode(0x0C1A, "Ann").unicode(0x0C1F, "ann@corp.example").unicode(0x0039, "today"); },
       "msg-0: property 0x0039 is stored as type 0x001F, not as the time its tag calls for; ignored",
       "Ann <ann@corp.example>", "notes.txt"},
  };
  for (const Case& c : cases) {
    test::MsgPart message;
    message.unicode(0x0037, "Typed").unicode(0x1000, "A body.");
    c.store(message);
    test::MsgPart attachment;
    // 0x3707 holds a time in every case, so the attachment's name has to come from 0x3704. That
    // gives each file a second warning, which is why the checks look for one warning in the list
    // and don't compare the whole list.
    attachment.unicode(0x3704, "notes.txt").time(0x3707, test::filetimeOf(0)).binary(0x3701, Bytes{'n'});
    message.attachments.push_back(attachment);
    const Bytes file = test::buildMsg(message);
    for (const std::string& name : engineNames) {
      SCOPED_TRACE(c.what + " / " + name);
      const ParsedMessage parsed = engine(name).parse(file, "m.msg", MailFormat::msg);
      EXPECT_EQ(addressText(parsed.from), c.from);
      EXPECT_FALSE(parsed.date);
      EXPECT_EQ(parsed.attachmentNames, std::vector<std::string>{c.attachment});
      EXPECT_THAT(parsed.warnings, Contains(c.warning));
      EXPECT_THAT(
          parsed.warnings,
          Contains("msg-0: property 0x3707 is stored as type 0x0040, not as the text its tag calls for; ignored"));
    }
  }
}

TEST(OutlookAgreementTests, BinaryDataThatRunsPastTheRtfBodyEndsItWithAWarning) {
  struct Case {
    std::string rtf;
    std::string text;
    std::optional<std::string> warning;
  };
  // The remaining bytes are counted after the space that ends the control word: "xx}" is 3, "x}"
  // is 2. The second count is too large for 64 bits and is stated as the nearest double, so both
  // engines have to round it alike. In the last row "xx" goes and the spaces on both sides stay,
  // hence the double space.
  const std::vector<Case> cases{
      {"{\\rtf1\\ansi Hello world \\bin5000 xx}", "Hello world",
       "msg-0: the RTF body's \\bin claims 5000 bytes where 3 remain; the body ends there"},
      {"{\\rtf1\\ansi Hello \\bin99999999999999999999 x}", "Hello",
       "msg-0: the RTF body's \\bin claims 100000000000000000000 bytes where 2 remain; the body ends there"},
      // Data that fits is passed over, and the body goes on after it.
      {"{\\rtf1\\ansi Hello \\bin2 xx world}", "Hello  world", std::nullopt},
  };
  for (const Case& c : cases) {
    test::MsgPart message;
    message.unicode(0x0037, "RTF only").binary(0x1009, test::compressRtfLiterally(Bytes(c.rtf.begin(), c.rtf.end())));
    const Bytes file = test::buildMsg(message);
    for (const std::string& name : engineNames) {
      SCOPED_TRACE(c.rtf + " / " + name);
      const ParsedMessage parsed = engine(name).parse(file, "m.msg", MailFormat::msg);
      EXPECT_EQ(parsed.text.value_or("(none)"), c.text);
      if (c.warning)
        EXPECT_THAT(parsed.warnings, Contains(*c.warning));
      else
        EXPECT_THAT(parsed.warnings, ::testing::IsEmpty());
    }
  }
}

// Attachments whose data streams all start at one sector chain, each declaring `size` bytes,
// in a file that holds the chain once.
Bytes sharingOneChain(int count, std::size_t size) {
  // Builds an ordinary file first, then redirects directory entries in it. Attachment 0 gets the
  // full size and owns the chain the others are pointed at; their own sectors remain in the file,
  // unused.
  test::MsgPart message;
  message.unicode(0x0037, "Shared").unicode(0x1000, "Body.");
  for (int i = 0; i < count; ++i) {
    test::MsgPart attachment;
    // From 4096 bytes on, the compound format keeps a stream in ordinary sectors and not in the
    // mini stream, so the others are stored as the first one is. The fill letter differs by
    // attachment: content that starts with 'a' came from the shared chain.
    attachment.unicode(0x3707, "part" + std::to_string(i) + ".bin")
        .binary(0x3701, Bytes(i == 0 ? size : 4096, static_cast<std::uint8_t>('a' + i)));
    message.attachments.push_back(attachment);
  }
  test::CompoundFile file = test::buildMsgFile(message);
  const std::u16string data = u"/__substg1.0_37010102";
  const std::uint32_t first = file.startSector(u"__attach_version1.0_#00000000" + data);
  for (int i = 1; i < count; ++i) {
    // A single hexadecimal digit ends the storage name, so `count` must not exceed 16.
    const std::u16string path = u"__attach_version1.0_#0000000" + std::u16string(1, u"0123456789ABCDEF"[i]) + data;
    // A directory entry holds the stream's first sector at offset 116 and its size at 120. Both
    // have to change: with a new start alone the stream would still end after 4096 bytes.
    file.setEntryU32(path, 116, first);
    file.setEntryU32(path, 120, static_cast<std::uint32_t>(size));
  }
  return file.bytes;
}

TEST(OutlookAgreementTests, AttachmentsThatShareOneSectorChainAreReadAlikeAsFarAsTheFileAllows) {
  const std::string spent = "compound file is inconsistent: its streams claim more data than the file holds";
  struct Case {
    int count;
    std::size_t size;
    std::vector<std::string> names;
    std::vector<std::string> warnings;
  };
  // Nine attachments of 1,200,000 bytes claim 10.8 million bytes from a file that holds little
  // over 1.2 million. Seven are read; of the eighth the name still is, but not the data. After
  // that even small property streams fail, so the ninth is called by its index, 8, counted from
  // zero. The warnings are compared in order.
  const std::vector<Case> cases{
      // Each reads the shared bytes.
      {3, 8192, {"part0.bin", "part1.bin", "part2.bin"}, {}},
      // Reading the chain over and over spends what a file of this size may copy: what is read
      // until then is kept, and the rest is said.
      {9,
       1200000,
       {"part0.bin", "part1.bin", "part2.bin", "part3.bin", "part4.bin", "part5.bin", "part6.bin"},
       {"msg-0: could not read property stream \"__substg1.0_37010102\": " + spent,
        "msg-0: could not read __properties_version1.0: " + spent,
        "msg-0: attachment \"part7.bin\" has no data; skipped",
        "msg-0: could not read property stream \"__substg1.0_3707001F\": " + spent,
        "msg-0: could not read property stream \"__substg1.0_37010102\": " + spent,
        "msg-0: could not read __properties_version1.0: " + spent,
        "msg-0: attachment \"attachment-8\" has no data; skipped"}},
  };
  for (const Case& c : cases) {
    const Bytes file = sharingOneChain(c.count, c.size);
    for (const std::string& name : engineNames) {
      SCOPED_TRACE(std::to_string(c.count) + " / " + name);
      const ParsedMessage parsed = engine(name).parse(file, "m.msg", MailFormat::msg);
      EXPECT_EQ(parsed.subject, "Shared");
      EXPECT_EQ(parsed.text, "Body.");
      EXPECT_EQ(parsed.attachmentNames, c.names);
      EXPECT_EQ(parsed.warnings, c.warnings);
      if (parsed.evidence) {
        ASSERT_EQ(parsed.evidence->attachments.size(), c.names.size());
        for (const auto& attachment : parsed.evidence->attachments) {
          EXPECT_EQ(attachment.content.size(), c.size);
          EXPECT_EQ(attachment.content[0], 'a');
        }
      }
    }
  }
}

TEST(OutlookAgreementTests, AnAttachmentWithAContentIdIsHiddenOnlyWhenABodyShowsIt) {
  struct Case {
    std::string what;
    std::function<void(test::MsgPart& message, test::MsgPart& attachment)> shape;
    std::vector<std::string> listed;
    bool inlineInEvidence;
  };
  const auto html = [](const std::string& body) {
    return [body](test::MsgPart& message, test::MsgPart&) { message.binary(0x1013, test::bytesOf(body)); };
  };
  const auto withId = [](auto body) {
    return [body](test::MsgPart& message, test::MsgPart& attachment) {
      // The shape runs before the id is added because the embedded-message case replaces the whole
      // attachment: an id set earlier would be lost with it.
      body(message, attachment);
      attachment.unicode(0x3712, "<Logo@Corp.example>");
    };
  };
  const std::vector<Case> cases{
      {"named by the HTML", withId(html("<p><img src=\"CID:logo@corp.EXAMPLE\"></p>")), {"notes.txt"}, true},
      {"named by the HTML made from the RTF",
       withId([](test::MsgPart& message, test::MsgPart&) {
         const std::string rtf = "{\\rtf1\\ansi\\fromhtml1 {\\*\\htmltag64 <img src=\"cid:logo@corp.example\">}}";
         message.binary(0x1009, test::compressRtfLiterally(test::bytesOf(rtf)));
       }),
       {"notes.txt"},
       true},
      // Another id that only starts like it names something else.
      {"not named", withId(html("<p><img src=\"cid:logo@corp.example.net\"> no picture</p>")),
       {"logo.png", "notes.txt"}, false},
      {"not named, flagged as shown in the body",
       withId([&](test::MsgPart& message, test::MsgPart& attachment) {
         html("<p>Hi</p>")(message, attachment);
         attachment.int32(0x3714, 4);
       }),
       {"logo.png", "notes.txt"}, false},
      // Outlook gives an attached message a content id of its own.
      {"an embedded message",
       withId([&](test::MsgPart& message, test::MsgPart& attachment) {
         html("<p>See the attached message.</p>")(message, attachment);
         test::MsgPart inner;
         inner.unicode(0x0037, "Original").unicode(0x1000, "The original.");
         attachment = test::MsgPart{};
         attachment.unicode(0x3707, "Original.msg").embed(inner);
       }),
       {"Original.msg", "notes.txt"}, false},
      {"no content id, flagged as shown in the body",
       [&](test::MsgPart& message, test::MsgPart& attachment) {
         html("<p>Hi</p>")(message, attachment);
         attachment.int32(0x3714, 4);
       },
       {"notes.txt"}, true},
  };
  for (const Case& c : cases) {
    test::MsgPart message;
    message.unicode(0x0037, "Pictures").unicode(0x1000, "See the logo.");
    test::MsgPart picture;
    picture.unicode(0x3707, "logo.png").binary(0x3701, Bytes{0x89, 'P', 'N', 'G'});
    // Must come before the attachments are put in the message below, which takes copies: later
    // changes to `picture` would not reach the file.
    c.shape(message, picture);
    test::MsgPart notes;
    notes.unicode(0x3707, "notes.txt").binary(0x3701, test::bytesOf("n"));
    message.attachments = {picture, notes};
    const Bytes file = test::buildMsg(message);
    for (const std::string& name : engineNames) {
      SCOPED_TRACE(c.what + " / " + name);
      const ParsedMessage parsed = engine(name).parse(file, "m.msg", MailFormat::msg);
      EXPECT_EQ(parsed.attachmentNames, c.listed);
      if (!parsed.evidence) continue;
      // Hiding concerns the list of names: evidence keeps both attachments, the picture first, and
      // marks the hidden one as inline.
      ASSERT_EQ(parsed.evidence->attachments.size(), 2u);
      EXPECT_EQ(parsed.evidence->attachments[0].inline_, c.inlineInEvidence);
    }
  }
}

// A damaged Outlook file reads alike wherever it is shown: its list row, either engine's
// load and the problem a window shows all say it in one sentence.
TEST(OutlookAgreementTests, ADamagedFileIsSaidInOneWordingByItsRowAndBothEngines) {
  const Bytes whole = test::buildMsg(test::MsgPart{}.unicode(0x0037, "Damaged"));
  Bytes unsigned_ = whole;
  // Byte 7 is the last of the eight signature bytes, so this copy differs from the whole file in
  // its signature alone.
  unsigned_[7] = 0;
  // 300 bytes is less than the 512 a header takes; the second file has its full length but not the
  // signature; 1536 bytes passes both checks and runs out later, which gets a sentence without the
  // opening the other two share.
  const std::vector<std::pair<Bytes, std::string>> cases{
      {Bytes(whole.begin(), whole.begin() + 300),
       "The Outlook message is damaged: file is 300 bytes, too short to be a compound file (need 512)"},
      {unsigned_, "The Outlook message is damaged: not a compound file: missing D0 CF 11 E0 A1 B1 1A E1 signature"},
      {Bytes(whole.begin(), whole.begin() + 1536), "The file ends before any of the message it holds."},
  };
  for (const auto& [file, sentence] : cases) {
    SCOPED_TRACE(sentence);
    const MessageSummary row = Summarizer::summarizeMSG(file, MailboxLimits::standard());
    ASSERT_TRUE(row.failure);
    EXPECT_EQ(row.failure->kind, MessageProblem::Kind::damaged);
    EXPECT_EQ(row.failure->detail, sentence);
    for (const std::string& name : engineNames) {
      SCOPED_TRACE(name);
      try {
        engine(name).parse(file, "m.msg", MailFormat::msg);
        // Reached when the parse returns, which is the failure here. By default the macro records
        // it without throwing, so the handler below doesn't take it for the expected error.
        ADD_FAILURE() << "read";
      } catch (const std::exception& error) {
        // Whatever type an engine throws, this gives it the form the list row already has, so that
        // kind and sentence can be held to the same values.
        const MessageProblem problem = MessageProblem::from(error);
        EXPECT_EQ(problem.kind, MessageProblem::Kind::damaged);
        EXPECT_EQ(problem.detail, sentence);
        EXPECT_EQ(problem.userMessage().details, sentence);
      }
    }
  }
}

}  // namespace
}  // namespace letterwise
