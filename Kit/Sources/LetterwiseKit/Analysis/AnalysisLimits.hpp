#pragma once

// How much of a message one analysis examines. The preview keeps very large messages cheap
// to show; the parse service sees everything.

#include <boost/json/value.hpp>
#include <cstdint>
#include <optional>

#include "LetterwiseKit/Json/FromJson.hpp"
#include "LetterwiseKit/Json/JsonFieldList.hpp"

namespace letterwise {

// Every limit is optional; an absent one means no limit. A present one is zero or more.
struct AnalysisLimits {
  std::optional<std::int64_t> maxHeaders;                   // header lines examined, from the top
  std::optional<std::int64_t> maxReceivedHops;              // Received headers turned into hops
  std::optional<std::int64_t> maxLinks;                     // distinct links kept
  std::optional<std::int64_t> maxBodyCharactersScanned;     // of each body, for the link scan
  std::optional<std::int64_t> maxAttachmentsHashed;         // counted from the first attachment
  std::optional<std::int64_t> maxBytesHashedPerAttachment;  // larger content is not hashed
  std::optional<std::int64_t> maxStructureLines;            // of the structure outline
  std::optional<std::int64_t> maxHeaderValueCharacters;     // only for display, not read here

  static const AnalysisLimits preview;
  static const AnalysisLimits full;

  friend bool operator==(const AnalysisLimits&, const AnalysisLimits&) = default;
};

inline constexpr AnalysisLimits AnalysisLimits::preview{500, 50, 250, 2'000'000, 25, 26'214'400, 200, 2000};
inline constexpr AnalysisLimits AnalysisLimits::full{};

template <>
struct JsonFieldList<AnalysisLimits> {
  using R = AnalysisLimits;
  static constexpr std::string_view name = "AnalysisLimits";
  static constexpr auto fields = std::tuple{
      jsonField("maxHeaders", &R::maxHeaders),
      jsonField("maxReceivedHops", &R::maxReceivedHops),
      jsonField("maxLinks", &R::maxLinks),
      jsonField("maxBodyCharactersScanned", &R::maxBodyCharactersScanned),
      jsonField("maxAttachmentsHashed", &R::maxAttachmentsHashed),
      jsonField("maxBytesHashedPerAttachment", &R::maxBytesHashedPerAttachment),
      jsonField("maxStructureLines", &R::maxStructureLines),
      jsonField("maxHeaderValueCharacters", &R::maxHeaderValueCharacters),
  };
};

boost::json::value toJson(const AnalysisLimits& limits);
template <> AnalysisLimits fromJson<AnalysisLimits>(const boost::json::value&);

}  // namespace letterwise
