#pragma once

// The safety layer between a message's HTML and the screen. A body becomes a list of
// paragraphs of styled runs: nothing remote survives (remote pictures are only counted),
// hidden and active content disappears, links stay live only for http, https and mailto,
// and a link whose text hides where it goes gets a run that shows its real destination.
// One forward pass over the tokens; nothing recurses on the document's nesting.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "LetterwiseKit/HTML/CharacterReferences.hpp"
#include "LetterwiseKit/HTML/HTMLTokenizer.hpp"
#include "LetterwiseKit/Model/Enum.hpp"

namespace letterwise {

struct HTMLReducer {
  using Tokenizer = HTMLTokenizer;
  using Token = HTMLToken;
  using Attributes = HTMLAttributes;

  struct Run {
    enum class Role {
      body,         // text of the message
      linkTarget,   // the shown destination of a link, added here
      placeholder,  // text made here: a dropped picture's alt text, the cell separator
      inlineImage,  // a picture the message carries; the text is U+FFFC
    };

    struct InlineImage {
      std::string contentID;
      std::optional<double> width;
      std::optional<double> height;
      std::string alt;

      friend bool operator==(const InlineImage&, const InlineImage&) = default;
    };

    // How the text of a body run is drawn; text made here is drawn plain.
    struct Style {
      bool bold = false;
      bool italic = false;
      bool underline = false;
      bool strikethrough = false;
      bool monospace = false;

      friend bool operator==(const Style&, const Style&) = default;
    };

    std::string text;
    Style style;
    Role role = Role::body;
    std::optional<std::string> href;  // a clickable http, https or mailto destination
    std::optional<InlineImage> image;

    friend bool operator==(const Run&, const Run&) = default;
  };

  struct Paragraph {
    enum class Kind { heading, body, preformatted, rule };

    std::vector<Run> runs;
    Kind kind = Kind::body;
    int headingLevel = 0;  // 1 to 6 for a heading, else 0
    int quoteDepth = 0;
    int listDepth = 0;
    std::optional<std::string> listMarker;  // "•" or a number and a full stop

    std::string text() const;
    // A rule is never empty; any other paragraph is empty until a run has text.
    bool isEmpty() const;

    friend bool operator==(const Paragraph&, const Paragraph&) = default;
  };

  struct Result {
    std::vector<Paragraph> paragraphs;
    std::int64_t omittedImages = 0;  // pictures not shown because the message does not carry them
    bool truncated = false;          // the budget ran out and the rest was not reduced
    std::int64_t flattenedParagraphs = 0;  // paragraphs nested deeper than maxNestingDepth, shown at it
    bool hiddenText = false;         // the body holds text its style hides, left out here

    bool hasVisibleText() const;
    // The picture of every inline-image run, in paragraph and run order.
    std::vector<Run::InlineImage> inlineImages() const;

    friend bool operator==(const Result&, const Result&) = default;
  };

  // Follows the tokens of a body in order and tells which of them the reader never sees:
  // an element hidden by its attributes or dropped with its content, and everything inside
  // it. Whatever else reads the tokens (the links' texts) thus sees what the reduction shows.
  class Visibility {
   public:
    // Called once per token, in document order.
    bool shows(const Token& token);
    // Whether text the message hid by its style or attributes has been passed over (not what
    // every body leaves out, such as its head or scripts).
    bool hidText() const { return hidText_; }

   private:
    struct Skip {
      std::string name;
      std::int64_t depth = 1;
      bool hiddenByMessage = false;  // by a style or the hidden attribute
    };
    std::optional<Skip> skip_;
    bool hidText_ = false;
  };

  // Quotes, and lists, nested deeper than this are shown at this depth: a reader follows a
  // few levels, and each level is an indent, so a million of them would push the text a
  // million indents across the page. What reads nesting out of a body (the reply decoders
  // among them) holds to the same depth.
  static constexpr int maxNestingDepth = 32;

  // The renderers and the parse service reduce with this budget.
  static constexpr std::int64_t standardMaxCharacters = 400000;

  // User-perceived characters emitted per reduction at most.
  std::int64_t maxCharacters = standardMaxCharacters;

  Result reduce(std::string_view html) const;
  // A plain-text body as paragraphs, one a line, white space kept as written.
  Result reduceText(std::string_view text) const;

  static std::string decodeEntities(std::string_view text) { return decodeCharacterReferences(text); }
  static std::string displayable(std::string_view text) { return displayableText(text); }

  // The content ID that a "cid:" image source names, percent-encoding undone and angle
  // brackets trimmed, in the case written; nothing for any other source.
  static std::optional<std::string> contentID(const std::optional<std::string>& source);
  // The href, trimmed, when it is an http, https or mailto destination.
  static std::optional<std::string> clickableHref(const std::optional<std::string>& href);
  // The lower-case host of a URL with "://", without user information and port.
  static std::optional<std::string> host(std::string_view url);
  // Whether an element's attributes hide it and its content: the hidden attribute, or a style
  // whose own declarations say display:none, visibility:hidden, a zero font size, no opacity
  // or mso-hide:all.
  static bool isHidden(const Attributes& attributes);
  // Whether a "b" or "strong" element with these attributes makes its text bold.
  static bool emboldens(const Attributes& attributes);

  friend bool operator==(const HTMLReducer&, const HTMLReducer&) = default;
};

template <>
struct EnumNames<HTMLReducer::Run::Role> {
  using E = HTMLReducer::Run::Role;
  static constexpr std::array<std::pair<E, std::string_view>, 4> table{{
      {E::body, "body"}, {E::linkTarget, "linkTarget"}, {E::placeholder, "placeholder"}, {E::inlineImage, "inlineImage"},
  }};
};

template <>
struct EnumNames<HTMLReducer::Paragraph::Kind> {
  using E = HTMLReducer::Paragraph::Kind;
  static constexpr std::array<std::pair<E, std::string_view>, 4> table{{
      {E::heading, "heading"}, {E::body, "body"}, {E::preformatted, "preformatted"}, {E::rule, "rule"},
  }};
};

}  // namespace letterwise
