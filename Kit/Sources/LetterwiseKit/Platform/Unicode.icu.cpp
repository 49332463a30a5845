/*
 * Asks ICU about letter case, character properties, normal forms and character boundaries, and
 * offers the answers through an ICUModule. addUnicode assigns the functions to the module's
 * members, and the functions in Unicode.cpp reach them through ICUModule::get(), mostly for text
 * that is not ASCII. A failure in ICU never throws here: case mapping and nfkc give the text back
 * as it came, canonicallyEquivalent says false, and forEachCharacter returns false so that its
 * caller can walk the text another way. The one state kept between calls is a break iterator for
 * each thread.
 */
#include <unicode/brkiter.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/ustring.h>
#include <unicode/utext.h>

#include <climits>
#include <cstdint>
#include <memory>

#include "LetterwiseKit/Platform/ICUModule.hpp"

namespace letterwise::icuModule {
namespace {

// Full case mapping can lengthen text, so the first try has 16 spare units and an overflow is
// tried once more at the length ICU reports. Twenty "ß" in upper case need 40 units: the first
// buffer of 36 overflows, length comes back as 40, and the second try fits.
template <typename Mapper>
std::u16string mapCase(std::u16string_view text, Mapper mapper) {
  if (text.empty()) return {};
  std::u16string out(text.size() + 16, u'\0');
  for (int attempt = 0; attempt < 2; ++attempt) {
    UErrorCode status = U_ZERO_ERROR;
    // The empty locale name is ICU's root locale; a null pointer would mean the process's default
    // locale and let it change the result.
    int32_t length = mapper(out.data(), static_cast<int32_t>(out.size()), text.data(),
                            static_cast<int32_t>(text.size()), "", &status);
    // Overflow has to be tested before U_FAILURE, which also holds for it and would return the
    // text unmapped.
    if (status == U_BUFFER_OVERFLOW_ERROR) {
      out.assign(static_cast<std::size_t>(length), u'\0');
      continue;
    }
    if (U_FAILURE(status)) return std::u16string(text);
    out.resize(static_cast<std::size_t>(length));
    return out;
  }
  return std::u16string(text);
}

std::u16string toLowerFull(std::u16string_view text) {
  return mapCase(text, [](char16_t* d, int32_t dc, const char16_t* s, int32_t sc, const char* loc, UErrorCode* st) {
    return u_strToLower(d, dc, s, sc, loc, st);
  });
}

std::u16string toUpperFull(std::u16string_view text) {
  return mapCase(text, [](char16_t* d, int32_t dc, const char16_t* s, int32_t sc, const char* loc, UErrorCode* st) {
    return u_strToUpper(d, dc, s, sc, loc, st);
  });
}

// Simple folding, one code point to one code point: "ß" stays as it is and does not become "ss".
char32_t foldCase(char32_t cp) {
  return static_cast<char32_t>(u_foldCase(static_cast<UChar32>(cp), U_FOLD_CASE_DEFAULT));
}

bool isWhiteSpace(char32_t cp) { return u_isUWhiteSpace(static_cast<UChar32>(cp)); }
bool isSpaceSeparator(char32_t cp) { return u_charType(static_cast<UChar32>(cp)) == U_SPACE_SEPARATOR; }
bool isFormat(char32_t cp) { return u_charType(static_cast<UChar32>(cp)) == U_FORMAT_CHAR; }
bool isAlphabetic(char32_t cp) { return u_hasBinaryProperty(static_cast<UChar32>(cp), UCHAR_ALPHABETIC); }
bool isDecimalDigit(char32_t cp) { return u_charType(static_cast<UChar32>(cp)) == U_DECIMAL_DIGIT_NUMBER; }
// Wider than isDecimalDigit: "½" has a numeric type but is not a decimal digit.
bool hasNumericType(char32_t cp) {
  return u_getIntPropertyValue(static_cast<UChar32>(cp), UCHAR_NUMERIC_TYPE) != U_NT_NONE;
}
bool isDefaultIgnorable(char32_t cp) {
  return u_hasBinaryProperty(static_cast<UChar32>(cp), UCHAR_DEFAULT_IGNORABLE_CODE_POINT);
}

std::string nfkc(std::string_view utf8) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* normalizer = icu::Normalizer2::getNFKCInstance(status);
  if (U_FAILURE(status)) return std::string(utf8);
  icu::UnicodeString text =
      icu::UnicodeString::fromUTF8(icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())));
  icu::UnicodeString normalised = normalizer->normalize(text, status);
  if (U_FAILURE(status)) return std::string(utf8);
  std::string out;
  normalised.toUTF8String(out);
  return out;
}

