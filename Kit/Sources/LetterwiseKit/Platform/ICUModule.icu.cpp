/*
 * Builds the ICU function table on the first call, each add function filling its own part, and
 * returns that same table from then on.
 */
#include "LetterwiseKit/Platform/ICUModule.hpp"

using namespace letterwise;

extern "C" __attribute__((visibility("default"))) const ICUModule* letterwiseICU() {
  static const ICUModule module = [] {
    ICUModule made{};
    icuModule::addUnicode(made);
    icuModule::addGraphemes(made);
    icuModule::addConfusables(made);
    icuModule::addRegex(made);
    icuModule::addTimeZones(made);
    icuModule::addDates(made);
    icuModule::addLocales(made);
    return made;
  }();
  return &module;
}
