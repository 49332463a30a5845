/*
 * Checks the JSON form of parse envelopes and replies in both directions, from text to records and
 * from records to text. Round trips fix the key order, the spelling of numbers and the leaving out
 * of absent values. Failing reads fix the error text, which names the record and key at fault. A
 * request or reply is an object whose one known key picks the case, with its payload under "_0".
 * The tests share just a constant and a helper and keep no state between them, so they can run in
 * any order.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "LetterwiseKit/Json/JsonFields.hpp"
#include "LetterwiseKit/ParseService/ParseEnvelope.hpp"
#include "LetterwiseKit/ParseService/ParseReply.hpp"
#include "LetterwiseKit/ParseService/ParseServiceInterface.hpp"

namespace letterwise {
namespace {

// One text covers both no known key and more than one, and requests and replies alike, so a caller
// cannot tell these apart by the message.
constexpr std::string_view oneKey = "Invalid number of keys found, expected one.";

// Runs a read or a write and returns the text of the JsonError it throws. Another kind of
// exception passes through and fails the test, so comparing the result also checks the type. The
// text in brackets stands for a call that threw nothing, which lets EXPECT_NE ask for some failure
// without fixing its wording.
std::string failureOf(const std::function<void()>& read) {
  try {
    read();
  } catch (const JsonError& error) {
    return error.what();
  }
  return "(no failure)";
}

TEST(ParseProtocolTests, EnvelopesRoundTripInTheirExactText) {
  // Each text is already in the form the encoder writes, so a changed key order, an added null or
  // another number spelling shows up as a difference. Whole seconds stay plain (10), while a
  // fraction is written with an exponent (1.5E0).
  for (std::string_view text : {
           R"({"watchdogSeconds":10,"request":{"summarize":{"_0":[{"span":{"file":0,"offset":0},"isMboxMessage":false}]}}})",
           R"({"watchdogSeconds":2,"request":{"preview":{"_0":{"span":{"file":0,"offset":512,"length":300},"isMboxMessage":true}}}})",
           R"({"watchdogSeconds":1.5E0,"request":{"summarize":{"_0":[]}}})",
           R"({"watchdogSeconds":60,"request":{"load":{"_0":{"span":{"file":1,"offset":7},"isMboxMessage":false,"filename":"a.eml"}}}})",
           R"({"watchdogSeconds":60,"request":{"load":{"_0":{"span":{"file":0,"offset":0},"isMboxMessage":true,"filename":"Inbox","byteLimit":67108864}}}})",
       }) {
    ParseEnvelope envelope = decodeParseEnvelope(text);
    EXPECT_EQ(encodeParseEnvelope(envelope), text);
    // Equal text alone would not show that the record survives, so the values are compared as
    // well.
    EXPECT_EQ(decodeParseEnvelope(encodeParseEnvelope(envelope)), envelope);
  }
}

TEST(ParseProtocolTests, RecordsMadeInCodeAreWrittenWithoutAbsentKeys) {
  // The first span has no length and its key is left out. The second has length 8 and writes it
  // after "offset". An offset of 0 is a value, not an absence, and is still written.
  ParseEnvelope batch{10, ParseRequest::summarize({SummaryItem{ByteSpan{0, 0, std::nullopt}, false},
                                                   SummaryItem{ByteSpan{0, 12, 8}, true}})};
  EXPECT_EQ(encodeParseEnvelope(batch),
            R"({"watchdogSeconds":10,"request":{"summarize":{"_0":[{"span":{"file":0,"offset":0},"isMboxMessage":false},)"
            R"({"span":{"file":0,"offset":12,"length":8},"isMboxMessage":true}]}}})");

  LoadItem item{ByteSpan{2, 0, std::nullopt}, false, "a.msg", std::nullopt};
  EXPECT_EQ(serializeJson(toJson(item)), R"({"span":{"file":2,"offset":0},"isMboxMessage":false,"filename":"a.msg"})");
  EXPECT_EQ(fromJson<LoadItem>(toJson(item)), item);

  // Reading is looser than writing: a null length counts as absent, keys may come in another order
  // and an unknown key is passed over. None of these inputs would come back as the same text.
  EXPECT_EQ(fromJson<ByteSpan>(parseJson(R"({"file":0,"offset":3,"length":null})")), (ByteSpan{0, 3, std::nullopt}));
  EXPECT_EQ(fromJson<ByteSpan>(parseJson(R"({"offset":3,"file":0,"extra":true})")), (ByteSpan{0, 3, std::nullopt}));
}

TEST(ParseProtocolTests, VariantsNeedExactlyOneKnownCase) {
  struct Case {
    std::string_view request;
    std::string_view failure;  // empty: reads as a preview request
  };
  // Known keys are what is counted. "load" with "preview" makes two and fails, "unknown" alone
  // makes none and fails, but "preview" beside "other" makes one and is read. Once the case is
  // chosen, a bad payload is reported by its path, such as "preview._0".
  const Case cases[] = {
      {R"({})", oneKey},
      {R"({"load":{"_0":{"span":{"file":0,"offset":0},"isMboxMessage":false,"filename":"a"}},)"
       R"("preview":{"_0":{"span":{"file":0,"offset":0},"isMboxMessage":false}}})",
       oneKey},
      {R"({"unknown":{"_0":1}})", oneKey},
      {R"({"preview":{"_0":{"span":{"file":0,"offset":0},"isMboxMessage":false}},"other":{}})", ""},
      {R"({"preview":{}})", "The JSON of ParseRequest: \"preview._0\" is missing."},
      {R"({"summarize":{"_0":{}}})", "The JSON of ParseRequest: \"summarize._0\" is not a list."},
      {R"([])", "The JSON of ParseRequest is not an object."},
  };
  for (const auto& c : cases) {
    const std::string text = R"({"watchdogSeconds":2,"request":)" + std::string(c.request) + "}";
    if (c.failure.empty()) {
      EXPECT_EQ(decodeParseEnvelope(text).request,
                ParseRequest::preview(PreviewItem{ByteSpan{0, 0, std::nullopt}, false}));
    } else {
      EXPECT_EQ(failureOf([&] { decodeParseEnvelope(text); }), c.failure) << c.request;
    }
  }
}

TEST(ParseProtocolTests, WrongKindsAndMissingKeysFailNamingRecordAndKey) {
  struct Case {
    std::string_view envelope;
    std::string_view failure;
  };
  const std::string span = R"("isMboxMessage":false}}}})";
  // The record named is the innermost one being read, so a bad offset is blamed on ByteSpan and
  // not on the envelope around it. Neither 2.5 nor true passes for an integer, and "2" in quotes
  // is not a number. Null under a required key is reported as missing, not as the wrong kind.
  const Case cases[] = {
      {R"({"watchdogSeconds":2,"request":{"preview":{"_0":{"span":{"file":0,"offset":2.5},"isMboxMessage":false}}}})",
       "The JSON of ByteSpan: \"offset\" is not an integer."},
      {R"({"watchdogSeconds":2,"request":{"preview":{"_0":{"span":{"file":0,"offset":true},"isMboxMessage":false}}}})",
       "The JSON of ByteSpan: \"offset\" is not an integer."},
      {R"({"watchdogSeconds":2,"request":{"preview":{"_0":{"span":{"file":"0","offset":0},"isMboxMessage":false}}}})",
       "The JSON of ByteSpan: \"file\" is not an integer."},
      {R"({"watchdogSeconds":2,"request":{"preview":{"_0":{"span":{"file":0,"offset":0},"isMboxMessage":null}}}})",
       "The JSON of PreviewItem: \"isMboxMessage\" is missing."},
      {R"({"watchdogSeconds":2,"request":{"load":{"_0":{"span":{"file":0,"offset":0},"isMboxMessage":false}}}})",
       "The JSON of LoadItem: \"filename\" is missing."},
      {R"({"watchdogSeconds":"2","request":{"summarize":{"_0":[]}}})",
       "The JSON of ParseEnvelope: \"watchdogSeconds\" is not a number."},
      {R"({"request":{"summarize":{"_0":[]}}})", "The JSON of ParseEnvelope: \"watchdogSeconds\" is missing."},
  };
  for (const auto& c : cases) EXPECT_EQ(failureOf([&] { decodeParseEnvelope(c.envelope); }), c.failure) << c.envelope;
  // For text cut off in the middle, some JsonError is required but its wording is left open.
  EXPECT_NE(failureOf([] { decodeParseEnvelope("{\"watchdogSeconds\":"); }), "(no failure)");
}

TEST(ParseProtocolTests, RepliesInTheirJsonForms) {
  // Fixes the place of Previewed among the variant's alternatives; reordering them breaks this
  // line.
  EXPECT_EQ(decodeParseReply(R"({"previewed":{}})").value.index(), 2u);
  // A preview without a line has two readable forms, no "_0" at all and a null one. Writing picks
  // the first, as the next check after the loop shows. For "loaded", by contrast, a missing "_0"
  // is an error.
  for (std::string_view text : {R"({"previewed":{}})", R"({"previewed":{"_0":null}})"}) {
    auto reply = decodeParseReply(text);
    ASSERT_TRUE(std::holds_alternative<ParseReply::Previewed>(reply.value)) << text;
    EXPECT_EQ(std::get<ParseReply::Previewed>(reply.value).line, std::nullopt) << text;
  }
  EXPECT_EQ(encodeParseReply(ParseReply::previewed(std::nullopt)), R"({"previewed":{}})");
  EXPECT_EQ(encodeParseReply(ParseReply::previewed("Hello")), R"({"previewed":{"_0":"Hello"}})");
  EXPECT_EQ(std::get<ParseReply::Previewed>(decodeParseReply(R"({"previewed":{"_0":"Hi"}})").value).line, "Hi");

  EXPECT_EQ(failureOf([] { decodeParseReply(R"({"loaded":{}})"); }),
            "The JSON of ParseReply: \"loaded._0\" is missing.");
  EXPECT_EQ(failureOf([] { decodeParseReply(R"({"failed":{"_0":{}},"summaries":{"_0":[]}})"); }), oneKey);
  EXPECT_EQ(failureOf([] { decodeParseReply(R"({"previewed":{"_0":7}})"); }),
            "The JSON of ParseReply: \"previewed._0\" is not a string.");
  EXPECT_EQ(failureOf([] { decodeParseReply(R"({"summaries":{"_0":{}}})"); }),
            "The JSON of ParseReply: \"summaries._0\" is not a list.");

  // The problem has neither size nor limit, and neither key appears when it is written back.
  const std::string failed = R"({"failed":{"_0":{"kind":"damaged","detail":"The file is cut short."}}})";
  EXPECT_EQ(encodeParseReply(decodeParseReply(failed)), failed);
  EXPECT_EQ(std::get<ParseReply::Failed>(decodeParseReply(failed).value).problem,
            MessageProblem(MessageProblem::Kind::damaged, "The file is cut short."));

  EXPECT_EQ(encodeParseReply(ParseReply::summaries({})), R"({"summaries":{"_0":[]}})");
}

// The JSON date is the Unix time less 978307200, the Unix time at which 2001 begins in UTC. So
// 978307200 is written as 0, and Unix time 0 as -978307200.
TEST(ParseProtocolTests, DatesCountSecondsFrom2001) {
  MessageSummary at2001;
  at2001.date = Date::fromUnixSeconds(978307200);
  MessageSummary at1970;
  at1970.date = Date::fromUnixSeconds(0);
  const std::string text = encodeParseReply(ParseReply::summaries({at2001, at1970}));
  // The comma in the searched text ends the number, so "date":0 cannot match the start of a longer
  // one such as 0.5. It also means that another key follows the date.
  EXPECT_NE(text.find(R"("date":0,)"), std::string::npos) << text;
  EXPECT_NE(text.find(R"("date":-978307200,)"), std::string::npos) << text;
  auto rows = std::get<ParseReply::Summaries>(decodeParseReply(text).value).summaries;
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].date, Date::fromUnixSeconds(978307200));
  EXPECT_EQ(rows[1].date, Date::fromUnixSeconds(0));
  // A row may leave out its sender, preview and failure and still be read.
  EXPECT_EQ(decodeParseReply(R"({"summaries":{"_0":[{"subject":"","to":[],"cc":[],"hasAttachments":false,"date":-978307200}]}})")
                .value.index(),
            0u);
}

TEST(ParseProtocolTests, NumbersJsonCannotHoldAreNotWritten) {
  // JSON has no spelling for NaN or infinity, so the encoder must throw instead of producing text
  // that no reader would accept.
  ParseEnvelope envelope{std::nan(""), ParseRequest::summarize({})};
  EXPECT_EQ(failureOf([&] { encodeParseEnvelope(envelope); }),
            "The JSON text could not be written: a number is not finite.");
  envelope.watchdogSeconds = INFINITY;
  EXPECT_NE(failureOf([&] { encodeParseEnvelope(envelope); }), "(no failure)");
  MessageSummary row;
  // Infinity less the 2001 offset is still infinity, so a date meets the same refusal as a plain
  // number.
  row.date = Date::fromUnixSeconds(INFINITY);
  EXPECT_NE(failureOf([&] { encodeParseReply(ParseReply::summaries({row})); }), "(no failure)");
}

// Both names are compared with literals, so renaming either constant has to be done here too.
TEST(ParseProtocolTests, TheServiceIsNamedForItsTransport) {
  EXPECT_EQ(ParseServiceInterface::serviceName, "app.letterwise.mac.parser");
  EXPECT_EQ(ParseServiceInterface::performCall, "perform:files:reply:");
}

}  // namespace
}  // namespace letterwise
