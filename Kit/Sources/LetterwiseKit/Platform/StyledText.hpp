#pragma once

// Text with attributes, as every view of a message receives it: the characters in UTF-16 code
// units (ranges count code units, as the views and the search do) and runs of attributes over
// them. Nothing here knows how a view draws: fonts name a family and a size, colours are tokens
// that the view resolves at paint time for its appearance, and a picture keeps its pixels with
// the size it is drawn at.
//
// A run's attributes are a small map from key to value. The standard keys below each take one
// type of value; custom keys start with "app.letterwise." and take a Boolean or a text. Setting
// any other key, or a value of the wrong type, is a programming error (std::invalid_argument).

#include <array>
#include <boost/json/fwd.hpp>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "LetterwiseKit/Model/Enum.hpp"
#include "LetterwiseKit/Platform/ImageCodec.hpp"

namespace letterwise {

enum class FontFamily { system, monospaced };
enum class FontWeight { regular, medium, semibold, bold };

struct Font {
  FontFamily family = FontFamily::system;
  double pointSize = 13;
  FontWeight weight = FontWeight::regular;
  bool italic = false;

  static Font system(double pointSize, FontWeight weight = FontWeight::regular) {
    return {FontFamily::system, pointSize, weight, false};
  }
  static Font monospaced(double pointSize, FontWeight weight = FontWeight::regular) {
    return {FontFamily::monospaced, pointSize, weight, false};
  }
  Font withItalic() const {
    Font font = *this;
    font.italic = true;
    return font;
  }

  friend bool operator==(const Font&, const Font&) = default;
};

// The semantic colours and the two warning styles' colours; the views map each to the
// palette of the appearance they draw in (the light one when printing). The last three are
// backgrounds and the accent, for what views draw around text.
enum class ColorToken {
  label,
  secondaryLabel,
  tertiaryLabel,
  quaternaryLabel,
  separator,
  link,
  runsCode,
  runsCodeTint,
  suspicious,
  suspiciousTint,
  textBackground,
  windowBackground,
  accent,
};

struct Color {
  ColorToken token = ColorToken::label;
  double alpha = 1;  // below 1: the token's hue at this alpha, in place of its own

  friend bool operator==(const Color&, const Color&) = default;
};

enum class LineStyle { single };
enum class Cursor { pointingHand };

// A picture drawn in the text in place of one U+FFFC, at `width` × `height` points.
struct Picture {
  Bitmap bitmap;
  double width = 0;
  double height = 0;

  friend bool operator==(const Picture&, const Picture&) = default;
};

struct EdgeInsets {
  double top = 0;
  double left = 0;
  double bottom = 0;
  double right = 0;

  static EdgeInsets all(double value) { return {value, value, value, value}; }

  friend bool operator==(const EdgeInsets&, const EdgeInsets&) = default;
};

// A box drawn around the paragraphs that list it. A block has an identity: paragraphs that list
// the same block (a copy of it) share one box, while two blocks made separately stay two boxes
// even when they look alike. The identity is made when a block is constructed.
struct TextBlock {
  TextBlock();

  std::uint64_t identity;
  double contentWidthPercent = 100;
  std::optional<Color> background;
  std::optional<Color> borderColor;
  EdgeInsets border;
  EdgeInsets padding;
  EdgeInsets margin;

  // Same box: same identity, same look.
  friend bool operator==(const TextBlock&, const TextBlock&) = default;
  // Same look, whatever the identities.
  static bool looksAlike(const TextBlock& a, const TextBlock& b);
};

enum class LineBreakMode { wordWrap, clipping };

// Applies to a whole paragraph; a view takes it from the paragraph's first character.
struct ParagraphStyle {
  double firstLineHeadIndent = 0;
  double headIndent = 0;
  std::optional<double> tabStop;  // one left-aligned tab stop, in points from the left edge
  double spacingBefore = 0;
  double spacingAfter = 0;
  LineBreakMode lineBreakMode = LineBreakMode::wordWrap;
  std::vector<TextBlock> textBlocks;  // outermost first

  friend bool operator==(const ParagraphStyle&, const ParagraphStyle&) = default;
};

using AttributeValue = std::variant<bool, std::string, Font, Color, LineStyle, Cursor, Picture, ParagraphStyle>;

namespace TextKey {
inline constexpr std::string_view font = "font";                        // Font
inline constexpr std::string_view foregroundColor = "foregroundColor";  // Color
inline constexpr std::string_view backgroundColor = "backgroundColor";  // Color
inline constexpr std::string_view underline = "underline";              // LineStyle
inline constexpr std::string_view strikethrough = "strikethrough";      // LineStyle
inline constexpr std::string_view toolTip = "toolTip";                  // text
inline constexpr std::string_view cursor = "cursor";                    // Cursor
inline constexpr std::string_view picture = "picture";                  // Picture
inline constexpr std::string_view paragraphStyle = "paragraphStyle";    // ParagraphStyle
inline constexpr std::string_view customPrefix = "app.letterwise.";     // Boolean or text
}  // namespace TextKey

// The attributes of one run, kept sorted by key.
class Attributes {
 public:
  Attributes() = default;
  Attributes(std::initializer_list<std::pair<std::string_view, AttributeValue>> items);

  void set(std::string_view key, AttributeValue value);
  void remove(std::string_view key);
  // Every attribute of `other` set over these.
  void merge(const Attributes& other);

  const AttributeValue* find(std::string_view key) const;
  template <typename T>
  const T* get(std::string_view key) const {
    const auto* value = find(key);
    return value ? std::get_if<T>(value) : nullptr;
  }

  bool empty() const { return items_.empty(); }
  const std::vector<std::pair<std::string, AttributeValue>>& items() const { return items_; }

