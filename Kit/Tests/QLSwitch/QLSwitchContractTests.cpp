/*
 * Holds the values that a QLSwitch order and its result are made of to fixed expectations: when an
 * order is fresh, what a tool's listing says about Mail's preview, and which command lines a
 * request expands to. The later tests send the same values through toJson, prettyJson, parseJson
 * and fromJson, so the written form and the refusals on reading are both pinned. Most tests walk a
 * table and print the failing row. The moment is a constant handed in and tool output is given as
 * text, so no clock, tool or file takes part.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LetterwiseKit/Json/JsonFields.hpp"
#include "LetterwiseKit/QLSwitch/QLSwitchContract.hpp"
#include "LetterwiseKit/QLSwitch/QLSwitchFiles.hpp"
#include "LetterwiseKit/QLSwitch/QLSwitchRunner.hpp"
#include "Support/TestPaths.hpp"

namespace letterwise {
namespace {

// Upper case with hyphens, the form that the refused ids in the freshness table depart from.
constexpr const char* someId = "E621E1F8-C36C-495A-93FC-0C247A3E6E5F";
// Doubles near 1800000000 lie about 0.00000024 apart, so the millisecond offsets used below
// survive being added to it.
const Date now{1800000000.0};

// Freshness needs both a well-formed id and a creation time inside the window. Both ends belong to
// the window: 30.000 seconds old and 5.000 seconds ahead still pass, one millisecond beyond either
// does not.
TEST(QLSwitchContractTests, AnOrderIsFreshFromThirtySecondsBeforeToFiveAfter) {
  struct Case {
    std::string id;
    double offset;  // createdAt minus now
    bool fresh;
  };
  // The rows with another id keep the offset at 0, so only the id can turn them down. Lower case
  // is accepted; missing hyphens and added braces are not. The last row appends a zero byte, which
  // makes 37 characters, and would slip through a check that stopped at the end of a C string.
  const std::vector<Case> cases{
      {someId, 0, true},
      {someId, -30.000, true},
      {someId, -30.001, false},
      {someId, 5.000, true},
      {someId, 5.001, false},
      {"e621e1f8-c36c-495a-93fc-0c247a3e6e5f", 0, true},
      {"abc", 0, false},
      {"", 0, false},
      {"E621E1F8C36C495A93FC0C247A3E6E5F", 0, false},
      {"{E621E1F8-C36C-495A-93FC-0C247A3E6E5F}", 0, false},
      {std::string(someId) + std::string(1, '\0'), 0, false},
  };
  for (const auto& c : cases) {
    // A negative offset makes an older order: -30.001 gives a creation time of 1799999969.999.
    QLSwitchOrder order{c.id, QLSwitchRequest::off, Date{now.secondsSince1970 + c.offset}};
    EXPECT_EQ(order.isFresh(now), c.fresh) << c.id << " " << c.offset;
  }
  // Comparisons with NaN are false, so a check that only asked "too old?" or "too new?" would let
  // this order pass. The window has to be tested so that a failed comparison means not fresh.
  QLSwitchOrder notANumber{someId, QLSwitchRequest::off, Date{std::numeric_limits<double>::quiet_NaN()}};
  EXPECT_FALSE(notANumber.isFresh(now));
}

// The first line that names the extension decides, and the mark is what stands before the name
// once white space is dropped. No mark at all means unset, while a mark other than a single plus
// or minus, or no line with the name, means unknown.
TEST(QLSwitchContractTests, TheListingGivesTheMarkBeforeTheFirstLineNamingTheExtension) {
  struct Case {
    std::string listing;
    MailPreviewElection election;
  };
  // White space here includes tabs and Unicode spaces: the bytes C2 A0 are a no-break space and E2
  // 80 83 an em space. That literal is split after \x83 because a hex escape takes in every hex
  // digit that follows, and the "c" of "com" is one. Where two lines name the extension with
  // different marks, the rows expect the upper one to win.
  const std::vector<Case> cases{
      {"   -   com.apple.mail.MailQuickLookExtension(16.0)", MailPreviewElection::ignored},
      {"   +   com.apple.mail.MailQuickLookExtension(16.0)", MailPreviewElection::elected},
      {"\t+\tcom.apple.mail.MailQuickLookExtension(16.0)\n", MailPreviewElection::elected},
      {"com.apple.mail.MailQuickLookExtension(16.0)", MailPreviewElection::unset},
      {"      com.apple.mail.MailQuickLookExtension(16.0)", MailPreviewElection::unset},
      {"\xC2\xA0-\xE2\x80\x83"
       "com.apple.mail.MailQuickLookExtension",
       MailPreviewElection::ignored},
      {"   !   com.apple.mail.MailQuickLookExtension(16.0)", MailPreviewElection::unknown},
      {"  --   com.apple.mail.MailQuickLookExtension(16.0)", MailPreviewElection::unknown},
      {"", MailPreviewElection::unknown},
      {"\n\n", MailPreviewElection::unknown},
      {"   -   com.apple.mail.Other(16.0)\n", MailPreviewElection::unknown},
      {"\n\n   -   com.apple.mail.MailQuickLookExtension(16.0)\n   +   com.apple.mail.MailQuickLookExtension(16.0)",
       MailPreviewElection::ignored},
      {"noise\n+ com.apple.mail.MailQuickLookExtension\n- com.apple.mail.MailQuickLookExtension",
       MailPreviewElection::elected},
  };
  for (const auto& c : cases) EXPECT_EQ(mailPreviewElection(c.listing), c.election) << c.listing;

  // The answer is an optional, so an empty one would fail against false as well as against true.
  // Unset counts as on, since nothing has turned the preview off; unknown gives no answer and must
  // not be read as off.
  EXPECT_EQ(mailPreviewIsOn(MailPreviewElection::ignored), false);
  EXPECT_EQ(mailPreviewIsOn(MailPreviewElection::elected), true);
  EXPECT_EQ(mailPreviewIsOn(MailPreviewElection::unset), true);
  EXPECT_EQ(mailPreviewIsOn(MailPreviewElection::unknown), std::nullopt);
}

// Leading space has to stay, because the mark in a listing is found by what precedes the name. A
// byte that is no valid UTF-8 becomes U+FFFD, so the text can go into JSON.
TEST(QLSwitchContractTests, RecordedOutputDropsTrailingSpaceOnlyAndReplacesInvalidBytes) {
  struct Case {
    std::string bytes;
    std::string text;
  };
  // The sequence cut short in "a\xC3" gives one replacement character after the "a". The line
  // separator (E2 80 A8) and the no-break space count as trailing space, just as the carriage
  // return and newline do, while a newline between two words is kept.
  const std::vector<Case> cases{
      {"  ok \n\n", "  ok"},
      {"", ""},
      {" \n\t", ""},
      {"\xFF", "\xEF\xBF\xBD"},
      {"a\xC3", "a\xEF\xBF\xBD"},
      {"done\r\n\xE2\x80\xA8\xC2\xA0", "done"},
      {"two\nlines\n", "two\nlines"},
  };
  for (const auto& c : cases) EXPECT_EQ(QLSwitchToolRun::recordedOutput(test::bytesOf(c.bytes)), c.text) << c.bytes;
}

// Status 0 is a run that succeeded; passing 1 gives a failed run whose output could still be read,
// which separates the two reasons for not using it.
QLSwitchToolRun listingRun(std::string output, std::int32_t status = 0) {
  return {std::string(QLSwitch::pluginkit), {"-m"}, status, std::move(output), std::nullopt};
}

// One run is the length of a status order and four that of an off order, so these counts mark an
// order that ran to its end. With two runs the order stopped midway, and its last output is not
// taken as the final state even though it reads well.
TEST(QLSwitchContractTests, TheElectionComesFromTheLastListingOfACompleteOrderElseFromAfter) {
  const QLSwitchToolRun ignored = listingRun("   -   com.apple.mail.MailQuickLookExtension(16.0)");
  const QLSwitchToolRun unreadable = listingRun("nothing here");
  struct Case {
    const char* what;
    std::vector<QLSwitchToolRun> runs;
    MailPreviewElection election;
  };
  const std::vector<Case> cases{
      {"one run", {ignored}, MailPreviewElection::ignored},
      {"four runs", {unreadable, unreadable, unreadable, ignored}, MailPreviewElection::ignored},
      {"two runs", {ignored, ignored}, MailPreviewElection::elected},
      {"last run failed", {ignored, ignored, ignored, listingRun(ignored.output, 1)}, MailPreviewElection::elected},
      {"last listing unreadable", {ignored, ignored, ignored, unreadable}, MailPreviewElection::elected},
      {"no runs", {}, MailPreviewElection::elected},
  };
  for (const auto& c : cases) {
    QLSwitchResult result;
    // Set to the opposite of what the readable listing says, so each row shows which source was
    // used: ignored comes from the last run, elected from this field.
    result.after = MailPreviewElection::elected;
    result.runs = c.runs;
    EXPECT_EQ(result.election(), c.election) << c.what;
  }
}

TEST(QLSwitchContractTests, ConstantsAndCommandLines) {
  EXPECT_EQ(QLSwitch::helperRequirement(),
            "anchor apple generic and identifier \"app.letterwise.mac.qlswitch\" and certificate "
            "leaf[subject.OU] = \"Q4MT2KW7RB\"");
  // Equal addresses show that calls share one lasting string, so a caller may keep the reference.
  EXPECT_EQ(&QLSwitch::helperRequirement(), &QLSwitch::helperRequirement());
  EXPECT_EQ(QLSwitch::markerText.size(), 83u);
  EXPECT_EQ(QLSwitch::pluginkit, "/usr/bin/pluginkit");
  EXPECT_EQ(QLSwitch::qlmanage, "/usr/bin/qlmanage");

  // Switching on asks for "default", which takes the earlier choice back instead of forcing the
  // extension. Status changes nothing and so has no election word.
  EXPECT_EQ(election(QLSwitchRequest::off), "ignore");
  EXPECT_EQ(election(QLSwitchRequest::on), "default");
  EXPECT_EQ(election(QLSwitchRequest::status), std::nullopt);
  EXPECT_EQ(fromString<QLSwitchRequest>("toggle"), std::nullopt);
  // The order of the cases is pinned along with their number.
  const auto cases = allCases<QLSwitchRequest>();
  EXPECT_EQ((std::vector<QLSwitchRequest>(cases.begin(), cases.end())),
            (std::vector<QLSwitchRequest>{QLSwitchRequest::off, QLSwitchRequest::on, QLSwitchRequest::status}));

  using Lines = std::vector<std::vector<std::string>>;
  const std::vector<std::string> list{"/usr/bin/pluginkit", "-m", "-v", "-i", "com.apple.mail.MailQuickLookExtension"};
  EXPECT_EQ(commands(QLSwitchRequest::status), Lines{list});
  // The order of the four matters: the first listing shows the state before the change, then come
  // the election and the Quick Look reset, and the closing listing shows what came of it. That
  // last one is what QLSwitchResult::election() reads, so a command added after it would break the
  // reading.
  EXPECT_EQ(commands(QLSwitchRequest::off),
            (Lines{list,
                   {"/usr/bin/pluginkit", "-e", "ignore", "-i", "com.apple.mail.MailQuickLookExtension"},
                   {"/usr/bin/qlmanage", "-r"},
                   list}));
  EXPECT_EQ(commands(QLSwitchRequest::on)[1], (std::vector<std::string>{"/usr/bin/pluginkit", "-e", "default", "-i",
                                                                        "com.apple.mail.MailQuickLookExtension"}));
}

// The first run has a duration and the second has none, so one round trip covers both forms.
// Nearly all the fractions (.125, .25, .5, .75) are exact in binary, which keeps the expected text
// short and the comparison after reading exact.
QLSwitchResult fullResult() {
  QLSwitchResult result;
  result.id = someId;
  result.request = "off";
  result.finishedAt = Date{1800000001.5};
  result.ok = true;
  result.before = MailPreviewElection::unset;
  result.after = MailPreviewElection::ignored;
  result.switchedByLetterwise = true;
  result.message = "Mail's .eml preview is off; Letterwise's is used.";
  result.runs = {{"/usr/bin/pluginkit", {"-m", "-v"}, 0, "   -   x", 0.25},
                 {"/usr/bin/qlmanage", {"-r"}, -1, "", std::nullopt}};
  result.timing =
      QLSwitchTiming{Date{1800000000.0}, Date{1800000000.125}, Date{1800000001.5}, 0.001, Date{1800000002.75}};
  return result;
}

// The text has a space before each colon, two spaces of indent a level and no newline at the end.
// It is compared literally, so a change in the printer shows here even if the JSON would still
// read the same.
TEST(QLSwitchContractTests, FilesArePrettyWithSortedKeysAndDatesSince1970) {
  QLSwitchOrder order{someId, QLSwitchRequest::on, Date{1700000000.25}};
  EXPECT_EQ(prettyJson(toJson(order)),
            "{\n"
            "  \"createdAt\" : 1700000000.25,\n"
            "  \"id\" : \"E621E1F8-C36C-495A-93FC-0C247A3E6E5F\",\n"
            "  \"request\" : \"on\"\n"
            "}");
  EXPECT_EQ(fromJson<QLSwitchOrder>(parseJson(prettyJson(toJson(order)))), order);

  QLSwitchResult result = fullResult();
  std::string text = prettyJson(toJson(result));
  // Searches for a stretch of the text instead of the whole, enough to show that nested arrays and
  // objects indent further and that the keys inside a run are sorted too.
  EXPECT_NE(text.find("\n  \"runs\" : [\n    {\n      \"arguments\" : [\n        \"-m\",\n        \"-v\"\n      ],\n"
                      "      \"output\" : \"   -   x\",\n      \"seconds\" : 0.25,\n      \"status\" : 0,\n"),
            std::string::npos)
      << text;
  EXPECT_NE(
      text.find("\"timing\" : {\n    \"appPickedUpAt\" : 1800000002.75,\n    \"commandsFinishedAt\" : 1800000001.5,"),
      std::string::npos)
      << text;
  EXPECT_EQ(fromJson<QLSwitchResult>(parseJson(text)), result);
  // The object is built with "b" first, so the sorting must come from the printer. Empty
  // containers stay on one line.
  EXPECT_EQ(prettyJson(boost::json::object{{"b", boost::json::array{}}, {"a", boost::json::object{}}}),
            "{\n  \"a\" : {},\n  \"b\" : []\n}");
}

// An absent value has no key at all, not a null, and reading takes the missing key as absent
// again. Required keys are treated differently: leaving one out is an error, as the strict reading
// test shows.
TEST(QLSwitchContractTests, AbsentOptionalsAreLeftOutAndReadBackEqual) {
  QLSwitchResult result = fullResult();
  result.id.reset();
  result.timing.reset();
  result.runs[0].seconds.reset();
  auto json = toJson(result);
  EXPECT_FALSE(json.as_object().contains("id"));
  EXPECT_FALSE(json.as_object().contains("timing"));
  EXPECT_FALSE(json.at("runs").at(0).as_object().contains("seconds"));
  EXPECT_EQ(fromJson<QLSwitchResult>(parseJson(prettyJson(json))), result);

  QLSwitchTiming timing{Date{1}, Date{2}, Date{3}, std::nullopt, std::nullopt};
  auto timingJson = toJson(timing);
  // Three of the five fields are required; the two empty ones leave no trace.
  EXPECT_EQ(timingJson.as_object().size(), 3u);
  EXPECT_EQ(fromJson<QLSwitchTiming>(timingJson), timing);
  // The wait runs from the first moment to the second: 12.5 - 10 = 2.5. The third plays no part.
  EXPECT_EQ((QLSwitchTiming{Date{10}, Date{12.5}, Date{13}, {}, {}}.helperLaunchSeconds()), 2.5);
}

// A wrong type, an unknown value or a missing key ends the reading with a JsonError whose sentence
// names the type and, where there is one, the key. Keys the reader does not know are passed over,
// as "extra" in the first row shows.
TEST(QLSwitchContractTests, ReadingIsStrict) {
  const std::string order = R"("id": "E621E1F8-C36C-495A-93FC-0C247A3E6E5F")";
  struct Case {
    std::string json;
    std::string failure;  // empty: reads
  };
  const std::vector<Case> orders{
      {"{\"createdAt\": 1700000000.5, " + order + ", \"request\": \"off\", \"extra\": [1]}", ""},
      {"{\"createdAt\": 1700000000.5, " + order + ", \"request\": \"toggle\"}",
       "The JSON of QLSwitchOrder: \"request\" has the unknown value \"toggle\"."},
      {"{\"createdAt\": \"soon\", " + order + ", \"request\": \"off\"}",
       "The JSON of QLSwitchOrder: \"createdAt\" is not a number."},
      {"{" + order + ", \"request\": \"off\"}", "The JSON of QLSwitchOrder: \"createdAt\" is missing."},
      {"{\"createdAt\": 1, \"id\": 7, \"request\": \"off\"}", "The JSON of QLSwitchOrder: \"id\" is not a string."},
      {"[]", "The JSON of QLSwitchOrder is not an object."},
  };
  for (const auto& c : orders) {
    // Stays empty when the reading succeeds, which is what the table expects of a good row. Only
    // JsonError is caught, so another exception fails the test instead of passing for a refusal.
    std::string failure;
    try {
      fromJson<QLSwitchOrder>(parseJson(c.json));
    } catch (const JsonError& error) {
      failure = error.sentence();
    }
    EXPECT_EQ(failure, c.failure) << c.json;
  }

  // Ends right after the colon of "status", so each row supplies the number and the closing brace.
  const std::string run = R"("arguments": [], "output": "", "tool": "/usr/bin/qlmanage", "status": )";
  // The status is a signed 32-bit number: -2147483648 is the lowest that fits and 2147483648 is
  // one past the highest. A fraction is refused, not rounded, and true is not taken as 1.
  const std::vector<Case> runs{
      {"{" + run + "2}", ""},
      {"{" + run + "-2147483648}", ""},
      {"{" + run + "1.5}", "The JSON of QLSwitchToolRun: \"status\" is not an integer."},
      {"{" + run + "2147483648}", "The JSON of QLSwitchToolRun: \"status\" is out of range."},
      {"{" + run + "true}", "The JSON of QLSwitchToolRun: \"status\" is not an integer."},
  };
  for (const auto& c : runs) {
    std::string failure;
    try {
      fromJson<QLSwitchToolRun>(parseJson(c.json));
    } catch (const JsonError& error) {
      failure = error.sentence();
    }
    EXPECT_EQ(failure, c.failure) << c.json;
  }

  // Starts from a value that reads well and spoils one field at a time, so the exception can only
  // come from that field. The second spoiling begins with fresh JSON for the same reason.
  auto json = toJson(fullResult());
  json.as_object()["before"] = "maybe";
  EXPECT_THROW(fromJson<QLSwitchResult>(json), JsonError);
  json = toJson(fullResult());
  // The number 1 does not pass for true.
  json.as_object()["ok"] = 1;
  EXPECT_THROW(fromJson<QLSwitchResult>(json), JsonError);
}

}  // namespace
}  // namespace letterwise
