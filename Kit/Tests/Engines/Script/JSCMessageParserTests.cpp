/*
 * Runs the JavaScriptCore mail parser on small scripts written inside the tests and checks what
 * its answers and failures become in C++. A script defines `__letterwiseParse`, the engine calls
 * it with bytes, name and format, and the object its promise settles with is mapped to a
 * ParsedMessage whose fields are compared. Where the inside of the script environment matters, the
 * script packs what it saw into `subject`, which serves as the channel back. Several tests parse
 * more than once with one engine, because an engine has to stay usable after a failure and must
 * not carry results from one parse into the next.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <thread>

#include "LetterwiseKit/Engines/Script/JSCMessageParser.hpp"
#include "LetterwiseKit/Model/MailParseError.hpp"
#include "LetterwiseKit/Problems/MessageProblem.hpp"
#include "Support/TestPaths.hpp"

namespace letterwise {
namespace {

using test::bytesOf;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// An engine whose parser script answers every parse with the object `result` evaluates to;
// `bytes` (the file), `filename` and `format` are in scope.
JSCMessageParser answering(const std::string& result) {
  // The text is pasted into the script as source, so it is evaluated anew at each parse. It stands
  // as an argument of a call, which lets an object literal be written without extra parentheses.
  return JSCMessageParser(
      "globalThis.__letterwiseParse = function (bytes, filename, format) { return Promise.resolve(" + result + "); };");
}

// Runs the action and gives back the description of a MailParseError. Another kind of exception
// passes through to the test, and the fixed text for a run without an error cannot be mistaken for
// one of the expected messages.
std::string failureOf(const std::function<void()>& run) {
  try {
    run();
  } catch (const MailParseError& error) {
    return error.description;
  }
  return "(no failure)";
}

// By the format's name, as the script gets it: these scripts answer whatever the bytes hold.
ParsedMessage parseWith(JSCMessageParser& engine, std::string_view data = "x") {
  // The explicit std::string picks the overload that takes a format name instead of a MailFormat.
  // The default of one byte matters to scripts that choose their answer by the first byte or by an
  // empty file.
  return engine.parse(bytesOf(data), "message.eml", std::string("eml"));
}

TEST(JSCMessageParserTests, HandsOverBytesNameAndFormat) {
  auto engine =
      answering("{ subject: Array.from(bytes).join(',') + '|' + bytes.length + '|' + filename + '|' + format }");
  // The letters A and B arrive as the byte values 65 and 66, followed by the length 2, the name
  // and the format's name.
  EXPECT_EQ(engine.parse(bytesOf("AB"), "a.msg", MailFormat::oft).subject, "65,66|2|a.msg|oft");
  // An empty file still reaches the script as an array, of length 0, and an empty name as an empty
  // string: hence nothing before the first bar and nothing between the second and third.
  EXPECT_EQ(engine.parse(Bytes{}, "", MailFormat::tnef).subject, "|0||tnef");
  EXPECT_EQ(engine.engineName(), "jsc");
  EXPECT_GT(engine.startupMilliseconds(), 0);
}

// A script reaches JavaScriptCore as UTF-8 when it is ASCII alone and as UTF-16 otherwise:
// either way its text must read the same.
TEST(JSCMessageParserTests, AScriptReadsAlikeWhateverItsText) {
  // The raw string keeps its escapes, so that script is pure ASCII although its value is not; the
  // next case puts the UTF-8 bytes themselves into the source. The last one gives explicit
  // lengths, since a plain C string would end at the zero byte.
  const struct {
    std::string literal;
    std::string subject;
  } cases[] = {
      {"'plain'", "plain"},
      {R"('caf\u00e9 \u{1F600}')", "caf\xc3\xa9 \xf0\x9f\x98\x80"},
      {"'caf\xc3\xa9 \xf0\x9f\x98\x80'", "caf\xc3\xa9 \xf0\x9f\x98\x80"},
      {std::string("'a\0b'", 5), std::string("a\0b", 3)},
  };
  for (const auto& c : cases) {
    auto engine = answering("{ subject: " + c.literal + " }");
    EXPECT_EQ(parseWith(engine).subject, c.subject) << c.literal;
  }
}

TEST(JSCMessageParserTests, MapsTheResultWithItsDefaults) {
  // Mixes good values with wrong ones in a single answer, so that the checks below also show that
  // a bad field or list entry does not spoil its neighbours.
  auto engine = answering(R"({
      subject: 42, from: { name: 'Ann', email: 'a@x' }, sender: 'not an object',
      to: [null, { email: 'b@x' }, undefined, { name: 'NoMail' }], cc: { email: 'single@x' },
      dateMs: 1500, html: '<p>', text: null,
      attachmentNames: ['a', null, undefined, 3], warnings: 'not an array',
      evidence: {
        headers: [{ key: 'Subject', value: 'Hi' }, { key: 'X-Empty' }, null, 7],
        replyTo: [{ email: 'r@x' }], messageId: '<id@x>',
        attachments: [
          { filename: 'p.png', mimeType: 'image/png', size: 3.9, inline: 1, contentId: 'c1',
            content: new Uint8Array([9, 1, 2, 3, 9]).subarray(1, 4) },
          { filename: 'e', contentId: '', content: 'not bytes' },
          { filename: 'n', size: Infinity, content: new Uint8Array([1, 2]) },
          null ]
      } })");
  ParsedMessage message = parseWith(engine);
  EXPECT_EQ(message.subject, "42");
  EXPECT_EQ(message.from, (MailAddress{"Ann", "a@x"}));
  EXPECT_FALSE(message.sender);
  // Entries that are no objects are dropped, so four become two. In those kept, a missing name is
  // absent while a missing address is an empty string.
  EXPECT_EQ(message.to, (std::vector<MailAddress>{{std::nullopt, "b@x"}, {"NoMail", ""}}));
  // A lone object is not taken as a list of one: a value that is no array gives an empty list.
  EXPECT_TRUE(message.cc.empty());
  ASSERT_TRUE(message.date);
  // Milliseconds become seconds: 1500 / 1000 = 1.5.
  EXPECT_DOUBLE_EQ(message.date->secondsSince1970, 1.5);
  EXPECT_EQ(message.html, "<p>");
  EXPECT_FALSE(message.text);
  // Unlike address lists, lists of text drop nothing: each entry is converted as JavaScript's
  // String would do it, so null becomes the word "null" and the positions stay.
  EXPECT_EQ(message.attachmentNames, (std::vector<std::string>{"a", "null", "undefined", "3"}));
  EXPECT_TRUE(message.warnings.empty());
  ASSERT_TRUE(message.evidence);
  const MessageEvidence& evidence = *message.evidence;
  // A header without a value is kept with an empty one, while null and 7 are dropped because they
  // are no objects.
  EXPECT_EQ(evidence.headers, (std::vector<MessageEvidence::Header>{{"Subject", "Hi"}, {"X-Empty", ""}}));
  EXPECT_EQ(evidence.replyTo, (std::vector<MailAddress>{{std::nullopt, "r@x"}}));
  EXPECT_EQ(evidence.messageId, "<id@x>");
  ASSERT_EQ(evidence.attachments.size(), 3u);
  // The size 3.9 loses its fraction and the truthy 1 reads as true. The content is a view that
  // starts one byte into a buffer of five, so the 9s on both sides must not appear.
  EXPECT_EQ(evidence.attachments[0],
            (MessageEvidence::Attachment{"p.png", "image/png", 3, true, "c1", Bytes{1, 2, 3}}));
  // An empty content id stays an empty string and does not become absent. Content that is no byte
  // array reads as no bytes, and the missing size then counts those: 0.
  EXPECT_EQ(evidence.attachments[1], (MessageEvidence::Attachment{"e", "", 0, false, "", Bytes{}}));
  EXPECT_EQ(evidence.attachments[2].size, 2) << "a size that is no finite number counts the bytes";
  ASSERT_EQ(message.inlineParts.size(), 1u) << "an empty content id is no inline part";
  EXPECT_EQ(message.inlineParts[0].filename, "p.png");
}

// Values that throw when read or converted read as absent (a field's text) or empty (a list's
// text); a text too long to share the joined one arrives on its own, in its place.
TEST(JSCMessageParserTests, ThrowingValuesAndLongTextsKeepTheirPlaces) {
  // The long text ends in a two-byte letter and a lone surrogate, so its length in UTF-16 units
  // differs from its length in UTF-8. The short text after it shows that the values following a
  // long one are still found at their own places.
  auto engine = answering(R"((() => {
      const throwing = { get name() { throw new Error('getter'); }, email: 'e@x' };
      const long = 'L'.repeat(70000) + '\u00e9\ud800';
      const unconvertible = { toString() { throw new Error('no text'); } };
      return {
        subject: Symbol('s'), from: throwing, html: long, text: 'after \ud83d\ude00',
        attachmentNames: [Symbol('n'), unconvertible, long, 'z'],
        warnings: Object.defineProperty([1, 2], 1, { get() { throw new Error('element'); } }),
        evidence: { messageId: unconvertible, attachments: [
          { get filename() { throw new Error('f'); }, mimeType: long, content: new Uint8Array([5]) } ] } };
    })())");
  // The lone surrogate has no UTF-8 form and arrives as U+FFFD, the bytes EF BF BD. The whole is
  // 70000 + 2 + 3 = 70005 bytes.
  const std::string longText = std::string(70000, 'L') + "\xc3\xa9\xef\xbf\xbd";
  ParsedMessage message = parseWith(engine);
  EXPECT_EQ(message.subject, "");
  // The getter that throws costs the name alone; the address beside it is still read.
  EXPECT_EQ(message.from, (MailAddress{std::nullopt, "e@x"}));
  EXPECT_EQ(message.html, longText);
  EXPECT_EQ(message.text, "after \xf0\x9f\x98\x80");
  EXPECT_EQ(message.attachmentNames, (std::vector<std::string>{"", "", longText, "z"}));
  // Here reading the element throws, not converting it, so it counts as undefined and gives that
  // word. A value that is read but cannot be converted gives an empty text instead, as in the
  // attachment names above.
  EXPECT_EQ(message.warnings, (std::vector<std::string>{"1", "undefined"}));
  ASSERT_TRUE(message.evidence);
  EXPECT_FALSE(message.evidence->messageId);
  ASSERT_EQ(message.evidence->attachments.size(), 1u);
  // The file name whose getter throws falls back to empty, the content id that was never given is
  // absent, and the missing size counts the one byte of content.
  EXPECT_EQ(message.evidence->attachments[0],
            (MessageEvidence::Attachment{"", longText, 1, false, std::nullopt, Bytes{5}}));
}

// Many views of one buffer, as a reader that finds its attachments in the file's bytes hands
// them over, each with its own bytes; a script that replaces the typed arrays' getters
// afterwards does not change what is read.
TEST(JSCMessageParserTests, ManyViewsOfOneBufferArriveEachWithItsBytes) {
  // The replaced getter would report one byte for each typed array, so lengths must not be read
  // through the property a script can change. The file's bytes repeat after 253, which makes a
  // view read from a slightly wrong offset show other values.
  auto engine = answering(R"((() => {
      Object.defineProperty(Object.getPrototypeOf(Uint8Array.prototype), 'byteLength', { get() { return 1; } });
      const file = new Uint8Array(200000).map((_, i) => i % 253);
      const attachments = [];
      for (let i = 0; i < 1000; i++) attachments.push({ filename: 'f' + i, content: file.subarray(i * 3, i * 3 + 3) });
      attachments.push({ filename: 'large', content: file.subarray(100000) });
      attachments.push({ filename: 'other', content: new Float64Array([1]), size: '7' });
      return { evidence: { attachments } };
    })())");
  ParsedMessage message = parseWith(engine);
  ASSERT_TRUE(message.evidence);
  const auto& parts = message.evidence->attachments;
  ASSERT_EQ(parts.size(), 1002u);
  for (std::size_t i = 0; i < 1000; ++i) {
    // Works out the bytes view i must hold, wrapping each one separately: view 84 starts at offset
    // 252 and holds 252, 0, 1.
    const std::uint8_t first = static_cast<std::uint8_t>((i * 3) % 253);
    ASSERT_EQ(parts[i].content, (Bytes{first, static_cast<std::uint8_t>((i * 3 + 1) % 253),
                                       static_cast<std::uint8_t>((i * 3 + 2) % 253)}))
        << i;
    ASSERT_EQ(parts[i].size, 3) << i;
  }
  EXPECT_EQ(parts[1000].content.size(), 100000u);
  // The last view begins in the middle of the buffer. 253 * 395 = 99935, so its first byte is 65.
  EXPECT_EQ(parts[1000].content[0], 100000 % 253);
  // The bytes are those of the double 1.0 in little-endian order, copied as they lie in memory
  // without converting the number.
  EXPECT_EQ(parts[1001].content, (Bytes{0, 0, 0, 0, 0, 0, 0xf0, 0x3f})) << "a view's bytes, whatever its type";
  EXPECT_EQ(parts[1001].size, 8) << "a size that is no number counts the bytes";
}

TEST(JSCMessageParserTests, ByteArraysMadeForTheHostArriveWhole) {
  // One array whole (taken as it is), a view of part of another and the same array twice
  // (copied), each with bytes written by the script; lengths that are no array length throw.
  auto engine = answering(R"((() => {
      const fill = (array) => { for (let i = 0; i < array.length; i++) array[i] = i % 251; return array; };
      const whole = fill(__lw_bytes(70000));
      const other = fill(__lw_bytes(70000));
      const refused = [0, -1, 1.5, 2 ** 40, 'x'].map((n) => { try { __lw_bytes(n); return 'made'; } catch (e) { return e.name; } });
      return { subject: refused.join(','), evidence: { attachments: [
        { filename: 'whole', content: whole }, { filename: 'part', content: other.subarray(1, 4) },
        { filename: 'again', content: whole } ] } };
    })())");
  // The second round uses the same engine after the first message is gone, so arrays handed over
  // earlier must not affect those made later.
  for (int round = 0; round < 2; ++round) {
    ParsedMessage message = parseWith(engine);
    // Zero is refused like the negative, fractional, huge and non-numeric lengths, so a script
    // cannot ask for an empty array this way.
    EXPECT_EQ(message.subject, "RangeError,RangeError,RangeError,RangeError,RangeError");
    ASSERT_TRUE(message.evidence);
    const auto& parts = message.evidence->attachments;
    ASSERT_EQ(parts.size(), 3u);
    Bytes expected(70000);
    for (std::size_t i = 0; i < expected.size(); ++i) expected[i] = static_cast<std::uint8_t>(i % 251);
    EXPECT_EQ(parts[0].content, expected);
    EXPECT_EQ(parts[1].content, (Bytes{1, 2, 3}));
    EXPECT_EQ(parts[2].content, expected) << "the second view reads the bytes the first one took";
  }
}

// A winmail.dat's attachments are views of the file the reader was given: large ones that make
// up most of it share the reader's copy of the file instead of being copied out one by one; a
// large one that is a small share of the file is copied, so that it does not hold the file.
TEST(JSCMessageParserTests, LargeViewsOfTheFileShareItsCopy) {
  // The bytes repeat after 251, so expected contents can be worked out from an offset. Views a and
  // b cover 100000 + 149990 of the 250000 bytes, nearly the whole file.
  Bytes file(250000);
  for (std::size_t i = 0; i < file.size(); ++i) file[i] = static_cast<std::uint8_t>(i % 251);
  auto engine = answering(R"({ evidence: { attachments: [
      { filename: 'a', content: bytes.subarray(10, 100010) }, { filename: 'b', content: bytes.subarray(100010, 250000) },
      { filename: 'c', content: bytes.subarray(5, 8) } ] } })");
  // Parsing twice shows that a copy shared with the first message does not stand in the way of the
  // next parse.
  for (int round = 0; round < 2; ++round) {
    ParsedMessage message = engine.parse(file, "winmail.dat", MailFormat::tnef);
    ASSERT_TRUE(message.evidence);
    const auto& parts = message.evidence->attachments;
    ASSERT_EQ(parts.size(), 3u);
    EXPECT_EQ(parts[0].content, Bytes(file.begin() + 10, file.begin() + 100010));
    EXPECT_EQ(parts[1].content, Bytes(file.begin() + 100010, file.end()));
    EXPECT_EQ(parts[2].content, (Bytes{5, 6, 7}));
    // View a starts at offset 10 and is 100000 bytes long, so its end is offset 100010, where b
    // begins. The two pointers meet because both contents lie in one buffer; contents that were
    // merely equal would not show that.
    EXPECT_EQ(parts[0].content.data() + 100000, parts[1].content.data()) << "one copy of the file, shared";
  }
  // This view is 70000 of 250000 bytes, 28 percent of the file. Its bytes must be right whichever
  // way they are held.
  auto small = answering("{ evidence: { attachments: [ { filename: 'a', content: bytes.subarray(1, 70001) } ] } }");
  ParsedMessage message = small.parse(file, "winmail.dat", MailFormat::tnef);
  ASSERT_TRUE(message.evidence);
  EXPECT_EQ(message.evidence->attachments[0].content, Bytes(file.begin() + 1, file.begin() + 70001));
}

// A part with a Content-ID is evidence and an inline part at once, with one copy of its bytes;
// an array the script asks for reads zero until the script writes it.
TEST(JSCMessageParserTests, AnInlinePartSharesItsBytesWithItsEvidence) {
  auto engine = answering(R"({ evidence: { attachments: [
      { filename: 'logo.png', contentId: '<logo>', content: __lw_bytes(70000) } ] } })");
  ParsedMessage message = parseWith(engine);
  ASSERT_TRUE(message.evidence);
  ASSERT_EQ(message.inlineParts.size(), 1u);
  const SharedBytes& evidence = message.evidence->attachments[0].content;
  // Comparing the pointers, not the bytes, is what tells sharing from two equal copies.
  EXPECT_EQ(message.inlineParts[0].content.data(), evidence.data());
  // Bytes(70000) is filled with zeros, which is what the untouched array must read as.
  EXPECT_EQ(evidence, Bytes(70000));
}

// The host function takes the text, a start, an end and a two-element state, and returns the bytes
// of whole groups of four letters. `state[0]` holds how many letters are left over, and passing
// the same state on lets the next run complete the group.
TEST(JSCMessageParserTests, TheHostDecodesBase64RunsCarryingLettersOver) {
  // Each case decodes `runs` of one text one after another; the subject shows the bytes of
  // each run's result and the letters left over, or the error's name.
  struct Case {
    std::string runs;
    std::string expected;
    std::string why;
  };
  // In the second case QU is half a group: no bytes, two letters kept. JD from the next run
  // completes QUJD, which decodes to 65,66,67, and RA stays behind as two letters. In the last
  // case RA== likewise produces no byte, because padding does not close a group.
  for (const auto& c : std::vector<Case>{
           {"['QUJD']", "65,66,67|0", "one whole group"},
           {"['QU', 'JDRA']", "|2;65,66,67|2", "letters carried into the next run"},
           {"['Q U\\r\\n=J-D*']", "65,66,67|0", "every other byte skipped"},
           {"['QUJDRA==']", "65,66,67|2", "padding is no letter: two are left over"},
       }) {
    // The runs are pasted in twice: joined, as the one text being decoded, and as a list, whose
    // encoded lengths give the bounds of each call. The state lives outside the loop, or the
    // letters carried over would be lost between runs.
    auto engine = answering(R"((() => {
        const text = new TextEncoder().encode()" +
                            c.runs + R"(.join(''));
        const state = new Int32Array(2);
        const out = [];
        let at = 0;
        for (const run of )" +
                            c.runs + R"() {
          const end = at + new TextEncoder().encode(run).length;
          out.push(Array.from(__lw_decodeBase64(text, at, end, state)).join(',') + '|' + state[0]);
          at = end;
        }
        return { subject: out.join(';') };
      })())");
    EXPECT_EQ(parseWith(engine).subject, c.expected) << c.why;
  }
  // The four calls go wrong in turn: an end of 5 in an array of 4 bytes, a state with the right 8
  // bytes but the wrong type, a state claiming 4 letters left over although four make a whole
  // group, and no state at all.
  auto engine = answering(R"({ subject: [
      () => __lw_decodeBase64(new Uint8Array(4), 0, 5, new Int32Array(2)),
      () => __lw_decodeBase64(new Uint8Array(4), 0, 4, new Uint8Array(8)),
      () => __lw_decodeBase64(new Uint8Array(4), 0, 4, Int32Array.of(4, 0)),
      () => __lw_decodeBase64(new Uint8Array(4), 0, 4)
    ].map((f) => { try { f(); return 'made'; } catch (e) { return e.name; } }).join(',') })");
  EXPECT_EQ(parseWith(engine).subject, "Error,Error,Error,Error") << "a range, state or call that is wrong";
}

// Decoded into room for every byte being a letter, a run's array is as long as what it
// decodes to, and a large one is still the host's to keep without a copy.
TEST(JSCMessageParserTests, AHostDecodedArrayIsAsLongAsItsBytes) {
  struct Case {
    std::string text;
    std::size_t length;
    std::string why;
  };
  // In the first case 30000 groups give 90000 bytes, with a line end after 19 groups, which is 76
  // letters. In the second the text is 104000 bytes long but holds 1000 groups, so 3000 bytes. In
  // the third 21846 * 3 = 65538, and the final QU adds nothing.
  for (const auto& c : std::vector<Case>{
           {"Array.from({ length: 30000 }, (_, i) => 'QUJD' + (i % 19 == 18 ? '\\r\\n' : '')).join('')", 90000,
            "line ends every 76 letters"},
           {"'QUJD'.repeat(1000) + ' '.repeat(100000)", 3000, "room for far more than it holds"},
           {"'QUJD'.repeat(21846) + 'QU'", 65538, "letters left over at the end"},
       }) {
    // QUJD decodes to ABC, so byte i must be 65 + i % 3. The length is checked in the script and
    // again on the attachment, since unused room at the end must show up in neither.
    auto engine = answering(R"((() => {
        const text = new TextEncoder().encode()" +
                            c.text + R"();
        const state = new Int32Array(2);
        const content = __lw_decodeBase64(text, 0, text.length, state);
        const right = content.every((b, i) => b === 65 + i % 3);
        return { subject: content.length + '|' + right,
                 evidence: { attachments: [ { filename: 'a.bin', content } ] } };
      })())");
    ParsedMessage message = parseWith(engine);
    EXPECT_EQ(message.subject, std::to_string(c.length) + "|true") << c.why;
    ASSERT_TRUE(message.evidence) << c.why;
    EXPECT_EQ(message.evidence->attachments[0].content.size(), c.length) << c.why;
  }
}

TEST(JSCMessageParserTests, ReadsDatesOnlyFromFiniteNumbers) {
  struct Case {
    std::string dateMs;
    std::optional<double> seconds;
  };
  // A date is not converted the way text is: the string '1500' and a Date object count as no date,
  // although JavaScript could turn both into numbers. Zero is a real date, the start of 1970, and
  // must not be confused with an absent one; negative values lie before it.
  for (const auto& c : std::vector<Case>{{"'1500'", std::nullopt},
                                         {"0", 0.0},
                                         {"-1000", -1.0},
                                         {"NaN", std::nullopt},
                                         {"Infinity", std::nullopt},
                                         {"new Date(0)", std::nullopt}}) {
    auto engine = answering("{ dateMs: " + c.dateMs + " }");
    auto date = parseWith(engine).date;
    // Stops the test when just one side has a value, so the expected seconds are not read from an
    // empty optional below.
    ASSERT_EQ(date.has_value(), c.seconds.has_value()) << c.dateMs;
    if (date) {
      EXPECT_DOUBLE_EQ(date->secondsSince1970, *c.seconds) << c.dateMs;
    }
  }
}

TEST(JSCMessageParserTests, NoEvidenceWithoutAnObject) {
  // Evidence that is no object is absent as a whole, not present with empty lists. Inline parts
  // come from the evidence's attachments, so there are none either.
  auto engine = answering("{ evidence: 'headers' }");
  ParsedMessage message = parseWith(engine);
  EXPECT_FALSE(message.evidence);
  EXPECT_TRUE(message.inlineParts.empty());
}

TEST(JSCMessageParserTests, APromiseThatNeverSettlesFailsAndTheNextParseWorks) {
  // One script plays both parts: an empty file gets a promise that stays open, anything else an
  // answer. The failed parse therefore comes first in the same engine, and the good one shows that
  // the open promise left nothing behind.
  JSCMessageParser engine(R"(
      globalThis.__letterwiseParse = function (bytes) {
        if (bytes.length === 0) return new Promise(() => {});
        return Promise.resolve({ subject: 'ok' });
      };)");
  EXPECT_EQ(failureOf([&] { engine.parse(Bytes{}, "", std::string("eml")); }),
            "parser did not settle synchronously: it is waiting on an API JavaScriptCore does not have");
  EXPECT_EQ(parseWith(engine).subject, "ok");
}

TEST(JSCMessageParserTests, WorkThatChainsManyPromisesSettlesWithinTheCall) {
  // Each await continues in a later microtask, so the 10000 rounds show that the queue is worked
  // off before the parse decides whether the promise has settled. The Blob holds two raw bytes and
  // é, which is two bytes in UTF-8: 4 in all.
  JSCMessageParser engine(R"(
      globalThis.__letterwiseParse = async function () {
        let n = 0;
        for (let i = 0; i < 10000; i++) n += await Promise.resolve(1);
        const buffer = await new Blob([new Uint8Array([1, 2]), 'é']).arrayBuffer();
        return { subject: n + ':' + buffer.byteLength };
      };)");
  EXPECT_EQ(parseWith(engine).subject, "10000:4");
}

TEST(JSCMessageParserTests, RejectionsGiveTheirTextAndStack) {
  // The byte 0x45 is the letter E. An Error arrives as its name and message, a newline and then
  // its stack; a rejection with a plain string arrives as that string alone.
  JSCMessageParser engine(R"(
      globalThis.__letterwiseParse = function (bytes) {
        if (bytes[0] === 0x45) return Promise.reject(new Error('boom'));
        return Promise.reject('plain words');
      };)");
  std::string withStack = failureOf([&] { parseWith(engine, "E"); });
  EXPECT_THAT(withStack, StartsWith("Error: boom\n"));
  // Longer than the first line means that a stack follows it. Its wording is left open, as it
  // depends on the engine.
  EXPECT_GT(withStack.size(), std::string("Error: boom\n").size());
  EXPECT_EQ(failureOf([&] { parseWith(engine, "s"); }), "plain words");
}

TEST(JSCMessageParserTests, AFileThatRunsTheScriptOutOfRoomIsSaidInWordsNotAsDamage) {
  const std::string sentence =
      "The script engine ran out of room reading this file: it holds more than the script engine can read at once.";
  // The sentence is pasted between single quotes, so it must not contain one itself. This exact
  // text turns a rejection into a MessageProblem with its own kind, which is why the script and
  // the C++ side have to agree on the wording.
  JSCMessageParser engine("globalThis.__letterwiseParse = function () { return Promise.reject('" + sentence + "'); };");
  try {
    parseWith(engine, "x");
    FAIL() << "the parse was not refused";
  } catch (const MessageProblem& problem) {
    EXPECT_EQ(problem.kind, MessageProblem::Kind::tooLargeToRead);
    EXPECT_EQ(problem.detail, sentence);
    EXPECT_EQ(UserMessage(problem).headline, "This email is too large for Letterwise to read.");
  }
  // The bundled script speaks that sentence for a RangeError.
  EXPECT_THAT(JSCMessageParser::bundledScript(), HasSubstr(sentence));
}

TEST(JSCMessageParserTests, ASynchronousThrowIsAStageErrorReportedOnce) {
  // The byte 0x54 is T and 0x4e is N. The throw happens before any promise exists, so it is named
  // after the stage it stopped, unlike a rejection, whose text is passed on as it is.
  JSCMessageParser engine(R"(
      globalThis.__letterwiseParse = function (bytes) {
        if (bytes[0] === 0x54) throw new TypeError('bad input');
        if (bytes[0] === 0x4e) return 5;
        return Promise.resolve({ subject: 'fine' });
      };)");
  EXPECT_THAT(failureOf([&] { parseWith(engine, "T"); }),
              StartsWith("JavaScript error during parse: TypeError: bad input\n"));
  // A good parse straight after the throw shows that the pending exception was cleared and is not
  // reported a second time.
  EXPECT_EQ(parseWith(engine, "x").subject, "fine");
  EXPECT_THAT(failureOf([&] { parseWith(engine, "N"); }), StartsWith("JavaScript error during parse: TypeError"))
      << "a value without a then method";
}

// A message past the part limit at its own level is refused before the script reads it; one
// below the limit, or in a format without MIME parts, goes to the script.
TEST(JSCMessageParserTests, TooManyPartsAreRefusedBeforeTheScriptRuns) {
  // The script's fixed answer tells the two outcomes apart: if that subject comes back the script
  // ran, and if the refusal comes back it did not.
  auto engine = answering("{ subject: 'read by the script' }");
  auto parts = [](int count) {
    std::string text = "Content-Type: multipart/mixed; boundary=b\n\n";
    // Each delimiter line followed by an empty line opens a part with no headers and no body, so
    // the number of delimiters is the number of parts.
    for (int i = 0; i < count; ++i) text += "--b\n\n";
    return text;
  };
  const std::string refusal = "Maximum number of MIME parts (50000) exceeded";
  for (MailFormat format : {MailFormat::eml, MailFormat::mht})
    EXPECT_EQ(failureOf([&] { engine.parse(bytesOf(parts(50001)), "m", format); }), refusal);
  const std::string many = parts(50001);
  // An emlx file begins with a line giving the message's length in bytes. The count of parts has
  // to start after that line, or the Content-Type header would not be found where a message
  // begins.
  EXPECT_EQ(failureOf([&] { engine.parse(bytesOf(std::to_string(many.size()) + "\n" + many), "m", MailFormat::emlx); }),
            refusal);
  // Exactly 50000 parts are still allowed; the refusals above begin at 50001.
  EXPECT_EQ(engine.parse(bytesOf(parts(50000)), "m", MailFormat::eml).subject, "read by the script");
  // The same bytes that were refused as eml pass as msg, since the format decides whether parts
  // are counted, not the content.
  EXPECT_EQ(engine.parse(bytesOf(many), "m", MailFormat::msg).subject, "read by the script");
}

TEST(JSCMessageParserTests, ConstructionFailuresNameTheirStage) {
  // A bundle that runs cleanly but leaves the entry point undefined fails with its own message,
  // apart from one that does not compile.
  EXPECT_EQ(failureOf([] { JSCMessageParser engine("var x = 1;"); }), "parser bundle did not define __letterwiseParse");
  EXPECT_THAT(failureOf([] { JSCMessageParser engine("function ("); }),
              StartsWith("JavaScript error during parser bundle: SyntaxError"));
  EXPECT_THAT(
      failureOf([] { JSCMessageParser engine("globalThis.__letterwiseParse = 1;", "throw new Error('shim');"); }),
      StartsWith("JavaScript error during extra shims: Error: shim"));
  // Construction asks whether the entry is defined, not whether it is a function, so the number 1
  // gets through here and fails at the first parse instead.
  EXPECT_EQ(failureOf([] { JSCMessageParser engine("globalThis.__letterwiseParse = 1;"); }), "(no failure)");
}

TEST(JSCMessageParserTests, AnEntryThatIsNoFunctionCannotBeCalled) {
  JSCMessageParser engine("globalThis.__letterwiseParse = 1;");
  EXPECT_EQ(failureOf([&] { parseWith(engine); }), "could not call the parser");
}

TEST(JSCMessageParserTests, CallbacksKeptByAScriptReachNothingLater) {
  // `kept` outlives a parse because it belongs to the script, not to the call. The answer is an
  // object with a then method instead of a real promise, which hands the host's own callbacks to
  // the script.
  JSCMessageParser engine(R"(
      let kept;
      globalThis.__letterwiseParse = function (bytes) {
        if (kept) kept.resolve({ subject: 'stale' });
        return { then(resolve, reject) { kept = { resolve, reject }; if (bytes[0] === 0x79) resolve({ subject: 'yes' }); } };
      };)");
  EXPECT_EQ(parseWith(engine, "y").subject, "yes");
  // This parse first calls the resolve kept from the previous one and then never settles its own.
  // Were the old callback still connected, the subject 'stale' would come back and there would be
  // no failure.
  EXPECT_EQ(failureOf([&] { parseWith(engine, "n"); }),
            "parser did not settle synchronously: it is waiting on an API JavaScriptCore does not have");
}

TEST(JSCMessageParserTests, TheExtraShimsRunBetweenThePolyfillAndTheBundle) {
  // The shim looks at TextDecoder and Blob while it runs and stores what it finds. Both are
  // already functions, so the polyfill came first.
  JSCMessageParser engine("globalThis.__letterwiseParse = () => Promise.resolve({ subject: shimmed });",
                          "globalThis.shimmed = typeof TextDecoder + '/' + typeof Blob;");
  EXPECT_EQ(parseWith(engine).subject, "function/function");
}

TEST(JSCMessageParserTests, ParsesFromSeveralThreadsOneAtATime) {
  // Answers with the file's own text, so a parse that got another thread's bytes or result shows
  // up as a wrong number.
  auto engine = answering("{ subject: String.fromCharCode(...bytes) }");
  std::vector<std::thread> threads;
  std::vector<std::string> subjects(4);
  for (std::size_t t = 0; t < subjects.size(); ++t) {
    // The index is captured by value because the loop goes on changing it. The strings were all
    // created beforehand and each thread writes its own, so the vector itself needs no lock.
    threads.emplace_back([&, t] {
      for (int i = 0; i < 25; ++i) subjects[t] = parseWith(engine, "thread" + std::to_string(t)).subject;
    });
  }
  // The subjects are read after the joins, when no thread can still be writing them.
  for (auto& thread : threads) thread.join();
  for (std::size_t t = 0; t < subjects.size(); ++t) EXPECT_EQ(subjects[t], "thread" + std::to_string(t));
}

// The polyfill, observed through a parser script that reports what it sees.
std::string evaluateInPolyfill(const std::string& expression) {
  // Builds a fresh engine for each expression, so changes made by one cannot reach the next.
  // String turns numbers and booleans into text, and an error that escapes becomes a rejection,
  // which makes parseWith throw.
  JSCMessageParser engine("globalThis.__letterwiseParse = async function () { return { subject: String(" + expression +
                          ") }; };");
  return parseWith(engine).subject;
}

std::string thrownInPolyfill(const std::string& statement) {
  // Catches the error inside the script and reports name and message alone, without the stack that
  // a rejection would add, so tests can compare the whole text.
  return evaluateInPolyfill("(() => { try { " + statement +
                            "; return 'no error'; } catch (e) { return e.name + ': ' + e.message; } })()");
}

TEST(JSCMessageParserTests, TextDecoderResolvesLabelsAndDecodesViews) {
  // Labels are trimmed and compared without regard to case, and latin1 is a label of windows-1252
  // in the Encoding Standard. That is why byte 0x80 reads as the euro sign below, not as a control
  // character.
  EXPECT_EQ(evaluateInPolyfill("new TextDecoder(' LATIN1 ').encoding"), "windows-1252");
  EXPECT_EQ(evaluateInPolyfill("new TextDecoder().encoding"), "utf-8");
  EXPECT_EQ(evaluateInPolyfill("new TextDecoder('latin1').decode(new Uint8Array([0x80, 0x41]))"),
            "\u20AC"
            "A");
  // The view covers C3 A9, the two bytes of é. Decoding the whole buffer behind it would add an x
  // and a y.
  EXPECT_EQ(
      evaluateInPolyfill("new TextDecoder('utf-8').decode(new Uint8Array([0x78, 0xC3, 0xA9, 0x79]).subarray(1, 3))"),
      "\u00E9");
  // The typed array stores 0x263A as the bytes 3A 26, which UTF-16LE reads back as the same
  // character.
  EXPECT_EQ(evaluateInPolyfill("new TextDecoder('utf-16le').decode(new Uint16Array([0x263A]))"), "\u263A");
  EXPECT_EQ(evaluateInPolyfill("new TextDecoder('utf-8').decode(new Uint8Array([0x41]).buffer)"), "A");
  EXPECT_EQ(evaluateInPolyfill("new TextDecoder('utf-8').decode(new DataView(new Uint8Array([0x42]).buffer))"), "B");
  EXPECT_EQ(evaluateInPolyfill("new TextDecoder().decode() + new TextDecoder().decode(new Uint8Array(0))"), "");
  EXPECT_EQ(evaluateInPolyfill("new TextDecoder('shift_jis').decode(new Uint8Array([0x82, 0xA0]))"), "\u3042");
}

// Short ASCII input is read in the script and the rest by the host: each length on both sides
// of the limit reads as the same bytes followed by one the host must read.
TEST(JSCMessageParserTests, TextDecoderReadsASCIIAlikeInTheScriptAndTheHost) {
  // The explicit length of 4 keeps the zero byte, which the decoder must pass through like any
  // other ASCII.
  EXPECT_EQ(evaluateInPolyfill("new TextDecoder().decode(new Uint8Array([0x41, 0x09, 0x00, 0x7F]))"),
            std::string("A\t\0\x7F", 4));
  // The added 0xE9 starts a UTF-8 sequence that never continues, so it reads as U+FFFD and makes
  // the input non-ASCII. Cutting it off and appending U+FFFD by hand must give the same text, for
  // lengths just under, at and just over 1024.
  EXPECT_EQ(evaluateInPolyfill(R"((() => {
      const decoder = new TextDecoder();
      return [1, 1023, 1024, 1025].map((n) => {
        const bytes = new Uint8Array(n + 1).map((_, i) => i % 128);
        bytes[n] = 0xE9;
        return decoder.decode(bytes.subarray(0, n)) + '\uFFFD' === decoder.decode(bytes);
      }).join();
    })())"),
            "true,true,true,true");
  // Every byte of each code page whose short ASCII the script reads itself, as the host reads it
  // one byte at a time; ASCII in UTF-16 and ISO-2022-JP is no text of its own.
  EXPECT_EQ(evaluateInPolyfill(R"((() => {
      const every = new Uint8Array(256).map((_, i) => i);
      const differing = [];
      for (const label of ['windows-1250', 'windows-1252', 'windows-1258', 'iso-8859-2', 'iso-8859-16', 'iso-8859-8-i']) {
        const decoder = new TextDecoder(label);
        const whole = decoder.decode(every);
        const read = Array.from(every, (byte) => decoder.decode(new Uint8Array([byte, 0x80])).slice(0, -1)).join('');
        if (whole !== read || whole.slice(0, 128) !== String.fromCharCode(...every.subarray(0, 128))) differing.push(label);
      }
      return differing.join() + '|' + new TextDecoder('utf-16le').decode(new Uint8Array([0x41, 0x42])).length + '|' +
             new TextDecoder('iso-2022-jp').decode(new Uint8Array([0x1b, 0x24, 0x42, 0x24, 0x22]));
    })())"),
            "|1|\u3042");
}

TEST(JSCMessageParserTests, TextDecoderRefusesWhatItDoesNotDo) {
  EXPECT_EQ(thrownInPolyfill("new TextDecoder('replacement')"),
            "RangeError: The encoding label provided ('replacement') is invalid.");
  // Options the shim lacks are refused when asked for, not ignored: a caller wanting `fatal` would
  // otherwise get replacement characters where it expects an error.
  EXPECT_EQ(thrownInPolyfill("new TextDecoder('utf-8', { fatal: true })"),
            "Error: TextDecoder shim: fatal/ignoreBOM are not implemented");
  EXPECT_EQ(thrownInPolyfill("new TextDecoder('utf-8', { ignoreBOM: true })"),
            "Error: TextDecoder shim: fatal/ignoreBOM are not implemented");
  // Streaming is an option of the decode call, so it is refused there and not in the constructor.
  EXPECT_EQ(thrownInPolyfill("new TextDecoder().decode(new Uint8Array(1), { stream: true })"),
            "Error: TextDecoder shim: streaming decode is not implemented");
  EXPECT_EQ(thrownInPolyfill("new TextDecoder().decode('text')"),
            "TypeError: TextDecoder.decode: expected an ArrayBuffer or a view");
}

TEST(JSCMessageParserTests, TextEncoderWritesUtf8WithReplacedLoneSurrogates) {
  // Read in groups: 97 is a, 195 169 is é, 226 130 172 the euro sign, and the surrogate pair
  // becomes the four bytes from 240. The lone surrogate turns into 239 191 189, which is U+FFFD,
  // and the x after it survives as 120.
  EXPECT_EQ(
      evaluateInPolyfill("Array.from(new TextEncoder().encode('a\\u00e9\\u20ac\\ud83d\\ude00\\ud800x')).join(' ')"),
      "97 195 169 226 130 172 240 159 152 128 239 191 189 120");
  EXPECT_EQ(evaluateInPolyfill("new TextEncoder().encode().length + new TextEncoder().encoding"), "0utf-8");
}

TEST(JSCMessageParserTests, BlobSlicesShareTheirParts) {
  EXPECT_EQ(evaluateInPolyfill("Object.prototype.toString.call(new Blob([]))"), "[object Blob]");
  EXPECT_EQ(evaluateInPolyfill("new Blob(['ab', new Uint8Array([99])], { type: 'Text/Plain' }).type"), "text/plain");
  // A type holding a character outside ASCII is dropped as a whole and reads like one that was
  // never given.
  EXPECT_EQ(evaluateInPolyfill("new Blob([], { type: 'bad\\u00e9' }).type + '|' + new Blob([]).type"), "|");
  // A Blob used as a part counts with its own bytes: 3 + 2.
  EXPECT_EQ(evaluateInPolyfill("new Blob(['abc', new Blob(['de'])]).size"), "5");
  // Slicing follows the File API: negative bounds count from the end, end is at least start.
  JSCMessageParser engine(R"(
      globalThis.__letterwiseParse = async function () {
        const blob = new Blob(['abc', new Uint8Array([100, 101]).buffer, 'f']);
        const text = async (b) => new TextDecoder().decode(await b.arrayBuffer());
        return { subject: [await text(blob.slice(1, 5)), await text(blob.slice(-2)), await text(blob.slice(4, 2)),
                           await text(blob.slice('x', 2.7)), blob.slice(0, 1, 'A/B').type].join('|') };
      };)");
  // The parts join to abcdef. Offsets 1 to 5 and the last two bytes both cross from one part into
  // the next, an end before the start gives nothing, 'x' counts as 0 and 2.7 as 2, and the type
  // given to a slice is lowercased too.
  EXPECT_EQ(parseWith(engine).subject, "bcde|ef||ab|a/b");
}

}  // namespace
}  // namespace letterwise
