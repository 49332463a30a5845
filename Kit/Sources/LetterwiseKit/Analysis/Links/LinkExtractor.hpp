#pragma once

// Finding the links of a message: anchor targets with the text a reader sees for them,
// and bare web addresses written in the text of either body. Nothing here judges a link
// (that is LinkInspector's work), counts repeats or caps the list.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "LetterwiseKit/Analysis/Links/LinkReport.hpp"

namespace letterwise::LinkExtractor {

// One link as found.
struct Raw {
  std::string url;                  // the href trimmed of white space, or the matched address
  std::optional<std::string> text;  // an anchor's visible text, trimmed; absent for bare addresses
  LinkReport::Source source = LinkReport::Source::htmlLink;

  friend bool operator==(const Raw&, const Raw&) = default;
};

// The bare web addresses ("http://", "https://", "www.") of a text in text order, with
// trailing punctuation removed and a balanced closing parenthesis kept; repeats stay.
std::vector<std::string> urlsInText(std::string_view text);

// The links of the HTML body in document order, then those of the plain-text body.
// maxChars, when given, caps the scan at that many UTF-8 bytes of the HTML body and that
// many user-perceived characters of the plain-text body.
std::vector<Raw> extract(const std::optional<std::string>& html, const std::optional<std::string>& text,
                         std::optional<std::int64_t> maxChars);

// What makes two found links the same link: the address, U+0000, then the text.
std::string identity(const Raw& raw);

}  // namespace letterwise::LinkExtractor
