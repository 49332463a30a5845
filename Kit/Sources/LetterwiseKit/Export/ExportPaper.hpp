#pragma once

// The two papers a message is printed and exported on, and which one a locale's region uses.

#include <array>
#include <set>
#include <string>
#include <string_view>
#include <utility>

#include "LetterwiseKit/Model/Enum.hpp"

namespace letterwise {

struct PaperSize {
  double width = 0;  // points
  double height = 0;

  friend bool operator==(const PaperSize&, const PaperSize&) = default;
};

struct ExportPaper {
  enum class Case { letter, a4 };

  Case value = Case::letter;

  static ExportPaper letter() { return {Case::letter}; }
  static ExportPaper a4() { return {Case::a4}; }

  // The paper's name as print systems know it: "na-letter", "iso-a4".
  std::string_view name() const;
  // 612 × 792 and 595.28 × 841.89 points.
  PaperSize size() const;

  // The regions that print on Letter.
  static const std::set<std::string, std::less<>>& letterRegions();
  // Letter for a locale ("en_US") without a region or with a Letter region, A4 otherwise.
  static ExportPaper for_(std::string_view locale);

  friend bool operator==(const ExportPaper&, const ExportPaper&) = default;
};

template <>
struct EnumNames<ExportPaper::Case> {
  static constexpr std::array<std::pair<ExportPaper::Case, std::string_view>, 2> table{{
      {ExportPaper::Case::letter, "letter"},
      {ExportPaper::Case::a4, "a4"},
  }};
};

}  // namespace letterwise
