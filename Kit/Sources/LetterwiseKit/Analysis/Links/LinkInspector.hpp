#pragma once

// Judging one found link from the text of its address and anchor alone: the gateways that
// rewrote it are peeled off (three deep at most), and the real destination is checked for
// shorteners, click trackers, bare IP hosts, look-alike letters and an anchor text that
// names another site. Nothing is fetched or resolved.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "LetterwiseKit/Analysis/Links/LinkExtractor.hpp"
#include "LetterwiseKit/Analysis/Links/LinkReport.hpp"
#include "LetterwiseKit/Analysis/Links/LinkTables.hpp"
#include "LetterwiseKit/Analysis/Links/ParsedURL.hpp"

namespace letterwise::LinkInspector {

// Always a report, with one occurrence.
LinkReport inspect(const LinkExtractor::Raw& raw);

// What a link's judgement takes from its (normalised) host alone.
struct HostFacts {
  std::string host;                      // Unicode form
  std::optional<std::string> asciiHost;  // only when it differs from `host`
  std::optional<std::string> ipHost;     // canonical text, when the host is an IP literal
  std::string organisation;              // registrable domain
  bool shortener = false;
  std::optional<std::string_view> trackerName;
  std::optional<TrackerPath> trackerPath;
  std::optional<std::string> lookalike;
};
HostFacts factsOf(const std::string& host);

// Judges the links of one message in turn, with the same reports as inspect. A flood of
// links mostly repeats a few hosts, so what a host alone decides is worked out once for each
// of the first hosts met, and the address and anchor text move into the report uncopied.
class Inspector {
 public:
  LinkReport inspect(LinkExtractor::Raw&& raw);

 private:
  static constexpr std::size_t maxHostsRemembered = 4096;
  std::unordered_map<std::string, HostFacts> hosts_;
};

// The parts below are what inspect is made of; they are open for tests and other judges.

struct Unwrapped {
  std::string gateway;                  // the service name
  std::optional<std::string> original;  // the wrapped address, when it can be read

  friend bool operator==(const Unwrapped&, const Unwrapped&) = default;
};

// The gateway an address goes through, or nothing when it goes through none listed.
std::optional<Unwrapped> unwrap(std::string_view address);

// A sentence about the first host label (Unicode form) that mixes scripts or is written
// wholly in letters that look Latin.
std::optional<std::string> lookalikeNote(std::string_view host);

// The host an anchor text presents as the destination, read as a reader reads the text
// (Domains::readerForm): a lone domain-like token, or addresses written with a scheme or
// "www." that all belong to one registrable domain.
struct ShownHost {
  std::string host;
  // The text shows the host only through invisible or look-alike characters: as written it
  // shows no host or another one, or the host it shows mixes scripts or imitates Latin.
  bool disguised = false;

  friend bool operator==(const ShownHost&, const ShownHost&) = default;
};
std::optional<ShownHost> shownHostIn(std::string_view anchorText);

// Whether a host (Unicode form) has no label left to read: empty, or nothing but dots.
bool isUnreadableHost(std::string_view host);

}  // namespace letterwise::LinkInspector