  friend bool operator==(const Attributes&, const Attributes&) = default;

 private:
  std::vector<std::pair<std::string, AttributeValue>> items_;
};

// A stretch of UTF-16 code units.
struct TextRange {
  std::size_t location = 0;
  std::size_t length = 0;

  std::size_t end() const { return location + length; }
  friend bool operator==(const TextRange&, const TextRange&) = default;
};

class StyledText {
 public:
  StyledText() = default;
  StyledText(std::string_view utf8, const Attributes& attributes = {});
  static StyledText fromUtf16(std::u16string text, const Attributes& attributes = {});
  // One U+FFFC carrying the picture.
  static StyledText picture(Picture picture, const Attributes& attributes = {});

  const std::u16string& string() const { return text_; }
  std::string plainText() const;  // UTF-8
  std::size_t length() const { return text_.size(); }
  bool empty() const { return text_.empty(); }

  void append(const StyledText& other);
  // The same, taking the other's attributes rather than copying them: a body is made of
  // thousands of runs appended paragraph by paragraph, then appended whole.
  void append(StyledText&& other);
  void append(std::string_view utf8, const Attributes& attributes);
  // Keeps the first `length` code units with their attributes; a longer length changes nothing.
  void truncate(std::size_t length);

  // Ranges must lie within the text (std::out_of_range otherwise).
  void setAttribute(std::string_view key, AttributeValue value, TextRange range);
  void addAttributes(const Attributes& attributes, TextRange range);
  void removeAttribute(std::string_view key, TextRange range);
  void setAttribute(std::string_view key, AttributeValue value) { setAttribute(key, std::move(value), whole()); }
  void addAttributes(const Attributes& attributes) { addAttributes(attributes, whole()); }

  // The attributes at a code unit, with the run they hold over (index < length).
  const Attributes& attributes(std::size_t index, TextRange* effective = nullptr) const;
  const AttributeValue* attribute(std::string_view key, std::size_t index) const;
  template <typename T>
  const T* get(std::string_view key, std::size_t index) const {
    return attributes(index).get<T>(key);
  }
  // The widest stretch around `index`, within `within`, where the key has the same value as at
  // `index` (or is equally absent).
  TextRange longestEffectiveRange(std::string_view key, std::size_t index, TextRange within) const;
  TextRange longestEffectiveRange(std::string_view key, std::size_t index) const {
    return longestEffectiveRange(key, index, whole());
  }
  // Calls visit with each widest stretch of one value of the key (nullptr where it is absent),
  // in order, within the range.
  void enumerate(std::string_view key, TextRange within,
                 const std::function<void(const AttributeValue*, TextRange)>& visit) const;

  struct Run {
    TextRange range;
    const Attributes* attributes;
  };
  // The runs, each holding a different set of attributes from its neighbours.
  std::vector<Run> runs() const;

  TextRange whole() const { return {0, text_.size()}; }

  // Same text, same attributes over the same code units; text blocks compare by their look
  // and by which paragraphs share them, not by their identity numbers.
  friend bool operator==(const StyledText& a, const StyledText& b);

 private:
  struct Span {
    std::size_t start;
    Attributes attributes;
  };
  std::size_t runIndex(std::size_t index) const;
  std::size_t runEnd(std::size_t run) const;
  void split(std::size_t at);
  void coalesce(std::size_t firstRun, std::size_t lastRun);
  template <typename Change>
  void change(TextRange range, Change&& change);
  void check(TextRange range) const;

  std::u16string text_;
  std::vector<Span> spans_;  // one per run, starts ascending, the first at 0 when not empty
};

// The text, its runs and a table of its text blocks (numbered from 1 in order of first
// appearance), for tests and for looking at what a renderer made.
boost::json::value toJson(const StyledText& text);

template <>
struct EnumNames<FontFamily> {
  static constexpr std::array<std::pair<FontFamily, std::string_view>, 2> table{{
      {FontFamily::system, "system"},
      {FontFamily::monospaced, "monospaced"},
  }};
};

template <>
struct EnumNames<FontWeight> {
  static constexpr std::array<std::pair<FontWeight, std::string_view>, 4> table{{
      {FontWeight::regular, "regular"},
      {FontWeight::medium, "medium"},
      {FontWeight::semibold, "semibold"},
      {FontWeight::bold, "bold"},
  }};
};

template <>
struct EnumNames<ColorToken> {
  using C = ColorToken;
  static constexpr std::array<std::pair<C, std::string_view>, 13> table{{
      {C::label, "label"},
      {C::secondaryLabel, "secondaryLabel"},
      {C::tertiaryLabel, "tertiaryLabel"},
      {C::quaternaryLabel, "quaternaryLabel"},
      {C::separator, "separator"},
      {C::link, "link"},
      {C::runsCode, "runsCode"},
      {C::runsCodeTint, "runsCodeTint"},
      {C::suspicious, "suspicious"},
      {C::suspiciousTint, "suspiciousTint"},
      {C::textBackground, "textBackground"},
      {C::windowBackground, "windowBackground"},
      {C::accent, "accent"},
  }};
};

template <>
struct EnumNames<LineStyle> {
  static constexpr std::array<std::pair<LineStyle, std::string_view>, 1> table{{
      {LineStyle::single, "single"},
  }};
};

template <>
struct EnumNames<Cursor> {
  static constexpr std::array<std::pair<Cursor, std::string_view>, 1> table{{
      {Cursor::pointingHand, "pointingHand"},
  }};
};

template <>
struct EnumNames<LineBreakMode> {
  static constexpr std::array<std::pair<LineBreakMode, std::string_view>, 2> table{{
      {LineBreakMode::wordWrap, "wordWrap"},
      {LineBreakMode::clipping, "clipping"},
  }};
};

}  // namespace letterwise
