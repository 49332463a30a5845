// A message attached inside a winmail.dat is read as the message it is, with its own subject
// and attachments, not as the text older mail programs show in its place.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "LetterwiseKit/Engines/Engines.hpp"
#include "LetterwiseKit/Model/MailFormat.hpp"
#include "Support/TnefWriter.hpp"

namespace letterwise {
namespace {

using ::testing::ElementsAre;

Bytes bytesOf(std::string_view text) { return Bytes(text.begin(), text.end()); }

const std::string standIn = "This attachment is a MAPI 1.0 embedded message and is not supported by this mail system.";

// A winmail.dat of the given subject holding one file and, when `embedded` is given, the
// message it holds as an embedded message after a stand-in text.
Bytes tnefMessage(std::u16string_view subject, const std::string& file, const std::optional<Bytes>& embedded) {
  test::TnefWriter tnef;
  test::MapiProperties message;
  message.unicode(0x0037, subject);
  tnef.attribute(1, 0x00069003, message.bytes());
  tnef.attribute(2, 0x00069002, Bytes(14, 0));
  tnef.attribute(2, 0x00018010, bytesOf(file));
  tnef.attribute(2, 0x0006800F, bytesOf("a,b\n"));
  if (embedded) {
    tnef.attribute(2, 0x00069002, Bytes(14, 0));
    tnef.attribute(2, 0x0006800F, bytesOf(standIn));
    test::MapiProperties properties;
    properties.integer(0x3705, 5);
    Bytes object;
    object.reserve(16 + embedded->size());
    object.assign(16, 0x11);  // the interface id
    object.insert(object.end(), embedded->begin(), embedded->end());
    properties.object(0x3701, object);
    tnef.attribute(2, 0x00069005, properties.bytes());
  }
  return tnef.bytes();
}

TEST(TnefEmbeddedMessageTests, AnEmbeddedMessageIsReadWithItsSubjectAndAttachments) {
  static auto script = Engines::make("jsc");
  const Bytes inner = tnefMessage(u"Inner: report", "figures.csv", std::nullopt);
  const Bytes outer = tnefMessage(u"Outer", "notes.csv", inner);
  const ParsedMessage parsed = script->parse(outer, "winmail.dat", MailFormat::tnef);
  EXPECT_EQ(parsed.subject, "Outer");
  EXPECT_THAT(parsed.attachmentNames, ElementsAre("notes.csv", "Inner_ report.tnef", "figures.csv"));
  ASSERT_TRUE(parsed.evidence);
  ASSERT_EQ(parsed.evidence->attachments.size(), 3u);
  EXPECT_EQ(parsed.evidence->attachments[1].declaredType, "application/ms-tnef");
  EXPECT_EQ(parsed.evidence->attachments[1].content, inner);
  EXPECT_THAT(parsed.warnings, ::testing::IsEmpty());
}

TEST(TnefEmbeddedMessageTests, EmbeddedMessagesAreReadAsDeepAsBefore) {
  static auto script = Engines::make("jsc");
  Bytes nested = tnefMessage(u"Level 18", "deepest.csv", std::nullopt);
  for (int level = 17; level >= 0; --level) {
    const std::string name = "level" + std::to_string(level) + ".csv";
    nested = tnefMessage(u"Level " + std::u16string(1, u'0' + static_cast<char16_t>(level % 10)), name, nested);
  }
  const ParsedMessage parsed = script->parse(nested, "winmail.dat", MailFormat::tnef);
  EXPECT_THAT(parsed.warnings, ::testing::Contains(::testing::HasSubstr("nested deeper than 16")));
  EXPECT_THAT(parsed.attachmentNames, ::testing::Not(::testing::Contains("deepest.csv")));
  EXPECT_THAT(parsed.attachmentNames, ::testing::Contains("level16.csv"));
}

}  // namespace
}  // namespace letterwise
