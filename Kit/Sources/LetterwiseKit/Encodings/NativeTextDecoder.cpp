/*
 * Turns a charset label or a Windows code page into an Encoding, and bytes under that Encoding
 * into UTF-16 or UTF-8. A label is trimmed, lower-cased and looked up in a map built from kLabels,
 * whose names encodingNamed resolves; a code page is first turned into a label and then takes the
 * same way. The Encoding carries a position in the single-byte lists or a multi-byte kind, and
 * decode and decodeToUtf8 pick the decoder by it. The lists and maps are filled on first use and
 * not changed afterwards, so no set-up call is needed.
 */
#include "LetterwiseKit/Encodings/NativeTextDecoder.hpp"

#include <algorithm>
#include <cmath>

#include "LetterwiseKit/Encodings/NativeEncodingTables.hpp"
#include "LetterwiseKit/Encodings/NativeLegacyMultiByte.hpp"
#include "LetterwiseKit/Text/Ascii.hpp"
#include "LetterwiseKit/Text/UnitChunks.hpp"
#include "LetterwiseKit/Text/Utf8.hpp"

namespace letterwise {
namespace NativeTextDecoder {
namespace {

// Every label of the Standard as label=name, the replacement encoding's six left out so that
// they resolve like any unknown label.
constexpr std::string_view kLabels =
    "unicode-1-1-utf-8=utf-8 unicode11utf8=utf-8 unicode20utf8=utf-8 utf-8=utf-8 utf8=utf-8 x-unicode20utf8=utf-8 "
    "csunicode=utf-16le iso-10646-ucs-2=utf-16le ucs-2=utf-16le unicode=utf-16le unicodefeff=utf-16le "
    "utf-16=utf-16le utf-16le=utf-16le "
    "unicodefffe=utf-16be utf-16be=utf-16be "
    "866=ibm866 cp866=ibm866 csibm866=ibm866 ibm866=ibm866 "
    "csisolatin2=iso-8859-2 iso-8859-2=iso-8859-2 iso-ir-101=iso-8859-2 iso8859-2=iso-8859-2 iso88592=iso-8859-2 "
    "iso_8859-2=iso-8859-2 iso_8859-2:1987=iso-8859-2 l2=iso-8859-2 latin2=iso-8859-2 "
    "csisolatin3=iso-8859-3 iso-8859-3=iso-8859-3 iso-ir-109=iso-8859-3 iso8859-3=iso-8859-3 iso88593=iso-8859-3 "
    "iso_8859-3=iso-8859-3 iso_8859-3:1988=iso-8859-3 l3=iso-8859-3 latin3=iso-8859-3 "
    "csisolatin4=iso-8859-4 iso-8859-4=iso-8859-4 iso-ir-110=iso-8859-4 iso8859-4=iso-8859-4 iso88594=iso-8859-4 "
    "iso_8859-4=iso-8859-4 iso_8859-4:1988=iso-8859-4 l4=iso-8859-4 latin4=iso-8859-4 "
    "csisolatincyrillic=iso-8859-5 cyrillic=iso-8859-5 iso-8859-5=iso-8859-5 iso-ir-144=iso-8859-5 "
    "iso8859-5=iso-8859-5 iso88595=iso-8859-5 iso_8859-5=iso-8859-5 iso_8859-5:1988=iso-8859-5 "
    "arabic=iso-8859-6 asmo-708=iso-8859-6 csiso88596e=iso-8859-6 csiso88596i=iso-8859-6 "
    "csisolatinarabic=iso-8859-6 ecma-114=iso-8859-6 iso-8859-6=iso-8859-6 iso-8859-6-e=iso-8859-6 "
    "iso-8859-6-i=iso-8859-6 iso-ir-127=iso-8859-6 iso8859-6=iso-8859-6 iso88596=iso-8859-6 "
    "iso_8859-6=iso-8859-6 iso_8859-6:1987=iso-8859-6 "
    "csisolatingreek=iso-8859-7 ecma-118=iso-8859-7 elot_928=iso-8859-7 greek=iso-8859-7 greek8=iso-8859-7 "
    "iso-8859-7=iso-8859-7 iso-ir-126=iso-8859-7 iso8859-7=iso-8859-7 iso88597=iso-8859-7 iso_8859-7=iso-8859-7 "
    "iso_8859-7:1987=iso-8859-7 sun_eu_greek=iso-8859-7 "
    "csiso88598e=iso-8859-8 csisolatinhebrew=iso-8859-8 hebrew=iso-8859-8 iso-8859-8=iso-8859-8 "
    "iso-8859-8-e=iso-8859-8 iso-ir-138=iso-8859-8 iso8859-8=iso-8859-8 iso88598=iso-8859-8 "
    "iso_8859-8=iso-8859-8 iso_8859-8:1988=iso-8859-8 visual=iso-8859-8 "
    "csiso88598i=iso-8859-8-i iso-8859-8-i=iso-8859-8-i logical=iso-8859-8-i "
    "csisolatin6=iso-8859-10 iso-8859-10=iso-8859-10 iso-ir-157=iso-8859-10 iso8859-10=iso-8859-10 "
    "iso885910=iso-8859-10 l6=iso-8859-10 latin6=iso-8859-10 "
    "iso-8859-13=iso-8859-13 iso8859-13=iso-8859-13 iso885913=iso-8859-13 "
    "iso-8859-14=iso-8859-14 iso8859-14=iso-8859-14 iso885914=iso-8859-14 "
    "csisolatin9=iso-8859-15 iso-8859-15=iso-8859-15 iso8859-15=iso-8859-15 iso885915=iso-8859-15 "
    "iso_8859-15=iso-8859-15 l9=iso-8859-15 "
    "iso-8859-16=iso-8859-16 "
    "cskoi8r=koi8-r koi=koi8-r koi8=koi8-r koi8-r=koi8-r koi8_r=koi8-r "
    "koi8-ru=koi8-u koi8-u=koi8-u "
    "csmacintosh=macintosh mac=macintosh macintosh=macintosh x-mac-roman=macintosh "
    "dos-874=windows-874 iso-8859-11=windows-874 iso8859-11=windows-874 iso885911=windows-874 "
    "tis-620=windows-874 windows-874=windows-874 "
    "cp1250=windows-1250 windows-1250=windows-1250 x-cp1250=windows-1250 "
    "cp1251=windows-1251 windows-1251=windows-1251 x-cp1251=windows-1251 "
    "ansi_x3.4-1968=windows-1252 ascii=windows-1252 cp1252=windows-1252 cp819=windows-1252 "
    "csisolatin1=windows-1252 ibm819=windows-1252 iso-8859-1=windows-1252 iso-ir-100=windows-1252 "
    "iso8859-1=windows-1252 iso88591=windows-1252 iso_8859-1=windows-1252 iso_8859-1:1987=windows-1252 "
    "l1=windows-1252 latin1=windows-1252 us-ascii=windows-1252 windows-1252=windows-1252 x-cp1252=windows-1252 "
    "cp1253=windows-1253 windows-1253=windows-1253 x-cp1253=windows-1253 "
    "cp1254=windows-1254 csisolatin5=windows-1254 iso-8859-9=windows-1254 iso-ir-148=windows-1254 "
    "iso8859-9=windows-1254 iso88599=windows-1254 iso_8859-9=windows-1254 iso_8859-9:1989=windows-1254 "
    "l5=windows-1254 latin5=windows-1254 windows-1254=windows-1254 x-cp1254=windows-1254 "
    "cp1255=windows-1255 windows-1255=windows-1255 x-cp1255=windows-1255 "
    "cp1256=windows-1256 windows-1256=windows-1256 x-cp1256=windows-1256 "
    "cp1257=windows-1257 windows-1257=windows-1257 x-cp1257=windows-1257 "
    "cp1258=windows-1258 windows-1258=windows-1258 x-cp1258=windows-1258 "
    "x-mac-cyrillic=x-mac-cyrillic x-mac-ukrainian=x-mac-cyrillic "
    "x-user-defined=x-user-defined "
    "chinese=gbk csgb2312=gbk csiso58gb231280=gbk gb2312=gbk gb_2312=gbk gb_2312-80=gbk gbk=gbk "
    "iso-ir-58=gbk x-gbk=gbk "
    "gb18030=gb18030 "
    "big5=big5 big5-hkscs=big5 cn-big5=big5 csbig5=big5 x-x-big5=big5 "
    "cseucpkdfmtjapanese=euc-jp euc-jp=euc-jp x-euc-jp=euc-jp "
    "csiso2022jp=iso-2022-jp iso-2022-jp=iso-2022-jp "
    "csshiftjis=shift_jis ms932=shift_jis ms_kanji=shift_jis shift-jis=shift_jis shift_jis=shift_jis "
    "sjis=shift_jis windows-31j=shift_jis x-sjis=shift_jis "
    "cseuckr=euc-kr csksc56011987=euc-kr euc-kr=euc-kr iso-ir-149=euc-kr korean=euc-kr "
    "ks_c_5601-1987=euc-kr ks_c_5601-1989=euc-kr ksc5601=euc-kr ksc_5601=euc-kr windows-949=euc-kr";

// Appended last to singleByteNames, where it must match the extra table that singleByteTables
// appends last.
constexpr std::string_view kUserDefinedName = "x-user-defined";

struct NamedMultiByte {
  std::string_view name;
  MultiByte kind;
};
// Read both ways: encodingNamed goes from name to kind, encodingName from kind to name. A kind
// without a row here would have an empty name, and labels that point to it would not resolve.
constexpr NamedMultiByte kMultiByteNames[] = {
    {"shift_jis", MultiByte::shiftJIS}, {"euc-jp", MultiByte::eucJP}, {"iso-2022-jp", MultiByte::iso2022JP},
    {"gbk", MultiByte::gbk},            {"gb18030", MultiByte::gb18030}, {"big5", MultiByte::big5},
    {"euc-kr", MultiByte::eucKR},
};

// Takes a Standard name exactly as kLabels spells it after the equals sign, not a label: "latin1"
// gives none here, "windows-1252" gives single-byte index 19. For a single-byte name the position
// in singleByteNames is the result, and the same number later selects the table.
std::optional<Encoding> encodingNamed(std::string_view name) {
  if (name == "utf-8") return Encoding::utf8();
  if (name == "utf-16le") return Encoding::utf16le();
  if (name == "utf-16be") return Encoding::utf16be();
  for (const NamedMultiByte& entry : kMultiByteNames)
    if (entry.name == name) return Encoding::multiByte(entry.kind);
  const std::vector<std::string_view>& names = singleByteNames();
  for (std::size_t i = 0; i < names.size(); ++i)
    if (names[i] == name) return Encoding::singleByte(static_cast<int>(i));
  return std::nullopt;
}

// Widens char by char, which is right for ASCII only: where char is signed, the byte 0xE9 would
// become the unit 0xFFE9.
JSString asciiUnits(std::string_view text) { return JSString(text.begin(), text.end()); }

// Vertical tab (0x0B) is not in the set, so a label that starts or ends with one keeps it and is
// not found.
bool isAsciiWhitespace(char16_t unit) {
  return unit == 0x09 || unit == 0x0A || unit == 0x0C || unit == 0x0D || unit == 0x20;
}

// `index` must already be in range, since the table is taken without a check; decode gets it from
// tableIndex. Each byte makes exactly one unit, so the reserved size is the final size.
JSString decodeSingleByte(ByteView bytes, int index) {
  const std::array<char16_t, 128>& upper = singleByteTables()[static_cast<std::size_t>(index)];
  JSString out;
  out.reserve(bytes.size());
  UnitChunks<char16_t> chunk(out);
  for (std::uint8_t b : bytes) chunk.put(b < 0x80 ? static_cast<char16_t>(b) : upper[b - 0x80]);
  chunk.flush();
  return out;
}

// The same text as UTF-8, without the UTF-16 between. Every table entry is a scalar value
// below U+10000, so each byte makes one to three bytes.
std::string decodeSingleByteToUtf8(ByteView bytes, int index) {
  const std::array<char16_t, 128>& upper = singleByteTables()[static_cast<std::size_t>(index)];
  std::string out;
  // ASCII needs one byte per character; the extra eighth is headroom for longer ones. It is an
  // estimate, and the string still grows when a body needs more.
  out.reserve(bytes.size() + bytes.size() / 8);
  UnitChunks<char> chunk(out);
  for (std::size_t i = 0; i < bytes.size();) {
    // Runs of ASCII, the most of nearly every body, go over as they are.
    std::size_t run = i;
    while (run < bytes.size() && bytes[run] < 0x80) ++run;
    if (run > i) {
      // Characters still waiting in the chunk come before this run, so they have to reach `out`
      // before the direct append, or the text would change order.
      chunk.flush();
      out.append(reinterpret_cast<const char*>(bytes.data() + i), run - i);
      i = run;
    }
    // The body ended in ASCII, so there is no byte at i left to look up.
    if (i == bytes.size()) break;
    chunk.makeRoom(3);
    // The run stopped at this byte, so it is at least 0x80 and the subtraction cannot go below
    // zero. In windows-1252 the byte 0xE9 reads upper[0x69], U+00E9, and goes out as the two bytes
    // C3 A9.
    const Utf8Encoded encoded = encodeUtf8(upper[bytes[i] - 0x80]);
    chunk.at = std::copy_n(encoded.bytes.data(), encoded.size, chunk.at);
    ++i;
  }
  chunk.flush();
  return out;
}

JSString decodeUTF8(ByteView bytes) {
  // Drops one leading byte order mark. The size test comes first because a shorter body has no
  // third byte to read.
  if (bytes.size() >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) bytes = bytes.subspan(3);
  return utf8ToUtf16(bytes);
}

bool isLeadSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool isTrailSurrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// Walks the body unit by unit, copies valid surrogate pairs whole and replaces each unpaired half
// with U+FFFD, so the result is well-formed UTF-16 whatever the input.
JSString decodeUTF16(ByteView bytes, bool bigEndian) {
  // Rounds down: five bytes make two whole units, and the odd last byte is dealt with after the
  // loop.
  std::size_t count = bytes.size() / 2;
  auto unitAt = [&](std::size_t k) -> char16_t {
    std::uint8_t first = bytes[2 * k], second = bytes[2 * k + 1];
    // The bytes 30 42 are U+3042 in big-endian order and U+4230 in little-endian order.
    return bigEndian ? static_cast<char16_t>((first << 8) | second) : static_cast<char16_t>((second << 8) | first);
  };
  JSString out;
  // One more than the whole units, for the U+FFFD that an odd last byte adds.
  out.reserve(count + 1);
  // The mark is read in the byte order already chosen and never changes it. FF FE is skipped in
  // little-endian text, but in big-endian text it is the unit 0xFFFE and stays.
  std::size_t k = (count > 0 && unitAt(0) == 0xFEFF) ? 1 : 0;
  while (k < count) {
    char16_t unit = unitAt(k);
    if (isLeadSurrogate(unit)) {
      // The bound is tested before unitAt(k + 1), which would otherwise read past the end when a
      // lead surrogate is the last unit.
      if (k + 1 < count && isTrailSurrogate(unitAt(k + 1))) {
        out += unit;
        out += unitAt(k + 1);
        k += 2;
      } else {
        out += u'\uFFFD';
        // Only the lead is used up, so the next unit is looked at on its own: D83D 0041 gives
        // U+FFFD and then "A".
        k += 1;
      }
    } else {
      // A trail surrogate seen here has no lead before it, because a valid pair moves k past both
      // halves.
      out += isTrailSurrogate(unit) ? u'\uFFFD' : unit;
      k += 1;
    }
  }
  if (bytes.size() % 2 != 0) out += u'\uFFFD';
  return out;
}

}  // namespace

// Built once, in the order of singleByte(). singleByteTables walks the same span, and
// Encoding::singleByteIndex addresses both lists, so an entry added to one must be added to the
// other at the same place.
const std::vector<std::string_view>& singleByteNames() {
  static const std::vector<std::string_view> names = [] {
    std::vector<std::string_view> list;
    for (const NativeEncodingTables::SingleByteIndex& table : NativeEncodingTables::singleByte())
      list.push_back(table.name);
    list.push_back(kUserDefinedName);
    return list;
  }();
  return names;
}

const std::vector<std::array<char16_t, 128>>& singleByteTables() {
  static const std::vector<std::array<char16_t, 128>> tables = [] {
    std::vector<std::array<char16_t, 128>> list;
    for (const NativeEncodingTables::SingleByteIndex& table : NativeEncodingTables::singleByte())
      list.push_back(table.upper);
    // x-user-defined has no index: its upper bytes land in a private-use block.
    std::array<char16_t, 128> userDefined{};
    // 0x80 becomes U+F780 and 0xFF becomes U+F7FF.
    for (std::size_t k = 0; k < userDefined.size(); ++k) userDefined[k] = static_cast<char16_t>(0xF780 + k);
    list.push_back(userDefined);
    return list;
  }();
  return tables;
}

// Splits kLabels at its spaces and resolves the name of each item once, at the first call. The
// keys are lower-case, as kLabels writes them, so a caller must lower-case a label before looking
// it up.
const std::unordered_map<JSString, Encoding>& labelMap() {
  static const std::unordered_map<JSString, Encoding> map = [] {
    std::unordered_map<JSString, Encoding> entries;
    std::string_view rest = kLabels;
    while (!rest.empty()) {
      std::size_t space = rest.find(' ');
      std::string_view item = rest.substr(0, space);
      // The last item has no space after it: find gives npos, substr above takes all that is left,
      // and the empty rest ends the loop. Without this test npos + 1 would wrap to 0 and the last
      // item would come round forever.
      rest = space == std::string_view::npos ? std::string_view{} : rest.substr(space + 1);
      std::size_t equals = item.rfind('=');
      if (equals == std::string_view::npos) continue;
      // A name that encodingNamed does not know leaves its label out of the map, so the label then
      // resolves like an unknown one.
      if (std::optional<Encoding> encoding = encodingNamed(item.substr(equals + 1)))
        entries.emplace(asciiUnits(item.substr(0, equals)), *encoding);
    }
    return entries;
  }();
  return map;
}

std::string_view encodingName(const Encoding& encoding) {
  switch (encoding.kind) {
    case Encoding::Kind::singleByte: {
      const std::vector<std::string_view>& names = singleByteNames();
      // A negative index becomes a huge unsigned number here, so the single comparison below
      // refuses it as well as one past the end.
      std::size_t index = static_cast<std::size_t>(encoding.singleByteIndex);
      return index < names.size() ? names[index] : std::string_view{};
    }
    case Encoding::Kind::multiByte:
      for (const NamedMultiByte& entry : kMultiByteNames)
        if (entry.kind == encoding.multiByteKind) return entry.name;
      return {};
    case Encoding::Kind::utf8:
      return "utf-8";
    case Encoding::Kind::utf16le:
      return "utf-16le";
    case Encoding::Kind::utf16be:
      return "utf-16be";
  }
  return {};
}

std::optional<Encoding> encodingForLabel(JSStringView label) {
  while (!label.empty() && isAsciiWhitespace(label.front())) label.remove_prefix(1);
  while (!label.empty() && isAsciiWhitespace(label.back())) label.remove_suffix(1);
  // A label of white space only is empty by now and counts as none.
  if (label.empty()) return std::nullopt;
  JSString key(label);
  // The map holds lower-case keys, so "Shift_JIS" has to become "shift_jis" to be found.
  for (char16_t& unit : key) unit = ascii::toLower(unit);
  // Nearly every message names UTF-8 one of these two ways; the table of every label is built
  // only for the others, so a small parse does not pay for it at every start.
  if (key == u"utf-8" || key == u"utf8") return Encoding::utf8();
  const std::unordered_map<JSString, Encoding>& map = labelMap();
  auto found = map.find(key);
  if (found == map.end()) return std::nullopt;
  return found->second;
}

// A missing or empty charset keeps the default label and gives UTF-8. One of spaces only is not
// empty at the test, becomes empty by the trim, is then not found, and so gives windows-1252.
Encoding postalMimeDecoder(std::optional<JSStringView> charset) {
  JSString label = u"utf8";
  if (charset && !charset->empty()) {
    label = NJS::toLowerCase(NJS::trim(*charset));
    // The script engine's MIME parser reads both Hebrew variants with the plain table.
    if (label == u"iso-8859-8-i" || label == u"iso-8859-8-e") label = u"iso-8859-8";
  }
  // The label "utf8" always resolves, so the fallback serves only charsets that were declared but
  // are unknown.
  return encodingForLabel(label).value_or(windows1252);
}

namespace {
// An encoding's single-byte table, or Windows-1252's when its index names none.
int tableIndex(const Encoding& encoding) {
  // Encoding is a plain struct that can hold any index, so the range is checked here, before the
  // single-byte decoders use it unchecked. The sign is tested first because the cast would turn a
  // negative number into a huge one.
  if (encoding.singleByteIndex < 0 || static_cast<std::size_t>(encoding.singleByteIndex) >= singleByteTables().size())
    return kWindows1252Index;
  return encoding.singleByteIndex;
}
}  // namespace

// Picks the decoder by kind. Byte order marks are dealt with inside the UTF-8 and UTF-16 decoders,
// and an empty body gives empty text without building any table.
JSString decode(ByteView bytes, const Encoding& encoding) {
  if (bytes.empty()) return {};
  switch (encoding.kind) {
    case Encoding::Kind::singleByte:
      return decodeSingleByte(bytes, tableIndex(encoding));
    case Encoding::Kind::multiByte:
      return NativeLegacyMultiByte::decode(bytes, encoding.multiByteKind);
    case Encoding::Kind::utf8:
      return decodeUTF8(bytes);
    case Encoding::Kind::utf16le:
      return decodeUTF16(bytes, false);
    case Encoding::Kind::utf16be:
      return decodeUTF16(bytes, true);
  }
  return {};
}

// Single-byte and UTF-8 bodies go straight to UTF-8; the other kinds leave the switch and are
// converted from the UTF-16 that decode makes. A change to how decode treats a kind must be made
// here too, or the two results would differ.
std::string decodeToUtf8(ByteView bytes, const Encoding& encoding) {
  if (bytes.empty()) return {};
  switch (encoding.kind) {
    case Encoding::Kind::singleByte:
      return decodeSingleByteToUtf8(bytes, tableIndex(encoding));
    case Encoding::Kind::utf8:
      // This branch does not pass through decodeUTF8, so it has to drop the byte order mark
      // itself, or the mark would stay in this result and not in decode's.
      if (bytes.size() >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) bytes = bytes.subspan(3);
      return validUtf8(bytes);
    case Encoding::Kind::multiByte:
    case Encoding::Kind::utf16le:
    case Encoding::Kind::utf16be:
      break;
  }
  return utf16ToUtf8(decode(bytes, encoding));
}

}  // namespace NativeTextDecoder

namespace NativeCodepage {

// The values are labels, not Standard names, and still have to go through encodingForLabel: 28591
// gives "iso-8859-1", which resolves to windows-1252, and 28599 gives "iso-8859-9", which resolves
// to windows-1254.
const std::unordered_map<int, std::string_view>& labels() {
  static const std::unordered_map<int, std::string_view> map = {
      {437, "ibm866"},         {866, "ibm866"},         {861, "iso-8859-1"},     {865, "iso-8859-1"},
      {852, "iso-8859-2"},     {28592, "iso-8859-2"},   {28593, "iso-8859-3"},   {775, "iso-8859-4"},
      {28594, "iso-8859-4"},   {855, "iso-8859-5"},     {28595, "iso-8859-5"},   {708, "iso-8859-6"},
      {720, "iso-8859-6"},     {28596, "iso-8859-6"},   {737, "iso-8859-7"},     {869, "iso-8859-7"},
      {28597, "iso-8859-7"},   {862, "iso-8859-8"},     {28598, "iso-8859-8"},   {857, "iso-8859-9"},
      {28599, "iso-8859-9"},   {28603, "iso-8859-13"},  {28605, "iso-8859-15"},  {874, "windows-874"},
      {1250, "windows-1250"},  {1251, "windows-1251"},  {1252, "windows-1252"},  {1253, "windows-1253"},
      {1254, "windows-1254"},  {1255, "windows-1255"},  {1256, "windows-1256"},  {1257, "windows-1257"},
      {1258, "windows-1258"},  {850, "windows-1252"},   {860, "windows-1252"},   {863, "windows-1252"},
      {20127, "windows-1252"}, {28591, "windows-1252"}, {10000, "macintosh"},    {10007, "x-mac-cyrillic"},
      {20866, "koi8-r"},       {21866, "koi8-u"},       {932, "shift_jis"},      {936, "gbk"},
      {51936, "gbk"},          {52936, "gbk"},          {54936, "gb18030"},      {950, "big5"},
      {949, "euc-kr"},         {51949, "euc-kr"},       {51932, "euc-jp"},       {50220, "iso-2022-jp"},
      {50221, "iso-2022-jp"},  {50222, "iso-2022-jp"},  {1200, "utf-16le"},      {1201, "utf-16be"},
      {65000, "utf-8"},        {65001, "utf-8"},
  };
  return map;
}

NativeTextDecoder::Encoding encoding(double codePage) {
  // The number comes as a double, so it is proved finite, whole and below a million in size before
  // the cast to int, which is undefined for NaN or a value out of range. 932.5 falls back to
  // windows-1252 instead of being cut to 932.
  if (std::isfinite(codePage) && codePage != 0 && std::fabs(codePage) < 1'000'000 &&
      codePage == std::floor(codePage)) {
    const std::unordered_map<int, std::string_view>& map = labels();
    auto found = map.find(static_cast<int>(codePage));
    if (found != map.end()) {
      std::string_view label = found->second;
      // The label is plain ASCII, so copying its chars into a JSString widens them correctly.
      if (auto resolved = NativeTextDecoder::encodingForLabel(JSString(label.begin(), label.end())))
        return *resolved;
    }
  }
  return NativeTextDecoder::windows1252;
}

// Splits the locale id into language and sublanguage. Languages whose code page depends on region
// or script are settled in the switch, the others by the table below. 0x0411 has language 0x11 and
// gives 932.
int ansiCodePageOfLocale(double localeId) {
  // NaN, fractions, zero, negatives and numbers of more than 20 bits give 0, which also keeps the
  // cast below within range.
  if (!std::isfinite(localeId) || localeId <= 0 || localeId >= 0x100000 || localeId != std::floor(localeId)) return 0;
  const auto lcid = static_cast<std::uint32_t>(localeId);
  // The low 10 bits are the language and the next 6 the sublanguage; bits 16 to 19 are let through
  // above but ignored, so 0x10411 gives the same answer as 0x0411.
  const std::uint32_t language = lcid & 0x3FF;
  const std::uint32_t sublanguage = (lcid >> 10) & 0x3F;
  switch (language) {
    case 0x04:  // Chinese: Taiwan, Hong Kong and Macao write Big5, the rest GBK
      // 0x0804 has sublanguage 2 and gives 936; 0x0404 has sublanguage 1 and gives 950.
      return sublanguage == 2 || sublanguage == 4 ? 936 : 950;
    case 0x1A:  // Croatian, Serbian and Bosnian, in Latin or Cyrillic script
      // The listed sublanguages are the Cyrillic ones: 0x0C1A has sublanguage 3 and gives 1251,
      // while 0x081A has sublanguage 2 and gives 1250.
      return sublanguage == 3 || sublanguage == 7 || sublanguage == 8 || sublanguage == 10 || sublanguage == 12 ? 1251 : 1250;
    case 0x2C:  // Azerbaijani
    case 0x43:  // Uzbek
      // Sublanguage 2 is the Cyrillic form, so 0x082C gives 1251 and 0x042C gives 1254.
      return sublanguage == 2 ? 1251 : 1254;
    default:
      break;
  }
  static const std::unordered_map<std::uint32_t, int> byLanguage = {
      {0x01, 1256}, {0x02, 1251}, {0x03, 1252}, {0x05, 1250}, {0x06, 1252}, {0x07, 1252}, {0x08, 1253},
      {0x09, 1252}, {0x0A, 1252}, {0x0B, 1252}, {0x0C, 1252}, {0x0D, 1255}, {0x0E, 1250}, {0x0F, 1252},
      {0x10, 1252}, {0x11, 932},  {0x12, 949},  {0x13, 1252}, {0x14, 1252}, {0x15, 1250}, {0x16, 1252},
      {0x18, 1250}, {0x19, 1251}, {0x1B, 1250}, {0x1C, 1250}, {0x1D, 1252}, {0x1E, 874},  {0x1F, 1254},
      {0x20, 1256}, {0x21, 1252}, {0x22, 1251}, {0x23, 1251}, {0x24, 1250}, {0x25, 1257}, {0x26, 1257},
      {0x27, 1257}, {0x29, 1256}, {0x2A, 1258}, {0x2D, 1252}, {0x2F, 1251}, {0x36, 1252}, {0x38, 1252},
      {0x3E, 1252}, {0x3F, 1251}, {0x40, 1251}, {0x41, 1252}, {0x44, 1251}, {0x50, 1251}, {0x56, 1252},
  };
  auto found = byLanguage.find(language);
  // 0 is not a code page in labels(), so passing it on to encoding() ends in windows-1252.
  return found == byLanguage.end() ? 0 : found->second;
}

}  // namespace NativeCodepage
}  // namespace letterwise
