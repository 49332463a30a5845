/*
 * Maps a flag's kind to one of two styles, and a style to its icon, strong colour and tint,
 * without keeping any state.
 */
#include "LetterwiseKit/Inspector/WarningStyle.hpp"

namespace letterwise::Warning {

std::string_view icon(WarningStyle style) { return style == WarningStyle::runsCode ? "\u26A0\uFE0E" : "\u2691"; }

Color color(WarningStyle style) {
  return {style == WarningStyle::runsCode ? ColorToken::runsCode : ColorToken::suspicious};
}

Color tint(WarningStyle style) {
  return {style == WarningStyle::runsCode ? ColorToken::runsCodeTint : ColorToken::suspiciousTint};
}

WarningStyle style(Flag::Kind kind) {
  switch (kind) {
    case Flag::Kind::attachmentExecutable:
    case Flag::Kind::attachmentMacros:
    case Flag::Kind::archiveContainsExecutable:
      return WarningStyle::runsCode;
    // A kind added later falls in here, so one that can run code must be listed above.
    default:
      return WarningStyle::suspicious;
  }
}

}  // namespace letterwise::Warning
