#include <unicode/uspoof.h>
#include <unicode/utf16.h>

#include <unordered_map>

#include "LetterwiseKit/Platform/ICUModule.hpp"

namespace letterwise::icuModule {
namespace {

bool isConfusableWithFullStop(char32_t cp) {
  // A checker and the answers already known, per thread: a text asks about each of its
  // characters, and the distinct characters are few.
  struct Checker {
    USpoofChecker* checker = nullptr;
    std::unordered_map<char32_t, bool> known;
    Checker() {
      UErrorCode status = U_ZERO_ERROR;
      checker = uspoof_open(&status);
      if (U_FAILURE(status)) checker = nullptr;
    }
    ~Checker() {
      if (checker) uspoof_close(checker);
    }
  };
  thread_local Checker local;
  if (!local.checker) return false;
  if (auto found = local.known.find(cp); found != local.known.end()) return found->second;
  UChar in[2];
  int32_t length = 0;
  UBool failed = false;
  U16_APPEND(in, length, 2, static_cast<UChar32>(cp), failed);
  UChar skeleton[8];
  UErrorCode status = U_ZERO_ERROR;
  const int32_t written = uspoof_getSkeleton(local.checker, 0, in, length, skeleton, 8, &status);
  const bool fullStop = !failed && U_SUCCESS(status) && written == 1 && skeleton[0] == u'.';
  local.known.emplace(cp, fullStop);
  return fullStop;
}

}  // namespace

void addConfusables(ICUModule& module) { module.isConfusableWithFullStop = isConfusableWithFullStop; }

}  // namespace letterwise::icuModule