bool canonicallyEquivalent(std::string_view a, std::string_view b) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* normalizer = icu::Normalizer2::getNFCInstance(status);
  if (U_FAILURE(status)) return false;
  // Both calls share one status, and ICU does nothing once it holds a failure, so a single check
  // after the second call covers both.
  auto composed = [&](std::string_view utf8) {
    const auto text = icu::UnicodeString::fromUTF8(icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())));
    return normalizer->normalize(text, status);
  };
  const icu::UnicodeString left = composed(a);
  const icu::UnicodeString right = composed(b);
  return U_SUCCESS(status) && left == right;
}

// ICU break iterators keep per-text state and are not thread-safe; each thread gets its own.
icu::BreakIterator* characterIterator() {
  // Made on a thread's first call and kept until the thread ends. A failure leaves null, which is
  // not tried again on that thread.
  thread_local std::unique_ptr<icu::BreakIterator> iterator = [] {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> made(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status)) made.reset();
    return made;
  }();
  return iterator.get();
}

// Returns false only before the first visit, so the caller can start over from byte 0 without
// repeating a character; a walk that visit stops early still returns true. The visitor must not
// start another walk on the same thread, as both would move the same iterator.
bool forEachCharacter(std::string_view utf8, const std::function<bool(std::size_t, std::size_t)>& visit) {
  if (utf8.size() > static_cast<std::size_t>(INT32_MAX)) return false;
  icu::BreakIterator* iterator = characterIterator();
  UErrorCode status = U_ZERO_ERROR;
  UText text = UTEXT_INITIALIZER;
  utext_openUTF8(&text, utf8.data(), static_cast<int64_t>(utf8.size()), &status);
  if (iterator) iterator->setText(&text, status);
  if (!iterator || U_FAILURE(status)) {
    utext_close(&text);
    return false;
  }
  // Offsets in a UTF-8 UText are byte offsets. For "e", a combining acute accent (two bytes) and
  // "x", the boundaries are 0, 3 and 4, so visit gets (0, 3) and (3, 4).
  int32_t previous = iterator->first();
  for (int32_t p = iterator->next(); p != icu::BreakIterator::DONE; p = iterator->next()) {
    if (!visit(static_cast<std::size_t>(previous), static_cast<std::size_t>(p))) break;
    previous = p;
  }
  // The iterator keeps only a shallow clone of the text; it is reset before its next use.
  utext_close(&text);
  return true;
}

}  // namespace

void addUnicode(ICUModule& module) {
  module.toLowerFull = toLowerFull;
  module.toUpperFull = toUpperFull;
  module.foldCase = foldCase;
  module.isWhiteSpace = isWhiteSpace;
  module.isSpaceSeparator = isSpaceSeparator;
  module.isFormat = isFormat;
  module.isAlphabetic = isAlphabetic;
  module.isDecimalDigit = isDecimalDigit;
  module.hasNumericType = hasNumericType;
  module.isDefaultIgnorable = isDefaultIgnorable;
  module.nfkc = nfkc;
  module.canonicallyEquivalent = canonicallyEquivalent;
  module.forEachCharacter = forEachCharacter;
}

}  // namespace letterwise::icuModule
