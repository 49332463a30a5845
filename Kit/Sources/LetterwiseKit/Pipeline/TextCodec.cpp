#include "LetterwiseKit/Pipeline/TextCodec.hpp"

#include <array>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <variant>
#include <vector>

#include "LetterwiseKit/Encodings/NativeEncodingTables.hpp"
#include "LetterwiseKit/Native/NativeLegacyMultiByte.hpp"
#include "LetterwiseKit/Platform/Unicode.hpp"
#include "LetterwiseKit/Text/Utf8.hpp"

namespace letterwise::TextCodec {
namespace {

struct EncodingLabels {
  std::string_view name;
  std::vector<std::string_view> labels;
};

// The Encoding Standard's labels of every encoding we decode; the replacement encoding is
// left out, so its labels are unknown.
const std::vector<EncodingLabels>& labelList() {
  static const std::vector<EncodingLabels> list{
      {"utf-8", {"unicode-1-1-utf-8", "unicode11utf8", "unicode20utf8", "utf-8", "utf8", "x-unicode20utf8"}},
      {"ibm866", {"866", "cp866", "csibm866", "ibm866"}},
      {"iso-8859-2",
       {"csisolatin2", "iso-8859-2", "iso-ir-101", "iso8859-2", "iso88592", "iso_8859-2", "iso_8859-2:1987", "l2",
        "latin2"}},
      {"iso-8859-3",
       {"csisolatin3", "iso-8859-3", "iso-ir-109", "iso8859-3", "iso88593", "iso_8859-3", "iso_8859-3:1988", "l3",
        "latin3"}},
      {"iso-8859-4",
       {"csisolatin4", "iso-8859-4", "iso-ir-110", "iso8859-4", "iso88594", "iso_8859-4", "iso_8859-4:1988", "l4",
        "latin4"}},
      {"iso-8859-5",
       {"csisolatincyrillic", "cyrillic", "iso-8859-5", "iso-ir-144", "iso8859-5", "iso88595", "iso_8859-5",
        "iso_8859-5:1988"}},
      {"iso-8859-6",
       {"arabic", "asmo-708", "csiso88596e", "csiso88596i", "csisolatinarabic", "ecma-114", "iso-8859-6",
        "iso-8859-6-e", "iso-8859-6-i", "iso-ir-127", "iso8859-6", "iso88596", "iso_8859-6", "iso_8859-6:1987"}},
      {"iso-8859-7",
       {"csisolatingreek", "ecma-118", "elot_928", "greek", "greek8", "iso-8859-7", "iso-ir-126", "iso8859-7",
        "iso88597", "iso_8859-7", "iso_8859-7:1987", "sun_eu_greek"}},
      {"iso-8859-8",
       {"csiso88598e", "csisolatinhebrew", "hebrew", "iso-8859-8", "iso-8859-8-e", "iso-ir-138", "iso8859-8",
        "iso88598", "iso_8859-8", "iso_8859-8:1988", "visual"}},
      {"iso-8859-8-i", {"csiso88598i", "iso-8859-8-i", "logical"}},
      {"iso-8859-10", {"csisolatin6", "iso-8859-10", "iso-ir-157", "iso8859-10", "iso885910", "l6", "latin6"}},
      {"iso-8859-13", {"iso-8859-13", "iso8859-13", "iso885913"}},
      {"iso-8859-14", {"iso-8859-14", "iso8859-14", "iso885914"}},
      {"iso-8859-15", {"csisolatin9", "iso-8859-15", "iso8859-15", "iso885915", "iso_8859-15", "l9"}},
      {"iso-8859-16", {"iso-8859-16"}},
      {"koi8-r", {"cskoi8r", "koi", "koi8", "koi8-r", "koi8_r"}},
      {"koi8-u", {"koi8-ru", "koi8-u"}},
      {"macintosh", {"csmacintosh", "mac", "macintosh", "x-mac-roman"}},
      {"windows-874", {"dos-874", "iso-8859-11", "iso8859-11", "iso885911", "tis-620", "windows-874"}},
      {"windows-1250", {"cp1250", "windows-1250", "x-cp1250"}},
      {"windows-1251", {"cp1251", "windows-1251", "x-cp1251"}},
      {"windows-1252",
       {"ansi_x3.4-1968", "ascii", "cp1252", "cp819", "csisolatin1", "ibm819", "iso-8859-1", "iso-ir-100", "iso8859-1",
        "iso88591", "iso_8859-1", "iso_8859-1:1987", "l1", "latin1", "us-ascii", "windows-1252", "x-cp1252"}},
      {"windows-1253", {"cp1253", "windows-1253", "x-cp1253"}},
      {"windows-1254",
       {"cp1254", "csisolatin5", "iso-8859-9", "iso-ir-148", "iso8859-9", "iso88599", "iso_8859-9", "iso_8859-9:1989",
        "l5", "latin5", "windows-1254", "x-cp1254"}},
      {"windows-1255", {"cp1255", "windows-1255", "x-cp1255"}},
      {"windows-1256", {"cp1256", "windows-1256", "x-cp1256"}},
      {"windows-1257", {"cp1257", "windows-1257", "x-cp1257"}},
      {"windows-1258", {"cp1258", "windows-1258", "x-cp1258"}},
      {"x-mac-cyrillic", {"x-mac-cyrillic", "x-mac-ukrainian"}},
      {"gbk",
       {"chinese", "csgb2312", "csiso58gb231280", "gb2312", "gb_2312", "gb_2312-80", "gbk", "iso-ir-58", "x-gbk"}},
      {"gb18030", {"gb18030"}},
      {"big5", {"big5", "big5-hkscs", "cn-big5", "csbig5", "x-x-big5"}},
      {"euc-jp", {"cseucpkdfmtjapanese", "euc-jp", "x-euc-jp"}},
      {"iso-2022-jp", {"csiso2022jp", "iso-2022-jp"}},
      {"shift_jis",
       {"csshiftjis", "ms932", "ms_kanji", "shift-jis", "shift_jis", "sjis", "windows-31j", "x-sjis"}},
      {"euc-kr",
       {"cseuckr", "csksc56011987", "euc-kr", "iso-ir-149", "korean", "ks_c_5601-1987", "ks_c_5601-1989", "ksc5601",
        "ksc_5601", "windows-949"}},
      {"utf-16be", {"unicodefffe", "utf-16be"}},
      {"utf-16le", {"csunicode", "iso-10646-ucs-2", "ucs-2", "unicode", "unicodefeff", "utf-16", "utf-16le"}},
      {"x-user-defined", {"x-user-defined"}},
  };
  return list;
}

const std::unordered_map<std::string_view, std::string_view>& labels() {
  static const auto table = [] {
    std::unordered_map<std::string_view, std::string_view> inverted;
    for (const auto& encoding : labelList())
      for (auto label : encoding.labels) inverted.emplace(label, encoding.name);
    return inverted;
  }();
  return table;
}

enum class Kind { utf8, utf16le, utf16be, userDefined, singleByte, multiByte };

struct Decoder {
  Kind kind;
  NativeTextDecoder::MultiByte multiByte = NativeTextDecoder::MultiByte::shiftJIS;
};

// How each canonical name decodes; single-byte tables come from the Standard's indexes.
const std::unordered_map<std::string_view, Decoder>& kinds() {
  using M = NativeTextDecoder::MultiByte;
  static const auto table = [] {
    std::unordered_map<std::string_view, Decoder> kinds{
        {"utf-8", {Kind::utf8}},
        {"utf-16le", {Kind::utf16le}},
        {"utf-16be", {Kind::utf16be}},
        {"x-user-defined", {Kind::userDefined}},
        {"gbk", {Kind::multiByte, M::gbk}},
        {"gb18030", {Kind::multiByte, M::gb18030}},
        {"big5", {Kind::multiByte, M::big5}},
        {"euc-jp", {Kind::multiByte, M::eucJP}},
        {"iso-2022-jp", {Kind::multiByte, M::iso2022JP}},
        {"shift_jis", {Kind::multiByte, M::shiftJIS}},
        {"euc-kr", {Kind::multiByte, M::eucKR}},
    };
    for (const auto& encoding : labelList())
      if (!kinds.contains(encoding.name)) kinds.emplace(encoding.name, Decoder{Kind::singleByte});
    return kinds;
  }();
  return table;
}

struct Override {
  std::string_view encoding;
  std::uint8_t byte;
  char16_t unit;
};

// Corrections to single-byte tables as other converters fill them; they agree with the
// Standard's indexes, so over those they change nothing but document the known spots.
constexpr Override whatwgOverrides[] = {
    {"iso-8859-7", 0xA4, 0x20AC},   {"iso-8859-7", 0xA5, 0x20AF},   {"iso-8859-7", 0xAA, 0x037A},
    {"iso-8859-8", 0xAF, 0x00AF},   {"iso-8859-8", 0xFD, 0x200E},   {"iso-8859-8", 0xFE, 0x200F},
    {"iso-8859-8-i", 0xAF, 0x00AF}, {"iso-8859-8-i", 0xFD, 0x200E}, {"iso-8859-8-i", 0xFE, 0x200F},
    {"iso-8859-13", 0xFF, 0x2019},  {"koi8-r", 0x95, 0x2219},       {"koi8-u", 0xAE, 0x045E},
    {"koi8-u", 0xBE, 0x040E},       {"windows-1255", 0xCA, 0x05BA}, {"windows-1256", 0x8A, 0x0679},
    {"windows-1256", 0x8F, 0x0688}, {"windows-1256", 0x98, 0x06A9}, {"windows-1256", 0x9A, 0x0691},
    {"windows-1256", 0x9F, 0x06BA}, {"windows-1256", 0xAA, 0x06BE}, {"windows-1256", 0xC0, 0x06C1},
    {"windows-1256", 0xFF, 0x06D2},
};

using Table = std::array<char16_t, 256>;

// Built once per encoding under the lock, so two first users never build the same table.
const Table& singleByteTable(std::string_view name) {
  static std::mutex lock;
  static std::unordered_map<std::string_view, std::unique_ptr<Table>> tables;
  std::lock_guard guard(lock);
  auto& slot = tables[name];
  if (slot) return *slot;
  auto table = std::make_unique<Table>();
  table->fill(0xFFFD);
  for (int byte = 0; byte < 0x80; ++byte) (*table)[byte] = static_cast<char16_t>(byte);
  if (const auto* index = NativeEncodingTables::singleByteNamed(name))
    for (int byte = 0x80; byte < 0x100; ++byte) (*table)[byte] = index->upper[byte - 0x80];
  for (const auto& row : whatwgOverrides)
    if (row.encoding == name) (*table)[row.byte] = row.unit;
  slot = std::move(table);
  return *slot;
}

JSString decodeSingleByte(ByteView bytes, const Table& table) {
  JSString text(bytes.size(), u'\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) text[i] = table[bytes[i]];
  return text;
}

JSString decodeUserDefined(ByteView bytes) {
  JSString text(bytes.size(), u'\0');
  for (std::size_t i = 0; i < bytes.size(); ++i)
    text[i] = bytes[i] < 0x80 ? bytes[i] : static_cast<char16_t>(0xF700 + bytes[i]);
  return text;
}

JSString decodeUTF8(ByteView bytes) {
  if (bytes.size() >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) bytes = bytes.subspan(3);
  return utf8ToUtf16(bytes);
}

bool isHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool isLowSurrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// Unpaired surrogates become U+FFFD, so the text is always well-formed UTF-16.
JSString replaceLoneSurrogates(JSString text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (isHighSurrogate(text[i]) && i + 1 < text.size() && isLowSurrogate(text[i + 1])) {
      ++i;
    } else if (isHighSurrogate(text[i]) || isLowSurrogate(text[i])) {
      text[i] = 0xFFFD;
    }
  }
  return text;
}

JSString decodeUTF16(ByteView bytes, bool bigEndian) {
  JSString text;
  text.reserve(bytes.size() / 2 + 1);
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    auto first = static_cast<char16_t>(bytes[i]);
    auto second = static_cast<char16_t>(bytes[i + 1]);
    text.push_back(bigEndian ? static_cast<char16_t>(first << 8 | second) : static_cast<char16_t>(second << 8 | first));
  }
  if (!text.empty() && text.front() == 0xFEFF) text.erase(0, 1);
  text = replaceLoneSurrogates(std::move(text));
  if (bytes.size() % 2 != 0) text.push_back(0xFFFD);
  return text;
}

}  // namespace

JSString decode(ByteView bytes, std::string_view encoding) {
  auto found = kinds().find(encoding);
  if (found == kinds().end()) return decodeUTF8(bytes);
  switch (found->second.kind) {
    case Kind::utf8:
      return decodeUTF8(bytes);
    case Kind::utf16le:
      return decodeUTF16(bytes, false);
    case Kind::utf16be:
      return decodeUTF16(bytes, true);
    case Kind::userDefined:
      return decodeUserDefined(bytes);
    case Kind::singleByte:
      return decodeSingleByte(bytes, singleByteTable(found->first));
    case Kind::multiByte:
      return replaceLoneSurrogates(NativeLegacyMultiByte::decode(bytes, found->second.multiByte));
  }
  return decodeUTF8(bytes);
}

std::optional<std::string> canonicalName(std::string_view label) {
  std::string key = unicode::toLowerFull(unicode::trimWhiteSpaceAndNewlines(label));
  auto found = labels().find(key);
  if (found == labels().end()) return std::nullopt;
  return std::string(found->second);
}

std::size_t labelCount() { return labels().size(); }

}  // namespace letterwise::TextCodec
