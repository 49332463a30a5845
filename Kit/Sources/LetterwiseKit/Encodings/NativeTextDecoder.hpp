#pragma once

// Bytes to text the way the Encoding Standard's decoders do it in replacement mode: every
// input decodes, ill-formed bytes become U+FFFD. Charsets are resolved by the Standard's
// labels, Windows code pages (from Outlook and RTF files) by a table of their own.

#include <array>
#include <cstdint>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "LetterwiseKit/Model/Bytes.hpp"
#include "LetterwiseKit/Model/Enum.hpp"
#include "LetterwiseKit/ScriptSemantics/NativeJS.hpp"

namespace letterwise {

namespace NativeTextDecoder {

// The legacy CJK encodings (decoded by NativeLegacyMultiByte).
enum class MultiByte : std::uint8_t { shiftJIS, eucJP, iso2022JP, gbk, gb18030, big5, eucKR };

struct Encoding {
  enum class Kind : std::uint8_t { singleByte, multiByte, utf8, utf16le, utf16be };

  Kind kind = Kind::utf8;
  // Position in singleByteNames()/singleByteTables(); 0 unless kind is singleByte.
  int singleByteIndex = 0;
  // shiftJIS unless kind is multiByte.
  MultiByte multiByteKind = MultiByte::shiftJIS;

  static constexpr Encoding singleByte(int index) { return {Kind::singleByte, index, MultiByte::shiftJIS}; }
  static constexpr Encoding multiByte(MultiByte kind) { return {Kind::multiByte, 0, kind}; }
  static constexpr Encoding utf8() { return {Kind::utf8, 0, MultiByte::shiftJIS}; }
  static constexpr Encoding utf16le() { return {Kind::utf16le, 0, MultiByte::shiftJIS}; }
  static constexpr Encoding utf16be() { return {Kind::utf16be, 0, MultiByte::shiftJIS}; }

  // The factories keep the payload of the other kinds at its default, so comparing every
  // field compares case and payload.
  friend bool operator==(const Encoding&, const Encoding&) = default;
};

// The index of windows-1252 among the single-byte tables.
inline constexpr int kWindows1252Index = 19;
// What an unknown charset falls back to.
inline constexpr Encoding windows1252 = Encoding::singleByte(kWindows1252Index);

// The 29 single-byte encodings: the Standard's 28 indexed ones in ASCII order of their names,
// then x-user-defined.
const std::vector<std::string_view>& singleByteNames();
// Their upper halves (bytes 0x80 to 0xFF), in the same order.
const std::vector<std::array<char16_t, 128>>& singleByteTables();

// Every label of the Standard (the replacement encoding's excepted) to its encoding.
const std::unordered_map<JSString, Encoding>& labelMap();

// The Standard's encoding name ("utf-8", "shift_jis", "windows-1252", ...); the inverse of
// the names that labels resolve to.
std::string_view encodingName(const Encoding& encoding);

// The Standard's get-an-encoding: ASCII white space trimmed, A-Z lower-cased, looked up.
// Unknown or empty gives none.
std::optional<Encoding> encodingForLabel(JSStringView label);

// How the MIME layer turns a declared charset into an encoding: none or empty means UTF-8,
// anything unknown windows-1252.
Encoding postalMimeDecoder(std::optional<JSStringView> charset);

JSString decode(ByteView bytes, const Encoding& encoding);
// The same text as UTF-8 (what decode gives, converted), made straight from the bytes where the
// encoding allows: for a reader that wants UTF-8, a large body is not held twice over.
std::string decodeToUtf8(ByteView bytes, const Encoding& encoding);

}  // namespace NativeTextDecoder

namespace NativeCodepage {

// Windows code page to the label it stands for.
const std::unordered_map<int, std::string_view>& labels();

// The encoding of a code page as a file states it (any number); windows-1252 for anything
// that is not a known code page.
NativeTextDecoder::Encoding encoding(double codePage);

// The Windows ANSI code page of a locale id (LCID), as Windows gives it to programs that run
// in that locale; 0 for a locale this table does not know.
int ansiCodePageOfLocale(double localeId);

}  // namespace NativeCodepage

template <>
struct EnumNames<NativeTextDecoder::MultiByte> {
  using E = NativeTextDecoder::MultiByte;
  static constexpr std::array<std::pair<E, std::string_view>, 7> table{{
      {E::shiftJIS, "shiftJIS"},
      {E::eucJP, "eucJP"},
      {E::iso2022JP, "iso2022JP"},
      {E::gbk, "gbk"},
      {E::gb18030, "gb18030"},
      {E::big5, "big5"},
      {E::eucKR, "eucKR"},
  }};
};

namespace NativeTextDecoder {
// Test output shows the encoding's name.
inline std::ostream& operator<<(std::ostream& out, const Encoding& encoding) { return out << encodingName(encoding); }
}  // namespace NativeTextDecoder

}  // namespace letterwise
