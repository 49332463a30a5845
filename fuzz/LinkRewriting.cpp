// Link addresses as messages give them: the rewriting gateways peeled, percent decoding, the
// links found in bodies and the inspection of each. Nothing crashes or hangs; decoding never
// lengthens its text; a gateway is named whenever one is found; every report is valid UTF-8
// and reads back from its JSON as it was; one inspector judging the links in turn, with what
// it remembers of each host, answers as inspecting each alone does; ASCII text, scanned without
// the regular expression, gives the addresses the regular expression finds.
#include <cstddef>
#include <cstdint>

#include "FuzzCheck.hpp"
#include "FuzzMessage.hpp"
#include "LetterwiseKit/Analysis/Links/LinkExtractor.hpp"
#include "LetterwiseKit/Analysis/Links/LinkInspector.hpp"
#include "LetterwiseKit/Text/PercentDecoding.hpp"

namespace {

using namespace letterwise;
using fuzzcheck::isValidUtf8;
using fuzzcheck::require;

void checkReport(const LinkReport& report) {
  require(isValidUtf8(report.url) && isValidUtf8(report.scheme));
  for (const auto* text : {&report.text, &report.host})
    if (*text) require(isValidUtf8(**text));
  for (const auto* text :
       {&report.asciiHost, &report.rewrittenBy, &report.originalURL, &report.mismatchedTextHost, &report.lookalike})
    if (*text) require(isValidUtf8(**text));
  if (report.asciiHost)
    for (char c : *report.asciiHost) require(static_cast<unsigned char>(c) < 0x80);
  require(fromJson<LinkReport>(toJson(report)) == report);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzcheck::Pieces pieces(data, size);
  const std::string address = pieces.text();
  const std::string text = pieces.text();
  const std::string body = pieces.text();

  if (auto unwrapped = LinkInspector::unwrap(address)) {
    require(!unwrapped->gateway.empty());
    if (unwrapped->original) require(isValidUtf8(*unwrapped->original));
  }
  if (auto decoded = removingPercentEncoding(address)) require(decoded->size() <= address.size());

  LinkInspector::Inspector inspector;
  const LinkExtractor::Raw given{address, text.empty() ? std::nullopt : std::optional(text),
                                 LinkReport::Source::htmlLink};
  const LinkReport report = LinkInspector::inspect(given);
  checkReport(report);
  require(inspector.inspect(LinkExtractor::Raw(given)) == report);
  // A line break then a character outside ASCII add no address, but send the text through the
  // regular expression.
  require(LinkExtractor::urlsInText(text) == LinkExtractor::urlsInText(text + "\n\u00E9"));
  // The bodies' links, each inspected; the scan reads no more than it is allowed.
  const auto found = LinkExtractor::extract(body, text, 4096);
  for (const auto& raw : found) {
    require(isValidUtf8(raw.url));
    const LinkReport alone = LinkInspector::inspect(raw);
    checkReport(alone);
    require(inspector.inspect(LinkExtractor::Raw(raw)) == alone);
  }
  for (const auto& url : LinkExtractor::urlsInText(body)) require(!url.empty() && body.find(url) != std::string::npos);
  return 0;
}
