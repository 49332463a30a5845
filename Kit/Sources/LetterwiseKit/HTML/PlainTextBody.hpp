#pragma once

// The plain text a reader is shown for a message: the sender's own plain-text part when it
// has real content, else a text made here from the HTML body's reduced paragraphs.

#include <array>
#include <string>
#include <string_view>
#include <utility>

#include "LetterwiseKit/HTML/HTMLReducer.hpp"
#include "LetterwiseKit/Model/Enum.hpp"
#include "LetterwiseKit/Model/ParsedMessage.hpp"

namespace letterwise {

struct PlainTextBody {
  enum class Source {
    senders,             // the sender's own plain-text part
    madeFromFormatting,  // made here from the HTML body
  };

  std::string text;
  Source source = Source::senders;

  static PlainTextBody make(const ParsedMessage& message, const HTMLReducer& reducer);
  // Paragraphs as lines: link destinations in parentheses, pictures as "[image: …]", quote
  // marks and list markers in front, blank lines between blocks.
  static std::string textFrom(const HTMLReducer::Result& result);

  // The sentence shown above the text.
  std::string_view note() const;

  friend bool operator==(const PlainTextBody&, const PlainTextBody&) = default;
};

template <>
struct EnumNames<PlainTextBody::Source> {
  using E = PlainTextBody::Source;
  static constexpr std::array<std::pair<E, std::string_view>, 2> table{{
      {E::senders, "senders"}, {E::madeFromFormatting, "madeFromFormatting"},
  }};
};

}  // namespace letterwise
