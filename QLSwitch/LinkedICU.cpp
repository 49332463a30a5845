#include "LetterwiseKit/Platform/ICUModule.hpp"

// The helper links ICU's calls (the *.icu.cpp files) instead of loading them as a module.
extern "C" const letterwise::ICUModule* letterwiseICU();

namespace letterwise {

const ICUModule& ICUModule::get() { return *letterwiseICU(); }

}  // namespace letterwise
