#pragma once

// What the message inspector shows for one link: where it was found, where it really
// leads once rewriting gateways are peeled off, and what about it deserves a second look.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include <boost/json/value.hpp>

#include "LetterwiseKit/Json/FromJson.hpp"
#include "LetterwiseKit/Json/JsonFieldList.hpp"
#include "LetterwiseKit/Model/Enum.hpp"
#include "LetterwiseKit/Model/OptionalText.hpp"

namespace letterwise {

struct LinkReport {
  // Where a link was found. The raw values are the words shown to the user.
  enum class Source { htmlLink, htmlText, plainText };

  std::string url;  // exactly as found
  Source source = Source::htmlLink;
  std::optional<std::string> text;  // the anchor text; absent when there was none or it was empty
  std::string scheme;               // lower-case scheme of the inspected target; empty when it has none
  std::optional<std::string> host;  // the target's host, Punycode labels decoded
  // What few links have takes a pointer while absent: a message may hold a million links.
  OptionalText asciiHost;           // only when it differs from `host`
  OptionalText rewrittenBy;         // gateway names, outermost first, joined with ", then "
  OptionalText originalURL;         // the address inside the innermost unwrapped gateway
  OptionalText trackedBy;           // click-tracking service
  OptionalText shortener;           // registrable domain of the URL shortener
  OptionalText ipHost;              // canonical text of an IP-literal host
  OptionalText lookalike;           // a sentence about look-alike characters
  OptionalText mismatchedTextHost;  // the other domain the anchor text shows
  // Present, and true, when the anchor text shows mismatchedTextHost only through invisible
  // or look-alike characters.
  std::optional<bool> textDisguised;
  std::int64_t occurrences = 1;

  friend bool operator==(const LinkReport&, const LinkReport&) = default;
};

template <>
struct EnumNames<LinkReport::Source> {
  using S = LinkReport::Source;
  static constexpr std::array<std::pair<S, std::string_view>, 3> table{{
      {S::htmlLink, "HTML link"},
      {S::htmlText, "HTML text"},
      {S::plainText, "plain text"},
  }};
};

boost::json::value toJson(LinkReport::Source source);
template <>
LinkReport::Source fromJson<LinkReport::Source>(const boost::json::value& json);

template <>
struct JsonFieldList<LinkReport> {
  using R = LinkReport;
  static constexpr std::string_view name = "LinkReport";
  static constexpr auto fields = std::tuple{
      jsonField("url", &R::url),
      jsonField("source", &R::source),
      jsonField("text", &R::text),
      jsonField("scheme", &R::scheme),
      jsonField("host", &R::host),
      jsonField("asciiHost", &R::asciiHost),
      jsonField("rewrittenBy", &R::rewrittenBy),
      jsonField("originalURL", &R::originalURL),
      jsonField("trackedBy", &R::trackedBy),
      jsonField("shortener", &R::shortener),
      jsonField("ipHost", &R::ipHost),
      jsonField("lookalike", &R::lookalike),
      jsonField("mismatchedTextHost", &R::mismatchedTextHost),
      jsonField("textDisguised", &R::textDisguised),
      jsonField("occurrences", &R::occurrences),
  };
};

boost::json::value toJson(const LinkReport& report);
template <>
LinkReport fromJson<LinkReport>(const boost::json::value& json);

}  // namespace letterwise
