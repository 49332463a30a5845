/*
 * Holds one fixed table that gives each colour token it lists a light and a dark value, and
 * answers two questions: a token's colour in an appearance, found by walking the table, and
 * whether a token is one of the warning colours. The second answer doesn't consult the table, so a
 * token added to one isn't thereby known to the other.
 */
#include "LetterwiseKit/Render/Appearance.hpp"

namespace letterwise {

namespace {

struct TokenColors {
  ColorToken token;
  Rgba light;
  Rgba dark;
};

// A tint is its colour at low alpha, and not the same low alpha in both appearances: on a dark
// background the same alpha reads fainter.
constexpr std::array<TokenColors, 13> table{{
    {ColorToken::label, {0, 0, 0, 0.85}, {1, 1, 1, 0.85}},
    {ColorToken::secondaryLabel, {0, 0, 0, 0.5}, {1, 1, 1, 0.55}},
    {ColorToken::tertiaryLabel, {0, 0, 0, 0.26}, {1, 1, 1, 0.25}},
    {ColorToken::quaternaryLabel, {0, 0, 0, 0.1}, {1, 1, 1, 0.1}},
    {ColorToken::separator, {0, 0, 0, 0.1}, {1, 1, 1, 0.1}},
    {ColorToken::link, {0, 0.41, 0.85, 1}, {0.25, 0.61, 1, 1}},
    {ColorToken::runsCode, {0.7, 0.11, 0.11, 1}, {1, 0.55, 0.5, 1}},
    {ColorToken::runsCodeTint, {0.7, 0.11, 0.11, 0.1}, {1, 0.55, 0.5, 0.12}},
    {ColorToken::suspicious, {0.62, 0.3, 0, 1}, {1, 0.7, 0.25, 1}},
    {ColorToken::suspiciousTint, {0.62, 0.3, 0, 0.1}, {1, 0.7, 0.25, 0.12}},
    {ColorToken::textBackground, {1, 1, 1, 1}, {0.12, 0.12, 0.12, 1}},
    {ColorToken::windowBackground, {0.93, 0.93, 0.93, 1}, {0.2, 0.2, 0.2, 1}},
    {ColorToken::accent, {0, 0.48, 1, 1}, {0.04, 0.52, 1, 1}},
}};

}  // namespace

Rgba rgba(ColorToken token, Appearance appearance) {
  for (const auto& entry : table)
    if (entry.token == token) return appearance == Appearance::dark ? entry.dark : entry.light;
  // A token without a row gets the default Rgba, opaque black (0, 0, 0, 1) in both appearances.
  return {};
}

bool isWarningColor(ColorToken token) {
  return token == ColorToken::runsCode || token == ColorToken::runsCodeTint || token == ColorToken::suspicious ||
         token == ColorToken::suspiciousTint;
}

}  // namespace letterwise
