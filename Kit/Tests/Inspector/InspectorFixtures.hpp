/*
 * Builds the pieces of an analysis and reads back rendered text for the inspector tests. Tests
 * combine the builders into a MessageAnalysis, render it with renderer(), then read it through
 * lines() or look up an attribute at the offset that offsetOf() returns. Offsets are in UTF-16
 * units throughout, as StyledText counts them.
 */
#pragma once

// Small builders and probes shared by the inspector's tests.

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "LetterwiseKit/Inspector/AnalysisRenderer.hpp"
#include "LetterwiseKit/Inspector/InspectorRuns.hpp"
#include "LetterwiseKit/Text/Utf8.hpp"

namespace letterwise::InspectorFixtures {

// Size, locale and time zone are fixed, so results do not depend on the machine's settings.
inline AnalysisRenderer renderer(std::string locale = "en_US") {
  return AnalysisRenderer(13, std::move(locale), TimeZone::utc());
}

// The text's lines without their line feeds.
inline std::vector<std::string> lines(const StyledText& text) {
  // A final line feed adds no empty entry, but an empty paragraph does: "a\n\n" gives "a" and "".
  std::vector<std::string> out;
  std::string plain = text.plainText();
  std::size_t start = 0;
  while (start < plain.size()) {
    std::size_t end = plain.find('\n', start);
    if (end == std::string::npos) end = plain.size();
    out.push_back(plain.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

// The UTF-16 offset of the first occurrence of `needle`; fails the test when there is none.
inline std::size_t offsetOf(const StyledText& text, std::string_view needle) {
  const std::size_t at = text.string().find(utf8ToUtf16(needle));
  EXPECT_NE(at, std::u16string::npos) << needle;
  return at == std::u16string::npos ? 0 : at;
}

// Returns a reference into the text, so the StyledText must outlive it. With no style there, the
// test fails but continues on a static default, never a null pointer.
inline const ParagraphStyle& paragraphAt(const StyledText& text, std::size_t index) {
  const auto* style = text.get<ParagraphStyle>(TextKey::paragraphStyle, index);
  EXPECT_NE(style, nullptr);
  static const ParagraphStyle none;
  return style ? *style : none;
}

inline AuthResult result(std::string method, std::string value, std::vector<AuthResult::Property> properties = {}) {
  return AuthResult{std::move(method), std::move(value), std::move(properties)};
}

inline AuthRecord record(std::string headerName, std::int64_t index, std::optional<std::string> authservID,
                         std::vector<AuthResult> results) {
  AuthRecord record;
  record.headerName = std::move(headerName);
  record.headerIndex = index;
  record.authservID = std::move(authservID);
  record.results = std::move(results);
  return record;
}

inline Hop hop(std::int64_t number) {
  Hop hop;
  hop.number = number;
  return hop;
}

}  // namespace letterwise::InspectorFixtures
