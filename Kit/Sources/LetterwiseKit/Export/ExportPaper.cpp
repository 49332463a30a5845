/*
 * Chooses between Letter and A4 from a locale's region and gives the paper's name and size. A
 * region outside the fixed list means A4, but no region at all means Letter.
 */
#include "LetterwiseKit/Export/ExportPaper.hpp"

#include "LetterwiseKit/Platform/ICUModule.hpp"

namespace letterwise {

std::string_view ExportPaper::name() const { return value == Case::letter ? "na-letter" : "iso-a4"; }

// At 72 points to the inch, 612 is 8.5 inches and 595.28 is 210 mm.
PaperSize ExportPaper::size() const { return value == Case::letter ? PaperSize{612, 792} : PaperSize{595.28, 841.89}; }

const std::set<std::string, std::less<>>& ExportPaper::letterRegions() {
  static const std::set<std::string, std::less<>> regions{"US", "CA", "MX", "BZ", "CL", "CO", "CR", "DO",
                                                          "GT", "NI", "PA", "PH", "PR", "SV", "VE"};
  return regions;
}

ExportPaper ExportPaper::for_(std::string_view locale) {
  const std::string region = ICUModule::get().localeRegion(locale);
  if (region.empty() || letterRegions().contains(region)) return letter();
  return a4();
}

}  // namespace letterwise
