#pragma once

// The symbols the views name, each with the freedesktop icon the desktop's theme may hold and
// the small picture of our own that stands in where the theme has none (offscreen, or a bare
// desktop). The pictures are shapes in black that the views tint.

#include <array>
#include <optional>
#include <string_view>

namespace letterwise {

struct SymbolName {
  std::string_view symbol;
  std::string_view freedesktop;
  std::string_view resource;  // the stand-in under the symbols' resource folder
};

inline constexpr std::string_view symbolResourceFolder = ":/letterwise/symbols/";

inline constexpr std::array<SymbolName, 15> symbolNames{{
    {"checkmark.circle.fill", "emblem-ok-symbolic", "checkmark.circle.fill.svg"},
    {"circle.fill", "media-record-symbolic", "circle.fill.svg"},
    {"minus.circle.fill", "action-unavailable-symbolic", "minus.circle.fill.svg"},
    {"lock.fill", "changes-prevent-symbolic", "lock.fill.svg"},
    {"gearshape", "preferences-system", "gearshape.svg"},
    {"envelope", "internet-mail", "envelope.svg"},
    {"eye", "view-reveal-symbolic", "eye.svg"},
    {"hand.raised", "preferences-system-privacy", "hand.raised.svg"},
    {"paperclip", "mail-attachment-symbolic", "paperclip.svg"},
    {"exclamationmark.triangle.fill", "dialog-warning-symbolic", "exclamationmark.triangle.fill.svg"},
    {"xmark.octagon.fill", "dialog-error-symbolic", "xmark.octagon.fill.svg"},
    {"tray", "mail-inbox-symbolic", "tray.svg"},
    {"tray.full", "mail-inbox-symbolic", "tray.full.svg"},
    {"folder", "folder-symbolic", "folder.svg"},
    {"arrow.up.arrow.down.circle", "view-sort-ascending-symbolic", "arrow.up.arrow.down.circle.svg"},
}};

constexpr std::optional<SymbolName> symbolNamed(std::string_view symbol) {
  for (const auto& name : symbolNames)
    if (name.symbol == symbol) return name;
  return std::nullopt;
}

}  // namespace letterwise
