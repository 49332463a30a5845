#pragma once

// The few pieces every part of the inspector builds its text from: paragraph styles, runs of
// one font and colour, values from the file made visible, and counted words.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "LetterwiseKit/Analysis/Headers/VisibleText.hpp"
#include "LetterwiseKit/Platform/StyledText.hpp"

namespace letterwise::InspectorRuns {

inline ParagraphStyle paragraph(double firstLineIndent, double headIndent, double before, double after,
                                std::optional<double> tabStop = std::nullopt, std::vector<TextBlock> blocks = {}) {
  ParagraphStyle style;
  style.firstLineHeadIndent = firstLineIndent;
  style.headIndent = headIndent;
  style.tabStop = tabStop;
  style.spacingBefore = before;
  style.spacingAfter = after;
  style.lineBreakMode = LineBreakMode::wordWrap;
  style.textBlocks = std::move(blocks);
  return style;
}

inline Attributes run(const Font& font, Color color, const ParagraphStyle& paragraph) {
  return {{TextKey::font, font}, {TextKey::foregroundColor, color}, {TextKey::paragraphStyle, paragraph}};
}

inline Color colour(ColorToken token) { return {token}; }

inline std::string identifier(std::string_view text, std::int64_t maxLength) {
  return VisibleText::make(text, VisibleText::Strictness::identifier, maxLength);
}

inline std::string prose(std::string_view text, std::int64_t maxLength) {
  return VisibleText::make(text, VisibleText::Strictness::prose, maxLength);
}

// "1 link", "0 links", "2 links": plain digits whatever the locale.
inline std::string counted(std::int64_t count, std::string_view word) {
  std::string text = std::to_string(count) + " ";
  text += word;
  if (count != 1) text += "s";
  return text;
}

}  // namespace letterwise::InspectorRuns
