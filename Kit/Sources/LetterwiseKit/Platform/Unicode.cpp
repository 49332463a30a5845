#include "LetterwiseKit/Platform/Unicode.hpp"

#include <unicode/brkiter.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/ustring.h>

#include <memory>

#include "LetterwiseKit/Text/Utf8.hpp"

namespace letterwise::unicode {
namespace {

template <typename Mapper>
std::u16string mapCase(std::u16string_view text, Mapper mapper) {
  if (text.empty()) return {};
  std::u16string out(text.size() + 16, u'\0');
  for (int attempt = 0; attempt < 2; ++attempt) {
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = mapper(out.data(), static_cast<int32_t>(out.size()), text.data(),
                            static_cast<int32_t>(text.size()), "", &status);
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

}  // namespace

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

std::string toLowerFull(std::string_view utf8) { return utf16ToUtf8(toLowerFull(utf8ToUtf16(utf8))); }
std::string toUpperFull(std::string_view utf8) { return utf16ToUtf8(toUpperFull(utf8ToUtf16(utf8))); }

bool isWhiteSpace(char32_t cp) { return u_isUWhiteSpace(static_cast<UChar32>(cp)); }

bool isWhiteSpaceOrNewline(char32_t cp) {
  // White space, the line and paragraph separators, and the controls that end lines.
  if (cp >= 0x0A && cp <= 0x0D) return true;
  if (cp == 0x85 || cp == 0x2028 || cp == 0x2029) return true;
  return u_isUWhiteSpace(static_cast<UChar32>(cp)) || u_charType(static_cast<UChar32>(cp)) == U_SPACE_SEPARATOR;
}

std::string trimWhiteSpaceAndNewlines(std::string_view utf8) {
  icu::UnicodeString text = icu::UnicodeString::fromUTF8(icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())));
  int32_t start = 0;
  int32_t end = text.length();
  while (start < end && isWhiteSpaceOrNewline(static_cast<char32_t>(text.char32At(start)))) start = text.moveIndex32(start, 1);
  while (end > start) {
    int32_t previous = text.moveIndex32(end, -1);
    if (!isWhiteSpaceOrNewline(static_cast<char32_t>(text.char32At(previous)))) break;
    end = previous;
  }
  std::string out;
  text.tempSubStringBetween(start, end).toUTF8String(out);
  return out;
}

bool isDefaultIgnorable(char32_t cp) {
  return u_hasBinaryProperty(static_cast<UChar32>(cp), UCHAR_DEFAULT_IGNORABLE_CODE_POINT);
}

bool isAlphabetic(char32_t cp) { return u_hasBinaryProperty(static_cast<UChar32>(cp), UCHAR_ALPHABETIC); }

bool isDecimalDigit(char32_t cp) { return u_charType(static_cast<UChar32>(cp)) == U_DECIMAL_DIGIT_NUMBER; }

bool hasNumericType(char32_t cp) {
  return u_getIntPropertyValue(static_cast<UChar32>(cp), UCHAR_NUMERIC_TYPE) != U_NT_NONE;
}

std::string nfkc(std::string_view utf8) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* normalizer = icu::Normalizer2::getNFKCInstance(status);
  if (U_FAILURE(status)) return std::string(utf8);
  icu::UnicodeString text = icu::UnicodeString::fromUTF8(icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())));
  icu::UnicodeString normalised = normalizer->normalize(text, status);
  if (U_FAILURE(status)) return std::string(utf8);
  std::string out;
  normalised.toUTF8String(out);
  return out;
}

std::size_t graphemeCount(std::string_view utf8) {
  if (utf8.empty()) return 0;
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::BreakIterator> it(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
  if (U_FAILURE(status)) return utf8.size();
  icu::UnicodeString text = icu::UnicodeString::fromUTF8(icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())));
  it->setText(text);
  std::size_t count = 0;
  for (int32_t p = it->next(); p != icu::BreakIterator::DONE; p = it->next()) ++count;
  return count;
}

}  // namespace letterwise::unicode
