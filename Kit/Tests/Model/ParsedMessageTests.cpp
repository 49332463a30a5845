/*
 * Checks that a parsed message survives the trip through its JSON form and that decoding refuses
 * malformed input. One helper fills a message, which the round-trip test writes, reads back and
 * compares; the other tests start from nearly empty values or from hand-written JSON text.
 * Together they fix which keys may be absent, how dates and bytes are written, and how an error is
 * worded.
 */
#include <gtest/gtest.h>

#include "LetterwiseKit/Json/JsonFields.hpp"
#include "LetterwiseKit/Model/ParsedMessage.hpp"

namespace letterwise {
namespace {

ParsedMessage fullMessage() {
  ParsedMessage m;
  m.subject = "Hello";
  m.from = MailAddress{"Ann", "ann@example.com"};
  m.to = {MailAddress{std::nullopt, "bob@example.com"}};
  m.date = Date::fromUnixSeconds(1705312800);
  m.html = "<p>Hi</p>";
  m.attachmentNames = {"a.pdf"};
  m.warnings = {"One warning."};
  MessageEvidence e;
  e.headers = {{"Subject", "Hello"}};
  e.messageId = "id@x";
  e.attachments = {{"a.pdf", "application/pdf", 3, false, std::nullopt, Bytes{1, 2, 3}}};
  m.evidence = e;
  m.inlineParts = {{"p.png", "image/png", 0, true, "part1", Bytes{}}};
  return m;
}

TEST(ParsedMessageTests, RoundTripsEveryField) {
  ParsedMessage m = fullMessage();
  auto json = toJson(m);
  EXPECT_EQ(fromJson<ParsedMessage>(parseJson(serializeJson(json))), m);
  const auto& o = json.as_object();
  // Dates are written as seconds since the start of 2001 in UTC, not 1970: 1705312800 becomes
  // 727005600.
  EXPECT_DOUBLE_EQ(o.at("date").to_number<double>(), 1705312800 - 978307200);
  // Bytes are written as Base64, so 1, 2, 3 becomes AQID.
  EXPECT_EQ(o.at("evidence").at("attachments").at(0).at("content").as_string(), "AQID");
  EXPECT_TRUE(o.at("inlineParts").at(0).at("inline").as_bool());
}

TEST(ParsedMessageTests, AbsentOptionalsAreLeftOutAndListsAlwaysWritten) {
  ParsedMessage m;
  m.subject = "x";
  auto o = toJson(m).as_object();
  for (const char* key : {"from", "sender", "date", "html", "text", "evidence"}) EXPECT_FALSE(o.contains(key)) << key;
  for (const char* key : {"to", "cc", "attachmentNames", "warnings", "inlineParts"}) EXPECT_TRUE(o.at(key).is_array()) << key;
  EXPECT_FALSE(toJson(MailAddress{std::nullopt, "a@b"}).as_object().contains("name"));
}

TEST(ParsedMessageTests, DecodingIsStrict) {
  // The closing brace is left off so that each case can add its own keys before it.
  const std::string minimal = R"({"subject":"s","to":[],"cc":[],"attachmentNames":[],"warnings":[],"inlineParts":[])";
  auto decoded = fromJson<ParsedMessage>(parseJson(minimal + "}"));
  EXPECT_FALSE(decoded.from);
  EXPECT_FALSE(decoded.date);
  EXPECT_NO_THROW(fromJson<ParsedMessage>(parseJson(minimal + R"(,"from":null,"unknown":1})")));

  // Each text breaks one rule: a list is missing, a date is a string, an address has no email, the
  // subject is a number, or a list of names holds a number.
  const std::vector<std::string> bad{
      R"({"subject":"s","to":[],"attachmentNames":[],"warnings":[],"inlineParts":[]})",  // no cc
      minimal + R"(,"date":"yesterday"})",
      minimal + R"(,"from":{"name":"x"}})",
      R"({"subject":1,"to":[],"cc":[],"attachmentNames":[],"warnings":[],"inlineParts":[]})",
      R"({"subject":"s","to":[],"cc":[],"attachmentNames":[3],"warnings":[],"inlineParts":[]})",
  };
  for (const auto& text : bad) EXPECT_THROW(fromJson<ParsedMessage>(parseJson(text)), JsonError) << text;

  const std::string attachment = R"({"filename":"a","declaredType":"t","inline":false,"content":"AQID","size":)";
  EXPECT_EQ(fromJson<MessageEvidence::Attachment>(parseJson(attachment + "3}")).size, 3);
  // The size must be a whole JSON number; a fraction, a boolean and a number in quotes are
  // refused, not converted.
  for (const char* size : {"2.5}", "true}", "\"3\"}"})
    EXPECT_THROW(fromJson<MessageEvidence::Attachment>(parseJson(attachment + size)), JsonError) << size;
  EXPECT_THROW(fromJson<MessageEvidence::Attachment>(
                   parseJson(R"({"filename":"a","declaredType":"t","inline":false,"content":"AQI","size":3})")),
               JsonError);
}

TEST(ParsedMessageTests, ErrorSentenceNamesRecordAndKey) {
  try {
    fromJson<MailAddress>(parseJson(R"({"name":"x"})"));
    // Without this the test would pass when nothing is thrown.
    FAIL();
  } catch (const JsonError& error) {
    EXPECT_STREQ(error.what(), "The JSON of MailAddress: \"email\" is missing.");
  }
}

}  // namespace
}  // namespace letterwise
