// Speed of the header-value routines on long hostile values (up to the MIME parser's
// 2 MiB header limit): every routine must stay linear in its input.

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "LetterwiseKit/MIME/NativeAddressParser.hpp"
#include "LetterwiseKit/MIME/NativeMIMEHeaders.hpp"
#include "LetterwiseKit/Platform/TimeZone.hpp"
#include "LetterwiseKit/ScriptSemantics/NativeJSDate.hpp"
#include "LetterwiseKit/ScriptSemantics/NativeTextFormat.hpp"

namespace letterwise {
namespace {

// Feeds long values made of one repeated piece to the header routines. Each benchmark builds its
// value before the timed loop, calls the routines inside it, and reports the bytes processed once
// the loop has ended. The last benchmark runs once for each piece of a table, so that one slow
// shape can be told from the others.
constexpr std::size_t mebibyte = 1 << 20;

// The length counts UTF-16 units, so the default value takes 2 MiB. Only whole pieces are added,
// so the result can run past the length by less than one piece, which the reserve allows for:
// "(x)" gives 349,526 copies and 1,048,578 units. The piece must not be empty, or the loop would
// not end.
JSString repeated(JSStringView piece, std::size_t length = mebibyte) {
  JSString out;
  out.reserve(length + piece.size());
  while (out.size() < length) out += piece;
  return out;
}

// Call it after the timed loop, when the iteration count is final.
void countBytes(benchmark::State& state, const JSString& value) {
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * value.size() * sizeof(char16_t)));
}

void DecodeThousandsOfWords(benchmark::State& state) {
  // Each piece holds two encoded words, one B and one Q, with the charset in different case:
  // 29,960 pieces, 59,920 words.
  JSString value = repeated(u"=?utf-8?B?w6k?= =?UTF-8?Q?=C3=A9?= ");
  for (auto _ : state) benchmark::DoNotOptimize(NativeMIMEHeaders::decodeWords(value));
  countBytes(state, value);
}
BENCHMARK(DecodeThousandsOfWords)->Unit(benchmark::kMillisecond);

void StructuredHeaderWithContinuations(benchmark::State& state) {
  // All 49,933 continuations carry the same number, 12, so the parser meets duplicates and no
  // segment 0.
  JSString value = u"attachment" + repeated(u"; filename*12*=%C3%A9");
  for (auto _ : state) benchmark::DoNotOptimize(NativeMIMEHeaders::parseStructuredHeader(value));
  countBytes(state, value);
}
BENCHMARK(StructuredHeaderWithContinuations)->Unit(benchmark::kMillisecond);

void AddressesWithoutAt(benchmark::State& state) {
  JSString value = repeated(u"a.b ");
  for (auto _ : state) benchmark::DoNotOptimize(NativeAddressParser::parse(value));
  countBytes(state, value);
}
BENCHMARK(AddressesWithoutAt)->Unit(benchmark::kMillisecond);

void AddressesAllOpeningBrackets(benchmark::State& state) {
  JSString value = repeated(u"<");
  for (auto _ : state) benchmark::DoNotOptimize(NativeAddressParser::parse(value));
  countBytes(state, value);
}
BENCHMARK(AddressesAllOpeningBrackets)->Unit(benchmark::kMillisecond);

void AddressesNestedGroups(benchmark::State& state) {
  // Each group opens inside the one before, and no semicolon closes any.
  JSString value = repeated(u"g:");
  for (auto _ : state) benchmark::DoNotOptimize(NativeAddressParser::parse(value));
  countBytes(state, value);
}
BENCHMARK(AddressesNestedGroups)->Unit(benchmark::kMillisecond);

void AddressList(benchmark::State& state) {
  // The comma inside the quotes belongs to the name and must not split the address.
  JSString value = repeated(u"\"Doe, John\" <john.doe@example.com>, ");
  for (auto _ : state) benchmark::DoNotOptimize(NativeAddressParser::parse(value));
  countBytes(state, value);
}
BENCHMARK(AddressList)->Unit(benchmark::kMillisecond);

void DateOfComments(benchmark::State& state) {
  const TimeZone zone = *TimeZone::named("Europe/Berlin");
  JSString value = u"Mon, 15 Jan 2024 10:00:00 +0000 " + repeated(u"(x)");
  for (auto _ : state) benchmark::DoNotOptimize(NativeJSDate::parse(value, zone));
  countBytes(state, value);
}
BENCHMARK(DateOfComments)->Unit(benchmark::kMillisecond);

void HeaderBlocksOfALongSubject(benchmark::State& state) {
  const TimeZone zone = *TimeZone::named("Europe/Berlin");
  NativeMIMEMessage message;
  message.subject = repeated(u"Q&A? ");
  Warnings warnings(1000);
  for (auto _ : state) {
    benchmark::DoNotOptimize(NativeTextFormat::formatHtmlHeader(message, zone, warnings));
    benchmark::DoNotOptimize(NativeTextFormat::formatTextHeader(message, zone, warnings));
  }
  // The subject counts once per iteration though two formatters read it, so the rate is for the
  // pair.
  countBytes(state, *message.subject);
}
BENCHMARK(HeaderBlocksOfALongSubject)->Unit(benchmark::kMillisecond);

// The shapes of the hostile-header test, each through every routine as the test runs
// them; the sum over the shapes is the test's own work.
constexpr JSStringView hostilePieces[] = {
    u"a",    u"a.",   u"a ",   u"<",    u"(",    u")",    u"\"",   u"\\",  u"g:",  u"=?",
    u"=?a?", u"=?utf-8?B?QUFB?= ", u"=?utf-8?B?w6k?= =?UTF-8?B?w6k?= ", u"=?utf-8?Q?=C3?= ",
    u"=?utf-8?Q?a?=", u"a*0=x; ", u"a=\"x;", u"1", u"-",
};

void HostileValueThroughEveryRoutine(benchmark::State& state) {
  const TimeZone zone = *TimeZone::named("Europe/Berlin");
  const JSString value = repeated(hostilePieces[state.range(0)]);
  Warnings warnings(1000);
  for (auto _ : state) {
    benchmark::DoNotOptimize(NativeMIMEHeaders::decodeWords(value));
    benchmark::DoNotOptimize(NativeMIMEHeaders::stripComments(value));
    benchmark::DoNotOptimize(NativeMIMEHeaders::parseStructuredHeader(value));
    // Kept in a variable because the entries move into the message below, so that the formatters
    // work on what was parsed from the same value.
    std::vector<NativeAddressEntry> entries = NativeAddressParser::parse(value);
    benchmark::DoNotOptimize(NativeAddressParser::findLooseAddress(value));
    benchmark::DoNotOptimize(NativeJSDate::parse(value, zone));
    NativeMIMEMessage message;
    message.subject = value;
    message.to = std::move(entries);
    benchmark::DoNotOptimize(NativeTextFormat::formatHtmlHeader(message, zone, warnings));
    benchmark::DoNotOptimize(NativeTextFormat::formatTextHeader(message, zone, warnings));
  }
  countBytes(state, value);
}
// DenseRange includes its upper end, hence the minus one: 19 pieces give the arguments 0 to 18.
BENCHMARK(HostileValueThroughEveryRoutine)
    ->DenseRange(0, std::size(hostilePieces) - 1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace letterwise
